#pragma once
// Saving processing results: download each file into a folder under a safe, unused name.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "commands/http_download.h"

namespace kovra::commands {

struct ExportFile {
  std::string url;
  std::optional<std::string> file_name;
};

struct ExportRequest {
  std::string output_dir;
  std::vector<ExportFile> files;
};

// Reads the `request` argument; throws CommandError with the reader's message.
ExportRequest read_export_request(const nlohmann::json& args);

// Returns the saved files' paths in request order; throws CommandError on the first
// failure, keeping the files saved before it.
std::vector<std::filesystem::path> export_results(const ExportRequest& request, const TransferLimits& limits = {});

}  // namespace kovra::commands
