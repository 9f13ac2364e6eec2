#pragma once
// The main window: a frameless GtkWindow holding the web view that shows the interface.
#include <nlohmann/json.hpp>
#include <string_view>

#include "platform/gtk/parts.h"

namespace kovra::platform::gtk {

class MainWindow {
 public:
  // `page_key` goes into the bridge script, which only the panel's main frame receives.
  MainWindow(const app::AppContext& context, WebKitWebContext* web_context, bool automation,
             bridge::EventRegistry& events, std::string_view page_key);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }
  WebKitUserContentManager* content() const;

  void load();
  // Makes the window visible to the user (it is mapped from the start, but transparent and
  // click-through, so the page can draw its first frames unseen).
  void show();
  bool shown() const { return shown_; }
  // A close from the window manager or the page: the page decides when it listens for
  // `close-requested`; a page that does not listen, or no live page at all, is closed at once.
  void request_close();
  // Closes without a further request; ends the program.
  void destroy();
  void start_dragging();
  // Sends a host event to the page's listeners.
  void emit(std::string_view name, const nlohmann::json& payload);
  void add_operations(bridge::Dispatcher& dispatcher);

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static void on_load(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_view_close(WebKitWebView*, gpointer self);
  static void on_page_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  void tell_user(const char* text, bool then_close);
  void announce_resize();

  const app::AppContext& context_;
  bridge::EventRegistry& events_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool shown_ = false;
  // Whether a page runs in the web process; false from the process's end to the next load.
  bool page_alive_ = true;
  bool reloaded_after_end_ = false;
  int width_ = 0;
  int height_ = 0;
  // The last button press on the page, which a drag request continues.
  guint press_button_ = 0;
  gdouble press_x_ = 0;
  gdouble press_y_ = 0;
  guint32 press_time_ = GDK_CURRENT_TIME;
};

}  // namespace kovra::platform::gtk
