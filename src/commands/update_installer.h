#pragma once
// Fetching, checking and starting a client update installer.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "commands/http_download.h"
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

// The MIME type of an installer that goes to the desktop's program for its type rather than
// being started (a Debian package: the desktop's package installer), or nullopt.
std::optional<std::string> installer_package_type(const std::filesystem::path& installer);

// The temporary folder's KOVRA/updates.
std::filesystem::path update_download_dir();

// An installer is far smaller than this; a server sending more is not sending an installer.
inline constexpr TransferLimits kInstallerLimits{.max_body_bytes = 1ull << 30};

// Downloads into `download_dir` under a name of its own, verifies it, moves it to its name and
// starts it through `launcher` (a package: opens it in the desktop's program for its type);
// throws CommandError on the first failure. A download that fails or does not verify leaves
// nothing behind, and a concurrent download of the same name cannot change the file between its
// check and its start. Answers the verified package's path when the desktop has no program to
// open it with (the file stays for the user to install), else nullopt.
std::optional<std::filesystem::path> install_update(const UpdateRequest& request,
                                                    const std::filesystem::path& download_dir,
                                                    platform::ProcessLauncher& launcher,
                                                    const TransferLimits& limits = kInstallerLimits);

}  // namespace kovra::commands
