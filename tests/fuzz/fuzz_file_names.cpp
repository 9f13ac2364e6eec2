// The name rules for exported results and installers, over any requested name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "commands/file_names.h"

using namespace kovra::commands;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // The first line is the requested name, the rest the address's last segment.
  const auto cut = text.find('\n');
  const std::string requested = text.substr(0, cut);
  const std::string segment = cut == std::string::npos ? "" : text.substr(cut + 1);

  if (const auto name = export_file_name(requested, segment)) {
    // A name that passes holds no separator, no control or format character, and is never empty.
    if (name->empty() || name->find_first_of("/\\") != std::string::npos || has_control_or_format_character(*name))
      __builtin_trap();
    if (numbered_name(*name, 9999).empty()) __builtin_trap();
  }
  if (const auto name = base_file_name(requested, segment)) {
    if (name->find("..") != std::string::npos || name->find_first_of("/\\") != std::string::npos) __builtin_trap();
  }
  (void)has_extension(text);
  (void)extension_for_content_type(text);
  return 0;
}
