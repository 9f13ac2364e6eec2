// get_default_download_dir: the user's Downloads folder, proposed as the export target.
// The folder is neither created nor checked; the export creates it when needed.
#include "commands/commands.h"
#include "commands/text.h"
#include "platform/paths.h"

namespace kovra::commands {

nlohmann::json get_default_download_dir(const nlohmann::json&) {
  const auto folder = platform::downloads_dir();
  if (!folder) throw CommandError("无法读取系统下载目录");
  return path_to_utf8(*folder);
}

}  // namespace kovra::commands
