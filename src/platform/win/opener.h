#pragma once
// Handing web and mail addresses to the system's default program.
#include <optional>
#include <string>
#include <string_view>

#include "bridge/dispatcher.h"
#include "platform/window_rules.h"

namespace kovra::platform::win {

// Whether the page may hand `url` to the system (the portable rule).
using platform::openable_url;

// Opens `url` with ShellExecuteExW; answers the system's error text when it could not, or a
// refusal when the address is not openable.
std::optional<std::string> open_url(const std::string& url);

// opener:open-url and opener:reveal-item-in-dir (the file selected in an Explorer window), as the
// page knows them on every platform.
void add_opener_operations(bridge::Dispatcher& dispatcher);

}  // namespace kovra::platform::win
