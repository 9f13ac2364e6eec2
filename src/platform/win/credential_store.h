#pragma once
// The credential on Windows: protected by DPAPI for the signed-in user, one file per key under
// %LOCALAPPDATA%\KOVRA. Only this user, on this machine, can read it back.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/dispatcher.h"

namespace kovra::platform::win {

// CryptProtectData for the current user, bound to `entropy`; throws std::runtime_error with the
// system's text.
std::string protect_for_user(std::string_view data, std::string_view entropy);
// The data back; nullopt when the blob does not open (another entropy, another user, damaged).
std::optional<std::string> unprotect_for_user(std::string_view blob, std::string_view entropy);

class CredentialStore {
 public:
  // Keys longer than this are refused: the key names a file.
  static constexpr std::size_t kMaxKeyBytes = 100;

  explicit CredentialStore(std::filesystem::path folder) : folder_(std::move(folder)) {}
  // %LOCALAPPDATA%\KOVRA; throws std::runtime_error when the system cannot tell where that is.
  static std::filesystem::path default_folder();

  // Each throws std::runtime_error with the system's text (or saying the stored value does not
  // open) when the storage cannot answer.
  std::optional<std::string> get(std::string_view key) const;
  void set(std::string_view key, std::string_view value);
  void remove(std::string_view key);

 private:
  std::filesystem::path file_for(std::string_view key) const;

  std::filesystem::path folder_;
};

// secrets:get, secrets:set and secrets:remove, as the page knows them on every platform.
void add_secret_operations(bridge::Dispatcher& dispatcher, CredentialStore store);

}  // namespace kovra::platform::win
