/*
 * Checks bridge requests against the panel's fixed permission set. Each check needs both the
 * window label and the name to be listed.
 */
#include "app/permissions.h"

#include <algorithm>

namespace kovra::app {

// Exact, case-sensitive lookups; std::less<> lets the string_view be looked up without building a
// std::string. Example: ("main", "download_and_install_update") is allowed, but ("other", the same
// name) is refused.
bool PermissionSet::allows_command(std::string_view window, std::string_view name) const {
  return std::find(windows.begin(), windows.end(), window) != windows.end() && commands.contains(name);
}

bool PermissionSet::allows_operation(std::string_view window, std::string_view op) const {
  return std::find(windows.begin(), windows.end(), window) != windows.end() && operations.contains(op);
}

// The command names must also be in the bridge's command table. A name that is in only one of them
// is refused, either here or at the table lookup. "invoke" needs no entry here because the
// dispatcher routes it to allows_command.
PermissionSet panel_permissions() {
  return {
      .identifier = "kovra-panel",
      .description = "KOVRA desktop panel",
      .windows = {"main"},
      .commands = {"get_default_download_dir", "export_processing_results", "discover_kovra_servers",
                   "download_and_install_update"},
      .operations =
          {
              "window:show",
              "window:close",
              "window:destroy",
              "window:minimize",
              "window:maximize",
              "window:unmaximize",
              "window:toggle-maximize",
              "window:start-dragging",
              // read-only queries
              "window:is-maximized",
              "window:is-visible",
              "window:title",
              "dialog:message",
              "dialog:open",
              "dialog:save",
              "event:listen",
              "event:unlisten",
              "event:emit",
              "event:emit-to",
              "opener:open-url",
              "opener:reveal-item-in-dir",
              // protected per-user storage for the connection's credentials
              "secrets:get",
              "secrets:set",
              "secrets:remove",
          },
  };
}

}  // namespace kovra::app
