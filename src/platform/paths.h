#pragma once
// Per-user folders and file opening, as the operating system provides them.
#include <cstdio>
#include <filesystem>
#include <optional>

namespace kovra::platform {

// The user's profile folder (USERPROFILE on Windows, HOME on Linux), or nullopt
// when the variable is missing or is not valid UTF-8 text. Neither created nor tested.
std::optional<std::filesystem::path> user_profile_dir();

// The user's temporary folder as the system reports it (TMPDIR or /tmp on Linux).
// Neither created nor tested.
std::filesystem::path temp_dir();

// std::fopen for a path in the platform's native encoding (wide on Windows).
// Returns nullptr with errno set on failure.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

}  // namespace kovra::platform
