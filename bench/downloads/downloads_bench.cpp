// Times the commands' downloads and digest check against curl and sha256sum on the
// same files from the same local server, and prints the ratios as a table.
//
//   kovra_downloads_bench BASE_URL DATA_DIR WORK_DIR [ROUNDS]
//
// BASE_URL serves DATA_DIR, which holds f00.bin ... f19.bin and installer.exe (see run.sh).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "commands/export_results.h"
#include "commands/file_digest.h"
#include "commands/update_installer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kExportFiles = 20;
// The processor's export of results: many pictures of about 1.8 MiB (run.sh links them to three).
constexpr int kResultFiles = 300;

// Starts nothing: the benchmark measures download and verification only.
class NoLauncher final : public kovra::platform::ProcessLauncher {
 public:
  std::optional<std::string> start(const std::string&, const std::vector<std::string>&) override {
    return std::nullopt;
  }
  Opened open_with_default_handler(const std::string&, const std::string&) override { return {}; }
};

std::string quote(const std::string& text) { return "'" + text + "'"; }

void run_shell(const std::string& command) {
  if (std::system(command.c_str()) != 0) {
    std::cerr << "failed: " << command << "\n";
    std::exit(1);
  }
}

std::string shell_output(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  char buffer[256];
  while (pipe && std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  if (!pipe || ::pclose(pipe) != 0) {
    std::cerr << "failed: " << command << "\n";
    std::exit(1);
  }
  return output;
}

// Best of `rounds`, each after `prepare` (not timed).
double best_seconds(int rounds, const std::function<void()>& prepare, const std::function<void()>& body) {
  double best = 1e30;
  for (int round = 0; round < rounds; ++round) {
    prepare();
    const auto start = Clock::now();
    body();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best;
}

std::string file_name(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "f%02d.bin", index);
  return name;
}

std::string result_name(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "r%03d.jpg", index);
  return name;
}

struct Row {
  std::string name;
  double ours;
  double reference;
  std::string reference_name;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: kovra_downloads_bench BASE_URL DATA_DIR WORK_DIR [ROUNDS]\n";
    return 2;
  }
  const std::string base = argv[1];
  const fs::path data = argv[2];
  const fs::path work = argv[3];
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 3;
  const fs::path installer = data / "installer.exe";
  const std::string installer_digest = shell_output("sha256sum " + quote(installer.string())).substr(0, 64);

  const auto fresh = [&](const fs::path& folder) {
    return [folder] {
      fs::remove_all(folder);
      fs::create_directories(folder);
    };
  };
  std::vector<Row> rows;

  // 1. Export of 20 files: one command call against one curl run fetching the same list.
  nlohmann::json files = nlohmann::json::array();
  std::string curl_arguments;
  for (int i = 0; i < kExportFiles; ++i) {
    files.push_back({{"url", base + "/" + file_name(i)}});
    curl_arguments += " -o " + quote((work / "curl-export" / file_name(i)).string()) + " " + quote(base + "/" + file_name(i));
  }
  const nlohmann::json export_args = {{"request", {{"outputDir", (work / "export").string()}, {"files", files}}}};
  rows.push_back({"export 20 x 20 MiB",
                  best_seconds(rounds, fresh(work / "export"), [&] { kovra::commands::export_processing_results(export_args); }),
                  best_seconds(rounds, fresh(work / "curl-export"), [&] { run_shell("curl -sSf" + curl_arguments); }),
                  "curl -o (one run, 20 URLs)"});

  // 1b. The processor's export of 300 results with its progress events on (each event is
  // counted here; in the window it goes through the bridge to the page).
  nlohmann::json results = nlohmann::json::array();
  std::string curl_results;
  for (int i = 0; i < kResultFiles; ++i) {
    results.push_back({{"url", base + "/" + result_name(i)}});
    curl_results += " -o " + quote((work / "curl-results" / result_name(i)).string()) + " " + quote(base + "/" + result_name(i));
  }
  const nlohmann::json results_args = {
      {"request", {{"outputDir", (work / "results").string()}, {"files", results}, {"exportId", "bench-results"}}}};
  std::size_t progress_events = 0;
  const kovra::commands::HostEventSink count_events = [&](std::string, nlohmann::json) { ++progress_events; };
  rows.push_back({"export 300 x 1.8 MiB results, progress events on",
                  best_seconds(rounds, fresh(work / "results"),
                               [&] { kovra::commands::export_processing_results(results_args, count_events); }),
                  best_seconds(rounds, fresh(work / "curl-results"), [&] { run_shell("curl -sSf" + curl_results); }),
                  "curl -o (one run, 300 URLs)"});
  if (progress_events == 0) {
    std::cerr << "the export sent no progress events\n";
    return 1;
  }
  std::fprintf(stderr, "progress events per export: %zu\n", progress_events / static_cast<std::size_t>(rounds));

  // 2. Digest check of a 1 GiB installer already on disk (page cache warm for both).
  run_shell("cat " + quote(installer.string()) + " > /dev/null");
  std::string digest;
  rows.push_back({"SHA-256 of 1 GiB installer",
                  best_seconds(rounds, [] {}, [&] { digest = kovra::commands::file_sha256_hex(installer); }),
                  best_seconds(rounds, [] {}, [&] { shell_output("sha256sum " + quote(installer.string())); }),
                  "sha256sum"});
  // sha256sum uses coreutils' own SHA-256; openssl uses the same library code as we do.
  rows.push_back({"SHA-256 of 1 GiB installer",
                  best_seconds(rounds, [] {}, [&] { digest = kovra::commands::file_sha256_hex(installer); }),
                  best_seconds(rounds, [] {}, [&] { shell_output("openssl dgst -sha256 " + quote(installer.string())); }),
                  "openssl dgst -sha256"});
  if (digest != installer_digest) {
    std::cerr << "digest mismatch: " << digest << " vs " << installer_digest << "\n";
    return 1;
  }

  // 3. The whole installer step: download, verify, (not) start.
  NoLauncher launcher;
  const kovra::commands::UpdateRequest update{base + "/installer.exe", installer_digest, std::nullopt, std::nullopt};
  const fs::path curl_installer = work / "curl-update" / "installer.exe";
  rows.push_back({"download + verify 1 GiB installer",
                  best_seconds(rounds, fresh(work / "update"),
                               [&] { kovra::commands::install_update(update, work / "update", launcher); }),
                  best_seconds(rounds, fresh(work / "curl-update"),
                               [&] {
                                 run_shell("curl -sSf -o " + quote(curl_installer.string()) + " " + quote(base + "/installer.exe"));
                                 shell_output("sha256sum " + quote(curl_installer.string()));
                               }),
                  "curl -o, then sha256sum"});
  fs::remove_all(work);

  std::printf("\n| case | kovra (s) | reference (s) | reference | kovra / reference |\n");
  std::printf("|---|---:|---:|---|---:|\n");
  for (const Row& row : rows)
    std::printf("| %s | %.3f | %.3f | %s | %.2f |\n", row.name.c_str(), row.ours, row.reference,
                row.reference_name.c_str(), row.ours / row.reference);
  std::printf("\nbest of %d rounds each; lower ratio is better, 1.00 means as fast as the reference\n", rounds);
  return 0;
}
