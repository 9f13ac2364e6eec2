#pragma once
// Answers the web view's requests to the host's own origin from the file table.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/file_table.h"

namespace kovra::app {

struct Answer {
  int status = 200;
  std::string body;
  // Always carries Content-Type; HTML answers also carry Content-Security-Policy.
  std::vector<std::pair<std::string, std::string>> headers;

  std::string_view header(std::string_view name) const;
};

// "/" is "/index.html"; a missing path tries path + ".html", path + "/index.html", then "/index.html",
// so page routes such as "/tasks" load the interface. Null only when the table has no page shell.
const EmbeddedFile* resolve(FileTable table, std::string_view path);

std::string_view content_type_for(std::string_view path);

// Each HTML answer gets a fresh nonce in its inline style block and in its policy.
Answer serve(FileTable table, std::string_view path);

}  // namespace kovra::app
