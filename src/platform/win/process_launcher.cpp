#include "platform/process_launcher.h"

#include <windows.h>

#include <chrono>
#include <memory>
#include <variant>
#include <vector>

#include "platform/win/process.h"
#include "platform/win/text.h"

namespace kovra::platform {
namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Starts the program with no console window; with `output`, its standard output goes there.
// Answers the process handle, or the system's error text.
std::variant<Handle, std::string> create_process(const std::string& program, const std::vector<std::string>& args,
                                                 HANDLE output) {
  const auto wide_program = win::widen(program);
  if (!wide_program) return win::error_text(ERROR_INVALID_NAME);
  std::vector<std::wstring> wide_args;
  for (const auto& arg : args) {
    auto wide = win::widen(arg);
    if (!wide) return win::error_text(ERROR_INVALID_PARAMETER);
    wide_args.push_back(std::move(*wide));
  }
  const std::wstring path = win::program_path(*wide_program);
  std::wstring line = win::command_line(path, wide_args);

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  // With an output, the child inherits that one handle and nothing else: an inheritable handle
  // another thread holds at the moment (another pipe) would otherwise go along and stay open.
  std::vector<char> attributes;
  if (output != nullptr) {
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdOutput = output;
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    attributes.resize(size);
    startup.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
    if (!InitializeProcThreadAttributeList(startup.lpAttributeList, 1, 0, &size) ||
        !UpdateProcThreadAttribute(startup.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &output,
                                   sizeof output, nullptr, nullptr))
      return win::error_text(GetLastError());
  }
  PROCESS_INFORMATION process{};
  const DWORD flags =
      CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | (output != nullptr ? EXTENDED_STARTUPINFO_PRESENT : 0);
  const BOOL created = CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, output != nullptr ? TRUE : FALSE,
                                      flags, nullptr, nullptr, &startup.StartupInfo, &process);
  const DWORD error = GetLastError();
  if (startup.lpAttributeList != nullptr) DeleteProcThreadAttributeList(startup.lpAttributeList);
  if (!created) return win::error_text(error);
  CloseHandle(process.hThread);
  return Handle(process.hProcess);
}

class CreateProcessLauncher final : public ProcessLauncher {
 public:
  std::optional<std::string> start(const std::string& program, const std::vector<std::string>& args) override {
    auto started = create_process(program, args, nullptr);
    if (auto* error = std::get_if<std::string>(&started)) return *error;
    return std::nullopt;  // nobody waits for it; the handle closes here
  }

  // Windows has no program for a Debian package: it stays where it was saved.
  Opened open_with_default_handler(const std::string&, const std::string&) override {
    return {Opened::Result::no_handler, {}};
  }
};

// ipconfig answers within a second; one that hangs must not hold discovery.
constexpr auto kIpconfigTimeout = std::chrono::seconds(10);
constexpr size_t kIpconfigOutputLimit = 1 << 20;

// Reads what is in the pipe now, without blocking; false once the pipe is closed.
bool read_available(HANDLE pipe, std::string& into) {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available == 0) return true;
    char buffer[4096];
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, available < sizeof buffer ? available : sizeof buffer, &got, nullptr)) return false;
    if (into.size() < kIpconfigOutputLimit) into.append(buffer, got);
  }
}

}  // namespace

ProcessLauncher& system_process_launcher() {
  static CreateProcessLauncher launcher;
  return launcher;
}

std::optional<std::string> ipconfig_output() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) return std::nullopt;
  const Handle reader(read_end);
  Handle writer(write_end);
  // Only the child may inherit the write end; the read end stays ours.
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  auto started = create_process("ipconfig.exe", {}, write_end);
  writer.reset();  // the pipe closes when the child's copy goes
  auto* process = std::get_if<Handle>(&started);
  if (process == nullptr) return std::nullopt;

  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + kIpconfigTimeout;
  for (;;) {
    const DWORD waited = WaitForSingleObject(process->get(), 20);
    const bool open = read_available(reader.get(), output);
    if (waited == WAIT_OBJECT_0 || !open) break;
    if (std::chrono::steady_clock::now() > deadline) {
      TerminateProcess(process->get(), 1);
      return std::nullopt;
    }
  }
  read_available(reader.get(), output);
  return win::decode_code_page(output, win::console_code_page());
}

}  // namespace kovra::platform
