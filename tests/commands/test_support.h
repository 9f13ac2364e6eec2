#pragma once
// Small helpers shared by the command tests.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets (or with nullopt unsets) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// A path as UTF-8 text (what the commands take and answer), on every platform.
std::string path_text(const std::filesystem::path& path);

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, std::string_view content);
std::string sha256_hex(std::string_view data);

// The CommandError text `call` throws, or "(no error)".
template <typename Call>
std::string command_error(Call&& call);

}  // namespace kovra::testing

#include "commands/commands.h"

template <typename Call>
std::string kovra::testing::command_error(Call&& call) {
  try {
    call();
  } catch (const kovra::commands::CommandError& error) {
    return error.what();
  }
  return "(no error)";
}
