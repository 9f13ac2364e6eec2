#pragma once
// Handing web and mail addresses to the system's default program.
#include <optional>
#include <string>
#include <string_view>

namespace kovra::platform::win {

// Whether the page may hand `url` to the system: http, https and mailto only (any case), no
// blanks or control characters, at most 2048 characters. Anything else (file:, a program's own
// scheme, a bare path) would let the page start programs.
bool openable_url(std::string_view url);

// Opens `url` with ShellExecuteExW; answers the system's error text when it could not, or a
// refusal when the address is not openable.
std::optional<std::string> open_url(const std::string& url);

}  // namespace kovra::platform::win
