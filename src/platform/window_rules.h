#pragma once
// The decisions a native window makes about its page, free of any toolkit: which part of a
// frameless window a point is, how large the window is on a screen of a given density, where the
// page may go, what it may be granted, and how bridge calls and events travel over a channel that
// carries only text one way and JSON the other. Each platform's window asks these.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/notification_origins.h"
#include "bridge/outcome.h"

namespace kovra::platform {

// --- Geometry ---------------------------------------------------------------------------------

// The part of a frameless window under a point: its edges and corners resize it, the rest belongs
// to the page (which asks to drag from its own title bar).
enum class HitZone : std::uint8_t { page, left, right, top, bottom, top_left, top_right, bottom_left, bottom_right };

// `x`, `y` relative to the window's top-left corner, in the same pixels as `width`, `height` and
// `border` (the edge's thickness). A maximised window has no edges; a point outside the window is
// the page's. Corners take the edge's thickness along both sides, never more than half the window.
HitZone hit_zone(int width, int height, int x, int y, int border, bool maximized);

// Pixels at `dpi` (96 is 100 %) for a length in logical pixels, rounded to nearest; a missing or
// absurd density (0) counts as 96.
int scale_to_dpi(int logical, unsigned dpi);

struct Bounds {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const Bounds&) const = default;
};

// The window's first bounds: its logical size at the monitor's density, no larger than the
// monitor's work area, centred in it.
Bounds centred_bounds(const Bounds& work_area, int logical_width, int logical_height, unsigned dpi);

// --- Where the page may go ----------------------------------------------------------------------

// http, https and mailto only (any case), no blanks or control characters, at most 2048
// characters: what the page may hand to the system's opener. Anything else (file:, a program's own
// scheme, a bare path) could start programs.
bool openable_url(std::string_view url);

enum class Navigation : std::uint8_t { allow, open_in_system, refuse };

// A main-frame navigation (or a request for a new window) to `uri`: the panel's own pages load in
// the window; a link the user clicked, or a new-window request, to an openable address goes to the
// system's opener; everything else (scripted or redirected navigations away, other schemes) is
// refused. A new window is never opened, even for the panel's own address.
Navigation decide_navigation(std::string_view uri, bool user_initiated, bool new_window);

// The path a panel address asks for, without query or fragment; "/" for the origin itself. Only
// for addresses is_panel_address accepts.
std::string_view panel_path(std::string_view uri);

// --- What the page may be granted ---------------------------------------------------------------

// Scheme, host and port of an absolute address (`scheme://host[:port]/...`), lower-case scheme as
// written; empty scheme and host when the address has no authority or cannot be read. The parts
// view `uri`.
app::OriginParts origin_of(std::string_view uri);

enum class PermissionKind : std::uint8_t { notifications, other };

// Notifications for the panel's origin are granted; every other kind, and any other origin, is denied.
bool grant_permission(PermissionKind kind, std::string_view requesting_uri);

// --- A text-and-JSON channel (WebView2's web messages) -----------------------------------------

// One call from the page: its reply id, then the dispatcher's message (page key + JSON).
struct PageCall {
  std::uint64_t id = 0;
  std::string_view message;
};

// "<id>\n<message>", the id 1 to 15 decimal digits without a sign or leading zero; nullopt for
// anything else, before any of the message is read.
std::optional<PageCall> split_page_call(std::string_view text);

// {"reply":id,"ok":true,"value":...} or {"reply":id,"ok":false,"error":"..."}; text that is not
// UTF-8 is replaced, never thrown on.
std::string reply_message(std::uint64_t id, const bridge::Outcome& outcome);
// {"event":name,"payload":...}, likewise.
std::string event_message(std::string_view name, const nlohmann::json& payload);

}  // namespace kovra::platform
