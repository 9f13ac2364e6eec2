/*
 * Connects the page's messages on the "kovra" channel to the bridge dispatcher and sends each
 * outcome back as the value or error of the page's pending call. on_message copies the message
 * text and the view's current address and passes both to Dispatcher::handle with a callback. The
 * callback holds a shared PendingReply, which keeps the WebKit reply and the script context
 * referenced until its last copy is released. The Receiver that connect_message_handler allocates
 * is deleted when the signal connection ends.
 */
#include <memory>

#include "platform/gtk/parts.h"

namespace kovra::platform::gtk {
namespace {

// Keeps the page's pending Promise (and the script context its value is made in) until the
// outcome is known; released on the main thread.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  // A failed outcome rejects with its error text; a successful one is turned into a script value
  // through JSON text.
  void send(const bridge::Outcome& outcome) {
    if (!outcome.ok) {
      webkit_script_message_reply_return_error_message(reply_, outcome.error.c_str());
      return;
    }
    // Invalid UTF-8 in the value is replaced, so a bad string still yields valid JSON.
    const auto text = outcome.value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_from_json(context_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

struct Receiver {
  WebKitWebView* view;
  const bridge::Dispatcher* dispatcher;
};

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
  const auto* receiver = static_cast<const Receiver*>(data);
  // A message that is not a string is answered with an error and never reaches the dispatcher.
  if (!jsc_value_is_string(value)) {
    webkit_script_message_reply_return_error_message(reply, "无法读取的桥接消息");
    return TRUE;
  }
  gchar* text = jsc_value_to_string(value);
  std::string message(text);
  g_free(text);
  // The view may have no address yet; an empty string is passed instead.
  const char* page = webkit_web_view_get_uri(receiver->view);
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
  receiver->dispatcher->handle(page ? page : "", message,
                               [pending](const bridge::Outcome& outcome) { pending->send(outcome); });
  // Returning TRUE tells WebKit the reply will be given, possibly later from the dispatcher.
  return TRUE;
}

}  // namespace

void connect_message_handler(WebKitWebView* view, const bridge::Dispatcher& dispatcher) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(view);
  g_signal_connect_data(
      manager, "script-message-with-reply-received::kovra", G_CALLBACK(on_message), new Receiver{view, &dispatcher},
      [](gpointer data, GClosure*) { delete static_cast<Receiver*>(data); }, GConnectFlags{});
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "kovra", nullptr);
}

}  // namespace kovra::platform::gtk
