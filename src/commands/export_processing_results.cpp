/*
 * Downloads each requested result into one output folder, in request order, stopping at the first
 * failure. export_results checks and creates the folder, builds one HttpClient reused for every
 * file, and calls export_one for each file. export_one parses the address, derives a name from the
 * requested name or the address's last segment, and passes a ResultReceiver to HttpClient::get.
 * The receiver creates its file only when the final answer's head arrives and writes each body
 * chunk; finish closes the file after get reports no failure. The ExportWatch is consulted before
 * each file, on every chunk and during stalls, so a cancel surfaces as a CommandError thrown from
 * inside the download.
 */
#include <cstdint>
#include <functional>
#include <system_error>
#include <variant>

#include "commands/args_reader.h"
#include "commands/commands.h"
#include "commands/error_text.h"
#include "commands/export_results.h"
#include "commands/file_names.h"
#include "commands/http_download.h"
#include "commands/output_file.h"
#include "commands/text.h"
#include "commands/url.h"

namespace kovra::commands {
namespace {

namespace fs = std::filesystem;

// An error while reading the status yields no known type, so the path counts as free and the
// create_new open in create_unused decides.
bool something_at(const fs::path& path) {
  std::error_code ignored;
  return fs::exists(fs::symlink_status(path, ignored));  // a dangling link counts as taken
}

// Creates the first free name of `name`, `stem-1.ext`, ... `stem-9999.ext` in `folder`.
std::unique_ptr<OutputFile> create_unused(const fs::path& folder, const std::string& name, fs::path& chosen) {
  // n == 0 tries the name as given, then n runs from 1 to 9999, so at most 10000 names are tried:
  // if "a.png" is taken, "a-1.png" comes next, then "a-2.png".
  for (unsigned n = 0; n <= kMaxNumberedName; ++n) {
    chosen = folder / utf8_to_path(n == 0 ? name : numbered_name(name, n));
    if (something_at(chosen)) continue;
    try {
      // `chosen` already holds this path, so on success the caller learns exactly which file was
      // created.
      return std::make_unique<OutputFile>(chosen, OutputFile::Mode::create_new);
    } catch (const std::system_error& error) {
      if (error.code() != std::errc::file_exists) throw;  // else taken since we looked
    }
  }
  // Reached only when every one of the 10000 candidates was taken.
  throw CommandError("保存处理结果失败：" + name + " 的编号已用到 " + std::to_string(kMaxNumberedName) +
                     "，没有可用的文件名");
}

// Turns one answer into a file in the export folder.
class ResultReceiver final : public BodyReceiver {
 public:
  // `progress` is told the bytes received so far, and `check` is asked while nothing arrives;
  // both may throw to stop (a cancel).
  ResultReceiver(const fs::path& folder, std::string name, std::function<void(std::uint64_t)> progress,
                 std::function<void()> check)
      : folder_(folder), name_(std::move(name)), progress_(std::move(progress)), check_(std::move(check)) {}

  // The transfer calls this once, for the final answer's head and before any body byte. A throw
  // here is stored and rethrown from HttpClient::get, so no file is created for a rejected answer.
  void begin(const ResponseHead& head) override {
    if (head.status < 200 || head.status > 299)
      throw CommandError("下载处理结果失败：HTTP " + std::to_string(head.status));
    // Only a name without an extension gets one: "photo" with image/jpeg becomes "photo.jpg",
    // while "photo.png" stays as it is whatever the type.
    if (!has_extension(name_)) {
      if (const auto extension = extension_for_content_type(head.content_type)) name_ += "." + *extension;
    }
    try {
      file_ = create_unused(folder_, name_, path_);
    } catch (const CommandError&) {
      throw;
    } catch (const std::exception& error) {
      throw CommandError("保存处理结果失败：" + error_text(error));
    }
    file_->remove_unless_closed();  // a half-written result is no result
  }

  void write(const char* data, size_t size) override {
    try {
      file_->write(data, size);
    } catch (const std::exception& error) {
      throw CommandError("写入处理结果失败：" + error_text(error));
    }
    // received_ counts this file only, since each file gets its own receiver; the progress
    // callback may throw on a cancel.
    received_ += size;
    progress_(received_);
  }

  void check() override { check_(); }

  // Called only after get returned without failure, and by then get has called begin, so file_ is
  // set.
  fs::path finish() {
    try {
      file_->close();
    } catch (const std::exception& error) {
      throw CommandError("写入处理结果失败：" + error_text(error));
    }
    return path_;
  }

