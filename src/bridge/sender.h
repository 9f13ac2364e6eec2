#pragma once
// Who may use the bridge, and how large a message may be. WebKit exposes the message handler to
// every page and frame the view shows, so the host checks each message before reading it:
// it must come while the view shows the panel's own origin, and carry the key that only the
// script injected into the panel's main frame holds.
#include <cstddef>
#include <string>
#include <string_view>

namespace kovra::bridge {

// The one origin the bridge serves.
inline constexpr std::string_view kPanelOrigin = "kovra://localhost";
// The address pattern WebKit's user-script allow list takes for it.
inline constexpr const char* kPanelAddressPattern = "kovra://localhost/*";

// True for kovra://localhost itself and any path, query or fragment under it; false for every
// other scheme, host, port or user part (kovra://localhost.evil, kovra://localhost@evil, ...).
bool is_panel_address(std::string_view uri);

// Limits on one message, checked before it is parsed.
inline constexpr std::size_t kMaxMessageBytes = 8 * 1024 * 1024;
inline constexpr std::size_t kMaxNesting = 64;

// Whether no array or object in the JSON text nests deeper than `limit` (strings are skipped).
// Says nothing else about the text's validity.
bool nesting_within(std::string_view json, std::size_t limit);

// The page-side script with `key` written in (the script sends it before every message) and the
// host's operating system, `platform` ("linux", "windows"), which the page reads as
// `kovraHost.platform` (the update check asks for that platform's installer).
std::string keyed_bridge_script(std::string_view script, std::string_view key, std::string_view platform);
inline constexpr std::string_view kPageKeyPlaceholder = "__KOVRA_PAGE_KEY__";
inline constexpr std::string_view kPlatformPlaceholder = "__KOVRA_HOST_PLATFORM__";

// Constant-time comparison, so a wrong key's timing tells nothing of the right one.
bool same_key(std::string_view a, std::string_view b);

}  // namespace kovra::bridge
