#pragma once
// The page's event listeners as the host knows them: ids chosen by the page, names it listens to.
// The host uses it to know whether the page will answer a close request. It also holds the
// host's own handlers of events the page emits (a cancel request, for one).
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kovra::bridge {

class EventRegistry {
 public:
  void listen(std::int64_t id, std::string name) { listeners_[id] = std::move(name); }
  void unlisten(std::int64_t id) { listeners_.erase(id); }
  // A new page starts with no listeners.
  void clear() { listeners_.clear(); }
  bool has_listener(std::string_view name) const {
    for (const auto& [id, listened] : listeners_)
      if (listened == name) return true;
    return false;
  }

  // Host handlers stay for the life of the program, across page loads.
  void on_page_event(std::string name, std::function<void(const nlohmann::json&)> handler) {
    handlers_[std::move(name)] = std::move(handler);
  }
  void page_emitted(std::string_view name, const nlohmann::json& payload) const {
    if (const auto it = handlers_.find(name); it != handlers_.end()) it->second(payload);
  }

 private:
  std::map<std::int64_t, std::string> listeners_;
  std::map<std::string, std::function<void(const nlohmann::json&)>, std::less<>> handlers_;
};

}  // namespace kovra::bridge
