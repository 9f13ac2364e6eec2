// The Windows host. The window itself (WebView2) is not built yet: start-up checks what the
// window will need (the loader beside the program, the runtime on the system) and stops there,
// after the application context (the embedded interface included) was built and checked.
#include "platform/host.h"

#include <windows.h>
// After windows.h, which defines the types it uses.
#include <objbase.h>
// The SDK's declarations only: the loader itself is loaded at run time, never linked.
#include <WebView2.h>

#include "platform/win/text.h"

namespace kovra::platform {
namespace {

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

// The loader's own question for the installed runtime: its version, or a failure (or no
// version) when none is installed. The result is freed with CoTaskMemFree.
using BrowserVersion = decltype(&GetAvailableCoreWebView2BrowserVersionString);

// Tells the user in a message box. Where nobody can answer one (no desktop, as under wine without
// a display) MessageBoxW fails at once rather than wait, and the text still reaches standard error.
void tell_user(const wchar_t* text) { MessageBoxW(nullptr, text, L"KOVRA", MB_OK | MB_ICONERROR | MB_SETFOREGROUND); }

}  // namespace

int run_host(const app::AppContext&, const HostOptions&) {
  // A missing DLL is our error, never the system's dialog about it.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Only the program's own folder and the system folder: never the current folder or PATH. Loaded
  // at run time rather than linked, so the program starts and can say what is missing.
  const HMODULE loader = LoadLibraryExW(L"WebView2Loader.dll", nullptr,
                                        LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  const auto fail = [](const wchar_t* text) {
    tell_user(text);
    throw StartupError("loading the web view", win::narrow(text));
  };
  if (loader == nullptr) fail(kLoaderMissing);
  const auto version_of = reinterpret_cast<BrowserVersion>(  // through void*: FARPROC names no signature
      reinterpret_cast<void*>(GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
  if (version_of == nullptr) {
    FreeLibrary(loader);
    fail(kLoaderDamaged);
  }
  LPWSTR version = nullptr;
  const HRESULT found = version_of(nullptr, &version);
  const bool installed = SUCCEEDED(found) && version != nullptr;
  CoTaskMemFree(version);
  FreeLibrary(loader);
  if (!installed) fail(kRuntimeMissing);
  throw StartupError("opening the window", "this build has no Windows window yet");
}

}  // namespace kovra::platform
