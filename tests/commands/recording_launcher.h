#pragma once
// A process launcher that starts nothing and records what it was asked to start,
// optionally answering with a start failure.
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/update_installer.h"
#include "platform/process_launcher.h"

namespace kovra::testing {

class RecordingLauncher final : public platform::ProcessLauncher {
 public:
  using Opened = platform::ProcessLauncher::Opened;

  explicit RecordingLauncher(std::optional<std::string> failure = std::nullopt) : failure_(std::move(failure)) {}

  std::optional<std::string> start(const std::string& program, const std::vector<std::string>& args) override {
    const std::lock_guard lock(mutex_);
    started_.push_back({program, args});
    return failure_;
  }

  std::vector<commands::LaunchCommand> started() const {
    const std::lock_guard lock(mutex_);
    return started_;
  }

  // Files handed to the desktop's program for their type: {path, MIME type}.
  Opened open_with_default_handler(const std::string& path, const std::string& content_type) override {
    const std::lock_guard lock(mutex_);
    opened_.emplace_back(path, content_type);
    return open_answer_;
  }
  std::vector<std::pair<std::string, std::string>> opened() const {
    const std::lock_guard lock(mutex_);
    return opened_;
  }
  // How the desktop answers the next opens (by default: opened).
  void answer_opens_with(Opened answer) {
    const std::lock_guard lock(mutex_);
    open_answer_ = std::move(answer);
  }

 private:
  std::optional<std::string> failure_;
  mutable std::mutex mutex_;
  std::vector<commands::LaunchCommand> started_;
  std::vector<std::pair<std::string, std::string>> opened_;
  Opened open_answer_;
};

}  // namespace kovra::testing
