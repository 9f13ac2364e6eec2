#pragma once
// Starting programs on Windows: the command line CreateProcessW receives, and where a bare
// program name is looked for.
#include <optional>
#include <string>
#include <vector>

namespace kovra::platform::win {

// `program` and `args` as one command line that the C runtime's (and CommandLineToArgvW's) rules
// split back into exactly these arguments.
std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& args);

// A bare name ("msiexec.exe") is the system folder's program of that name, never one in the
// current folder or on PATH; a path stays as it is.
std::wstring program_path(const std::wstring& program);

// The code page a console program started without a window writes in (the OEM code page:
// 437 on English Windows, 936, GBK, on Chinese Windows).
unsigned console_code_page();

}  // namespace kovra::platform::win
