/*
 * Builds the top-level window holding the web view that shows the interface at kOrigin, and relays
 * window events to the page. The constructor injects the keyed bridge script into the panel's main
 * frame, maps the window transparent and click-through, and wires GTK and WebKit signals to static
 * handlers that get the MainWindow back from their user data; show() later makes it visible.
 * emit() is the way events reach the page, by running a script that calls
 * window.__kovraHostDeliver, and resize, state and close requests all go through it. page_alive_
 * and the EventRegistry are reset together on each committed load and when the web process ends.
 */
#include "platform/gtk/main_window.h"

#include <string>

#include "app/serving.h"
#include "bridge/bridge_script.h"
#include "bridge/event_operations.h"
#include "bridge/sender.h"
#include "bridge/window_operations.h"

namespace kovra::platform::gtk {
namespace {

// The product mark from the embedded table; the window keeps the toolkit's icon when the
// system cannot read SVG.
void set_icon(GtkWindow* window, const app::FileTable& files) {
  const auto* logo = app::resolve(files, "/logo.svg");
  // resolve may answer with another entry than the one asked for; only the exact logo file is
  // used, otherwise the icon is left alone.
  if (!logo || logo->path != "/logo.svg") return;
  const auto svg = app::decompress(*logo);
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
  // A null loader means no SVG loader is installed, which is the case the toolkit icon covers.
  if (!loader) return;
  GError* error = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg.data()), svg.size(), &error) &&
      gdk_pixbuf_loader_close(loader, &error)) {
    gtk_window_set_icon(window, gdk_pixbuf_loader_get_pixbuf(loader));
  } else {
    // Both write and close set error when they fail, so the message is there on either path.
    g_debug("window icon not set: %s", error->message);
    g_error_free(error);
    // Closing the loader after a failed write releases its state; its own error is not wanted.
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

}  // namespace

MainWindow::MainWindow(const app::AppContext& context, WebKitWebContext* web_context, bool automation,
                       bridge::EventRegistry& events, std::string_view page_key)
    : context_(context), events_(events) {
  const auto& decl = context.window;
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, std::string(decl.title).c_str());
  gtk_window_set_default_size(window_, decl.width, decl.height);
  gtk_window_set_decorated(window_, decl.decorated);
  gtk_window_set_resizable(window_, decl.resizable);
  // Only the minimum size is set; the zeroed remaining fields are ignored because only
  // GDK_HINT_MIN_SIZE is passed.
  GdkGeometry hints{};
  hints.min_width = decl.min_width;
  hints.min_height = decl.min_height;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (decl.centred) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  // Without a compositor the window's transparency below has no effect and it shows at once: its
  // own background, drawn before the web view's first frame, is then the boot screen's black
  // instead of the theme's grey.
  GtkCssProvider* backdrop = gtk_css_provider_new();
  gtk_css_provider_load_from_data(backdrop, "window { background-color: #000000; }", -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(backdrop),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The style context holds its own reference to the provider, so this one can be dropped at once.
  g_object_unref(backdrop);
  // Reading the SVG loads the system's SVG library: not before the page has started loading.
  g_idle_add_full(
      G_PRIORITY_LOW,
      +[](gpointer self) {
        auto* me = static_cast<MainWindow*>(self);
        // The idle callback holds only this pointer, so a window destroyed in the meantime is
        // checked through window_ before use.
        if (me->window_) set_icon(me->window_, me->context_.files);
        return G_SOURCE_REMOVE;
      },
      this, nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Only the panel's own page gets the bridge: the main frame, at the panel's origin.
  const auto script_text = bridge::keyed_bridge_script(bridge::bridge_script(), page_key, "linux");
  // A null-terminated allow list: the script is injected only into pages matching the panel's
  // address pattern.
  const gchar* const panel_only[] = {bridge::kPanelAddressPattern, nullptr};
  WebKitUserScript* script = webkit_user_script_new(script_text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, panel_only, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  // The user content manager holding the bridge script must be given at construction, which is why
  // the view is built through g_object_new.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       content, "is-controlled-by-automation", automation, nullptr));
  // The view keeps its own reference to the content manager.
  g_object_unref(content);
  // The boot screen is black: so is everything drawn before it.
  const GdkRGBA black{0, 0, 0, 1};
  webkit_web_view_set_background_color(view_, &black);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
  // Destroying the window, from destroy() or the toolkit, ends the main loop and so ends run_host.
  g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_press), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(+[](GtkWidget*, GdkEventButton*, gpointer self) {
                     // Clearing the button on release makes start_dragging a no-op when no button
                     // is held.
                     static_cast<MainWindow*>(self)->press_button_ = 0;
                     return FALSE;
                   }),
                   this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load), this);
  g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_page_ended), this);

  // Mapped but transparent and click-through until the page asks to be shown: a hidden window
  // would get no animation frames, so the page could never draw the frame it waits for.
  gtk_widget_set_opacity(GTK_WIDGET(window_), 0.0);
  gtk_window_set_skip_taskbar_hint(window_, TRUE);
  gtk_widget_show_all(GTK_WIDGET(window_));
  // An empty input region lets every click fall through to what lies below the window until show()
  // restores it.
  cairo_region_t* nothing = cairo_region_create();
  gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nothing);
  cairo_region_destroy(nothing);
}

