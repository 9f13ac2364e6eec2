// The Windows host: checks what the window needs (the loader beside the program, the runtime on
// the system), creates the WebView2 environment, then the window, and runs the message loop until
// the window is closed. The bridge, the commands and the events are wired as on Linux.
#include "platform/host.h"

#include <windows.h>
// After windows.h, which defines the types it uses.
#include <WebView2.h>
#include <objbase.h>

#include "app/policy.h"
#include "bridge/command_table.h"
#include "bridge/dispatcher.h"
#include "bridge/event_operations.h"
#include "bridge/event_registry.h"
#include "bridge/thread_pool.h"
#include "commands/export_progress.h"
#include "platform/win/credential_store.h"
#include "platform/win/main_window.h"
#include "platform/win/opener.h"
#include "platform/win/parts.h"
#include "platform/win/text.h"

namespace kovra::platform {
namespace {

constexpr std::size_t kBlockingThreads = 4;
// Downloads may take minutes each; their own threads keep the other commands answering.
constexpr std::size_t kDownloadThreads = 8;

// What the user reads when the web view's loader is missing: what is missing, and how to get it
// back. The loader ships beside the program, so reinstalling restores it.
constexpr const wchar_t* kLoaderMissing =
    L"KOVRA 无法启动：缺少 WebView2Loader.dll（它应与 kovra.exe 位于同一文件夹）。"
    L"请重新安装 KOVRA 以恢复此文件。";

constexpr const wchar_t* kLoaderDamaged =
    L"KOVRA 无法启动：WebView2Loader.dll 已损坏或版本不符。请重新安装 KOVRA 以恢复此文件。";

// The runtime is the system's own component, installed once for every program that uses it.
constexpr const wchar_t* kRuntimeMissing =
    L"KOVRA 无法启动：此电脑未安装 WebView2 运行时。"
    L"请从微软官网的 WebView2 下载页面下载并安装“常青版（Evergreen）”运行时，然后重新启动 KOVRA。";

constexpr const char* kEnvironmentFailed = "KOVRA 无法启动：无法创建 WebView2 环境（";
constexpr const char* kWindowFailed = "KOVRA 无法启动：无法创建窗口（";

// The loader's own questions: the installed runtime's version (freed with CoTaskMemFree), and the
// environment, created asynchronously on this thread.
using BrowserVersion = decltype(&GetAvailableCoreWebView2BrowserVersionString);
using CreateEnvironment = decltype(&CreateCoreWebView2EnvironmentWithOptions);

// Tells the user in a message box. Where nobody can answer one (no desktop, as under wine without
// a display) MessageBoxW fails at once rather than wait, and the text still reaches standard error.
void tell_user(const wchar_t* text) { MessageBoxW(nullptr, text, L"KOVRA", MB_OK | MB_ICONERROR | MB_SETFOREGROUND); }

[[noreturn]] void fail(const std::string& step, const std::wstring& text) {
  tell_user(text.c_str());
  throw StartupError(step, win::narrow(text));
}

template <class Function>
Function find_function(HMODULE loader, const char* name) {
  return reinterpret_cast<Function>(  // through void*: FARPROC names no signature
      reinterpret_cast<void*>(GetProcAddress(loader, name)));
}

// WebView2 reads these from the environment: browser arguments (an inspector port), another
// runtime, another profile. Only a WebDriver session (--automation) may pass arguments this way.
void keep_web_view_environment_ours(bool automation) {
  if (!automation) SetEnvironmentVariableW(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", nullptr);
  for (const wchar_t* name : {L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", L"WEBVIEW2_USER_DATA_FOLDER",
                              L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER"})
    SetEnvironmentVariableW(name, nullptr);
}

// Per-monitor DPI awareness (version 2: the non-client area and dialogs scale too). The manifest
// says the same; this covers a program started without it.
void be_dpi_aware() {
  using SetAwareness = BOOL(WINAPI*)(HANDLE);
  if (const auto set = find_function<SetAwareness>(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext"))
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2: the API names contexts by small negative handles.
    set(reinterpret_cast<HANDLE>(-4));  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

int run_host(const app::AppContext& context, const HostOptions& options) {
  // A missing DLL is our error, never the system's dialog about it.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  keep_web_view_environment_ours(options.automation);
  be_dpi_aware();
  // Only the program's own folder and the system folder: never the current folder or PATH. Loaded
  // at run time rather than linked, so the program starts and can say what is missing. It stays
  // loaded: the web view runs through it until the program ends.
  const HMODULE loader = LoadLibraryExW(L"WebView2Loader.dll", nullptr,
                                        LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (loader == nullptr) fail("loading the web view", kLoaderMissing);
  const auto version_of = find_function<BrowserVersion>(loader, "GetAvailableCoreWebView2BrowserVersionString");
  const auto create_environment = find_function<CreateEnvironment>(loader, "CreateCoreWebView2EnvironmentWithOptions");
  if (version_of == nullptr || create_environment == nullptr) fail("loading the web view", kLoaderDamaged);
  LPWSTR version = nullptr;
  const HRESULT found = version_of(nullptr, &version);
  const bool installed = SUCCEEDED(found) && version != nullptr;
  CoTaskMemFree(version);
  if (!installed) fail("loading the web view", kRuntimeMissing);

  // WebView2 and the file dialogs want a single-threaded apartment on the window's thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com)) throw StartupError("starting COM", win::error_text(static_cast<DWORD>(com)));

  std::filesystem::path profile;
  try {
    profile = win::CredentialStore::default_folder();
  } catch (const std::exception& e) {
    throw StartupError("finding the user's local application data folder", e.what());
  }

  bridge::ThreadPool pool(kBlockingThreads);
  bridge::ThreadPool downloads(kDownloadThreads);
  bridge::EventRegistry events;
  // Fresh for every run; only the script the panel's top document runs knows it.
  const std::string page_key = app::make_nonce();
  win::MainWindow window(context, events, page_key, options.automation);

  // Export progress comes from a pool thread and reaches the page from the main thread; the
  // page's cancel request reaches the export through the shared list of cancelled ids.
  auto send_event = [&window](std::string name, nlohmann::json payload) {
    win::post_to_main([&window, name = std::move(name), payload = std::move(payload)] { window.emit(name, payload); });
  };
  events.on_page_event(commands::kExportCancelEvent,
                       [](const nlohmann::json& payload) { commands::ExportCancellations::shared().request(payload); });

  bridge::Dispatcher dispatcher(
      context.permissions, std::string(context.window.label), page_key, bridge::program_commands(send_event),
      [&pool](std::function<void()> task) { return pool.submit(std::move(task)); },
      [&downloads](std::function<void()> task) { return downloads.submit(std::move(task)); }, win::post_to_main);
  window.add_operations(dispatcher);
  bridge::add_event_operations(
      dispatcher, events, std::string(context.window.label),
      [&window](std::string_view name, const nlohmann::json& payload) { window.emit(name, payload); });
  win::add_opener_operations(dispatcher);
  win::add_secret_operations(dispatcher, win::CredentialStore(profile));

  // The environment answers on this thread, from the message loop (or at once, when it fails).
  std::string failure;
  auto created = win::make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
      [&](HRESULT result, ICoreWebView2Environment* environment) {
        if (FAILED(result) || environment == nullptr) {
          failure = kEnvironmentFailed + win::error_text(static_cast<DWORD>(result)) + "）";
          PostQuitMessage(1);
          return S_OK;
        }
        if (!win::start_main_queue()) {
          failure = kWindowFailed + win::error_text(GetLastError()) + "）";
          PostQuitMessage(1);
          return S_OK;
        }
        if (const auto error = window.create()) {
          failure = kWindowFailed + *error + "）";
          PostQuitMessage(1);
          return S_OK;
        }
        win::add_dialog_operations(dispatcher, window.hwnd(), options.automation);
        window.start_web_view(environment, dispatcher);
        return S_OK;
      });
  // The web view's profile (the interface's local storage among it) beside the credential.
  const auto user_data = (profile / L"WebView2").wstring();
  const auto options_object = win::make_environment_options();
  const HRESULT started = create_environment(nullptr, user_data.c_str(), options_object.get(), created.get());
  if (FAILED(started)) failure = kEnvironmentFailed + win::error_text(static_cast<DWORD>(started)) + "）";

  MSG message{};
  int status = 0;
  if (failure.empty()) {
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    status = static_cast<int>(message.wParam);
  }
  win::stop_main_queue();
  if (failure.empty()) failure = window.failure();
  if (!failure.empty()) fail("starting the web view", win::widen(failure).value_or(L""));
  return status;
}

}  // namespace kovra::platform
