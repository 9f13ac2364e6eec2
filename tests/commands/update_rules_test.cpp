// Credential headers, digest text and the start command of an installer.
#include <gtest/gtest.h>

#include "commands/update_installer.h"
#include "test_support.h"

namespace kovra::commands {
namespace {

// The expected lines keep the offered order and lower-case each name. Cookie, Host and the name
// with a leading space are dropped. An empty value yields "authorization;" with no colon and
// space, and a tab inside a value is kept.
TEST(CredentialHeaderLines, PassesOnlyTheServerCredentialsInAnyCase) {
  const std::vector<UpdateHeader> offered = {{"X-Kovra-Token", "t1"},       {"Cookie", "c=1"},
                                             {"AUTHORIZATION", "Bearer a"}, {"Host", "evil"},
                                             {"x-kovra-token", "t2"},       {" authorization", "spaced name is not it"},
                                             {"authorization", ""},         {"x-kovra-token", "tab\tok"}};
  EXPECT_EQ(credential_header_lines(offered),
            (std::vector<std::string>{"x-kovra-token: t1", "authorization: Bearer a", "x-kovra-token: t2",
                                      "authorization;", "x-kovra-token: tab\tok"}));
}

TEST(CredentialHeaderLines, RefusesControlCharactersInValues) {
  // Each value holds one control character: newline, carriage return, an embedded NUL (built with
  // an explicit length of 3 so the string keeps it), DEL, or a unit separator. Every one must be
  // refused with the same error text.
  for (const std::string& value : std::vector<std::string>{"a\nb", "a\rb", std::string("a\0b", 3), "a\x7f", "\x1f"}) {
    EXPECT_EQ(testing::command_error([&] {
                credential_header_lines({{"Authorization", value}});
              }),
              "更新请求头内容无效");
  }
  // Not our header: dropped before its value is looked at.
  EXPECT_TRUE(credential_header_lines({{"Cookie", "a\nb"}}).empty());
}

// Surrounding white space is trimmed and upper-case hex digits are lowered. An absent value, blank
// text, 63 or 65 digits, or a non-hex letter each give nullopt.
TEST(NormalizedSha256, AcceptsSixtyFourHexDigitsInEitherCase) {
  const std::string lower(64, 'a');
  EXPECT_EQ(normalized_sha256(std::string(64, 'A')), lower);
  EXPECT_EQ(normalized_sha256(" " + std::string(64, 'f') + "\n"), std::string(64, 'f'));
  EXPECT_EQ(normalized_sha256(std::nullopt), std::nullopt);
  EXPECT_EQ(normalized_sha256("  "), std::nullopt);
  EXPECT_EQ(normalized_sha256(std::string(63, 'a')), std::nullopt);
  EXPECT_EQ(normalized_sha256(std::string(65, 'a')), std::nullopt);
  EXPECT_EQ(normalized_sha256(std::string(63, 'a') + "g"), std::nullopt);
}

// The extension matches without regard to case, as the upper-case .DEB shows. Neither .msi nor
// .exe gets a package type.
TEST(InstallerLaunchCommand, OnlyADebianPackageGoesToTheDesktopsProgramForItsType) {
  EXPECT_EQ(installer_package_type("/t/KOVRA/updates/kovra_1.1.0_amd64.DEB"), "application/vnd.debian.binary-package");
  EXPECT_EQ(installer_package_type("/t/KOVRA/updates/Setup.msi"), std::nullopt);
  EXPECT_EQ(installer_package_type("/t/KOVRA/updates/setup.exe"), std::nullopt);
}

// An .MSI is matched in any case and handed to msiexec with /i. Any other installer is started as
// the program itself with no arguments, and the path is kept exactly as given.
TEST(InstallerLaunchCommand, MsiThroughMsiexecOtherwiseTheFileItself) {
  EXPECT_EQ(installer_launch_command("/t/KOVRA/updates/Setup.MSI"),
            (LaunchCommand{"msiexec.exe", {"/i", "/t/KOVRA/updates/Setup.MSI"}}));
  EXPECT_EQ(installer_launch_command("/t/KOVRA/updates/setup.EXE"), (LaunchCommand{"/t/KOVRA/updates/setup.EXE", {}}));
}

}  // namespace
}  // namespace kovra::commands
