// Stand-ins for the blocking commands while their implementation (src/commands/CMakeLists.txt)
// is absent from the tree, so the host still builds and refuses them clearly.
#include "commands/commands.h"

namespace kovra::commands {

nlohmann::json export_processing_results(const nlohmann::json&) { throw CommandError("尚未实现"); }
nlohmann::json download_and_install_update(const nlohmann::json&) { throw CommandError("尚未实现"); }
nlohmann::json discover_kovra_servers(const nlohmann::json&) { throw CommandError("尚未实现"); }

}  // namespace kovra::commands
