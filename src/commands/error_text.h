#pragma once
#include <exception>
#include <string>
#include <system_error>

namespace kovra::commands {

// The system's own text for a failure, without any prefix the library added.
inline std::string error_text(const std::exception& error) {
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return system->code().message();
  return error.what();
}

}  // namespace kovra::commands
