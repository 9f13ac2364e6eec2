#pragma once
// The pieces of the GTK + WebKitGTK host, wired together by host.cpp.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/context.h"
#include "bridge/dispatcher.h"
#include "bridge/event_registry.h"

namespace kovra::platform::gtk {

// Queues `task` on the main context; safe from any thread.
bool post_to_main(std::function<void()> task);

// The origin the interface is served from.
inline constexpr const char* kScheme = "kovra";
inline constexpr const char* kOrigin = "kovra://localhost";

// A web context with a per-user profile, the host's own secure origin and, when asked, automation.
WebKitWebContext* create_web_context(const app::AppContext& context, bool automation);

// Desktop notifications for the panel's origin only: granted before any web process starts;
// every permission request a page makes (notifications or any other kind) is refused.
void grant_panel_notifications(WebKitWebContext* web_context);
void refuse_permission_requests(WebKitWebView* view);

// Sends each bridge message of the view's page to the dispatcher, with the address the view shows,
// and its outcome back as the Promise's result.
void connect_message_handler(WebKitWebView* view, const bridge::Dispatcher& dispatcher);

class MainWindow;

// The page's alert and confirm as native message boxes; dialog:* operations. Under automation
// dialog:open may be answered by the environment (see dialogs.cpp).
void connect_script_dialogs(WebKitWebView* view, GtkWindow* parent);
void add_dialog_operations(bridge::Dispatcher& dispatcher, GtkWindow* parent, bool automation);

// Links to a new window or clicked with Ctrl/Shift open in the system's handler; opener:* operations.
void connect_link_opener(WebKitWebView* view, GtkWindow* parent);
void add_opener_operations(bridge::Dispatcher& dispatcher, GtkWindow* parent);

// How the web view draws: WebKit's composited defaults with a GPU, painting without layers when
// only software OpenGL is there. Chosen once at start; the page is told through
// `window.__kovraRendering` ("gpu" or "software").
enum class Rendering { gpu, software };
Rendering choose_rendering();
void apply_rendering(WebKitWebView* view, Rendering rendering);

// secrets:* operations over the Secret Service.
void add_secret_operations(bridge::Dispatcher& dispatcher);

}  // namespace kovra::platform::gtk
