// The bare engine for the start-up benchmark: one GTK window with one web view showing the same
// built interface (read from build/interface on disk), visible from the start, nothing else but
// what WebDriver needs to attach (the benchmark reads page timings through it, for both programs).
//   bare_window <folder with index.html and assets/> [--automation] [--software]
// --software paints without layers, as kovra does on a machine without a GPU.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

namespace {

// Set once in main from the first argument before any request arrives. answer joins it to each
// path, so it is given without a trailing slash.
std::string folder;

void answer(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  // Any path without a dot, such as "/" or "/tasks", is served as the page shell, so page routes
  // load it. Paths with a dot are read as they are.
  if (path.empty() || path == "/" || path.find('.') == std::string::npos) path = "/index.html";
  const std::string file = folder + path;
  GFile* source = g_file_new_for_path(file.c_str());
  GError* error = nullptr;
  GFileInputStream* stream = g_file_read(source, nullptr, &error);
  g_object_unref(source);
  // A file that cannot be opened ends the request with the read error instead of a response.
  if (!stream) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // Chosen by suffix alone; anything not HTML, script or style is labelled SVG.
  const char* type = path.ends_with(".html") ? "text/html"
                     : path.ends_with(".js") ? "text/javascript"
                     : path.ends_with(".css") ? "text/css"
                                              : "image/svg+xml";
  // A length of -1 leaves the size unknown, so the stream is read to its end.
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(G_INPUT_STREAM(stream), -1);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    g_printerr("usage: bare_window <interface folder>\n");
    return 2;
  }
  folder = argv[1];
  bool automation = false;
  bool software = false;
  for (int i = 2; i < argc; ++i) {
    automation = automation || std::string(argv[i]) == "--automation";
    software = software || std::string(argv[i]) == "--software";
  }
  gtk_init(&argc, &argv);
  // Ephemeral: no cache or storage outlives the process, so each start is measured cold.
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "bare", answer, nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // The same 1280 by 820 size as the main window declaration.
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 820);
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "is-controlled-by-automation", automation, nullptr));
  if (software)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_web_context_set_automation_allowed(context, automation);
  // When a WebDriver session starts, its request for a new view is answered with this existing
  // one. The driver therefore attaches to the window that already shows the interface instead of
  // opening another.
  g_signal_connect(context, "automation-started", G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session,
                                                                  gpointer view) {
                     g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer v) {
                                        return static_cast<WebKitWebView*>(v);
                                      }),
                                      view);
                   }),
                   view);
  // A close from the page destroys the window. Its destroy handler ends gtk_main, and main returns
  // 0.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView*, gpointer w) { gtk_widget_destroy(GTK_WIDGET(w)); }),
                   window);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/");
  gtk_main();
  return 0;
}