// Looked up from the view rather than stored, so it is always the manager the view was built with.
WebKitUserContentManager* MainWindow::content() const { return webkit_web_view_get_user_content_manager(view_); }

void MainWindow::load() {
  // The origin's root, so the interface's router starts at "/".
  webkit_web_view_load_uri(view_, (std::string(kOrigin) + "/").c_str());
}

void MainWindow::show() {
  // Opacity, taskbar entry and input are restored only the first time; later calls just raise the
  // window.
  if (!shown_) {
    shown_ = true;
    // A null region resets the input shape to the whole window.
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nullptr);
    gtk_window_set_skip_taskbar_hint(window_, FALSE);
    gtk_widget_set_opacity(GTK_WIDGET(window_), 1.0);
  }
  gtk_window_present(window_);
}

void MainWindow::request_close() {
  // With a live page listening for close-requested, the page decides; in every other case the
  // window is destroyed at once.
  if (page_alive_ && events_.has_listener("close-requested"))
    emit("close-requested", nullptr);
  else
    destroy();
}

void MainWindow::destroy() {
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
  // Cleared after destroying so later calls, emit and the icon callback all see a dead window and
  // do nothing.
  window_ = nullptr;
}

void MainWindow::start_dragging() {
  // A move drag needs the button, root position and time of a real press, which on_press records.
  if (press_button_ == 0) return;  // no button is held on the page
  gtk_window_begin_move_drag(window_, static_cast<gint>(press_button_), static_cast<gint>(press_x_),
                             static_cast<gint>(press_y_), press_time_);
}

void MainWindow::emit(std::string_view name, const nlohmann::json& payload) {
  if (!window_) return;
  // The name is written as a JSON string so it arrives quoted and escaped; the guard skips
  // delivery when the page has not defined the function yet.
  const auto script = "window.__kovraHostDeliver && window.__kovraHostDeliver(" + nlohmann::json(name).dump() + ", " +
                      payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void MainWindow::announce_resize() {
  // The page gets, e.g., {"maximized":true}; size itself is not sent.
  emit("window-resized", {{"maximized", gtk_window_is_maximized(window_) == TRUE}});
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<MainWindow*>(self)->request_close();
  // Returning TRUE stops the toolkit from destroying the window, leaving the decision to
  // request_close.
  return TRUE;  // request_close destroys the window itself when nobody decides
}

gboolean MainWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  // The configure event also fires on moves; only a real size change is announced.
  if (event->width != me->width_ || event->height != me->height_) {
    me->width_ = event->width;
    me->height_ = event->height;
    me->announce_resize();
  }
  // FALSE lets the toolkit's own handling of the event continue.
  return FALSE;
}

gboolean MainWindow::on_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  // Maximize and fullscreen changes can happen without a size change being seen first, so they are
  // announced here too.
  if (event->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN))
    static_cast<MainWindow*>(self)->announce_resize();
  return FALSE;
}

