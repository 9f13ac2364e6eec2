#pragma once
// Starting system programs. Text arguments and results are UTF-8.
#include <optional>
#include <string>
#include <vector>

namespace kovra::platform {

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;

  // Starts `program` (a path, or a bare name looked up the way the system does)
  // with `args`, without a console window, and returns without waiting for it.
  // Returns the system's error text when the program cannot be started.
  virtual std::optional<std::string> start(const std::string& program, const std::vector<std::string>& args) = 0;

  // What handing a file to the desktop came to.
  struct Opened {
    enum class Result { opened, no_handler, failed };
    Result result = Result::opened;
    std::string error;  // the system's text when failed
  };

  // Opens the file at `path`, of the MIME type `content_type`, in the program the desktop
  // chose for that type (a package installer for a package), without waiting for it.
  virtual Opened open_with_default_handler(const std::string& path, const std::string& content_type) = 0;
};

// The launcher that really starts processes.
ProcessLauncher& system_process_launcher();

// Runs the system's `ipconfig` without a console window and returns its standard
// output (invalid UTF-8 replaced), or nullopt where it cannot be run.
std::optional<std::string> ipconfig_output();

}  // namespace kovra::platform
