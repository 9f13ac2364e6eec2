#include "app/context.h"

#include <stdexcept>

#include "app/serving.h"

namespace kovra::app {

AppContext build_context() {
  AppContext context{kIdentity, kMainWindow, embedded_interface(), panel_permissions()};
  // A build without the page shell would show an empty window; refuse to start instead.
  const auto* shell = resolve(context.files, context.window.page);
  if (!shell || shell->path != context.window.page)
    throw std::runtime_error("the embedded interface has no " + std::string(context.window.page));
  return context;
}

}  // namespace kovra::app
