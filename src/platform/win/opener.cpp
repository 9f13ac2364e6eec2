#include "platform/win/opener.h"

#include <windows.h>
// After windows.h, which defines the types it uses.
#include <shellapi.h>

#include "platform/win/text.h"

namespace kovra::platform::win {
namespace {

constexpr std::size_t kMaxUrlLength = 2048;

bool has_prefix_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool openable_url(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrlLength) return false;
  for (const char c : url) {
    const auto code = static_cast<unsigned char>(c);
    if (code <= 0x20 || code == 0x7F) return false;
  }
  return has_prefix_ignoring_case(url, "http://") || has_prefix_ignoring_case(url, "https://") ||
         has_prefix_ignoring_case(url, "mailto:");
}

std::optional<std::string> open_url(const std::string& url) {
  if (!openable_url(url)) return "不允许打开此地址：" + url;
  const auto wide = widen(url);
  if (!wide) return error_text(ERROR_INVALID_PARAMETER);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No asynchronous hand-over: the call may come from a thread that ends right after it.
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = wide->c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return error_text(GetLastError());
  return std::nullopt;
}

}  // namespace kovra::platform::win
