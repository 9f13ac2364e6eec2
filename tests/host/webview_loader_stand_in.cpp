// Stands in for WebView2Loader.dll in the start-up tests: it answers the runtime's version as the
// environment variable KOVRA_TEST_WEBVIEW_RUNTIME gives it, and like the real loader fails with
// "file not found" when no runtime is installed (the variable unset).
#include <windows.h>
// After windows.h, which defines the types it uses.
#include <objbase.h>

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
