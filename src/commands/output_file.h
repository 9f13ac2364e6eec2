#pragma once
// A file being written by a download; closed (and, when asked, removed) on scope exit.
// Failures throw std::system_error; its code().message() is the system's text.
#include <cstdio>
#include <filesystem>

namespace kovra::commands {

class OutputFile {
 public:
  enum class Mode {
    create_new,  // fails with std::errc::file_exists when anything is at the path
    replace,
  };

  OutputFile(const std::filesystem::path& path, Mode mode);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  void write(const char* data, size_t size);
  void close();

  // Makes the destructor delete the file unless close() succeeded first.
  void remove_unless_closed() { remove_unless_closed_ = true; }

 private:
  std::FILE* file_;
  std::filesystem::path path_;
  bool remove_unless_closed_ = false;
};

}  // namespace kovra::commands
