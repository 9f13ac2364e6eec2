// Large downloads go to disk as they arrive: the process's peak memory stays flat.
// Its own executable, so earlier tests do not shape the peak it looks at.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>

#include "commands/commands.h"
#include "commands/update_installer.h"
#include "http_test_server.h"
#include "recording_launcher.h"
#include "test_support.h"

namespace kovra::commands {
namespace {

constexpr std::uint64_t kLargeSize = 201ull * 1024 * 1024 + 12345;
constexpr std::uint64_t kAllowedGrowth = 64ull * 1024 * 1024;

// AddressSanitizer keeps freed memory in quarantine (256 MiB) and adds its own shadow, so the
// peak says nothing there; the downloads still run and are checked.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakIsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPeakIsMeaningful = false;
#else
constexpr bool kPeakIsMeaningful = true;
#endif
#else
constexpr bool kPeakIsMeaningful = true;
#endif

// Peak resident set size so far, in bytes (VmHWM).
std::uint64_t peak_rss() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  return 0;
}

// Starts a fresh peak where the kernel allows it; otherwise the earlier peak stays the baseline.
std::uint64_t reset_peak_rss() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return peak_rss();
}

std::string generated_sha256(std::uint64_t size) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  for (std::uint64_t offset = 0; offset < size; offset += 1 << 20) {
    const std::string piece =
        testing::generated_bytes(offset, static_cast<size_t>(std::min<std::uint64_t>(1 << 20, size - offset)));
    EVP_DigestUpdate(context, piece.data(), piece.size());
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) (hex += kHex[digest[i] >> 4]) += kHex[digest[i] & 0x0F];
  return hex;
}

class StreamedDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.route("/large", testing::generated({.size = kLargeSize, .content_type = "video/mp4"}));
    server.route("/large.exe", testing::generated({.size = kLargeSize, .chunked = true}));
  }
  testing::TempDir temp;
  testing::HttpTestServer server;
};

TEST_F(StreamedDownloadTest, ExportKeepsMemoryFlat) {
  const std::uint64_t before = reset_peak_rss();
  const nlohmann::json saved = export_processing_results(
      {{"request", {{"outputDir", temp.path().string()}, {"files", {{{"url", server.url("/large")}}}}}}});
  const std::uint64_t growth = peak_rss() - before;
  RecordProperty("peak_rss_growth_bytes", std::to_string(growth));

  if (kPeakIsMeaningful) {
    EXPECT_LT(growth, kAllowedGrowth) << "peak grew by " << growth / (1024 * 1024) << " MiB";
  }
  ASSERT_EQ(saved, nlohmann::json({(temp / "large.mp4").string()}));
  EXPECT_EQ(std::filesystem::file_size(temp / "large.mp4"), kLargeSize);
}

TEST_F(StreamedDownloadTest, InstallerDownloadAndDigestKeepMemoryFlat) {
  testing::RecordingLauncher launcher;
  const std::string digest = generated_sha256(kLargeSize);
  const std::uint64_t before = reset_peak_rss();
  install_update({server.url("/large.exe"), digest, std::nullopt, std::nullopt}, temp / "updates", launcher);
  const std::uint64_t growth = peak_rss() - before;
  RecordProperty("peak_rss_growth_bytes", std::to_string(growth));

  if (kPeakIsMeaningful) {
    EXPECT_LT(growth, kAllowedGrowth) << "peak grew by " << growth / (1024 * 1024) << " MiB";
  }
  EXPECT_EQ(launcher.started().size(), 1u);  // digest matched, so the whole body arrived intact
}

}  // namespace
}  // namespace kovra::commands
