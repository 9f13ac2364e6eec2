// The Windows host has no window yet: start-up stops at that step, after the application context
// (the embedded interface included) was built and checked.
#include "platform/host.h"

namespace kovra::platform {

int run_host(const app::AppContext&, const HostOptions&) {
  throw StartupError("opening the window", "this build has no Windows window yet");
}

}  // namespace kovra::platform
