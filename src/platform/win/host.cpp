// The Windows host. The window itself (WebView2) is not built yet: start-up checks what the
// window will need and stops there, after the application context (the embedded interface
// included) was built and checked.
#include "platform/host.h"

#include <windows.h>

#include "platform/win/text.h"

namespace kovra::platform {
namespace {

// What the user reads when the web view's loader is missing: what is missing, and how to get it
// back. The loader ships beside the program, so reinstalling restores it.
constexpr const wchar_t* kLoaderMissing =
    L"KOVRA 无法启动：缺少 WebView2Loader.dll（它应与 kovra.exe 位于同一文件夹）。"
    L"请重新安装 KOVRA 以恢复此文件。";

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
  if (loader == nullptr) {
    tell_user(kLoaderMissing);
    throw StartupError("loading the web view", win::narrow(kLoaderMissing));
  }
  FreeLibrary(loader);
  throw StartupError("opening the window", "this build has no Windows window yet");
}

}  // namespace kovra::platform