gboolean MainWindow::on_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  me->press_button_ = event->button;
  // Root coordinates are kept because gtk_window_begin_move_drag works in screen coordinates.
  me->press_x_ = event->x_root;
  me->press_y_ = event->y_root;
  me->press_time_ = event->time;
  return FALSE;  // the page still gets the press
}

void MainWindow::on_load(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A new document starts without listeners.
  if (event == WEBKIT_LOAD_COMMITTED) {
    auto* me = static_cast<MainWindow*>(self);
    me->events_.clear();
    me->page_alive_ = true;
  }
}

void MainWindow::on_page_ended(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* me = static_cast<MainWindow*>(self);
  // Its listeners went with it: nobody is left to answer a close request.
  me->page_alive_ = false;
  me->events_.clear();
  // An end requested through the API is expected, so no warning or reload follows.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  g_warning("the web process ended (%s)", reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory");
  // Only the first unexpected end reloads the page; a second one asks the user to restart and
  // closes the window.
  if (!me->reloaded_after_end_) {
    me->reloaded_after_end_ = true;
    webkit_web_view_reload(me->view_);
    // The message box is not modal, so the reloaded page keeps running behind it.
    me->tell_user("KOVRA 的界面意外停止，已重新加载。", false);
  } else {
    me->tell_user("KOVRA 的界面再次意外停止，请重新启动 KOVRA。", true);
  }
}

void MainWindow::tell_user(const char* text, bool then_close) {
  if (!window_) return;
  if (then_close) {
    // The window stays closable by the system's own title bar, whatever the dead page drew.
    gtk_window_set_decorated(window_, TRUE);
    show();
  }
  GtkWidget* box =
      gtk_message_dialog_new(window_, GTK_DIALOG_DESTROY_WITH_PARENT,
                             then_close ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(window_));
  g_signal_connect(box, "response", G_CALLBACK(+[](GtkDialog* box, gint, gpointer self) {
                     auto* me = static_cast<MainWindow*>(self);
                     // The flag is read from the box itself, so one handler serves both the
                     // warning and the closing box.
                     const bool close = g_object_get_data(G_OBJECT(box), "kovra-then-close") != nullptr;
                     gtk_widget_destroy(GTK_WIDGET(box));
                     if (close) me->destroy();
                   }),
                   this);
  // Set after connecting but before showing the box, so the flag is in place before any response
  // can arrive.
  if (then_close) g_object_set_data(G_OBJECT(box), "kovra-then-close", GINT_TO_POINTER(1));
  gtk_widget_show(box);
}

void MainWindow::on_view_close(WebKitWebView*, gpointer self) {
  // The page (or an automation session ending) asked to close the view.
  static_cast<MainWindow*>(self)->destroy();
}

void MainWindow::add_operations(bridge::Dispatcher& dispatcher) {
  using nlohmann::json;
  bridge::WindowControls controls;
  // Window operations check alive first, since window_ becomes null after destroy.
  controls.alive = [this] { return window_ != nullptr; };
  controls.show = [this] { show(); };
  controls.minimize = [this] { gtk_window_iconify(window_); };
  controls.maximize = [this] { gtk_window_maximize(window_); };
  controls.unmaximize = [this] { gtk_window_unmaximize(window_); };
  controls.toggle_maximize = [this] {
    gtk_window_is_maximized(window_) ? gtk_window_unmaximize(window_) : gtk_window_maximize(window_);
  };
  controls.start_dragging = [this] { start_dragging(); };
  controls.request_close = [this] { request_close(); };
  controls.destroy = [this] { destroy(); };
  controls.is_maximized = [this] { return gtk_window_is_maximized(window_) == TRUE; };
  // A window mapped but not yet shown counts as invisible, because shown_ stays false until
  // show().
  controls.is_visible = [this] { return shown_ && gtk_widget_get_visible(GTK_WIDGET(window_)); };
  controls.title = [this] {
    const char* title = gtk_window_get_title(window_);
    return std::string(title ? title : "");
  };
  bridge::add_window_operations(dispatcher, controls, post_to_main);
  bridge::add_event_operations(dispatcher, events_, std::string(context_.window.label),
                               [this](std::string_view name, const json& payload) { emit(name, payload); });
}

}  // namespace kovra::platform::gtk
