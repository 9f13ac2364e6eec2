#pragma once
// Following a running export from the page: progress goes out as host events, and the page may
// ask for it to stop. An export takes part only when the page named it with an `exportId`.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kovra::commands {

// Sends one host event to the page; callable from any thread.
using HostEventSink = std::function<void(std::string name, nlohmann::json payload)>;

inline constexpr const char* kExportProgressEvent = "processing-export-progress";
inline constexpr const char* kExportCancelEvent = "processing-export-cancel";
inline constexpr std::size_t kMaxExportIdLength = 64;

// Letters, digits, '-' and '_', 1 to 64 of them.
bool valid_export_id(std::string_view id);

// Ids the page asked to stop. A request may come before its export has started on the pool, so
// ids are remembered (the latest 64) rather than looked up among running exports.
class ExportCancellations {
 public:
  static ExportCancellations& shared();
  // From the page's cancel event: `{"exportId": "..."}`; anything else is ignored.
  void request(const nlohmann::json& payload);
  bool requested(std::string_view id) const;

 private:
  mutable std::mutex mutex_;
  std::deque<std::string> ids_;
};

// What an export reports while it runs. Without an id it reports nothing and never stops early.
class ExportWatch {
 public:
  ExportWatch() = default;
  ExportWatch(std::string id, HostEventSink sink) : id_(std::move(id)), sink_(std::move(sink)) {}

  // Throws CommandError("导出已取消") once the page asked to stop.
  void check_cancelled() const;
  // At most one event per interval, except when a file starts or the export ends.
  void report(std::size_t files_done, std::size_t files_total, std::uint64_t file_bytes, bool force);

 private:
  std::string id_;
  HostEventSink sink_;
  std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace kovra::commands
