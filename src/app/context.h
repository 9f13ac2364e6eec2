#pragma once
// Everything fixed when the program is built, gathered once at start-up.
#include "app/file_table.h"
#include "app/identity.h"
#include "app/permissions.h"
#include "app/window_declaration.h"

namespace kovra::app {

struct AppContext {
  Identity identity;
  WindowDeclaration window;
  FileTable files;
  PermissionSet permissions;
};

// Throws when the embedded interface is unusable.
AppContext build_context();

}  // namespace kovra::app
