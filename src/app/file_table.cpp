/*
 * Decompresses an interface file from the build-time table, checking it against its recorded
 * length.
 */
#include "app/file_table.h"

#include <brotli/decode.h>

#include <stdexcept>

namespace kovra::app {

std::string decompress(const EmbeddedFile& file) {
  std::string out(file.size, '\0');
  size_t size = out.size();
  const auto result =
      BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &size, reinterpret_cast<uint8_t*>(out.data()));
  // A result that is longer or shorter than the recorded size also fails, since the buffer holds
  // exactly that size.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.size)
    throw std::runtime_error("embedded file " + std::string(file.path) + " is damaged");
  return out;
}

}  // namespace kovra::app
