#pragma once
// The platform layer's face to the rest of the program. No toolkit types here: each platform
// implements these in its own folder and the build picks one.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>

#include "app/context.h"

namespace kovra::platform {

struct HostOptions {
  bool automation = false;  // let WebKit's WebDriver drive the window
};

// A start-up step that failed; the program ends with a message naming it.
struct StartupError : std::runtime_error {
  StartupError(std::string step_name, const std::string& reason)
      : std::runtime_error(reason), step(std::move(step_name)) {}
  std::string step;
};

// Creates the window, serves the interface and runs the event loop until the window is closed.
// Answers the exit status; throws StartupError.
int run_host(const app::AppContext& context, const HostOptions& options);

// Runs `task` on a new thread with a stack of `stack_bytes` and waits for it. False (with the
// reason in `error`) when the thread cannot be created.
bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& task, std::string& error);

}  // namespace kovra::platform
