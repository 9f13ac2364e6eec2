/*
 * Builds the per-answer style nonce and the policy that names it. serve makes one nonce per HTML
 * answer and passes it to both calls.
 */
#include "app/policy.h"

#include <array>
#include <cstdint>
#include <random>

namespace kovra::app {

std::string policy_with_nonce(std::string_view nonce) {
  std::string policy(kContentSecurityPolicy);
  const auto directive = policy.find("style-src ");
  // Inserts before the semicolon ending the style directive: "style-src 'self' 'unsafe-inline';"
  // gains " 'nonce-N'" before its ';'.
  const auto end = policy.find(';', directive);
  policy.insert(end == std::string::npos ? policy.size() : end, " 'nonce-" + std::string(nonce) + "'");
  return policy;
}

std::string make_nonce() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::random_device device;             // the system's entropy source, not a seeded engine
  std::array<std::uint8_t, 18> bytes{};  // 144 bits: a multiple of 3, so no padding
  for (auto& b : bytes) b = static_cast<std::uint8_t>(device());
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Each 3 bytes give 24 bits, read as four 6-bit indices, so 18 bytes yield 24 characters.
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += kAlphabet[(n >> shift) & 63];
  }
  return out;
}

}  // namespace kovra::app
