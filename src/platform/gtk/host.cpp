#include "platform/host.h"

#include <cstdio>

#include "app/policy.h"
#include "bridge/command_table.h"
#include "bridge/dispatcher.h"
#include "bridge/event_registry.h"
#include "bridge/thread_pool.h"
#include "commands/export_progress.h"
#include "platform/gtk/main_window.h"
#include "platform/gtk/parts.h"

namespace kovra::platform {
namespace {

constexpr std::size_t kBlockingThreads = 4;
// Downloads may take minutes each; their own threads keep the other commands answering.
constexpr std::size_t kDownloadThreads = 8;

struct AutomationTarget {
  const app::AppContext* context;
  gtk::MainWindow* window;
};

// WebDriver's session drives the one window the host already has.
void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* target = static_cast<AutomationTarget*>(data);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(target->context->identity.product_name).c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(std::string(target->context->identity.version).c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) {
                     return static_cast<AutomationTarget*>(data)->window->view();
                   }),
                   data);
}

}  // namespace

int run_host(const app::AppContext& context, const HostOptions& options) {
  // WebKit's WebDriver sets this to open an inspector port; nobody else may.
  if (!options.automation) g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  g_set_prgname(std::string(context.identity.identifier).c_str());
  g_set_application_name(std::string(context.identity.product_name).c_str());
  if (!gtk_init_check(nullptr, nullptr)) throw StartupError("starting the event loop", "cannot open the display");

  bridge::ThreadPool pool(kBlockingThreads);
  bridge::ThreadPool downloads(kDownloadThreads);
  bridge::EventRegistry events;
  // Fresh for every run; only the script injected into the panel's main frame knows it.
  const std::string page_key = app::make_nonce();
  WebKitWebContext* web_context = gtk::create_web_context(context, options.automation);
  gtk::MainWindow window(context, web_context, options.automation, events, page_key);
  gtk::apply_rendering(window.view(), gtk::choose_rendering());
  AutomationTarget automation{&context, &window};
  if (options.automation)
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &automation);

  // Export progress comes from a pool thread and reaches the page from the main thread; the
  // page's cancel request reaches the export through the shared list of cancelled ids.
  auto send_event = [&window](std::string name, nlohmann::json payload) {
    gtk::post_to_main([&window, name = std::move(name), payload = std::move(payload)] { window.emit(name, payload); });
  };
  events.on_page_event(commands::kExportCancelEvent,
                       [](const nlohmann::json& payload) { commands::ExportCancellations::shared().request(payload); });

  bridge::Dispatcher dispatcher(
      context.permissions, std::string(context.window.label), page_key, bridge::program_commands(send_event),
      [&pool](std::function<void()> task) { return pool.submit(std::move(task)); },
      [&downloads](std::function<void()> task) { return downloads.submit(std::move(task)); }, gtk::post_to_main);
  // Under automation WebKit keeps its own alert and confirm, which WebDriver can read and answer.
  if (!options.automation) gtk::connect_script_dialogs(window.view(), window.window());
  gtk::add_dialog_operations(dispatcher, window.window(), options.automation);
  gtk::connect_link_opener(window.view(), window.window());
  gtk::refuse_permission_requests(window.view());
  gtk::add_opener_operations(dispatcher, window.window());
  window.add_operations(dispatcher);
  gtk::add_secret_operations(dispatcher);
  gtk::connect_message_handler(window.view(), dispatcher);

  window.load();
  gtk_main();
  g_object_unref(web_context);
  return 0;
}

}  // namespace kovra::platform
