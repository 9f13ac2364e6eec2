#pragma once
// The window:* operations, the same on every platform: each platform says how its window does
// each thing; the rules (a closed window answers so, close and destroy answer before they act) are
// kept here once.
#include <functional>
#include <string>

#include "bridge/dispatcher.h"

namespace kovra::bridge {

struct WindowControls {
  // Whether the window still exists; every action and query asks first.
  std::function<bool()> alive;
  std::function<void()> show, minimize, maximize, unmaximize, toggle_maximize, start_dragging;
  // The close request (the page's close guard decides), and closing without one.
  std::function<void()> request_close, destroy;
  std::function<bool()> is_maximized, is_visible;
  std::function<std::string()> title;
};

void add_window_operations(Dispatcher& dispatcher, const WindowControls& controls, const Executor& run_on_main);

}  // namespace kovra::bridge
