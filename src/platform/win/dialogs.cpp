// Native dialogs owned by the main window: the task dialog for messages, the common item dialogs
// (IFileOpenDialog, IFileSaveDialog) for choosing files and folders.
#include <windows.h>
// After windows.h, which defines the types it uses.
#include <commctrl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdlib>
#include <filesystem>

#include "bridge/arguments.h"
#include "platform/win/com.h"
#include "platform/win/parts.h"
#include "platform/win/text.h"

namespace kovra::platform::win {
namespace {

using bridge::Outcome;
using bridge::Reply;
using nlohmann::json;

using TaskDialogFunction = decltype(&TaskDialogIndirect);

// The task dialog lives in version 6 of the common controls, which the program's manifest asks
// for; without it (an old system, a lost manifest) the plain message box says the same.
TaskDialogFunction task_dialog() {
  HMODULE controls = GetModuleHandleW(L"comctl32.dll");
  if (controls == nullptr) controls = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (controls == nullptr) return nullptr;
  return reinterpret_cast<TaskDialogFunction>(  // through void*: FARPROC names no signature
      reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
}

std::wstring wide_or_empty(const std::string& text) { return widen(text).value_or(L""); }

// The item for a path the page gave, or empty when the path does not name one.
Ref<IShellItem> shell_item(const std::wstring& path) {
  Ref<IShellItem> item;
  if (!path.empty())
    SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(item.put()));
  return item;
}

std::string path_of(IShellItem* item) {
  wchar_t* path = nullptr;
  if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return {};
  std::string out = narrow(path);
  CoTaskMemFree(path);
  return out;
}

// Starts the dialog where `start` points: in it when it is a folder, else in its folder with its
// name filled in (for saving).
void start_in(IFileDialog* dialog, const std::string& start, bool saving) {
  const auto wide = widen(start);
  if (!wide || wide->empty()) return;
  const std::filesystem::path path(*wide);
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    if (auto folder = shell_item(path.wstring())) dialog->SetFolder(folder.get());
    return;
  }
  if (auto folder = shell_item(path.parent_path().wstring())) dialog->SetFolder(folder.get());
  if (saving && path.has_filename()) dialog->SetFileName(path.filename().c_str());
}

// Runs a file dialog; the chosen paths, empty when cancelled. Throws with the system's text when
// the dialog cannot be made.
json run_file_dialog(HWND owner, const json& args, bool saving) {
  const bool folder = !saving && bridge::optional_flag(args, "directory", false);
  const bool multiple = !saving && bridge::optional_flag(args, "multiple", false);
  const auto title = bridge::optional_text(args, "title");
  const auto start = bridge::optional_text(args, "defaultPath");

  Ref<IFileDialog> dialog;
  const HRESULT made =
      CoCreateInstance(saving ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                       saving ? IID_IFileSaveDialog : IID_IFileOpenDialog, reinterpret_cast<void**>(dialog.put()));
  if (FAILED(made)) throw std::runtime_error("无法打开文件对话框：" + error_text(static_cast<DWORD>(made)));
  FILEOPENDIALOGOPTIONS options = 0;
  dialog->GetOptions(&options);
  options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR;
  if (folder) options |= FOS_PICKFOLDERS;
  if (multiple) options |= FOS_ALLOWMULTISELECT;
  if (saving) options |= FOS_OVERWRITEPROMPT;
  dialog->SetOptions(options);
  if (title) dialog->SetTitle(wide_or_empty(*title).c_str());
  if (start) start_in(dialog.get(), *start, saving);

  const HRESULT shown = dialog->Show(owner);
  if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return nullptr;
  if (FAILED(shown)) throw std::runtime_error("无法打开文件对话框：" + error_text(static_cast<DWORD>(shown)));

  json paths = json::array();
  if (multiple) {
    auto open = dialog.as<IFileOpenDialog>(IID_IFileOpenDialog);
    Ref<IShellItemArray> items;
    DWORD count = 0;
    if (open && SUCCEEDED(open->GetResults(items.put())) && SUCCEEDED(items->GetCount(&count))) {
      for (DWORD i = 0; i < count; ++i) {
        Ref<IShellItem> item;
        if (SUCCEEDED(items->GetItemAt(i, item.put()))) paths.push_back(path_of(item.get()));
      }
    }
    return paths;
  }
  Ref<IShellItem> item;
  if (FAILED(dialog->GetResult(item.put()))) return nullptr;
  return path_of(item.get());
}

// Automation only: a chooser answered by KOVRA_TEST_DIALOG_ANSWER (a path; empty means cancelled)
// instead of a person, since WebDriver cannot reach native dialogs.
bool answer_for_automation(bool multiple, const Reply& reply) {
  const wchar_t* answer = _wgetenv(L"KOVRA_TEST_DIALOG_ANSWER");
  if (answer == nullptr) return false;
  json result = nullptr;
  if (*answer != L'\0') result = multiple ? json::array({narrow(answer)}) : json(narrow(answer));
  reply(Outcome::success(result));
  return true;
}

}  // namespace

