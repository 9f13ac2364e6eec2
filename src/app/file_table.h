#pragma once
// The interface's files, held inside the program Brotli-compressed and keyed by URL path.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kovra::app {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/index-<hash>.js", ...
  std::span<const unsigned char> brotli;
  std::size_t size;  // decompressed
};

using FileTable = std::span<const EmbeddedFile>;

// The table generated from the interface build (tools/embed).
FileTable embedded_interface();

// Throws std::runtime_error when the entry does not decompress to its recorded size.
std::string decompress(const EmbeddedFile& file);

}  // namespace kovra::app
