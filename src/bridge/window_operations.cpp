/*
 * Builds the window:* operations from a platform's WindowControls. Each action checks `alive`
 * first and answers a failure for a closed window. Close and destroy only post their work through
 * `run_on_main`, so the reply is sent before the window goes. The three queries never fail: a
 * missing window reads as false, or as an empty title.
 */
#include "bridge/window_operations.h"

namespace kovra::bridge {

void add_window_operations(Dispatcher& dispatcher, const WindowControls& controls, const Executor& run_on_main) {
  using nlohmann::json;
  // Each operation gets its own copies of `alive` and the action, and `dispatcher` is used only
  // while registering.
  const auto simple = [&](const char* name, std::function<void()> action) {
    dispatcher.add_operation(name,
                             [alive = controls.alive, action = std::move(action)](const json&, const Reply& reply) {
                               if (!alive()) return reply(Outcome::failure("窗口已关闭"));
                               action();
                               reply(Outcome::success());
                             });
  };
  simple("window:show", controls.show);
  simple("window:minimize", controls.minimize);
  simple("window:maximize", controls.maximize);
  simple("window:unmaximize", controls.unmaximize);
  simple("window:toggle-maximize", controls.toggle_maximize);
  simple("window:start-dragging", controls.start_dragging);
  // Answer first, then act: closing tears the page down.
  simple("window:close", [controls, run_on_main] {
    run_on_main([controls] {
      // The window may be gone by the time the posted task runs, so liveness is checked again.
      if (controls.alive()) controls.request_close();
    });
  });
  simple("window:destroy", [controls, run_on_main] { run_on_main([controls] { controls.destroy(); }); });

  dispatcher.add_operation("window:is-maximized", [controls](const json&, const Reply& reply) {
    reply(Outcome::success(controls.alive() && controls.is_maximized()));
  });
  dispatcher.add_operation("window:is-visible", [controls](const json&, const Reply& reply) {
    reply(Outcome::success(controls.alive() && controls.is_visible()));
  });
  dispatcher.add_operation("window:title", [controls](const json&, const Reply& reply) {
    reply(Outcome::success(controls.alive() ? controls.title() : std::string()));
  });
}

}  // namespace kovra::bridge