void show_message(HWND owner, const std::wstring& title, const std::wstring& text, MessageKind kind) {
  if (const auto dialog = task_dialog()) {
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner;
    config.dwFlags = TDF_POSITION_RELATIVE_TO_WINDOW | TDF_ALLOW_DIALOG_CANCELLATION;
    config.dwCommonButtons = TDCBF_OK_BUTTON;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = kind == MessageKind::error     ? TD_ERROR_ICON
                         : kind == MessageKind::warning ? TD_WARNING_ICON
                                                        : TD_INFORMATION_ICON;
    config.pszContent = text.c_str();
    if (SUCCEEDED(dialog(&config, nullptr, nullptr, nullptr))) return;
  }
  const UINT icon = kind == MessageKind::error     ? MB_ICONERROR
                    : kind == MessageKind::warning ? MB_ICONWARNING
                                                   : MB_ICONINFORMATION;
  MessageBoxW(owner, text.c_str(), title.c_str(), MB_OK | icon);
}

void add_dialog_operations(bridge::Dispatcher& dispatcher, HWND owner, bool automation) {
  // Each dialog runs from the main queue, after the web view's message handler has returned: a
  // modal loop inside the web view's own event would hold the page's next messages behind it.
  dispatcher.add_operation("dialog:message", [owner](const json& args, Reply reply) {
    const auto text = wide_or_empty(bridge::required_text(args, "text"));
    const auto title = bridge::optional_text(args, "title");
    const auto kind_name = bridge::optional_text(args, "kind").value_or("info");
    const auto kind = kind_name == "error"     ? MessageKind::error
                      : kind_name == "warning" ? MessageKind::warning
                                               : MessageKind::info;
    std::wstring caption = title ? wide_or_empty(*title) : L"";
    if (caption.empty()) {
      wchar_t own[256] = L"";
      GetWindowTextW(owner, own, 256);
      caption = own;
    }
    post_to_main([owner, text, caption, kind, reply = std::move(reply)] {
      show_message(owner, caption, text, kind);
      reply(Outcome::success());
    });
  });
  for (const bool saving : {false, true}) {
    dispatcher.add_operation(
        saving ? "dialog:save" : "dialog:open", [owner, automation, saving](const json& args, Reply reply) {
          if (!saving && automation && answer_for_automation(bridge::optional_flag(args, "multiple", false), reply))
            return;
          // Read now, so unreadable arguments fail the call before any dialog opens.
          bridge::optional_flag(args, "directory", false);
          bridge::optional_text(args, "title");
          bridge::optional_text(args, "defaultPath");
          post_to_main([owner, args, saving, reply = std::move(reply)] {
            try {
              reply(Outcome::success(run_file_dialog(owner, args, saving)));
            } catch (const std::exception& e) {
              reply(Outcome::failure(e.what()));
            }
          });
        });
  }
}

}  // namespace kovra::platform::win
