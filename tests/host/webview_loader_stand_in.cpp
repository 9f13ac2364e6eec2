// Stands in for WebView2Loader.dll in the start-up tests: it answers the runtime's version as the
// environment variable KOVRA_TEST_WEBVIEW_RUNTIME gives it, and like the real loader fails with
// "file not found" when no runtime is installed (the variable unset). Asked for an environment, it
// reads the options the program passes (printing the custom schemes they register on standard
// error, for the test to check) and answers that no environment could be made, as a runtime that
// cannot start would, or (KOVRA_TEST_WEBVIEW_ENVIRONMENT=1) an environment that cannot make a web
// view.
#include <windows.h>
// After windows.h, which defines the types it uses.
#include <WebView2.h>
#include <objbase.h>

#include <cstdio>
#include <cwchar>

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
  *version = nullptr;
  wchar_t installed[64];
  const DWORD length = GetEnvironmentVariableW(L"KOVRA_TEST_WEBVIEW_RUNTIME", installed, 64);
  if (length == 0 || length >= 64) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  *version = static_cast<LPWSTR>(CoTaskMemAlloc((length + 1) * sizeof(wchar_t)));
  if (*version == nullptr) return E_OUTOFMEMORY;
  std::wmemcpy(*version, installed, length + 1);
  return S_OK;
}

namespace {

void print_schemes(ICoreWebView2EnvironmentOptions* options) {
  ICoreWebView2EnvironmentOptions4* schemes = nullptr;
  if (options == nullptr ||
      FAILED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions4, reinterpret_cast<void**>(&schemes)))) {
    std::fprintf(stderr, "stand-in: no custom schemes\n");
    return;
  }
  UINT32 count = 0;
  ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
  if (SUCCEEDED(schemes->GetCustomSchemeRegistrations(&count, &registrations))) {
    for (UINT32 i = 0; i < count; ++i) {
      LPWSTR name = nullptr;
      BOOL secure = FALSE;
      BOOL authority = FALSE;
      UINT32 origins = 0;
      LPWSTR* allowed = nullptr;
      registrations[i]->get_SchemeName(&name);
      registrations[i]->get_TreatAsSecure(&secure);
      registrations[i]->get_HasAuthorityComponent(&authority);
      registrations[i]->GetAllowedOrigins(&origins, &allowed);
      std::fprintf(stderr, "stand-in: scheme %ls secure=%d authority=%d allowed-origins=%u\n", name ? name : L"",
                   secure, authority, origins);
      CoTaskMemFree(name);
      CoTaskMemFree(allowed);
      registrations[i]->Release();
    }
    CoTaskMemFree(registrations);
  }
  schemes->Release();
}

// An environment that exists but whose web view cannot start: the program goes on to make its
// window, then hears that no web view came.
class Environment final : public ICoreWebView2Environment {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_ICoreWebView2Environment)) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    wchar_t title[64] = L"";
    GetWindowTextW(parent, title, 64);
    RECT frame{};
    GetWindowRect(parent, &frame);
    std::fprintf(stderr, "stand-in: web view asked for in window \"%ls\" of %ld x %ld\n", title,
                 frame.right - frame.left, frame.bottom - frame.top);
    handler->Invoke(E_ACCESSDENIED, nullptr);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream*, int, LPCWSTR, LPCWSTR,
                                                      ICoreWebView2WebResourceResponse**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(ICoreWebView2NewBrowserVersionAvailableEventHandler*,
                                                           EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override { return E_NOTIMPL; }

 private:
  ~Environment() = default;
  ULONG refs_ = 1;
};

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE
    CreateCoreWebView2EnvironmentWithOptions(PCWSTR, PCWSTR user_data, ICoreWebView2EnvironmentOptions* options,
                                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  std::fprintf(stderr, "stand-in: user data %ls\n", user_data ? user_data : L"(none)");
  print_schemes(options);
  // KOVRA_TEST_WEBVIEW_ENVIRONMENT=1: an environment comes (see above); else none, as from a
  // runtime whose browser process cannot start.
  wchar_t wanted[4];
  if (GetEnvironmentVariableW(L"KOVRA_TEST_WEBVIEW_ENVIRONMENT", wanted, 4) == 1 && wanted[0] == L'1') {
    auto* environment = new Environment();
    handler->Invoke(S_OK, environment);
    environment->Release();
    return S_OK;
  }
  handler->Invoke(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
  return S_OK;
}
