/*
 * Owns one stdio stream for a download target, opened through the platform helper, written with
 * fwrite and closed either by close() or by the destructor; every failure becomes a
 * std::system_error built from errno.
 */
#include "commands/output_file.h"

#include <cerrno>
#include <system_error>

#include "platform/paths.h"

namespace kovra::commands {
namespace {

[[noreturn]] void throw_errno() { throw std::system_error(errno, std::generic_category()); }

}  // namespace

OutputFile::OutputFile(const std::filesystem::path& path, Mode mode) : path_(path) {
  // "x" (C11) creates exclusively, so a name taken meanwhile is never overwritten.
  file_ = platform::open_file(path, mode == Mode::create_new ? "wbx" : "wb");
  if (file_ == nullptr) throw_errno();
}

OutputFile::~OutputFile() {
  // close() sets file_ to null before closing, so after it the destructor neither closes the
  // stream again nor removes the file.
  if (file_ == nullptr) return;
  std::fclose(file_);
  if (remove_unless_closed_) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
}

void OutputFile::write(const char* data, size_t size) {
  if (std::fwrite(data, 1, size, file_) != size) throw_errno();
}

void OutputFile::close() {
  std::FILE* file = file_;
  file_ = nullptr;
  if (std::fclose(file) != 0) {
    // errno is saved first because the remove call below may overwrite it.
    const int error = errno;
    if (remove_unless_closed_) {
      std::error_code ignored;
      std::filesystem::remove(path_, ignored);
    }
    throw std::system_error(error, std::generic_category());
  }
}

}  // namespace kovra::commands
