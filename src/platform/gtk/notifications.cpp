// Desktop notifications: granted up front to the panel's origin, refused to everyone else.
// WebKit shows a granted page's notifications through the desktop's notification service itself.
#include "app/notification_origins.h"
#include "platform/gtk/parts.h"

namespace kovra::platform::gtk {
namespace {

// Emitted before each web process starts: tells it which origins may notify without asking.
void on_initialize_notification_permissions(WebKitWebContext* web_context, gpointer) {
  WebKitSecurityOrigin* panel = webkit_security_origin_new_for_uri(kOrigin);
  const gchar* scheme = webkit_security_origin_get_protocol(panel);
  const gchar* host = webkit_security_origin_get_host(panel);
  const app::OriginParts parts{scheme ? scheme : "", host ? host : "", webkit_security_origin_get_port(panel)};
  GList* allowed = nullptr;
  // Should the engine read the panel's address differently from the rule, nothing is granted.
  if (app::may_notify(parts))
    allowed = g_list_append(allowed, panel);
  else
    g_warning("notifications not granted: the panel's origin reads as %s://%s:%u", parts.scheme.data(),
              parts.host.data(), parts.port);
  webkit_web_context_initialize_notification_permissions(web_context, allowed, nullptr);
  g_list_free(allowed);
  webkit_security_origin_unref(panel);
}

// The panel never asks (it was granted before it started), so every request is another page's,
// or a kind of permission the panel does not use: all are refused.
gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  // Debug level: a page may ask in a loop, and each request must not become a log line.
  g_debug("%s refused", G_OBJECT_TYPE_NAME(request));
  webkit_permission_request_deny(request);
  return TRUE;
}

}  // namespace

void grant_panel_notifications(WebKitWebContext* web_context) {
  g_signal_connect(web_context, "initialize-notification-permissions",
                   G_CALLBACK(on_initialize_notification_permissions), nullptr);
}

void refuse_permission_requests(WebKitWebView* view) {
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
}

}  // namespace kovra::platform::gtk
