#include "platform/process_launcher.h"

#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

extern char** environ;

namespace kovra::platform {
namespace {

class PosixSpawnLauncher final : public ProcessLauncher {
 public:
  std::optional<std::string> start(const std::string& program, const std::vector<std::string>& args) override {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    // glibc reports a failed exec (missing program, no permission) as the result.
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (error != 0) return std::system_category().message(error);

    // Nobody waits for the started program; reap it when it ends so it leaves no zombie.
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return std::nullopt;
  }

  Opened open_with_default_handler(const std::string& path, const std::string& content_type) override {
    // The desktop's choice for the type (mimeapps.list), as a file manager would open it; the
    // file goes as an argument, never through a shell.
    GAppInfo* app = g_app_info_get_default_for_type(content_type.c_str(), FALSE);
    if (app == nullptr) return {Opened::Result::no_handler, {}};
    GFile* file = g_file_new_for_path(path.c_str());
    GList files{file, nullptr, nullptr};
    GError* error = nullptr;
    const gboolean launched = g_app_info_launch(app, &files, nullptr, &error);
    g_object_unref(file);
    g_object_unref(app);
    if (launched) return {};
    Opened failed{Opened::Result::failed, error ? error->message : "unknown error"};
    if (error) g_error_free(error);
    return failed;
  }
};

}  // namespace

ProcessLauncher& system_process_launcher() {
  static PosixSpawnLauncher launcher;
  return launcher;
}

// Linux has no ipconfig that lists addresses (klibc's program of that name configures
// interfaces by DHCP and must never be started here), so discovery stays on loopback.
std::optional<std::string> ipconfig_output() { return std::nullopt; }

}  // namespace kovra::platform
