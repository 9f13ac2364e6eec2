#pragma once
// Per-user folders and file opening, as the operating system provides them.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace kovra::platform {

// The user's profile folder (USERPROFILE on Windows, HOME on Linux), or nullopt
// when the variable is missing or is not valid UTF-8 text. Neither created nor tested.
std::optional<std::filesystem::path> user_profile_dir();

// The user's Downloads folder: the known folder on Windows (wherever the user moved it), the
// profile's "Downloads" on Linux; nullopt when the system cannot tell. Neither created nor tested.
std::optional<std::filesystem::path> downloads_dir();

// The user's temporary folder as the system reports it (GetTempPathW; TMPDIR or /tmp on Linux).
// Neither created nor tested.
std::filesystem::path temp_dir();

// Makes `path` a folder only the current user can reach (its parents must exist). Where the
// temporary folder is shared between users, a folder or link another user put there first is
// refused. Answers the system's error text on failure.
std::optional<std::string> make_private_dir(const std::filesystem::path& path);

// std::fopen for a path in the platform's native encoding (wide on Windows).
// Returns nullptr with errno set on failure.
std::FILE* open_file(const std::filesystem::path& path, const char* mode);

}  // namespace kovra::platform
