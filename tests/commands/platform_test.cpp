// The Linux platform pieces the commands rely on.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/paths.h"
#include "platform/process_launcher.h"
#include "test_support.h"

namespace kovra::platform {
namespace {

// HOME is used only when it is set and is valid UTF-8; unset, or bytes that cannot occur in UTF-8,
// give nullopt.
TEST(UserProfileDir, ComesFromHomeWhenItIsUsableText) {
  {
    // Each ScopedEnv restores the earlier value when its block ends, so the cases do not leak into
    // one another.
    const testing::ScopedEnv home("HOME", "/home/用户");
    EXPECT_EQ(user_profile_dir(), std::filesystem::path("/home/用户"));
  }
  {
    const testing::ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(user_profile_dir(), std::nullopt);
  }
  {
    const testing::ScopedEnv home("HOME", "/home/\xff\xfe");
    EXPECT_EQ(user_profile_dir(), std::nullopt);
  }
}

TEST(TempDir, ComesFromTmpdirOrDefaultsToTmp) {
  {
    const testing::ScopedEnv tmpdir("TMPDIR", "/var/tmp/x");
    EXPECT_EQ(temp_dir(), std::filesystem::path("/var/tmp/x"));
  }
  // An unset TMPDIR and an empty one both fall back to /tmp.
  for (const std::optional<std::string>& unset : {std::optional<std::string>(), std::optional<std::string>("")}) {
    const testing::ScopedEnv tmpdir("TMPDIR", unset);
    EXPECT_EQ(temp_dir(), std::filesystem::path("/tmp"));
  }
}

// make_private_dir answers nullopt on success. It tightens an existing world-open folder to
// owner-only and reports an error for a symbolic link instead of following it.
TEST(MakePrivateDir, LeavesAFolderOnlyItsOwnerCanReachAndRefusesAPlantedLink) {
  const testing::TempDir scratch;
  namespace fs = std::filesystem;

  const fs::path fresh = scratch / "fresh";
  EXPECT_EQ(make_private_dir(fresh), std::nullopt);
  EXPECT_EQ(fs::status(fresh).permissions() & fs::perms::all, fs::perms::owner_all);

  const fs::path open = scratch / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms::all);
  EXPECT_EQ(make_private_dir(open), std::nullopt);
  EXPECT_EQ(fs::status(open).permissions() & fs::perms::all, fs::perms::owner_all);

  const fs::path planted = scratch / "planted";
  fs::create_directory_symlink(fresh, planted);
  EXPECT_NE(make_private_dir(planted), std::nullopt);
}

// The child cannot write the marker until the release file exists. The marker's absence right
// after start() therefore shows that start() did not wait for the child. The poll allows up to 500
// × 10 ms = 5 s.
TEST(SystemProcessLauncher, StartsWithoutWaitingAndReportsWhatCannotStart) {
  const testing::TempDir temp;
  const std::filesystem::path marker = temp / "started";
  const std::filesystem::path release = temp / "release";
  // The child waits for a file only this test creates after start() returned.
  const std::string script =
      "while [ ! -e '" + release.string() + "' ]; do sleep 0.02; done; echo ok > '" + marker.string() + "'";
  ASSERT_EQ(system_process_launcher().start("/bin/sh", {"-c", script}), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(marker));
  testing::write_file(release, "");
  for (int i = 0; i < 500 && testing::read_file(marker) != "ok\n"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testing::read_file(marker), "ok\n");

  // A bare name not on PATH and a missing absolute path both come back as the system's error text.
  EXPECT_EQ(system_process_launcher().start("msiexec.exe", {"/i", "x.msi"}), "No such file or directory");
  EXPECT_EQ(system_process_launcher().start((temp / "missing.exe").string(), {}), "No such file or directory");
}

}  // namespace
}  // namespace kovra::platform
