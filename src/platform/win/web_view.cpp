// The WebView2 half of the main window: the environment's options, serving the panel from the
// embedded table, and the trust boundary (origin, navigation, permissions, bridge, process
// failure), each rule the one the Linux window follows (platform/window_rules.h, bridge/sender.h).
#include <windows.h>
// After windows.h, which defines the types it uses.
#include <shlwapi.h>

#include <memory>

#include "app/serving.h"
#include "bridge/bridge_script.h"
#include "bridge/sender.h"
#include "platform/win/main_window.h"
#include "platform/win/opener.h"
#include "platform/win/parts.h"
#include "platform/win/text.h"
#include "platform/window_rules.h"

namespace kovra::platform::win {
namespace {

constexpr const wchar_t* kScheme = L"kovra";
constexpr const wchar_t* kPanelRoot = L"kovra://localhost/";
// A call's id and its line break: 15 digits and "\n".
constexpr std::size_t kMaxIdPrefix = 16;
// Custom schemes came with runtime 101; the rest this window uses is asked for and skipped where
// an older runtime lacks it.
constexpr const wchar_t* kTargetRuntime = L"101.0.1210.39";
#ifdef NDEBUG
constexpr BOOL kDeveloperTools = FALSE;
#else
constexpr BOOL kDeveloperTools = TRUE;
#endif

// A copy the caller frees with CoTaskMemFree, as the SDK's getters hand out text.
HRESULT copy_text(const wchar_t* text, LPWSTR* out) {
  if (out == nullptr) return E_POINTER;
  const std::size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
  *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (*out == nullptr) return E_OUTOFMEMORY;
  memcpy(*out, text, bytes);
  return S_OK;
}

// Text the SDK handed out, as UTF-8; freed here.
std::string take_text(LPWSTR text) {
  std::string out = text ? narrow(text) : std::string();
  CoTaskMemFree(text);
  return out;
}

template <class Self>
class Counted {
 protected:
  ULONG add() { return ++refs_; }
  ULONG drop() {
    const ULONG left = --refs_;
    if (left == 0) delete static_cast<Self*>(this);
    return left;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

// kovra: as a secure scheme with a host part, so kovra://localhost is an origin (with local
// storage, notifications and a secure context) and no page of another origin may load from it.
class SchemeRegistration final : public ICoreWebView2CustomSchemeRegistration, private Counted<SchemeRegistration> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    return query_one<ICoreWebView2CustomSchemeRegistration>(this, IID_ICoreWebView2CustomSchemeRegistration, riid, out);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return add(); }
  ULONG STDMETHODCALLTYPE Release() override { return drop(); }
  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override { return copy_text(kScheme, name); }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override { return put(value, TRUE); }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL) override { return E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (count == nullptr || origins == nullptr) return E_POINTER;
    // None: only the scheme's own pages may request its addresses.
    *count = 0;
    *origins = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32, LPCWSTR*) override { return E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override { return put(value, TRUE); }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL) override { return E_ACCESSDENIED; }

