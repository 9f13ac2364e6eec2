#pragma once
// The page's event listeners as the host knows them: ids chosen by the page, names it listens to.
// The host uses it to know whether the page will answer a close request.
#include <cstdint>
#include <map>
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

 private:
  std::map<std::int64_t, std::string> listeners_;
};

}  // namespace kovra::bridge
