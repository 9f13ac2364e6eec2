/*
 * Builds the WebKitWebContext the panel runs in. Its website data manager is rooted in per-app
 * folders under the user's data and cache directories. The kovra scheme is registered as secure
 * and CORS-enabled and is answered by answer; the context also gets the panel's notification grant
 * and the automation flag. answer serves each kovra request from the app's files through
 * app::serve and turns the status, headers and body into a WebKitURISchemeResponse, or fails the
 * request with the text of any exception thrown.
 */
#include <memory>
#include <string>

#include "app/serving.h"
#include "bridge/sender.h"
#include "platform/gtk/parts.h"

namespace kovra::platform::gtk {
namespace {

void answer(WebKitURISchemeRequest* request, gpointer data) {
  // The AppContext pointer was given at registration without a destroy function, so the caller's
  // context must live as long as the web context.
  const auto* context = static_cast<const app::AppContext*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  app::Answer answer;
  try {
    // The panel has one origin; kovra://other-host would be a second one.
    if (!uri || !bridge::is_panel_address(uri)) throw std::runtime_error("only kovra://localhost is served");
    // A request without a path is served as the root, "/".
    answer = app::serve(context->files, path ? path : "/");
  } catch (const std::exception& e) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves into a heap string owned by the GBytes and deleted by its free function when
  // the last reference drops, so the data outlives this function.
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  // Subresources take their type from the headers, the main page from the content type set after
  // them (without it the page load is interrupted), so both carry it.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Each header is appended, so a name that appears more than once keeps every value.
  for (const auto& [name, value] : answer.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  // Wrapped in a std::string to get a null-terminated copy of the header value.
  webkit_uri_scheme_response_set_content_type(response, std::string(answer.header("Content-Type")).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Only this function's references are dropped; the finished request keeps what it still needs.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// For base /home/u/.local/share and identifier app, this gives /home/u/.local/share/app.
std::string user_folder(const char* base, std::string_view identifier) {
  gchar* path = g_build_filename(base, std::string(identifier).c_str(), nullptr);
  std::string out(path);
  g_free(path);
  return out;
}

}  // namespace

WebKitWebContext* create_web_context(const app::AppContext& context, bool automation) {
  // Local storage and the rest of the page's profile persist in the user's folders for this app.
  const auto data = user_folder(g_get_user_data_dir(), context.identity.identifier);
  const auto cache = user_folder(g_get_user_cache_dir(), context.identity.identifier);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(manager);
  // The new context holds its own reference to the manager, so this one can go.
  g_object_unref(manager);

  webkit_web_context_register_uri_scheme(web_context, kScheme, answer, const_cast<app::AppContext*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  // Done here, before any view is created from this context.
  grant_panel_notifications(web_context);

  webkit_web_context_set_automation_allowed(web_context, automation);
  return web_context;
}

}  // namespace kovra::platform::gtk