 private:
  friend class Counted<SchemeRegistration>;
  ~SchemeRegistration() = default;
  static HRESULT put(BOOL* out, BOOL value) {
    if (out == nullptr) return E_POINTER;
    *out = value;
    return S_OK;
  }
};

class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions4,
                                 private Counted<EnvironmentOptions> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions))
      *out = static_cast<ICoreWebView2EnvironmentOptions*>(this);
    else if (IsEqualIID(riid, IID_ICoreWebView2EnvironmentOptions4))
      *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
    else
      return E_NOINTERFACE;
    add();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return add(); }
  ULONG STDMETHODCALLTYPE Release() override { return drop(); }

  // The browser's arguments come from nowhere else: under automation the WebDriver's come through
  // the environment variable WebView2 reads itself (host.cpp clears it otherwise).
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return copy_text(L"", value); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return copy_text(L"", value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
    return copy_text(kTargetRuntime, value);
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override { return E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return E_ACCESSDENIED; }

  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(UINT32* count,
                                                         ICoreWebView2CustomSchemeRegistration*** out) override {
    if (count == nullptr || out == nullptr) return E_POINTER;
    *out = static_cast<ICoreWebView2CustomSchemeRegistration**>(CoTaskMemAlloc(sizeof(void*)));
    if (*out == nullptr) return E_OUTOFMEMORY;
    (*out)[0] = new SchemeRegistration();  // the caller's reference
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(UINT32, ICoreWebView2CustomSchemeRegistration**) override {
    return E_ACCESSDENIED;
  }

 private:
  friend class Counted<EnvironmentOptions>;
  ~EnvironmentOptions() = default;
};

// The response for one request to the panel's scheme.
Ref<ICoreWebView2WebResourceResponse> respond(ICoreWebView2Environment* environment, const app::FileTable& files,
                                              const std::string& uri) {
  app::Answer answer;
  // The panel has one origin; kovra://other-host would be a second one.
  if (bridge::is_panel_address(uri)) {
    answer = app::serve(files, panel_path(uri));
  } else {
    answer.status = 404;
    answer.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
  }
  std::string headers;
  for (const auto& [name, value] : answer.headers) {
    if (!headers.empty()) headers += "\r\n";
    headers.append(name).append(": ").append(value);
  }
  Ref<IStream> body;
  *body.put() =
      SHCreateMemStream(reinterpret_cast<const BYTE*>(answer.body.data()), static_cast<UINT>(answer.body.size()));
  Ref<ICoreWebView2WebResourceResponse> response;
  const auto wide_headers = widen(headers).value_or(L"");
  environment->CreateWebResourceResponse(body.get(), answer.status, answer.status == 200 ? L"OK" : L"Not Found",
                                         wide_headers.c_str(), response.put());
  return response;
}

void open_in_system(const std::string& uri) {
  // Not from inside the web view's event: the shell may take a moment.
  post_to_main([uri] {
    if (const auto error = open_url(uri)) OutputDebugStringW(widen("cannot open " + uri + ": " + *error)->c_str());
  });
}

// A navigation or a new-window request, both of which carry the address and whether the user asked
// for it: decided by the shared rule; an address for the system goes to its opener here.
template <class Args>
Navigation route_navigation(Args* args, bool new_window) {
  LPWSTR uri = nullptr;
  BOOL clicked = FALSE;
  args->get_Uri(&uri);
  args->get_IsUserInitiated(&clicked);
  const auto address = take_text(uri);
  const auto decision = decide_navigation(address, clicked == TRUE, new_window);
  if (decision == Navigation::open_in_system) open_in_system(address);
  return decision;
}

}  // namespace

Ref<ICoreWebView2EnvironmentOptions> make_environment_options() {
  Ref<ICoreWebView2EnvironmentOptions> options;
  *options.put() = new EnvironmentOptions();
  return options;
}

void MainWindow::start_web_view(ICoreWebView2Environment* environment, const bridge::Dispatcher& dispatcher) {
  dispatcher_ = &dispatcher;
  environment->AddRef();
  *environment_.put() = environment;
  auto created = make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
      IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
      [this](HRESULT result, ICoreWebView2Controller* controller) {
        if (FAILED(result) || controller == nullptr) {
          fail("KOVRA 无法启动：WebView2 无法创建界面（" + error_text(static_cast<DWORD>(result)) + "）");
          return S_OK;
        }
        if (window_) on_controller(controller);
        return S_OK;
      });
  const HRESULT started = environment->CreateCoreWebView2Controller(window_, created.get());
  if (FAILED(started)) fail("KOVRA 无法启动：WebView2 无法创建界面（" + error_text(static_cast<DWORD>(started)) + "）");
}

void MainWindow::on_controller(ICoreWebView2Controller* controller) {
  controller->AddRef();
  *controller_.put() = controller;
  if (FAILED(controller->get_CoreWebView2(view_.put())) || !view_) {
    fail("KOVRA 无法启动：WebView2 未提供页面");
    return;
  }
  // The boot screen is black: so is everything drawn before it.
  if (auto colours = controller_.as<ICoreWebView2Controller2>(IID_ICoreWebView2Controller2))
    colours->put_DefaultBackgroundColor(COREWEBVIEW2_COLOR{255, 0, 0, 0});
  configure_settings();
  connect_serving();
  connect_navigation();
  connect_permissions();
  connect_messages();
  connect_process_failure();
  place_view();

  // Only the panel's own top document keeps the bridge (the script checks where it runs: WebView2
  // adds it to every frame); the page loads once the script is in place.
  const auto script = widen(bridge::keyed_bridge_script(bridge::bridge_script(), page_key_, "windows"));
  auto added = make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
      IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, [this](HRESULT result, LPCWSTR) {
        if (FAILED(result)) {
          fail("KOVRA 无法启动：无法向界面加入桥接脚本（" + error_text(static_cast<DWORD>(result)) + "）");
          return S_OK;
        }
        // The origin's root, so the interface's router starts at "/".
        if (view_) view_->Navigate(kPanelRoot);
        return S_OK;
      });
  view_->AddScriptToExecuteOnDocumentCreated(script.value_or(L"").c_str(), added.get());
}

