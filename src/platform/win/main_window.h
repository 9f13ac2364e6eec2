#pragma once
// The main window on Windows: a frameless top-level window holding the WebView2 controller that
// shows the interface. Everything runs on the main thread.
#include <windows.h>
// After windows.h, which defines the types it uses.
#include <WebView2.h>
#include <objbase.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/context.h"
#include "bridge/dispatcher.h"
#include "bridge/event_registry.h"
#include "platform/win/com.h"

namespace kovra::platform::win {

// What the environment must be created with: the panel's scheme, secure, with a host part, so
// the page's origin is kovra://localhost as on Linux.
Ref<ICoreWebView2EnvironmentOptions> make_environment_options();

class MainWindow {
 public:
  MainWindow(const app::AppContext& context, bridge::EventRegistry& events, std::string page_key, bool automation);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window: mapped, but transparent, click-through and off the taskbar until the page
  // asks to be shown (a hidden window gets no animation frames, so the page could never draw the
  // frame it waits for). The system's error text when the window cannot be made.
  std::optional<std::string> create();
  HWND hwnd() const { return window_; }
  // Starts the web view in `environment`; messages from the page go to `dispatcher`. When the
  // web view cannot start, the window closes and failure() says why.
  void start_web_view(ICoreWebView2Environment* environment, const bridge::Dispatcher& dispatcher);
  const std::string& failure() const { return failure_; }

  void show();
  bool shown() const { return shown_; }
  // A close from the system or the page: the page decides when it listens for `close-requested`;
  // a page that does not listen, or no live page at all, is closed at once.
  void request_close();
  // Closes without a further request; ends the program.
  void destroy();
  void start_dragging();
  // Sends a host event to the page's listeners.
  void emit(std::string_view name, const nlohmann::json& payload);
  void add_operations(bridge::Dispatcher& dispatcher);

 private:
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  unsigned dpi() const;
  int border() const;
  bool maximized() const;
  void place_view();
  void announce_resize();
  void fail(std::string reason);

  // web_view.cpp
  void on_controller(ICoreWebView2Controller* controller);
  void configure_settings();
  void connect_serving();
  void connect_navigation();
  void connect_permissions();
  void connect_messages();
  void connect_process_failure();
  void on_page_ended(bool recoverable);
  void tell_user(const wchar_t* text, bool then_close);

  const app::AppContext& context_;
  bridge::EventRegistry& events_;
  std::string page_key_;
  bool automation_;
  const bridge::Dispatcher* dispatcher_ = nullptr;
  HWND window_ = nullptr;
  Ref<ICoreWebView2Environment> environment_;
  Ref<ICoreWebView2Controller> controller_;
  Ref<ICoreWebView2> view_;
  std::string failure_;
  bool shown_ = false;
  bool was_maximized_ = false;
  int width_ = 0;
  int height_ = 0;
  // Whether a page runs in the web process; false from the process's end to the next load.
  bool page_alive_ = true;
  bool reloaded_after_end_ = false;
};

}  // namespace kovra::platform::win
