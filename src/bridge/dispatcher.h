#pragma once
// Receives the page's bridge messages, checks who sent each and that it is small and shallow
// enough, checks it against the permission set, then runs the command or host operation and
// answers through the reply.
//
// A message is the page key followed by a JSON text: {"op":"invoke","command":NAME,"args":{...}}
// for a command, {"op":"window:show","args":{...}} for a host operation.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/permissions.h"
#include "bridge/command_table.h"
#include "bridge/outcome.h"

namespace kovra::bridge {

// A host operation (window, dialog, event, opener, secrets). Runs on the main thread and may answer
// later; throws ArgumentError for unreadable arguments before it does anything.
using Operation = std::function<void(const nlohmann::json& args, Reply reply)>;
using OperationTable = std::map<std::string, Operation, std::less<>>;

// Runs a task elsewhere (the blocking pool) / back on the main thread.
using Executor = std::function<bool(std::function<void()>)>;

class Dispatcher {
 public:
  // `page_key` is the key only the panel's injected script holds. Blocking commands run through
  // `run_blocking`, or `run_download` for those in the download lane.
  Dispatcher(const app::PermissionSet& permissions, std::string window_label, std::string page_key,
             CommandTable commands, Executor run_blocking, Executor run_download, Executor run_on_main);

  void add_operation(std::string name, Operation operation);
  // `page` is the address the view shows as the message arrives. Reply is called exactly once,
  // on the main thread (for blocking commands, after they finish).
  void handle(std::string_view page, std::string_view message, Reply reply) const;

 private:
  void invoke(const std::string& command, nlohmann::json args, Reply reply) const;

  const app::PermissionSet& permissions_;
  std::string window_;
  std::string page_key_;
  CommandTable commands_;
  OperationTable operations_;
  Executor run_blocking_;
  Executor run_download_;
  Executor run_on_main_;
};

// Runs a command body and turns its failure into the command's text.
Outcome run_command(const CommandEntry& command, const nlohmann::json& args);

}  // namespace kovra::bridge
