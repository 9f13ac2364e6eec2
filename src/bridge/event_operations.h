#pragma once
// event:listen, event:unlisten, event:emit and event:emit-to, the same on every platform: the
// registry learns the page's listeners, and `emit` delivers an event to the page.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "bridge/dispatcher.h"
#include "bridge/event_registry.h"

namespace kovra::bridge {

using EmitToPage = std::function<void(std::string_view name, const nlohmann::json& payload)>;

// `window_label` is the one window's label: events for any other target reach no one.
void add_event_operations(Dispatcher& dispatcher, EventRegistry& events, std::string window_label,
                          const EmitToPage& emit);

}  // namespace kovra::bridge
