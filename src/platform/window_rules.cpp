/*
 * Implements the window policy declared in the header as plain functions over values, with no
 * state shared between calls, so a platform window can call them in any order. The geometry
 * helpers turn pointer positions and logical sizes into hit zones and pixel bounds. The navigation
 * and permission checks read address text: decide_navigation builds on openable_url, and
 * grant_permission builds on origin_of. The channel helpers split an incoming "id\nmessage" text
 * into a PageCall, and build the compact JSON reply and event strings sent back to the page.
 */
#include "platform/window_rules.h"

#include <algorithm>
#include <charconv>

#include "bridge/sender.h"

namespace kovra::platform {
namespace {

constexpr std::size_t kMaxUrlLength = 2048;
constexpr unsigned kBaseDpi = 96;
constexpr std::size_t kMaxCallIdDigits = 15;

bool has_prefix_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

HitZone hit_zone(int width, int height, int x, int y, int border, bool maximized) {
  // A point at exactly x == width or y == height is outside the window, because valid coordinates
  // run 0..width-1 and 0..height-1.
  if (maximized || border <= 0 || x < 0 || y < 0 || x >= width || y >= height) return HitZone::page;
  // Halving keeps opposite bands from overlapping on a small window: width 10 with border 8 gives
  // across 5, so x 0..4 is left and x 5..9 is right.
  const int across = std::min(border, width / 2);
  const int down = std::min(border, height / 2);
  const bool left = x < across;
  const bool right = x >= width - across;
  const bool top = y < down;
  const bool bottom = y >= height - down;
  // Top and bottom are tested before left and right, so a point in both bands is a corner.
  if (top) return left ? HitZone::top_left : right ? HitZone::top_right : HitZone::top;
  if (bottom) return left ? HitZone::bottom_left : right ? HitZone::bottom_right : HitZone::bottom;
  if (left) return HitZone::left;
  if (right) return HitZone::right;
  return HitZone::page;
}

int scale_to_dpi(int logical, unsigned dpi) {
  if (dpi == 0) dpi = kBaseDpi;
  // Adding 48 before dividing by 96 rounds to nearest: 100 logical pixels at 144 dpi give (14400 +
  // 48) / 96 = 150. The 64-bit product keeps a large size times the density from overflowing int.
  const auto scaled = (static_cast<std::int64_t>(logical) * dpi + kBaseDpi / 2) / kBaseDpi;
  return static_cast<int>(scaled);
}

Bounds centred_bounds(const Bounds& work_area, int logical_width, int logical_height, unsigned dpi) {
  Bounds out;
  // Clamping to the work area keeps the centring offsets below non-negative: a 1920-wide area with
  // an 800-pixel window gives left = 0 + 1120 / 2 = 560.
  out.width = std::min(scale_to_dpi(logical_width, dpi), work_area.width);
  out.height = std::min(scale_to_dpi(logical_height, dpi), work_area.height);
  out.left = work_area.left + (work_area.width - out.width) / 2;
  out.top = work_area.top + (work_area.height - out.height) / 2;
  return out;
}

bool openable_url(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrlLength) return false;
  for (const char c : url) {
    const auto code = static_cast<unsigned char>(c);
    // Cutting at 0x20 rejects space, tab, CR and LF along with the other control bytes. The
    // unsigned cast lets bytes of 0x80 and above pass instead of reading as negative.
    if (code <= 0x20 || code == 0x7F) return false;
  }
  return has_prefix_ignoring_case(url, "http://") || has_prefix_ignoring_case(url, "https://") ||
         has_prefix_ignoring_case(url, "mailto:");
}

Navigation decide_navigation(std::string_view uri, bool user_initiated, bool new_window) {
  // A new-window request skips this branch, so even a panel address then has to pass the openable
  // check below.
  if (!new_window && bridge::is_panel_address(uri)) return Navigation::allow;
  if ((user_initiated || new_window) && openable_url(uri)) return Navigation::open_in_system;
  return Navigation::refuse;
}

std::string_view panel_path(std::string_view uri) {
  // The min keeps substr from throwing on a uri shorter than the origin. Such input yields "/",
  // and origin + "/settings?tab=2" yields "/settings".
  auto path = uri.substr(std::min(uri.size(), bridge::kPanelOrigin.size()));
  path = path.substr(0, path.find_first_of("?#"));
  return path.empty() ? "/" : path;
}

app::OriginParts origin_of(std::string_view uri) {
  const auto colon = uri.find("://");
  if (colon == std::string_view::npos || colon == 0) return {};
  const auto scheme = uri.substr(0, colon);
  auto authority = uri.substr(colon + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // A user part names a different host than it seems to: such an address has no readable origin.
  if (authority.find('@') != std::string_view::npos || authority.empty()) return {};
  unsigned port = 0;
  // A ']' after the last colon means the colon sits inside a bracketed IPv6 host such as "[::1]".
  // For "[::1]:8080" no ']' follows, so 8080 is taken as the port and the host keeps its brackets.
  const auto port_at = authority.rfind(':');
  if (port_at != std::string_view::npos && authority.find(']', port_at) == std::string_view::npos) {
    const auto digits = authority.substr(port_at + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // An empty port ("host:"), a sign, trailing text, an overflow or a value above 65535 makes the
    // whole origin unreadable; an address with no port keeps port 0.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || port > 65535) return {};
    authority = authority.substr(0, port_at);
  }
  return {scheme, authority, port};
}

bool grant_permission(PermissionKind kind, std::string_view requesting_uri) {
  // Every kind but notifications is refused without parsing the origin; whether that origin
  // qualifies is left to app::may_notify.
  return kind == PermissionKind::notifications && app::may_notify(origin_of(requesting_uri));
}

std::optional<PageCall> split_page_call(std::string_view text) {
  const auto newline = text.find('\n');
  // Requiring the newline within the first 15 characters caps the id at 15 digits, which always
  // fits in uint64. The '0' test rejects both "0\n" and "007\n".
  if (newline == std::string_view::npos || newline == 0 || newline > kMaxCallIdDigits || text.front() == '0')
    return std::nullopt;
  PageCall call;
  const auto [end, error] = std::from_chars(text.data(), text.data() + newline, call.id);
  if (error != std::errc() || end != text.data() + newline) return std::nullopt;
  // The message views `text`, so the caller's buffer must outlive the PageCall; "12\n" gives id 12
  // and an empty message.
  call.message = text.substr(newline + 1);
  return call;
}

std::string reply_message(std::uint64_t id, const bridge::Outcome& outcome) {
  // Only one of value or error is added, so a reply carries one of them, never both.
  nlohmann::json message{{"reply", id}, {"ok", outcome.ok}};
  if (outcome.ok)
    message["value"] = outcome.value;
  else
    message["error"] = outcome.error;
  // An indent of -1 gives one-line output, and ensure_ascii false leaves valid non-ASCII text
  // unescaped.
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string event_message(std::string_view name, const nlohmann::json& payload) {
  const nlohmann::json message{{"event", name}, {"payload", payload}};
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kovra::platform
