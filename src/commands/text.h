#pragma once
// Small UTF-8 text helpers shared by the commands.
#include <filesystem>
#include <string>
#include <string_view>

namespace kovra::commands {

// Removes Unicode white space (ASCII blanks, no-break and ideographic spaces, ...) from both ends.
std::string_view trim(std::string_view text);

std::string to_lower_ascii(std::string_view text);

std::string path_to_utf8(const std::filesystem::path& path);
std::filesystem::path utf8_to_path(std::string_view text);

}  // namespace kovra::commands
