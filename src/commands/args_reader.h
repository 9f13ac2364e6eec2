#pragma once
// Lenient reading of a command's JSON arguments: unknown keys are ignored and a
// missing or null optional key reads as absent. A record that cannot be read
// throws CommandError with the reader's message, before the command does anything.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::commands {

class ArgsReader {
 public:
  // `where` names the record in messages, e.g. "request.files[2]"; empty for the
  // arguments object itself.
  // Throws when `record` is not a JSON object.
  ArgsReader(const nlohmann::json& record, std::string where);

  std::string string(std::string_view key) const;
  std::optional<std::string> optional_string(std::string_view key) const;
  ArgsReader record(std::string_view key) const;
  std::vector<ArgsReader> records(std::string_view key) const;
  std::optional<std::vector<ArgsReader>> optional_records(std::string_view key) const;

 private:
  const nlohmann::json& required(std::string_view key) const;
  const nlohmann::json* present(std::string_view key) const;
  std::vector<ArgsReader> list_of_records(const nlohmann::json& list, std::string_view key) const;
  std::string string_value(const nlohmann::json& value, std::string_view key) const;

  const nlohmann::json* record_;
  std::string where_;
};

}  // namespace kovra::commands
