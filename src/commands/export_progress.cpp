/*
 * Keeps a process-wide list of export ids whose cancellation was requested, and lets each
 * ExportWatch poll that list and send throttled progress events. A cancel event feeds request, and
 * the running export's check_cancelled reads requested.
 */
#include "commands/export_progress.h"

#include <algorithm>

#include "commands/commands.h"

namespace kovra::commands {
namespace {

// Once more than 64 ids are held, the oldest is dropped.
constexpr std::size_t kRememberedCancellations = 64;
constexpr auto kReportInterval = std::chrono::milliseconds(100);

}  // namespace

bool valid_export_id(std::string_view id) {
  // Only ASCII letters, digits, '-' and '_' are accepted, and an empty id is rejected.
  return !id.empty() && id.size() <= kMaxExportIdLength && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

ExportCancellations& ExportCancellations::shared() {
  static ExportCancellations cancellations;
  return cancellations;
}

void ExportCancellations::request(const nlohmann::json& payload) {
  if (!payload.is_object()) return;
  const auto id = payload.find("exportId");
  if (id == payload.end() || !id->is_string() || !valid_export_id(id->get_ref<const std::string&>())) return;
  std::lock_guard lock(mutex_);
  // A repeated id is stored again and takes a further slot.
  ids_.push_back(id->get<std::string>());
  if (ids_.size() > kRememberedCancellations) ids_.pop_front();
}

bool ExportCancellations::requested(std::string_view id) const {
  std::lock_guard lock(mutex_);
  return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

void ExportWatch::check_cancelled() const {
  if (!id_.empty() && ExportCancellations::shared().requested(id_)) throw CommandError("导出已取消");
}

void ExportWatch::report(std::size_t files_done, std::size_t files_total, std::uint64_t file_bytes, bool force) {
  if (id_.empty() || !sink_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first report is always sent because last_ is still empty; a forced report also restarts
  // the interval.
  if (!force && last_ && now - *last_ < kReportInterval) return;
  last_ = now;
  sink_(kExportProgressEvent,
        {{"exportId", id_}, {"filesDone", files_done}, {"filesTotal", files_total}, {"fileBytes", file_bytes}});
}

}  // namespace kovra::commands
