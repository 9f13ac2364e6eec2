#include "platform/win/process.h"

#include <windows.h>

namespace kovra::platform::win {
namespace {

// One argument as the C runtime reads it back: quoted when it has blanks or quotes (or is
// empty); backslashes doubled only where they precede a quote.
void append_argument(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& args) {
  // The program name is read by other rules (no escapes; a quote only toggles), and a path
  // holds no quote: quoting it whole is enough.
  std::wstring line = L"\"" + program + L"\"";
  for (const auto& arg : args) {
    line += L' ';
    append_argument(line, arg);
  }
  return line;
}

std::wstring program_path(const std::wstring& program) {
  if (program.find_first_of(L"\\/:") != std::wstring::npos) return program;
  wchar_t system[MAX_PATH];
  const UINT length = GetSystemDirectoryW(system, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return program;
  return std::wstring(system, length) + L"\\" + program;
}

unsigned console_code_page() { return GetOEMCP(); }

}  // namespace kovra::platform::win
