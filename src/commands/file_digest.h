#pragma once
#include <filesystem>
#include <string>

#include "platform/sha256.h"

namespace kovra::commands {

inline constexpr size_t kDigestReadSize = 64 * 1024;

// The SHA-256 of a file's content as 64 lower-case hex digits, read 64 KiB at a time.
// Throws std::system_error (open or read failure) with the system's text.
std::string file_sha256_hex(const std::filesystem::path& path);

// A digest as 64 lower-case hex digits.
std::string sha256_hex(const platform::Sha256::Digest& digest);

}  // namespace kovra::commands
