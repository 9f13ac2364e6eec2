// The bridge as a page reaches it: any message text through the dispatcher, with the real
// argument readers of the commands and operations behind it (nothing is downloaded or started).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/permissions.h"
#include "bridge/arguments.h"
#include "bridge/dispatcher.h"
#include "bridge/sender.h"
#include "commands/commands.h"
#include "commands/export_results.h"
#include "commands/file_names.h"
#include "commands/update_installer.h"

namespace {

using kovra::bridge::Outcome;
using kovra::bridge::Reply;
using nlohmann::json;
namespace commands = kovra::commands;
namespace bridge = kovra::bridge;

// Prefixed to every fuzz input so messages pass the key check and the fuzzer reaches parsing and
// dispatch. It must match the key handed to the Dispatcher below.
constexpr std::string_view kKey = "fuzz-page-key";

// Stands in for the export command. It runs the real request reader and the export name rule on
// every requested file, discards the names and answers an empty array, so nothing is written.
json read_export(const json& args) {
  const auto request = commands::read_export_request(args);
  for (const auto& file : request.files) (void)commands::export_file_name(file.file_name, file.url);
  return json::array();
}

// Stands in for the update command. It reads the request, runs the header, digest and base-name
// rules on what it read, and answers null instead of downloading anything.
json read_update(const json& args) {
  const auto request = commands::read_update_request(args);
  if (request.headers) (void)commands::credential_header_lines(*request.headers);
  (void)commands::normalized_sha256(request.sha256);
  (void)commands::base_file_name(request.file_name, request.url);
  return nullptr;
}

// The permission set and the dispatcher are built once, on the first call, and reused for every
// fuzz input.
const bridge::Dispatcher& dispatcher() {
  static const kovra::app::PermissionSet permissions = kovra::app::panel_permissions();
  static const bridge::Dispatcher instance = [] {
    // Runs each task on the calling thread at once and reports it accepted. Blocking commands and
    // their replies therefore finish before handle returns, which is what makes the answer count
    // below complete.
    const auto inline_run = [](std::function<void()> task) {
      task();
      return true;
    };
    bridge::Dispatcher d(
        permissions, "main", std::string(kKey),
        {{"get_default_download_dir", {[](const json&) { return json("/home/fuzz/Downloads"); }, false}},
         {"export_processing_results", {read_export, true, true}},
         {"download_and_install_update", {read_update, true, true}},
         {"discover_kovra_servers", {[](const json&) { return json::array(); }, true}}},
        inline_run, inline_run, inline_run);
    // The operations' own readers, answering what they read.
    d.add_operation("dialog:message", [](const json& args, Reply reply) {
      // Reads the three texts the way a message dialog would, with title defaulting to empty and
      // kind to info. It answers them instead of showing anything.
      reply(Outcome::success({bridge::required_text(args, "text"), bridge::optional_text(args, "title").value_or(""),
                              bridge::optional_text(args, "kind").value_or("info")}));
    });
    d.add_operation("dialog:open", [](const json& args, Reply reply) {
      reply(Outcome::success(
          {bridge::optional_flag(args, "directory", false), bridge::optional_flag(args, "multiple", false)}));
    });
    // A missing or non-integer id, or a missing event text, goes through the same reader error
    // path as the real listener.
    d.add_operation("event:listen", [](const json& args, Reply reply) {
      reply(Outcome::success({bridge::required_text(args, "event"), bridge::required_integer(args, "id")}));
    });
    d.add_operation("event:emit", [](const json& args, Reply reply) {
      // What the host does with a payload: print it into the page's script.
      reply(Outcome::success(
          bridge::optional_value(args, "payload").dump(-1, ' ', false, json::error_handler_t::replace)));
    });
    return d;
  }();
  return instance;
}

}  // namespace

// libFuzzer calls this once per input, with arbitrary bytes that need not be UTF-8 or JSON.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)bridge::is_panel_address(text);
  std::string message(kKey);
  message.append(text);
  // Counts replies so a message answered twice or never is caught.
  int answers = 0;
  dispatcher().handle("kovra://localhost/", message, [&answers](Outcome outcome) {
    ++answers;
    // Only successful values are serialized, with the replace handler so invalid UTF-8 in a value
    // does not throw.
    if (outcome.ok) (void)outcome.value.dump(-1, ' ', false, json::error_handler_t::replace);
  });
  if (answers != 1) __builtin_trap();  // every message is answered exactly once
  return 0;
}
