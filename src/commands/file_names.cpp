#include "commands/file_names.h"

#include <algorithm>
#include <utility>

#include "commands/text.h"

namespace kovra::commands {
namespace {

// Characters no file name may hold on Windows, and the control ranges C0, DEL and C1.
bool must_replace(char32_t c) {
  switch (c) {
    case '"':
    case '*':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|': return true;
    default: return c < 0x20 || (c >= 0x7F && c <= 0x9F);
  }
}

// Invisible characters that change how a name reads: bidirectional marks, embeddings,
// overrides and isolates, zero-width spaces and joiners, the word joiner and its kin, the
// byte-order mark, line and paragraph separators. "\u202Egnp.exe" shows as "exe.png".
bool is_hidden_format(char32_t c) {
  return c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

// The code point at `i` of UTF-8 text and its length in bytes; a byte that starts no valid
// sequence reads as itself, one byte long (it is no character we look for).
std::pair<char32_t, size_t> decode_at(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length <= 1 || i + length > text.size()) return {lead, 1};
  char32_t c = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {lead, 1};
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  return {c, length};
}

std::string replace_unsafe_characters(std::string_view name) {
  std::string safe;
  safe.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const auto [c, length] = decode_at(name, i);
    if (must_replace(c) || is_hidden_format(c))
      safe += '_';
    else
      safe.append(name.substr(i, length));
    i += length;
  }
  return safe;
}

std::string_view trim_spaces_and_dots(std::string_view name) {
  const auto first = name.find_first_not_of(" .");
  if (first == std::string_view::npos) return {};
  const auto last = name.find_last_not_of(" .");
  return name.substr(first, last - first + 1);
}

// Position of the dot that starts the extension, as a path's extension is found:
// the last dot, unless it is the name's first character.
std::string_view::size_type extension_dot(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == 0 ? std::string_view::npos : dot;
}

bool is_visible_ascii_or_tab(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

}  // namespace

std::optional<std::string> base_file_name(const std::optional<std::string>& requested,
                                          std::string_view url_last_segment) {
  std::string name;
  if (requested && !trim(*requested).empty())
    name = trim(*requested);
  else
    name = url_last_segment;

  std::replace(name.begin(), name.end(), '\\', '/');
  const auto slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  name = trim(name);

  if (name.empty() || name == "." || name == ".." || name.find("..") != std::string::npos) return std::nullopt;
  return name;
}

std::optional<std::string> export_file_name(const std::optional<std::string>& requested,
                                            std::string_view url_last_segment) {
  const auto base = base_file_name(requested, url_last_segment);
  if (!base) return std::nullopt;
  const std::string safe = replace_unsafe_characters(*base);
  const std::string_view trimmed = trim_spaces_and_dots(safe);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

std::optional<std::string> extension_for_content_type(std::optional<std::string_view> content_type) {
  if (!content_type || !is_visible_ascii_or_tab(*content_type)) return std::nullopt;
  const std::string essence = to_lower_ascii(trim(content_type->substr(0, content_type->find(';'))));
  if (essence == "image/jpeg" || essence == "image/jpg") return "jpg";
  if (essence == "image/png") return "png";
  if (essence == "image/gif") return "gif";
  if (essence == "image/webp") return "webp";
  if (essence == "video/mp4") return "mp4";
  if (essence == "video/quicktime") return "mov";
  if (essence == "video/webm") return "webm";
  return std::nullopt;
}

bool has_control_or_format_character(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const auto [c, length] = decode_at(text, i);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_hidden_format(c)) return true;
    i += length;
  }
  return false;
}

bool has_extension(std::string_view name) { return extension_dot(name) != std::string_view::npos; }

std::string numbered_name(std::string_view name, unsigned n) {
  const auto dot = extension_dot(name);
  std::string_view stem = dot == std::string_view::npos ? name : name.substr(0, dot);
  if (stem.empty()) stem = kFallbackStem;
  std::string numbered = std::string(stem) + "-" + std::to_string(n);
  if (dot != std::string_view::npos) numbered += name.substr(dot);
  return numbered;
}

}  // namespace kovra::commands
