#pragma once
// What a bridge call answers the page: a JSON value, or a text the page receives as an Error.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace kovra::bridge {

struct Outcome {
  bool ok = true;
  nlohmann::json value;  // when ok
  std::string error;     // when not

  static Outcome success(nlohmann::json value = nullptr) { return {true, std::move(value), {}}; }
  static Outcome failure(std::string message) { return {false, nullptr, std::move(message)}; }
};

// Called exactly once per call, on the main thread.
using Reply = std::function<void(Outcome)>;

}  // namespace kovra::bridge
