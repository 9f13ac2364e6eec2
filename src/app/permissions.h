#pragma once
// The permission set: which host operations a window's page may use. The bridge checks every
// call against it before any command or operation code runs.
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kovra::app {

struct PermissionSet {
  std::string identifier;
  std::string description;
  std::vector<std::string> windows;
  std::set<std::string, std::less<>> commands;    // invoke(command, args)
  std::set<std::string, std::less<>> operations;  // "window:show", "dialog:open", ...

  bool allows_command(std::string_view window, std::string_view name) const;
  bool allows_operation(std::string_view window, std::string_view op) const;
};

// `kovra-panel`, for the window `main`.
PermissionSet panel_permissions();

}  // namespace kovra::app
