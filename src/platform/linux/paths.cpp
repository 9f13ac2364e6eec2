/*
 * Linux versions of the per-user folder helpers. The home folder comes from HOME, refused when
 * empty or not valid UTF-8, and Downloads sits beneath it. Temporary files use TMPDIR, else /tmp.
 * make_private_dir creates or checks a folder for ownership and mode, and open_file is fopen on
 * the native path.
 */
#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace kovra::platform {
namespace {

// Strict UTF-8 check: it rejects stray continuation bytes, truncated sequences, overlong forms,
// surrogates and code points past U+10FFFF; for example, C0 80 decodes to 0, below min 0x80, and
// fails.
bool is_valid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    char32_t min = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, min = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, min = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, code = lead & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // ED A0 80 decodes to U+D800, a surrogate, and is refused here.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> user_profile_dir() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0' || !is_valid_utf8(home)) return std::nullopt;
  return std::filesystem::path(home);
}

std::optional<std::filesystem::path> downloads_dir() {
  auto profile = user_profile_dir();
  if (profile) *profile /= "Downloads";
  return profile;
}

std::filesystem::path temp_dir() {
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return std::filesystem::path(tmpdir);
  return "/tmp";
}

std::optional<std::string> make_private_dir(const std::filesystem::path& path) {
  // EEXIST is allowed so that an existing folder is checked below instead of refused.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  struct stat info {};
  // lstat rather than stat, so a symbolic link is seen as a link and fails the directory test.
  if (::lstat(path.c_str(), &info) != 0) return std::strerror(errno);
  // /tmp is shared: someone else's folder, or a link planted in its place, must not receive our files.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return std::strerror(EACCES);
  // An existing own folder with mode 0755 is narrowed to 0700; one already at 0700 is left alone.
  if ((info.st_mode & 0777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return std::strerror(errno);
  return std::nullopt;
}

std::FILE* open_file(const std::filesystem::path& path, const char* mode) { return std::fopen(path.c_str(), mode); }

}  // namespace kovra::platform
