#pragma once
// A process launcher that starts nothing and records what it was asked to start,
// optionally answering with a start failure.
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "commands/update_installer.h"
#include "platform/process_launcher.h"

namespace kovra::testing {

class RecordingLauncher final : public platform::ProcessLauncher {
 public:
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

 private:
  std::optional<std::string> failure_;
  mutable std::mutex mutex_;
  std::vector<commands::LaunchCommand> started_;
};

}  // namespace kovra::testing
