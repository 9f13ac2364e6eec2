// get_default_download_dir: the user's Downloads folder, proposed as the export target.
// The folder is neither created nor checked; the export creates it when needed.
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "commands/commands.h"

namespace kovra::commands {
namespace {

bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    i += length;
  }
  return true;
}

}  // namespace

nlohmann::json get_default_download_dir(const nlohmann::json&) {
  const char* home = std::getenv("HOME");
  if (!home || !*home || !valid_utf8(home)) throw CommandError("无法读取系统下载目录");
  return (std::filesystem::path(home) / "Downloads").string();
}

}  // namespace kovra::commands
