// get_default_download_dir: the user's Downloads folder, proposed as the export target.
// The folder is neither created nor checked; the export creates it when needed.
#include "commands/commands.h"
#include "platform/paths.h"

namespace kovra::commands {

nlohmann::json get_default_download_dir(const nlohmann::json&) {
  const auto profile = platform::user_profile_dir();
  if (!profile) throw CommandError("无法读取系统下载目录");
  return (*profile / "Downloads").string();
}

}  // namespace kovra::commands
