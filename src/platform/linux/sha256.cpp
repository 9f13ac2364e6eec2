/*
 * Implements Sha256 over OpenSSL's EVP digest interface. State owns an EVP_MD_CTX; the constructor
 * sets it up for SHA-256 and throws when it cannot, update feeds bytes, and finish writes the
 * 32-byte digest.
 */
#include "platform/sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace kovra::platform {

struct Sha256::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  if (state_->context == nullptr || EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
}

Sha256::~Sha256() = default;

void Sha256::update(const void* data, std::size_t size) { EVP_DigestUpdate(state_->context, data, size); }

Sha256::Digest Sha256::finish() {
  Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(state_->context, digest.data(), &length);
  return digest;
}

}  // namespace kovra::platform
