/*
 * Hands web addresses and file locations to the Windows shell. open_url refuses anything
 * openable_url rejects, converts the address to UTF-16 and runs the shell's open verb, answering
 * the system's error text on failure. add_opener_operations registers two dispatcher operations
 * whose handlers read an argument, check it, act, and finish with one reply: success or a failure
 * text.
 */
#include "platform/win/opener.h"

#include <windows.h>
// After windows.h, which defines the types it uses.
#include <shellapi.h>
#include <shlobj.h>

#include <filesystem>

#include "bridge/arguments.h"
#include "platform/win/text.h"

namespace kovra::platform::win {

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

void add_opener_operations(bridge::Dispatcher& dispatcher) {
  using bridge::Outcome;
  using bridge::Reply;
  using nlohmann::json;
  dispatcher.add_operation("opener:open-url", [](const json& args, const Reply& reply) {
    const auto url = bridge::required_text(args, "url");
    // Checked here as well, so a refused address gets the plain refusal and not the cannot-open
    // prefix that open_url's answer receives below.
    if (!openable_url(url)) return reply(Outcome::failure("不允许打开此地址：" + url));
    if (const auto error = open_url(url)) return reply(Outcome::failure("无法打开链接：" + *error));
    reply(Outcome::success());
  });
  dispatcher.add_operation("opener:reveal-item-in-dir", [](const json& args, const Reply& reply) {
    const auto path = bridge::required_text(args, "path");
    const auto wide = widen(path);
    std::error_code error;
    // A relative path is refused because it would resolve against the current folder; the
    // error_code overload keeps exists from throwing.
    if (!wide || !std::filesystem::path(*wide).is_absolute() || !std::filesystem::exists(*wide, error))
      return reply(Outcome::failure("文件不存在：" + path));
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(wide->c_str());
    if (item == nullptr) return reply(Outcome::failure("无法打开所在文件夹：" + error_text(ERROR_INVALID_PARAMETER)));
    const HRESULT shown = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    // Freed before the result is checked, so the list is released on both paths.
    ILFree(item);
    if (FAILED(shown)) return reply(Outcome::failure("无法打开所在文件夹：" + error_text(static_cast<DWORD>(shown))));
    reply(Outcome::success());
  });
}

}  // namespace kovra::platform::win
