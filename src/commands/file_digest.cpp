/*
 * Computes a file's SHA-256 by feeding unbuffered 64 KiB reads to platform::Sha256, and returns it
 * as lower-case hex.
 */
#include "commands/file_digest.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/paths.h"
#include "platform/sha256.h"

namespace kovra::commands {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// errno is read at the throw, so this must be called directly after the failing call.
[[noreturn]] void throw_errno() { throw std::system_error(errno, std::generic_category()); }

}  // namespace

std::string file_sha256_hex(const std::filesystem::path& path) {
  const std::unique_ptr<std::FILE, FileCloser> file(platform::open_file(path, "rb"));
  if (!file) throw_errno();
  // Our reads are already large; stdio's own buffer would only add a copy.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);

  platform::Sha256 sha256;
  std::vector<unsigned char> buffer(kDigestReadSize);
  for (;;) {
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (got > 0) sha256.update(buffer.data(), got);
    // A short read means end of file or an error, and ferror tells which; an empty file is hashed
    // after a single zero-byte read.
    if (got < buffer.size()) {
      if (std::ferror(file.get())) throw_errno();
      break;
    }
  }
  return sha256_hex(sha256.finish());
}

std::string sha256_hex(const platform::Sha256::Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (const unsigned char byte : digest) {
    // The high nibble comes first: byte 0xA7 gives "a7".
    hex += kHex[byte >> 4];
    hex += kHex[byte & 0x0F];
  }
  return hex;
}

}  // namespace kovra::commands
