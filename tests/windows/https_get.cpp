// For the TLS test (tests/windows/tls_test.sh), which serves https from the build machine's
// loopback: `https_get URL` fetches one address through the program's HTTP client and says how it
// went; `https_get --trust FILE.der` adds a test authority to the machine's root store (of the
// test's own wine prefix).
#include <windows.h>
// After windows.h, which defines the types it uses.
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include "commands/http_download.h"
#include "commands/url.h"

namespace {

class Collect final : public kovra::commands::BodyReceiver {
 public:
  void begin(const kovra::commands::ResponseHead& head) override { status = head.status; }
  void write(const char* data, size_t size) override { body.append(data, size); }
  long status = 0;
  std::string body;
};

int trust(const char* path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> der{std::istreambuf_iterator<char>(file), {}};
  HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (der.empty() || root == nullptr) return 2;
  const BOOL added = CertAddEncodedCertificateToStore(
      root, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(root, 0);
  return added ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--trust") return trust(argv[2]);
  if (argc != 2) return 2;
  const auto parsed = kovra::commands::Url::parse_http(argv[1]);
  if (!std::holds_alternative<kovra::commands::Url>(parsed)) return 2;
  kovra::commands::HttpClient client;
  Collect received;
  kovra::commands::TransferLimits limits;
  limits.timeout_ms = 20'000;
  const auto outcome = client.get(std::get<kovra::commands::Url>(parsed), {}, received, limits);
  if (outcome.failure != kovra::commands::TransferOutcome::Failure::none) {
    std::printf("failed: %s\n", outcome.error.c_str());
    return 1;
  }
  std::printf("status %ld: %s\n", received.status, received.body.c_str());
  return 0;
}
