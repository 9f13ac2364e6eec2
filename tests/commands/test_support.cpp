/*
 * Shared test helpers. TempDir makes a uniquely named owner-only folder under the system temp
 * directory and deletes it with its contents on destruction. ScopedEnv sets or removes an
 * environment variable and restores the earlier state when it goes out of scope. The file, path
 * and SHA-256 helpers defer to the program's own conversions so tests compare like with like.
 */
#include "test_support.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "commands/file_digest.h"
#include "commands/text.h"
#include "platform/sha256.h"

namespace kovra::testing {

namespace {

void set_variable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  // An empty value removes the variable there.
  ::_putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  // A nullopt value removes the variable, and setenv's last argument 1 overwrites any existing
  // value.
  value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
#endif
}

}  // namespace

TempDir::TempDir() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Names come from random_device; 100 taken names in a row end in the exception below.
    path_ = std::filesystem::temp_directory_path() / ("kovra-test-" + std::to_string(random()));
    // create_directory answers false when the name is taken: only a folder of our own is used.
    if (std::filesystem::create_directory(path_)) {
      std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
      return;
    }
  }
  throw std::runtime_error("no free name for a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner permissions are added back first so a test that stripped them cannot stop remove_all.
  // Errors are ignored so the destructor never throws.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
  // When the variable was unset, saved_ stays nullopt and the destructor removes it again.
  if (const char* current = std::getenv(name)) saved_ = current;
  set_variable(name_, value);
}

ScopedEnv::~ScopedEnv() { set_variable(name_, saved_); }

std::string path_text(const std::filesystem::path& path) { return commands::path_to_utf8(path); }

// A file that cannot be opened reads as an empty string; the launcher test's polling relies on
// this.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  // Truncates any existing file, and a write failure is not reported.
  std::ofstream(path, std::ios::binary) << content;
}

std::string sha256_hex(std::string_view data) {
  platform::Sha256 sha256;
  sha256.update(data.data(), data.size());
  // Produces the same hex form that commands::sha256_hex gives for files, so digests can be
  // compared directly.
  return commands::sha256_hex(sha256.finish());
}

}  // namespace kovra::testing
