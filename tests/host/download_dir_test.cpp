// get_default_download_dir reads the home folder from the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "commands/commands.h"

namespace kovra::commands {
namespace {

// Sets (or unsets) HOME for one test and puts the old value back.
class HomeVariable {
 public:
  // Copies the current HOME before changing it, because a pointer from getenv may not survive
  // setenv. nullptr unsets the variable.
  explicit HomeVariable(const char* value) {
    if (const char* old = std::getenv("HOME")) saved_ = old;
    value ? setenv("HOME", value, 1) : unsetenv("HOME");
  }
  // Restores the saved value, or unsets HOME when it was not set before.
  ~HomeVariable() { saved_ ? setenv("HOME", saved_->c_str(), 1) : unsetenv("HOME"); }

 private:
  std::optional<std::string> saved_;
};

TEST(DownloadDir, IsDownloadsInTheHomeFolder) {
  const struct {
    const char* home;
    const char* expected;
  } cases[] = {
      {"/home/ada", "/home/ada/Downloads"},
      {"/home/ada/", "/home/ada/Downloads"},
      {"/home/用户", "/home/用户/Downloads"},
  };
  for (const auto& c : cases) {
    HomeVariable home(c.home);
    EXPECT_EQ(get_default_download_dir(nlohmann::json::object()).get<std::string>(), c.expected) << c.home;
  }
}

TEST(DownloadDir, FailsWhenTheHomeFolderCannotBeRead) {
  // HOME unset, empty, or holding bytes that are not valid UTF-8 all throw the same CommandError.
  for (const char* home : {static_cast<const char*>(nullptr), "", "/home/\xff\xfe"}) {
    HomeVariable variable(home);
    try {
      get_default_download_dir(nlohmann::json::object());
      ADD_FAILURE() << "answered for HOME=" << (home ? home : "(unset)");
    } catch (const CommandError& e) {
      EXPECT_STREQ(e.what(), "无法读取系统下载目录");
    }
  }
}

}  // namespace
}  // namespace kovra::commands
