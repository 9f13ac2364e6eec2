#pragma once
// Fetching, checking and starting a client update installer.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_launcher.h"

namespace kovra::commands {

struct UpdateHeader {
  std::string name;
  std::string value;
};

struct UpdateRequest {
  std::string url;
  std::optional<std::string> sha256;
  std::optional<std::string> file_name;
  std::optional<std::vector<UpdateHeader>> headers;
};

struct LaunchCommand {
  std::string program;
  std::vector<std::string> args;
  bool operator==(const LaunchCommand&) const = default;
};

// Reads the `request` argument; throws CommandError with the reader's message.
UpdateRequest read_update_request(const nlohmann::json& args);

// The request lines for the credential headers among `headers`; every other header
// is dropped. Throws CommandError for a value with control characters.
std::vector<std::string> credential_header_lines(const std::vector<UpdateHeader>& headers);

// The expected digest, trimmed and lower-cased, or nullopt unless it is 64 hex digits.
std::optional<std::string> normalized_sha256(const std::optional<std::string>& sha256);

// Windows Installer packages go through msiexec, programs are started themselves.
LaunchCommand installer_launch_command(const std::filesystem::path& installer);

// The temporary folder's KOVRA/updates.
std::filesystem::path update_download_dir();

// Downloads into `download_dir`, verifies and starts the installer through `launcher`;
// throws CommandError on the first failure.
void install_update(const UpdateRequest& request, const std::filesystem::path& download_dir,
                    platform::ProcessLauncher& launcher);

}  // namespace kovra::commands
