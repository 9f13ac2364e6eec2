#pragma once
// SHA-256 from the system's cryptography (OpenSSL on Linux, BCrypt on Windows).
#include <array>
#include <cstddef>
#include <memory>

namespace kovra::platform {

class Sha256 {
 public:
  using Digest = std::array<unsigned char, 32>;

  // Throws std::runtime_error when the system offers no SHA-256.
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(const void* data, std::size_t size);
  // The digest of everything given; the object is spent afterwards.
  Digest finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kovra::platform
