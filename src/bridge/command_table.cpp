/*
 * Builds the name-to-entry map the dispatcher looks commands up in. Each entry pairs a command
 * with its lane: inline, worker pool or download lane.
 */
#include "bridge/command_table.h"

#include "commands/commands.h"
#include "commands/export_results.h"

namespace kovra::bridge {

CommandTable program_commands(const commands::HostEventSink& events) {
  return {
      {"get_default_download_dir", {commands::get_default_download_dir, false}},
      {"export_processing_results",
       {[events](const nlohmann::json& args) { return commands::export_processing_results(args, events); }, true,
        true}},
      {"discover_kovra_servers", {commands::discover_kovra_servers, true}},
      {"download_and_install_update", {commands::download_and_install_update, true, true}},
  };
}

}  // namespace kovra::bridge
