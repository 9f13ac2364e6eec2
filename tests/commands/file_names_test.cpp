// Name rules for exported results and installers, and the extension table.
#include "commands/file_names.h"

#include <gtest/gtest.h>

namespace kovra::commands {
namespace {

// One row: `requested` is the name asked for (nullopt when none was given), `url_segment` is the
// last address segment used as the fallback, and `expected` is nullopt when no usable name
// results.
struct NameCase {
  const char* label;
  std::optional<std::string> requested;
  std::string url_segment;
  std::optional<std::string> expected;
};
// gtest finds this overload by argument-dependent lookup and prints a failing case by its label
// rather than its raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.label; }

class ExportFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ExportFileNameTest, FollowsTheNameRule) {
  const NameCase& c = GetParam();
  EXPECT_EQ(export_file_name(c.requested, c.url_segment), c.expected);
}

// Adjacent literals are split so a hex escape cannot swallow the following letter, since "\x7fc"
// would parse as one escape. The NUL case passes length 10 so the embedded '\0' survives; its
// bytes count as 1+1+1+2+5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFileNameTest,
    ::testing::Values(NameCase{"keeps only the last path part", "a/b\\c.png", "x.png", "c.png"},
                      NameCase{"parent steps before the last part vanish", "..\\x.png", "", "x.png"},
                      NameCase{"double dot inside a name is refused", "a..b.png", "", std::nullopt},
                      NameCase{"lone dot is refused", ".", "x.png", std::nullopt},
                      NameCase{"path ending in a separator leaves nothing", "dir/", "x.png", std::nullopt},
                      NameCase{"reserved characters become underscores", "报告:1?.png", "", "报告_1_.png"},
                      NameCase{"every reserved character", "a\"*<>|b.png", "", "a_____b.png"},
                      NameCase{"C0, DEL and C1 controls",
                               "a\tb\x7f"
                               "c\xc2\x85"
                               "d.png",
                               "", "a_b_c_d.png"},
                      NameCase{"right-to-left override", "\u202Egnp.exe", "", "_gnp.exe"},
                      NameCase{"zero-width, isolate and byte-order marks", "a\u200Bb\u2066c\uFEFFd\u200E.png", "",
                               "a_b_c_d_.png"},
                      NameCase{"NUL and an overlong NUL",
                               std::string("a\0b\xc0\x80"
                                           "c.png",
                                           10),
                               "", "a_b_c.png"},
                      NameCase{"non-control non-ASCII stays", "é\xc2\xa0x.png", "", "é\xc2\xa0x.png"},
                      NameCase{"spaces and dots trimmed from both ends", " . clip.mp4 . ", "", "clip.mp4"},
                      NameCase{"only dots and spaces leave nothing", "  . .", "x.png", std::nullopt},
                      NameCase{"blank name falls back to the address", "  \t", "clip.mp4", "clip.mp4"},
                      NameCase{"ideographic space counts as blank", "\u3000", "clip.mp4", "clip.mp4"},
                      NameCase{"absent name falls back to the address", std::nullopt, "clip.mp4", "clip.mp4"},
                      NameCase{"address segment stays percent-encoded", std::nullopt, "%E6%8A%A5.png", "%E6%8A%A5.png"},
                      NameCase{"address without a segment", std::nullopt, "", std::nullopt}),
    [](const auto& info) {
      std::string name = info.param.label;
      // gtest accepts only letters, digits and underscores in parameter names, so every other byte
      // becomes '_'. For example, "lone dot is refused" becomes "lone_dot_is_refused", and labels
      // must stay distinct after this mapping.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// The true cases cover NUL, newline, DEL, a C1 control, a right-to-left override, a
// pop-directional-isolate and the Arabic letter mark. The false cases cover ordinary non-ASCII
// paths, a no-break space and a four-byte emoji.
TEST(ControlOrFormatCharacter, FindsWhatWouldMisleadTheSystemOrTheReader) {
  for (const std::string& text :
       {std::string("a\0b", 3), std::string("a\nb"), std::string("a\x7f"), std::string("\xc2\x9f"),
        std::string("\u202Egnp.exe"), std::string("a\u2069"), std::string("\u061C")})
    EXPECT_TRUE(has_control_or_format_character(text)) << text;
  // Each literal is copied into a std::string so the loop can take a braced list of C strings.
  for (const std::string text : {"/home/ada/下载", "C:\\Users\\ada", "é\xc2\xa0x", "emoji\xf0\x9f\x98\x80"})
    EXPECT_FALSE(has_control_or_format_character(text)) << text;
}

// Unlike export_file_name, a reserved character such as ':' is kept. Trimming, keeping the last
// path part, and refusing empty, ".." or an inner double dot still apply.
TEST(InstallerFileName, ReplacesNoCharactersButRefusesTheSameShapes) {
  EXPECT_EQ(base_file_name(std::nullopt, "setup.EXE"), "setup.EXE");
  EXPECT_EQ(base_file_name(" x/a:b.msi ", "ignored.exe"), "a:b.msi");
  EXPECT_EQ(base_file_name("", ""), std::nullopt);  // blank name, address ending in "/"
  EXPECT_EQ(base_file_name("..", "x.exe"), std::nullopt);
  EXPECT_EQ(base_file_name("a..exe", "x.exe"), std::nullopt);
}

// Matching ignores case, parameters after ';' and surrounding spaces. Unknown types, an absent
// type and bytes outside visible ASCII give nullopt.
TEST(ExtensionForContentType, MapsKnownMediaTypesOnly) {
  const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> cases = {
      {"image/jpeg", "jpg"},
      {"image/jpg", "jpg"},
      {"IMAGE/PNG", "png"},
      {"image/gif", "gif"},
      {"image/webp", "webp"},
      {"video/mp4; codecs=\"avc1.42E01E, mp4a.40.2\"", "mp4"},
      {" video/quicktime ;x=1", "mov"},
      {"video/webm", "webm"},
      {"text/plain", std::nullopt},
      {"application/octet-stream", std::nullopt},
      {"video/mp4\x01", std::nullopt},  // not visible ASCII: unusable
      {"video/mp4; name=\xe6\x8a\xa5", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [content_type, extension] : cases) {
    // The string_view points into the row's own string, which outlives the call.
    EXPECT_EQ(extension_for_content_type(content_type ? std::optional<std::string_view>(*content_type) : std::nullopt),
              extension)
        << content_type.value_or("(none)");
  }
}

// Only the last dot counts, and a name with no dot just gets "-N" appended.
TEST(NumberedName, PutsTheNumberBeforeTheLastExtension) {
  EXPECT_EQ(numbered_name("a.png", 1), "a-1.png");
  EXPECT_EQ(numbered_name("a.png", 2), "a-2.png");
  EXPECT_EQ(numbered_name("a.tar.gz", 1), "a.tar-1.gz");
  EXPECT_EQ(numbered_name("video", 3), "video-3");
}

}  // namespace
}  // namespace kovra::commands
