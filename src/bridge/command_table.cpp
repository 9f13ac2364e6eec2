#include "bridge/command_table.h"

#include "commands/commands.h"

namespace kovra::bridge {

CommandTable program_commands() {
  return {
      {"get_default_download_dir", {commands::get_default_download_dir, false}},
      {"export_processing_results", {commands::export_processing_results, true, true}},
      {"discover_kovra_servers", {commands::discover_kovra_servers, true}},
      {"download_and_install_update", {commands::download_and_install_update, true, true}},
  };
}

}  // namespace kovra::bridge
