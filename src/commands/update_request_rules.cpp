// Rules of the update installer request: credential headers, digest, download folder, start command.
#include <algorithm>

#include "commands/commands.h"
#include "commands/text.h"
#include "commands/update_installer.h"
#include "platform/paths.h"

namespace kovra::commands {
namespace {

bool has_control_character(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return (code < 0x20 && code != '\t') || code == 0x7F;
  });
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::vector<std::string> credential_header_lines(const std::vector<UpdateHeader>& headers) {
  std::vector<std::string> lines;
  for (const UpdateHeader& header : headers) {
    const std::string name = to_lower_ascii(header.name);
    // Only the server credential may travel with the download; anything else the
    // page offers (cookies, hosts, ...) is left out.
    if (name != "x-kovra-token" && name != "authorization") continue;
    // Both names that pass are valid header names, so no name check is left to fail.
    if (has_control_character(header.value)) throw CommandError("更新请求头内容无效");
    // libcurl reads "name:" as "remove this header"; "name;" sends it empty.
    lines.push_back(header.value.empty() ? name + ";" : name + ": " + header.value);
  }
  return lines;
}

std::optional<std::string> normalized_sha256(const std::optional<std::string>& sha256) {
  if (!sha256) return std::nullopt;
  std::string digest = to_lower_ascii(trim(*sha256));
  if (digest.size() != 64 || !std::all_of(digest.begin(), digest.end(), is_lower_hex)) return std::nullopt;
  return digest;
}

std::optional<std::string> installer_package_type(const std::filesystem::path& installer) {
  if (to_lower_ascii(path_to_utf8(installer.extension())) == ".deb") return "application/vnd.debian.binary-package";
  return std::nullopt;
}

std::filesystem::path update_download_dir() { return platform::temp_dir() / "KOVRA" / "updates"; }

LaunchCommand installer_launch_command(const std::filesystem::path& installer) {
  const std::string path = path_to_utf8(installer);
  if (to_lower_ascii(path_to_utf8(installer.extension())) == ".msi") return {"msiexec.exe", {"/i", path}};
  return {path, {}};
}

}  // namespace kovra::commands
