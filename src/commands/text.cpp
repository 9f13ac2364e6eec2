/*
 * UTF-8 helpers that work on raw bytes. trim removes whole code points from each end, using a byte
 * matcher for Unicode white space. The lower-casing touches only A-Z. The path conversions copy
 * bytes between std::filesystem's char8_t form and plain strings.
 */
#include "commands/text.h"

#include <algorithm>
#include <string>

namespace kovra::commands {
namespace {

// Length of the white-space code point starting at `pos`, or 0 when none starts there.
size_t space_at(std::string_view text, size_t pos) {
  // Callers keep pos below text.size(); byte(k) is read only for k below left.
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[pos + k]); };
  const size_t left = text.size() - pos;
  const unsigned char b0 = byte(0);
  // The range 0x09-0x0D is tab, line feed, vertical tab, form feed and carriage return.
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  if (left >= 2 && b0 == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;
  if (left >= 3) {
    const unsigned char b1 = byte(1), b2 = byte(2);
    if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // U+1680
    if (b0 == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF))
      return 3;                                            // U+2000-200A, 2028, 2029, 202F
    if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
    if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
  }
  return 0;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string_view trim(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    const size_t length = space_at(text, start);
    if (length == 0) break;
    start += length;
  }
  size_t end = text.size();
  while (end > start) {
    // The loop below steps back over continuation bytes to the lead byte of the last code point,
    // never past start.
    size_t lead = end - 1;
    while (lead > start && is_continuation(static_cast<unsigned char>(text[lead]))) --lead;
    // The code point ending at end must be white space of exactly that length; a trailing U+3000
    // (E3 80 80) gives lead = end - 3 and length 3, so end moves back three bytes.
    if (space_at(text, lead) != end - lead) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

std::string to_lower_ascii(std::string_view text) {
  std::string lower(text);
  // Not std::tolower: that follows the C locale and could touch non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return lower;
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

std::filesystem::path utf8_to_path(std::string_view text) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

}  // namespace kovra::commands
