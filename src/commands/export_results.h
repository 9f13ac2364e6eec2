#pragma once
// Saving processing results: download each file into a folder under a safe, unused name.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "commands/export_progress.h"
#include "commands/http_download.h"

namespace kovra::commands {

struct ExportFile {
  std::string url;
  std::optional<std::string> file_name;
};

struct ExportRequest {
  std::string output_dir;
  std::vector<ExportFile> files;
  // Names the export in its progress events and the page's cancel request; absent: neither.
  std::optional<std::string> export_id;
};

// Reads the `request` argument; throws CommandError with the reader's message.
ExportRequest read_export_request(const nlohmann::json& args);

// The command with its progress events sent through `events`.
nlohmann::json export_processing_results(const nlohmann::json& args, const HostEventSink& events);

// Returns the saved files' paths in request order; throws CommandError on the first
// failure (a cancel included), keeping the files saved before it and removing the one being
// written.
std::vector<std::filesystem::path> export_results(const ExportRequest& request, const TransferLimits& limits = {},
                                                  ExportWatch watch = {});

}  // namespace kovra::commands
