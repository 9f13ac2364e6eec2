/*
 * Reads command arguments through readers that each hold the address of one JSON object and its
 * dotted path, such as "request.headers[0]". Nested records and list elements get child readers,
 * so every CommandError names the exact field. A required field that is null fails its type check.
 * An optional field treats null like a missing key. Because only the address is stored, the JSON
 * must outlive every reader made from it.
 */
#include "commands/args_reader.h"

#include "commands/commands.h"

namespace kovra::commands {
namespace {

std::string type_name(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "a list";
    case nlohmann::json::value_t::object: return "a record";
    // Every remaining kind, the integer, unsigned and floating ones among them, reads as "a
    // number".
    default: return "a number";
  }
}

[[noreturn]] void invalid(const std::string& where, const std::string& problem) {
  if (where.empty()) throw CommandError("invalid arguments: " + problem);
  throw CommandError("invalid argument `" + where + "`: " + problem);
}

std::string child(const std::string& where, std::string_view key) {
  // A path of "request" and the key "url" give "request.url"; an empty path gives just the key.
  return where.empty() ? std::string(key) : where + "." + std::string(key);
}

}  // namespace

ArgsReader::ArgsReader(const nlohmann::json& record, std::string where) : record_(&record), where_(std::move(where)) {
  if (!record.is_object()) invalid(where_, "expected a record, found " + type_name(record));
}

const nlohmann::json* ArgsReader::present(std::string_view key) const {
  const auto found = record_->find(key);
  if (found == record_->end() || found->is_null()) return nullptr;
  return &*found;
}

const nlohmann::json& ArgsReader::required(std::string_view key) const {
  const auto found = record_->find(key);
  // A null that is present passes here, and the type check that follows reports it as "found
  // null".
  if (found == record_->end()) invalid(where_, "missing field `" + std::string(key) + "`");
  return *found;
}

std::string ArgsReader::string_value(const nlohmann::json& value, std::string_view key) const {
  if (!value.is_string()) invalid(child(where_, key), "expected a string, found " + type_name(value));
  return value.get<std::string>();
}

std::string ArgsReader::string(std::string_view key) const { return string_value(required(key), key); }

std::optional<std::string> ArgsReader::optional_string(std::string_view key) const {
  const nlohmann::json* value = present(key);
  if (value == nullptr) return std::nullopt;
  return string_value(*value, key);
}

ArgsReader ArgsReader::record(std::string_view key) const { return ArgsReader(required(key), child(where_, key)); }

std::vector<ArgsReader> ArgsReader::list_of_records(const nlohmann::json& list, std::string_view key) const {
  const std::string where = child(where_, key);
  if (!list.is_array()) invalid(where, "expected a list, found " + type_name(list));
  std::vector<ArgsReader> records;
  records.reserve(list.size());
  // Each element must itself be an object: if element 2 of "request.headers" is a string, it fails
  // as "invalid argument `request.headers[2]`: expected a record, found a string".
  for (size_t i = 0; i < list.size(); ++i) records.emplace_back(list[i], where + "[" + std::to_string(i) + "]");
  return records;
}

std::vector<ArgsReader> ArgsReader::records(std::string_view key) const { return list_of_records(required(key), key); }

std::optional<std::vector<ArgsReader>> ArgsReader::optional_records(std::string_view key) const {
  const nlohmann::json* list = present(key);
  if (list == nullptr) return std::nullopt;
  return list_of_records(*list, key);
}

}  // namespace kovra::commands