void MainWindow::configure_settings() {
  Ref<ICoreWebView2Settings> settings;
  if (FAILED(view_->get_Settings(settings.put())) || !settings) return;
  settings->put_AreDevToolsEnabled(kDeveloperTools);
  settings->put_AreDefaultContextMenusEnabled(kDeveloperTools);
  // The page talks to the host through the bridge only.
  settings->put_AreHostObjectsAllowed(FALSE);
  settings->put_IsWebMessageEnabled(TRUE);
}

void MainWindow::connect_serving() {
  // Every address of the scheme comes here; only the panel's origin is answered from the table.
  view_->AddWebResourceRequestedFilter(L"kovra://*", COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  EventRegistrationToken token{};
  auto handler = make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
      IID_ICoreWebView2WebResourceRequestedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        Ref<ICoreWebView2WebResourceRequest> request;
        LPWSTR uri = nullptr;
        if (FAILED(args->get_Request(request.put())) || FAILED(request->get_Uri(&uri))) return S_OK;
        const auto address = take_text(uri);
        // Serving may throw on a damaged table: the request then fails like a missing file.
        try {
          if (auto response = respond(environment_.get(), context_.files, address)) args->put_Response(response.get());
        } catch (const std::exception&) {
          if (auto response = respond(environment_.get(), context_.files, "")) args->put_Response(response.get());
        }
        return S_OK;
      });
  view_->add_WebResourceRequested(handler.get(), &token);
}

void MainWindow::connect_navigation() {
  EventRegistrationToken token{};
  auto starting = make_handler<ICoreWebView2NavigationStartingEventHandler>(
      IID_ICoreWebView2NavigationStartingEventHandler,
      [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
        if (route_navigation(args, false) != Navigation::allow) args->put_Cancel(TRUE);
        return S_OK;
      });
  view_->add_NavigationStarting(starting.get(), &token);

  // The one window never opens another: a link meant for a new window goes to the system.
  auto new_window = make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
      IID_ICoreWebView2NewWindowRequestedEventHandler,
      [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
        args->put_Handled(TRUE);
        route_navigation(args, true);
        return S_OK;
      });
  view_->add_NewWindowRequested(new_window.get(), &token);

  // A new document starts without listeners.
  auto loading = make_handler<ICoreWebView2ContentLoadingEventHandler>(
      IID_ICoreWebView2ContentLoadingEventHandler, [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs*) {
        events_.clear();
        page_alive_ = true;
        return S_OK;
      });
  view_->add_ContentLoading(loading.get(), &token);

  // The page's window.close(), or an automation session ending.
  auto close = make_handler<ICoreWebView2WindowCloseRequestedEventHandler>(
      IID_ICoreWebView2WindowCloseRequestedEventHandler, [this](ICoreWebView2*, IUnknown*) {
        post_to_main([this] { destroy(); });
        return S_OK;
      });
  view_->add_WindowCloseRequested(close.get(), &token);

  // Downloads the page starts (a link with `download`, a file the server sends as an attachment)
  // are refused: the host's own commands save files.
  if (auto downloads = view_.as<ICoreWebView2_4>(IID_ICoreWebView2_4)) {
    auto refuse = make_handler<ICoreWebView2DownloadStartingEventHandler>(
        IID_ICoreWebView2DownloadStartingEventHandler,
        [](ICoreWebView2*, ICoreWebView2DownloadStartingEventArgs* args) {
          args->put_Cancel(TRUE);
          args->put_Handled(TRUE);
          return S_OK;
        });
    downloads->add_DownloadStarting(refuse.get(), &token);
  }
}

