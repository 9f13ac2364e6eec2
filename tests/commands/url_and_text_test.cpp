// Address acceptance and the white-space trimming every text argument goes through.
#include <gtest/gtest.h>

#include <variant>

#include "commands/text.h"
#include "commands/url.h"

namespace kovra::commands {
namespace {

// Trimming covers ASCII white space and Unicode spaces such as the ideographic, no-break and em
// space, while the space between x and y stays.
TEST(Trim, RemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim(" \t\r\n x y \n"), "x y");
  EXPECT_EQ(trim("\u3000\u00a0路径\u2003"), "路径");
  EXPECT_EQ(trim("\u3001x"), "\u3001x");  // ideographic comma shares the lead bytes, is no space
  EXPECT_EQ(trim("   "), "");
}

// One table row: the address text, and either the last path segment expected when parsing succeeds
// or the Problem expected when it fails.
struct UrlCase {
  std::string text;
  std::variant<std::string, Url::Problem> expected;  // last path segment when accepted
};

// Accepted addresses show that the segment drops query and fragment, is empty for a bare host or a
// trailing slash, comes back percent-encoded, and follows dot-segment removal. Other schemes give
// not_http, while text with no scheme, port 99999 or empty text give invalid.
TEST(UrlParseHttp, AcceptsAbsoluteHttpAddressesOnly) {
  const std::vector<UrlCase> cases = {
      {"http://h/a/b/clip.mp4?x=1#frag", std::string("clip.mp4")},
      {"HTTPS://H:8443/x.png", std::string("x.png")},
      {"http://h", std::string("")},
      {"http://h/dir/", std::string("")},
      {"http://h/a b.png", std::string("a%20b.png")},
      {"http://h/%E6%8A%A5.png", std::string("%E6%8A%A5.png")},
      {"http://h/a/../b.png", std::string("b.png")},
      {"ftp://h/a.png", Url::Problem::not_http},
      {"file:///etc/passwd", Url::Problem::not_http},
      {"mailto:someone@example.com", Url::Problem::not_http},
      {"example.com/a.png", Url::Problem::invalid},
      {"/relative/a.png", Url::Problem::invalid},
      {"http://h:99999/x", Url::Problem::invalid},
      {"", Url::Problem::invalid},
  };
  for (const UrlCase& c : cases) {
    auto parsed = Url::parse_http(c.text);
    // The branch follows the variant alternative in expected. ASSERT stops at the first row parsed
    // into the wrong kind, and streaming c.text names the failing address.
    if (const auto* segment = std::get_if<std::string>(&c.expected)) {
      ASSERT_TRUE(std::holds_alternative<Url>(parsed)) << c.text;
      EXPECT_EQ(std::get<Url>(parsed).last_path_segment(), *segment) << c.text;
    } else {
      ASSERT_TRUE(std::holds_alternative<Url::Problem>(parsed)) << c.text;
      EXPECT_EQ(std::get<Url::Problem>(parsed), std::get<Url::Problem>(c.expected)) << c.text;
    }
  }
}

// Expected origins lower-case the scheme and host and always write the port, defaulting to 80 or
// 443. An explicit default port and an omitted one therefore compare equal.
TEST(UrlOrigin, TellsOriginsApartBySchemeHostAndPort) {
  const auto origin = [](std::string_view text) { return std::get<Url>(Url::parse_http(text)).origin(); };
  EXPECT_EQ(origin("http://H/a"), "http://h:80");
  EXPECT_EQ(origin("HTTPS://h/a"), "https://h:443");
  EXPECT_EQ(origin("https://h:443/b"), origin("https://h/c?x"));
  EXPECT_NE(origin("https://h/a"), origin("http://h:443/a"));  // a downgrade is another origin
  EXPECT_NE(origin("http://h/a"), origin("http://h:8080/a"));
  EXPECT_NE(origin("http://h/a"), origin("http://h.evil/a"));
  // The user part before @ is not in the origin, so the first address has host h and the second
  // has host evil.
  EXPECT_NE(origin("http://user@h/a"), origin("http://h@evil/a"));
}

}  // namespace
}  // namespace kovra::commands
