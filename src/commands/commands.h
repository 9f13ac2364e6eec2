#pragma once
// The four local-machine commands the interface may call through the bridge.
// Each takes the call's JSON object of named arguments and answers a JSON value,
// or throws CommandError whose text the interface shows to the user unchanged.
// All but get_default_download_dir block (files, network, processes) and are run
// by the bridge on its worker pool, never on the main thread.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace kovra::commands {

struct CommandError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

nlohmann::json get_default_download_dir(const nlohmann::json& args);
nlohmann::json export_processing_results(const nlohmann::json& args);
nlohmann::json download_and_install_update(const nlohmann::json& args);
nlohmann::json discover_kovra_servers(const nlohmann::json& args);

}  // namespace kovra::commands
