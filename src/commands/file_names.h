#pragma once
// Rules that turn a requested name or an address into a file name inside a target
// folder. Pure: none of these touch the file system.
#include <optional>
#include <string>
#include <string_view>

namespace kovra::commands {

// The requested name when present and not blank, otherwise the address's last path
// segment; backslashes count as separators and only the last part is kept, trimmed.
// nullopt when that is empty, "." or "..", or contains "..".
std::optional<std::string> base_file_name(const std::optional<std::string>& requested,
                                          std::string_view url_last_segment);

// base_file_name, then characters that folders cannot hold, and the invisible format characters
// that make a name read other than it is (bidirectional controls, zero-width characters),
// replaced by "_", and spaces and dots trimmed from both ends; nullopt when nothing usable is left.
std::optional<std::string> export_file_name(const std::optional<std::string>& requested,
                                            std::string_view url_last_segment);

// Whether `text` holds a control character (C0, DEL, C1, NUL included) or an invisible
// format character (see export_file_name). Such text is no name and no folder.
bool has_control_or_format_character(std::string_view text);

// The extension for a result's Content-Type, without the dot, or nullopt.
std::optional<std::string> extension_for_content_type(std::optional<std::string_view> content_type);

bool has_extension(std::string_view name);

// "a.png" -> "a-1.png", "a" -> "a-1": the n-th alternative for a taken name.
std::string numbered_name(std::string_view name, unsigned n);

inline constexpr std::string_view kFallbackStem = "kovra-media";
// The highest n tried for a taken name, so a folder that answers "taken" to every name
// ends the search with an error instead of spinning.
inline constexpr unsigned kMaxNumberedName = 9999;

}  // namespace kovra::commands
