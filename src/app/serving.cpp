/*
 * Maps a request path to an embedded file and builds the answer for it. resolve picks the file,
 * falling back to the page shell. serve then decompresses it, labels it by its suffix and, for
 * HTML only, puts one fresh nonce into both the body and the Content-Security-Policy header.
 */
#include "app/serving.h"

#include <algorithm>

#include "app/policy.h"

namespace kovra::app {
namespace {

// A linear scan for an exact match, so the case and trailing slashes must match.
const EmbeddedFile* find(FileTable table, std::string_view path) {
  const auto it = std::find_if(table.begin(), table.end(), [&](const EmbeddedFile& f) { return f.path == path; });
  return it == table.end() ? nullptr : &*it;
}

// The search resumes after the inserted text, so a replacement is never scanned again.
void replace_all(std::string& text, std::string_view word, std::string_view with) {
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + with.size()))
    text.replace(at, word.size(), with);
}

}  // namespace

// Returns the first header with exactly this name; an absent header and an empty value both read
// as empty.
std::string_view Answer::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return value;
  return {};
}

// Example "/tasks": tries "/tasks", "/tasks.html" and "/tasks/index.html", then falls back to
// "/index.html". A path without a leading slash, such as "tasks/", gets one, and the trailing
// slash is stripped before the folder step.
const EmbeddedFile* resolve(FileTable table, std::string_view path) {
  std::string wanted(path);
  if (wanted.empty() || wanted.front() != '/') wanted.insert(wanted.begin(), '/');
  if (wanted == "/") wanted = "/index.html";
  if (const auto* f = find(table, wanted)) return f;
  if (const auto* f = find(table, wanted + ".html")) return f;
  std::string folder = wanted;
  while (!folder.empty() && folder.back() == '/') folder.pop_back();
  if (const auto* f = find(table, folder + "/index.html")) return f;
  return find(table, "/index.html");
}

std::string_view content_type_for(std::string_view path) {
  if (path.ends_with(".html")) return "text/html";
  if (path.ends_with(".js")) return "text/javascript";
  if (path.ends_with(".css")) return "text/css";
  if (path.ends_with(".svg")) return "image/svg+xml";
  // Any other suffix, such as .png or .woff2, is sent as untyped bytes.
  return "application/octet-stream";
}

Answer serve(FileTable table, std::string_view path) {
  Answer answer;
  const auto* file = resolve(table, path);
  // Only reached when the table lacks "/index.html", since resolve falls back to it for every
  // other path.
  if (!file) {
    answer.status = 404;
    answer.headers.emplace_back("Content-Type", "text/plain");
    return answer;
  }
  // Throws on a damaged entry instead of returning a partial body.
  answer.body = decompress(*file);
  const auto type = content_type_for(file->path);
  answer.headers.emplace_back("Content-Type", std::string(type));
  if (type == "text/html") {
    // One nonce per answer, so the body and its header always name the same value.
    const auto nonce = make_nonce();
    replace_all(answer.body, kNoncePlaceholder, nonce);
    answer.headers.emplace_back("Content-Security-Policy", policy_with_nonce(nonce));
  }
  return answer;
}

}  // namespace kovra::app
