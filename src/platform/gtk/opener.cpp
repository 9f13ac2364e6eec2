/*
 * Keeps the single web view on the panel's own pages and hands outside addresses to the desktop.
 * on_decide_policy is attached to decide-policy by connect_link_opener. It lets navigations to
 * panel addresses through and ignores every other navigation or new-window request; clicked links
 * and new-window requests with an http, https, mailto or tel scheme go to gtk_show_uri_on_window.
 * add_opener_operations registers opener:open-url, which applies the same scheme check, and
 * opener:reveal-item-in-dir. That one asks the session bus's FileManager1 service to show the
 * item, and on_reveal_done falls back to opening the containing folder.
 */
#include <string>

#include "bridge/arguments.h"
#include "bridge/sender.h"
#include "platform/gtk/parts.h"

namespace kovra::platform::gtk {
namespace {

using bridge::Outcome;
using bridge::Reply;
using nlohmann::json;

// The addresses the system's handlers may receive from the page.
bool openable(const char* uri) {
  // A string with no scheme gives null here, so s stays empty, matches none of the four schemes,
  // and the address is refused.
  gchar* scheme = g_uri_parse_scheme(uri);
  const std::string s = scheme ? scheme : "";
  g_free(scheme);
  return s == "http" || s == "https" || s == "mailto" || s == "tel";
}

// On failure the GError's message is copied into error before the GError is freed, so the caller
// gets text that outlives it.
bool open_in_system(GtkWindow* parent, const char* uri, std::string& error) {
  GError* failure = nullptr;
  if (gtk_show_uri_on_window(parent, uri, GDK_CURRENT_TIME, &failure)) return true;
  error = failure->message;
  g_error_free(failure);
  return false;
}

// Returning FALSE hands the decision to WebKit's default handling, so response decisions and
// panel-address navigations proceed as usual; TRUE means this handler decided.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer parent) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Only a real click counts, so a script that sets location to an https address is refused rather
  // than opened externally.
  const bool link = webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  // The window stays on the panel's origin: only its own pages load here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && bridge::is_panel_address(uri)) return FALSE;
  // The one window never opens another and never leaves the panel: a link the user clicked (or
  // a new-window request) to a web, mail or phone address goes to the system's handler; scripted
  // navigations, redirects, form posts and dropped links to anywhere else are refused.
  if (uri && (link || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) && openable(uri)) {
    std::string error;
    // A handler that fails is only logged; the view still ignores the navigation below.
    if (!open_in_system(GTK_WINDOW(parent), uri, error)) g_warning("cannot open %s: %s", uri, error.c_str());
  } else if (uri && !bridge::is_panel_address(uri)) {
    // A panel address reaching this branch is a new-window request for the panel itself, and it is
    // ignored without a message.
    g_message("navigation to %s refused: the window shows only the panel", uri);
  }
  // Every path that gets here ignores the decision, including an address just opened externally,
  // so the view itself never loads it.
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Called as the D-Bus reply callback with the connection as source, or directly with null source
// and result when there is no bus; either way the reply is answered once and the pair deleted.
void on_reveal_done(GObject* source, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<std::pair<Reply, std::string>*>(data);
  GError* error = nullptr;
  GVariant* answer = source ? g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error) : nullptr;
  if (answer) {
    g_variant_unref(answer);
    pending->first(Outcome::success());
  } else {
    if (error) g_error_free(error);
    // No file manager offers the service: open the folder itself.
    gchar* folder = g_path_get_dirname(pending->second.c_str());
    gchar* uri = g_filename_to_uri(folder, nullptr, nullptr);
    std::string failure;
    const bool opened = uri && open_in_system(nullptr, uri, failure);
    pending->first(opened ? Outcome::success() : Outcome::failure("无法打开所在文件夹：" + failure));
    g_free(uri);
    g_free(folder);
  }
  delete pending;
}

}  // namespace

void connect_link_opener(WebKitWebView* view, GtkWindow* parent) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), parent);
}

void add_opener_operations(bridge::Dispatcher& dispatcher, GtkWindow* parent) {
  dispatcher.add_operation("opener:open-url", [parent](const json& args, const Reply& reply) {
    const auto url = bridge::required_text(args, "url");
    // Uses the same scheme check as clicked links, so the page cannot open file: or other schemes
    // through this operation.
    if (!openable(url.c_str())) return reply(Outcome::failure("不允许打开此地址：" + url));
    std::string error;
    if (!open_in_system(parent, url.c_str(), error)) return reply(Outcome::failure("无法打开链接：" + error));
    reply(Outcome::success());
  });
  dispatcher.add_operation("opener:reveal-item-in-dir", [](const json& args, Reply reply) {
    const auto path = bridge::required_text(args, "path");
    // Relative paths and missing files are refused before any bus call is made.
    if (!g_path_is_absolute(path.c_str()) || !g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
      return reply(Outcome::failure("文件不存在：" + path));
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    // A null-terminated array, as the ^as format needs; the second argument of ShowItems is an
    // empty string.
    const gchar* uris[] = {uri, nullptr};
    // The heap pair carries the reply and the path to on_reveal_done, which deletes it.
    auto* pending = new std::pair<Reply, std::string>(std::move(reply), path);
    if (bus) {
      g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                             "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr,
                             G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, on_reveal_done, pending);
      g_object_unref(bus);
    } else {
      on_reveal_done(nullptr, nullptr, pending);
    }
    // g_variant_new copied the string into the message, so the URI can be freed while the call is
    // still in flight.
    g_free(uri);
  });
}

}  // namespace kovra::platform::gtk