void MainWindow::connect_permissions() {
  // Granted up front to the panel's origin, so the page never has to ask (as on Linux).
  if (grant_permission(PermissionKind::notifications, bridge::kPanelOrigin)) {
    if (auto with_profile = view_.as<ICoreWebView2_13>(IID_ICoreWebView2_13)) {
      Ref<ICoreWebView2Profile> profile;
      if (SUCCEEDED(with_profile->get_Profile(profile.put())) && profile) {
        if (auto permissions = profile.as<ICoreWebView2Profile4>(IID_ICoreWebView2Profile4)) {
          auto done = make_handler<ICoreWebView2SetPermissionStateCompletedHandler>(
              IID_ICoreWebView2SetPermissionStateCompletedHandler, [](HRESULT) { return S_OK; });
          permissions->SetPermissionState(COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, L"kovra://localhost",
                                          COREWEBVIEW2_PERMISSION_STATE_ALLOW, done.get());
        }
      }
    }
  }
  EventRegistrationToken token{};
  auto requested = make_handler<ICoreWebView2PermissionRequestedEventHandler>(
      IID_ICoreWebView2PermissionRequestedEventHandler,
      [](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
        COREWEBVIEW2_PERMISSION_KIND kind = COREWEBVIEW2_PERMISSION_KIND_UNKNOWN_PERMISSION;
        LPWSTR uri = nullptr;
        args->get_PermissionKind(&kind);
        args->get_Uri(&uri);
        const bool granted = grant_permission(
            kind == COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS ? PermissionKind::notifications : PermissionKind::other,
            take_text(uri));
        args->put_State(granted ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
        return S_OK;
      });
  view_->add_PermissionRequested(requested.get(), &token);
}

void MainWindow::connect_messages() {
  EventRegistrationToken token{};
  // Only the top-level document's messages arrive here (a frame's go to the frame's own event,
  // which the host never listens to); each is checked for its sender's address, then its id,
  // then by the dispatcher for the key, size and nesting before it is parsed.
  auto received = make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
      IID_ICoreWebView2WebMessageReceivedEventHandler,
      [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
        LPWSTR source = nullptr;
        args->get_Source(&source);
        const auto page = take_text(source);
        if (!bridge::is_panel_address(page) || dispatcher_ == nullptr) return S_OK;
        LPWSTR text = nullptr;
        if (FAILED(args->TryGetWebMessageAsString(&text))) return S_OK;  // JSON, not a bridge call
        // Longer than any allowed message even before conversion (UTF-8 never has fewer units):
        // only what may be its id is read, to answer it.
        const std::size_t length = wcslen(text);
        const bool too_long = length > bridge::kMaxMessageBytes + page_key_.size() + kMaxIdPrefix;
        if (too_long) text[kMaxIdPrefix] = L'\0';
        const auto message = take_text(text);
        const auto call = split_page_call(message);
        if (!call) return S_OK;
        auto reply = [this, id = call->id](const bridge::Outcome& outcome) {
          if (!view_) return;
          if (const auto answer = widen(reply_message(id, outcome))) view_->PostWebMessageAsJson(answer->c_str());
        };
        if (too_long) {
          reply(bridge::Outcome::failure("桥接消息过大（上限 8 MiB），已拒绝"));
          return S_OK;
        }
        dispatcher_->handle(page, call->message, reply);
        return S_OK;
      });
  view_->add_WebMessageReceived(received.get(), &token);
}

void MainWindow::connect_process_failure() {
  EventRegistrationToken token{};
  auto failed = make_handler<ICoreWebView2ProcessFailedEventHandler>(
      IID_ICoreWebView2ProcessFailedEventHandler, [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
        COREWEBVIEW2_PROCESS_FAILED_KIND kind = COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED;
        args->get_ProcessFailedKind(&kind);
        // The page's own process, or the browser with it; other helpers are restarted by WebView2.
        if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) on_page_ended(true);
        if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) on_page_ended(false);
        return S_OK;
      });
  view_->add_ProcessFailed(failed.get(), &token);
}

void MainWindow::on_page_ended(bool recoverable) {
  // Its listeners went with it: nobody is left to answer a close request.
  page_alive_ = false;
  events_.clear();
  if (recoverable && !reloaded_after_end_) {
    reloaded_after_end_ = true;
    if (view_) view_->Reload();
    tell_user(L"KOVRA 的界面意外停止，已重新加载。", false);
  } else {
    // The browser process takes the web view with it: there is nothing left to reload.
    tell_user(
        recoverable ? L"KOVRA 的界面再次意外停止，请重新启动 KOVRA。" : L"KOVRA 的界面意外停止，请重新启动 KOVRA。",
        true);
  }
}

void MainWindow::tell_user(const wchar_t* text, bool then_close) {
  post_to_main([this, text, then_close] {
    if (!window_) return;
    // The page that would have asked to be seen is gone: the box needs a visible owner.
    if (then_close) show();
    const auto title = widen(context_.window.title).value_or(L"KOVRA");
    show_message(window_, title, text, then_close ? MessageKind::error : MessageKind::warning);
    if (then_close) destroy();
  });
}

}  // namespace kovra::platform::win
