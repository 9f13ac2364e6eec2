/*
 * Reads typed values from a bridge operation's JSON arguments. Each reader fetches its key through
 * one lookup that treats missing keys and non-object arguments alike. A wrong type throws
 * ArgumentError, which the dispatcher turns into a failed reply.
 */
#include "bridge/arguments.h"

namespace kovra::bridge {
namespace {

const nlohmann::json& member(const nlohmann::json& args, std::string_view key) {
  // A static null is returned by reference, so callers never hold a dangling temporary. A
  // non-object such as an array makes every key read as absent.
  static const nlohmann::json none;
  if (!args.is_object()) return none;
  const auto it = args.find(key);
  return it == args.end() ? none : *it;
}

std::string named(std::string_view key) { return "参数 " + std::string(key); }

}  // namespace

std::string required_text(const nlohmann::json& args, std::string_view key) {
  const auto& value = member(args, key);
  // Unlike optional_text, an empty string is accepted here.
  if (!value.is_string()) throw ArgumentError(named(key) + " 缺失或不是文本");
  return value.get<std::string>();
}

std::optional<std::string> optional_text(const nlohmann::json& args, std::string_view key) {
  const auto& value = member(args, key);
  if (value.is_null()) return std::nullopt;
  if (!value.is_string()) throw ArgumentError(named(key) + " 不是文本");
  auto text = value.get<std::string>();
  // An empty string is treated like an absent key.
  if (text.empty()) return std::nullopt;
  return text;
}

bool optional_flag(const nlohmann::json& args, std::string_view key, bool fallback) {
  const auto& value = member(args, key);
  if (value.is_null()) return fallback;
  // Only JSON true or false; 0, 1 and "true" throw.
  if (!value.is_boolean()) throw ArgumentError(named(key) + " 不是布尔值");
  return value.get<bool>();
}

const nlohmann::json& optional_value(const nlohmann::json& args, std::string_view key) { return member(args, key); }

std::int64_t required_integer(const nlohmann::json& args, std::string_view key) {
  const auto& value = member(args, key);
  // JSON 3.0 or "3" is rejected; only integer-typed numbers pass.
  if (!value.is_number_integer()) throw ArgumentError(named(key) + " 缺失或不是整数");
  return value.get<std::int64_t>();
}

}  // namespace kovra::bridge
