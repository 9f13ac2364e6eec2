// The window's portable decisions, as the Windows window asks them (and any other would).
#include "platform/window_rules.h"

#include <gtest/gtest.h>

#include "app/window_declaration.h"
#include "bridge/sender.h"

namespace kovra::platform {
namespace {

using nlohmann::json;

// The cases fix a band of border pixels along each edge: at width 1280 and border 8, x 0 to 7 is
// left, 1272 to 1279 right and 8 to 1271 page; where two bands meet the corner wins, as at 7,7. A
// maximised window, a point outside and a border of 0 give page. In the 10 by 10 window the
// 8-pixel bands would overlap, and the cases split it between opposite edges, so 4,4 is top left
// and 5,5 bottom right.
TEST(WindowRules, HitZonesOfAFramelessWindow) {
  const struct {
    int width, height, x, y, border;
    bool maximized;
    HitZone zone;
  } cases[] = {
      {1280, 820, 640, 400, 8, false, HitZone::page},
      {1280, 820, 0, 400, 8, false, HitZone::left},
      {1280, 820, 7, 400, 8, false, HitZone::left},
      {1280, 820, 8, 400, 8, false, HitZone::page},
      {1280, 820, 1279, 400, 8, false, HitZone::right},
      {1280, 820, 1272, 400, 8, false, HitZone::right},
      {1280, 820, 1271, 400, 8, false, HitZone::page},
      {1280, 820, 640, 0, 8, false, HitZone::top},
      {1280, 820, 640, 819, 8, false, HitZone::bottom},
      {1280, 820, 0, 0, 8, false, HitZone::top_left},
      {1280, 820, 1279, 0, 8, false, HitZone::top_right},
      {1280, 820, 0, 819, 8, false, HitZone::bottom_left},
      {1280, 820, 1279, 819, 8, false, HitZone::bottom_right},
      {1280, 820, 7, 7, 8, false, HitZone::top_left},
      {1280, 820, 8, 7, 8, false, HitZone::top},
      // maximised: no edges at all, the page's title bar reaches the screen's top
      {1280, 820, 0, 0, 8, true, HitZone::page},
      {1280, 820, 640, 0, 8, true, HitZone::page},
      {1280, 820, 1279, 819, 8, true, HitZone::page},
      // outside the window (a captured mouse reports such points)
      {1280, 820, -1, 400, 8, false, HitZone::page},
      {1280, 820, 1280, 400, 8, false, HitZone::page},
      {1280, 820, 640, 820, 8, false, HitZone::page},
      // at 200 % the edge is twice as thick
      {2560, 1640, 15, 800, 16, false, HitZone::left},
      {2560, 1640, 16, 800, 16, false, HitZone::page},
      // a tiny window: the edges never swallow each other, the corner is still reachable
      {10, 10, 4, 4, 8, false, HitZone::top_left},
      {10, 10, 5, 5, 8, false, HitZone::bottom_right},
      {1280, 820, 0, 400, 0, false, HitZone::page},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hit_zone(c.width, c.height, c.x, c.y, c.border, c.maximized), c.zone)
        << c.width << "x" << c.height << " at " << c.x << "," << c.y << " border " << c.border
        << (c.maximized ? " maximised" : "");
}

// The expected values are the declared size times dpi over 96, rounded to nearest, with dpi 0
// taken as 96: at 168 dpi the minimum width 980 gives 980 * 168 / 96 = 1715.
TEST(WindowRules, TheDeclaredSizeAtEachDensity) {
  const auto& decl = app::kMainWindow;
  const struct {
    unsigned dpi;
    int width, height, min_width, min_height;
  } cases[] = {
      {96, 1280, 820, 980, 680},      // 100 %
      {120, 1600, 1025, 1225, 850},   // 125 %: 820 * 1.25 = 1025
      {144, 1920, 1230, 1470, 1020},  // 150 %
      {168, 2240, 1435, 1715, 1190},  // 175 %
      {192, 2560, 1640, 1960, 1360},  // 200 %
      {0, 1280, 820, 980, 680},       // no density known: 100 %
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scale_to_dpi(decl.width, c.dpi), c.width) << c.dpi;
    EXPECT_EQ(scale_to_dpi(decl.height, c.dpi), c.height) << c.dpi;
    EXPECT_EQ(scale_to_dpi(decl.min_width, c.dpi), c.min_width) << c.dpi;
    EXPECT_EQ(scale_to_dpi(decl.min_height, c.dpi), c.min_height) << c.dpi;
  }
  // 1 px at 150 % is 1.5: rounded to nearest, never truncated to 1
  EXPECT_EQ(scale_to_dpi(1, 144), 2);
  // 8 at 108 dpi is 864 / 96, exactly 9, so an exact product stays as it is.
  EXPECT_EQ(scale_to_dpi(8, 108), 9);
}

// Expected bounds are left, top, width, height: the scaled size, cut to the work area where
// larger, centred inside it. On the left-hand monitor left is -2560 + (2560 - 1280) / 2 = -1920
// and top 40 + (1400 - 820) / 2 = 330; on the 1366 by 728 screen the width fits, giving left 43,
// while the height is cut to 728 at top 0.
TEST(WindowRules, FirstBoundsAreCentredAndFitTheWorkArea) {
  const struct {
    Bounds work_area;
    unsigned dpi;
    Bounds expected;
  } cases[] = {
      {{0, 0, 1920, 1040}, 96, {320, 110, 1280, 820}},
      // a second monitor left of the first, with a taskbar on top
      {{-2560, 40, 2560, 1400}, 96, {-1920, 330, 1280, 820}},
      {{0, 0, 3840, 2100}, 192, {640, 230, 2560, 1640}},
      // a laptop at 150 % whose work area is smaller than the window: fills it
      {{0, 0, 1920, 1030}, 144, {0, 0, 1920, 1030}},
      {{0, 0, 1366, 728}, 96, {43, 0, 1280, 728}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(centred_bounds(c.work_area, app::kMainWindow.width, app::kMainWindow.height, c.dpi), c.expected)
        << c.work_area.left << "," << c.work_area.top << " " << c.work_area.width << "x" << c.work_area.height << " at "
        << c.dpi;
}

TEST(WindowRules, NavigationStaysOnThePanel) {
  const struct {
    const char* uri;
    bool user_initiated;
    bool new_window;
    Navigation decision;
  } cases[] = {
      {"kovra://localhost/", false, false, Navigation::allow},
      {"kovra://localhost/tasks?id=3#top", false, false, Navigation::allow},
      {"kovra://localhost/", true, false, Navigation::allow},
      // the panel never opens a second window of itself, nor hands its own address to the system
      {"kovra://localhost/", true, true, Navigation::refuse},
      {"kovra://localhost.evil/", false, false, Navigation::refuse},
      {"kovra://localhost@evil/", false, false, Navigation::refuse},
      {"kovra://localhost:8080/", false, false, Navigation::refuse},
      {"KOVRA://localhost/", false, false, Navigation::refuse},
      // a clicked link or a new window to the web or mail: the system's opener
      {"https://example.com/help", true, false, Navigation::open_in_system},
      {"http://192.168.1.20:38110/", true, false, Navigation::open_in_system},
      {"HTTPS://example.com/", true, false, Navigation::open_in_system},
      {"mailto:support@example.com", true, false, Navigation::open_in_system},
      {"https://example.com/", false, true, Navigation::open_in_system},
      // scripted or redirected navigations away: refused, nothing opened
      {"https://example.com/", false, false, Navigation::refuse},
      {"mailto:a@example.com", false, false, Navigation::refuse},
      // schemes that could start programs or read files, clicked or not
      {"file:///C:/Windows/System32/calc.exe", true, false, Navigation::refuse},
      {"ms-settings:privacy", true, true, Navigation::refuse},
      {"tel:+8613800000000", true, false, Navigation::refuse},
      {"javascript:alert(1)", true, false, Navigation::refuse},
      {"data:text/html,<b>x</b>", true, true, Navigation::refuse},
      {"about:blank", false, false, Navigation::refuse},
      {"https://example.com/a b", true, false, Navigation::refuse},
      {"", true, true, Navigation::refuse},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decide_navigation(c.uri, c.user_initiated, c.new_window), c.decision)
        << c.uri << (c.user_initiated ? " clicked" : "") << (c.new_window ? " new window" : "");
  // A web address over 2100 characters is refused even when clicked; these cases do not pin down
  // the exact limit.
  EXPECT_EQ(decide_navigation("https://example.com/" + std::string(2100, 'a'), true, false), Navigation::refuse);
}

TEST(WindowRules, ThePathAPanelAddressAsksFor) {
  const struct {
    const char* uri;
    const char* path;
  } cases[] = {
      {"kovra://localhost", "/"},
      {"kovra://localhost/", "/"},
      {"kovra://localhost?x=1", "/"},
      {"kovra://localhost#top", "/"},
      {"kovra://localhost/tasks", "/tasks"},
      {"kovra://localhost/assets/index-BG4NOA3S.js?v=2", "/assets/index-BG4NOA3S.js"},
      {"kovra://localhost/settings#server", "/settings"},
      {"kovra://localhost/a?b#c?d", "/a"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(bridge::is_panel_address(c.uri)) << c.uri;
    EXPECT_EQ(panel_path(c.uri), c.path) << c.uri;
  }
}

// The expected origin keeps an IPv6 host with its brackets and gives port 0 when none is written.
// A malformed address gives all three fields empty: a user part, a port above 65535, an empty or
// non-numeric port, no authority, an empty scheme or an empty host.
TEST(WindowRules, OriginsAsTheWebViewReportsThem) {
  const struct {
    const char* uri;
    const char* scheme;
    const char* host;
    unsigned port;
  } cases[] = {
      {"kovra://localhost/", "kovra", "localhost", 0},
      {"kovra://localhost", "kovra", "localhost", 0},
      {"kovra://localhost?x#y", "kovra", "localhost", 0},
      {"https://example.com:8443/a", "https", "example.com", 8443},
      {"http://[::1]:38110/", "http", "[::1]", 38110},
      {"http://[::1]/", "http", "[::1]", 0},
      {"kovra://localhost@evil/", "", "", 0},
      {"kovra://localhost:99999/", "", "", 0},
      {"kovra://localhost:/", "", "", 0},
      {"kovra://localhost:1x/", "", "", 0},
      {"about:blank", "", "", 0},
      {"data:text/html,x", "", "", 0},
      {"://localhost/", "", "", 0},
      {"kovra:///path", "", "", 0},
  };
  for (const auto& c : cases) {
    const auto origin = origin_of(c.uri);
    EXPECT_EQ(origin.scheme, c.scheme) << c.uri;
    EXPECT_EQ(origin.host, c.host) << c.uri;
    EXPECT_EQ(origin.port, c.port) << c.uri;
  }
}

// Only notifications are granted, and only to the exact panel origin, whatever path or query
// follows; a lookalike host, a user part, a port, another scheme or a loopback http origin gets
// nothing.
TEST(WindowRules, OnlyThePanelIsGrantedAndOnlyNotifications) {
  const struct {
    PermissionKind kind;
    const char* uri;
    bool granted;
  } cases[] = {
      {PermissionKind::notifications, "kovra://localhost/", true},
      {PermissionKind::notifications, "kovra://localhost/settings?tab=2", true},
      {PermissionKind::other, "kovra://localhost/", false},
      {PermissionKind::notifications, "kovra://localhost.evil/", false},
      {PermissionKind::notifications, "kovra://localhost@evil/", false},
      {PermissionKind::notifications, "kovra://localhost:1/", false},
      {PermissionKind::notifications, "https://localhost/", false},
      {PermissionKind::notifications, "http://127.0.0.1:38110/", false},
      {PermissionKind::notifications, "about:blank", false},
      {PermissionKind::notifications, "", false},
      {PermissionKind::other, "https://example.com/", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(grant_permission(c.kind, c.uri), c.granted)
        << c.uri << (c.kind == PermissionKind::notifications ? " notifications" : " other");
}

// A call is a decimal id, a newline and the message. The id has 1 to 15 digits with no leading
// zero, sign or space, so 999999999999999 is read and the 16-digit 1000000000000000 is not; the
// message is everything after the first newline, later newlines included, and may be empty.
TEST(WindowRules, PageCallsCarryTheirReplyId) {
  const struct {
    const char* text;
    bool read;
    std::uint64_t id;
    const char* message;
  } cases[] = {
      {"1\nKEY{}", true, 1, "KEY{}"},
      {"42\n", true, 42, ""},
      {"999999999999999\nx", true, 999999999999999, "x"},
      {"7\nline\nbreaks\nkept", true, 7, "line\nbreaks\nkept"},
      {"1000000000000000\nx", false, 0, ""},  // 16 digits
      {"0\nx", false, 0, ""},
      {"01\nx", false, 0, ""},
      {"-1\nx", false, 0, ""},
      {"+1\nx", false, 0, ""},
      {" 1\nx", false, 0, ""},
      {"1 \nx", false, 0, ""},
      {"\nx", false, 0, ""},
      {"12", false, 0, ""},
      {"", false, 0, ""},
      {"KEY{\"op\":\"window:show\"}", false, 0, ""},
  };
  for (const auto& c : cases) {
    const auto call = split_page_call(c.text);
    ASSERT_EQ(call.has_value(), c.read) << c.text;
    if (!call) continue;
    EXPECT_EQ(call->id, c.id) << c.text;
    EXPECT_EQ(call->message, c.message) << c.text;
  }
}

// A reply is reply, ok and value on success, with null when no value was given, and reply, ok and
// error on failure; an event is event and payload. Bytes that are not valid UTF-8, such as 0xff
// and 0xfe here, become U+FFFD, whose UTF-8 form is EF BF BD.
TEST(WindowRules, RepliesAndEventsAreAlwaysJson) {
  const struct {
    std::string text;
    json expected;
  } cases[] = {
      {reply_message(3, bridge::Outcome::success({{"path", "C:\\Users\\张三\\Downloads"}})),
       {{"reply", 3}, {"ok", true}, {"value", {{"path", "C:\\Users\\张三\\Downloads"}}}}},
      {reply_message(4, bridge::Outcome::success()), {{"reply", 4}, {"ok", true}, {"value", nullptr}}},
      {reply_message(5, bridge::Outcome::failure("窗口已关闭")),
       {{"reply", 5}, {"ok", false}, {"error", "窗口已关闭"}}},
      // a system's text that is not UTF-8 still makes a message the page can read
      {reply_message(6, bridge::Outcome::failure("bad \xff byte")),
       {{"reply", 6}, {"ok", false}, {"error", "bad \xEF\xBF\xBD byte"}}},
      {event_message("close-requested", nullptr), {{"event", "close-requested"}, {"payload", nullptr}}},
      {event_message("window-resized", {{"maximized", true}}),
       {{"event", "window-resized"}, {"payload", {{"maximized", true}}}}},
      {event_message("export-progress", {{"file", "a\xfe.png"}}),
       {{"event", "export-progress"}, {"payload", {{"file", "a\xEF\xBF\xBD.png"}}}}},
  };
  // json::parse throws on text that is not JSON, so each case checks validity as well as content.
  for (const auto& c : cases) EXPECT_EQ(json::parse(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace kovra::platform
