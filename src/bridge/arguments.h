#pragma once
// Reading the named arguments of a bridge operation. Keys an operation does not read are ignored.
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kovra::bridge {

struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string required_text(const nlohmann::json& args, std::string_view key);
// Absent, null and "" all read as no value.
std::optional<std::string> optional_text(const nlohmann::json& args, std::string_view key);
bool optional_flag(const nlohmann::json& args, std::string_view key, bool fallback);
const nlohmann::json& optional_value(const nlohmann::json& args, std::string_view key);
std::int64_t required_integer(const nlohmann::json& args, std::string_view key);

}  // namespace kovra::bridge
