// KOVRA desktop host: builds the application context, then runs the window and its event loop.
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/context.h"
#include "platform/host.h"

namespace {

// Stack size for the thread that builds the context; the fatal message quotes it as 8 MiB.
constexpr std::size_t kStartupStack = 8 * 1024 * 1024;  // the context is large

// Reports which start-up step failed and why on stderr, then exits with status 1.
[[noreturn]] void fatal(const std::string& step, const std::string& reason) {
  std::fprintf(stderr, "kovra: start-up failed while %s: %s\n", step.c_str(), reason.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  kovra::platform::HostOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;
  }

  // Set on the start-up thread; if build_context throws, it stays empty and the exception's text
  // is kept in context_error.
  std::optional<kovra::app::AppContext> context;
  std::string context_error;
  std::string thread_error;
  const bool ran = kovra::platform::run_on_thread_with_stack(
      kStartupStack,
      [&] {
        try {
          context = kovra::app::build_context();
        } catch (const std::exception& e) {
          context_error = e.what();
        }
      },
      thread_error);
  if (!ran) fatal("creating the start-up thread with an 8 MiB stack", thread_error);
  if (!context) fatal("building the application context", context_error);

  try {
    return kovra::platform::run_host(*context, options);
  } catch (const kovra::platform::StartupError& e) {
    // A StartupError from the host, e.g. no display, ends the same way as the steps above.
    fatal(e.step, e.what());
  }
}