 private:
  // This is a reference, so the folder must outlive the receiver, as the local folder in
  // export_results does throughout its loop.
  const fs::path& folder_;
  std::string name_;
  fs::path path_;
  std::unique_ptr<OutputFile> file_;
  std::function<void(std::uint64_t)> progress_;
  std::function<void()> check_;
  std::uint64_t received_ = 0;
};

fs::path export_one(HttpClient& client, const fs::path& folder, const ExportFile& file, const TransferLimits& limits,
                    const std::function<void(std::uint64_t)>& progress, const std::function<void()>& check) {
  // The address is trimmed before parsing; any parse problem other than a non-http scheme gets the
  // generic message.
  auto parsed = Url::parse_http(trim(file.url));
  if (const auto* problem = std::get_if<Url::Problem>(&parsed)) {
    throw CommandError(*problem == Url::Problem::not_http ? "处理结果地址必须是 http 或 https" : "处理结果地址无效");
  }
  const Url& url = std::get<Url>(parsed);
  const auto name = export_file_name(file.file_name, url.last_path_segment());
  if (!name) throw CommandError("处理结果文件名无效");

  ResultReceiver receiver(folder, *name, progress, check);
  // No extra request headers are sent; a CommandError thrown by the receiver is rethrown out of
  // get unchanged.
  const TransferOutcome outcome = client.get(url, {}, receiver, limits);
  switch (outcome.failure) {
    case TransferOutcome::Failure::too_large:
      // The limit is shown in whole MiB, rounded down: 524288000 >> 20 gives 500.
      throw CommandError("下载处理结果失败：文件超过 " + std::to_string(limits.max_body_bytes >> 20) + " MiB 的上限");
    case TransferOutcome::Failure::before_body: throw CommandError("下载处理结果失败：" + outcome.error);
    // in_body means begin had already run, so a file was created for this answer.
    case TransferOutcome::Failure::in_body: throw CommandError("写入处理结果失败：" + outcome.error);
    case TransferOutcome::Failure::none: break;
  }
  return receiver.finish();
}

}  // namespace

// Expects args.request to hold outputDir, a files list of url with an optional fileName, and an
// optional exportId.
ExportRequest read_export_request(const nlohmann::json& args) {
  const ArgsReader request = ArgsReader(args, "").record("request");
  ExportRequest read{request.string("outputDir"), {}, request.optional_string("exportId")};
  for (const ArgsReader& file : request.records("files"))
    read.files.push_back({file.string("url"), file.optional_string("fileName")});
  // The id is checked here, before it names any progress event.
  if (read.export_id && !valid_export_id(*read.export_id)) throw CommandError("导出编号无效");
  return read;
}

std::vector<fs::path> export_results(const ExportRequest& request, const TransferLimits& limits, ExportWatch watch) {
  if (request.files.empty()) throw CommandError("没有可导出的处理结果");
  const std::string_view output_dir = trim(request.output_dir);
  if (output_dir.empty()) throw CommandError("请先选择默认输出目录");
  // The system reads a path only up to a NUL: the folder written would not be the one named.
  if (has_control_or_format_character(output_dir)) throw CommandError("默认输出目录含有无效字符");
  const fs::path folder = utf8_to_path(output_dir);
  // A relative folder would land wherever the program happens to run.
  if (!folder.is_absolute()) throw CommandError("默认输出目录必须是绝对路径");

  // An existing folder is not an error; is_directory then rejects a path that exists as something
  // else.
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) throw CommandError("创建导出目录失败：" + error.message());
  if (!fs::is_directory(folder, error)) throw CommandError("默认输出目录不是文件夹");

  // Held in an optional so that a failing constructor, libcurl's global setup included, can be
  // rethrown as a CommandError.
  std::optional<HttpClient> client;
  try {
    client.emplace();
  } catch (const std::exception& failure) {
    throw CommandError(std::string("创建下载器失败：") + failure.what());
  }

  const std::size_t total = request.files.size();
  std::vector<fs::path> saved;
  saved.reserve(total);
  for (const ExportFile& file : request.files) {
    watch.check_cancelled();
    // A forced report at the start of each file: filesDone is the count saved so far, and the byte
    // count is 0.
    watch.report(saved.size(), total, 0, true);
    saved.push_back(export_one(
        *client, folder, file, limits,
        [&](std::uint64_t bytes) {
          watch.check_cancelled();
          // Here saved.size() still counts only the earlier files, because the push happens after
          // export_one returns.
          watch.report(saved.size(), total, bytes, false);
        },
        [&] { watch.check_cancelled(); }));
  }
  // A final forced report marks total of total done.
  watch.report(total, total, 0, true);
  return saved;
}

nlohmann::json export_processing_results(const nlohmann::json& args, const HostEventSink& events) {
  const ExportRequest request = read_export_request(args);
  // Without an exportId the watch is empty: it sends no events and never cancels.
  ExportWatch watch = request.export_id ? ExportWatch(*request.export_id, events) : ExportWatch();
  nlohmann::json saved = nlohmann::json::array();
  // Uses the default transfer limits.
  for (const fs::path& path : export_results(request, {}, std::move(watch))) saved.push_back(path_to_utf8(path));
  return saved;
}

// With no sink, an export that has an exportId can still be cancelled, but report sends nothing.
nlohmann::json export_processing_results(const nlohmann::json& args) { return export_processing_results(args, {}); }

}  // namespace kovra::commands
