/*
 * Keeps per-user secrets as DPAPI-protected files, one per key, in the store's folder. file_for
 * turns a key into a hex-named path. set protects the value with entropy made from the key, then
 * writes it through a .part file that is moved into place. get reads at most kMaxFileBytes and
 * unprotects with the same entropy: a missing file gives nullopt, while an unreadable one throws.
 * add_secret_operations puts one shared store behind three dispatcher operations.
 */
#include "platform/win/credential_store.h"

#include <windows.h>
// After windows.h, which defines the types it uses.
#include <dpapi.h>
#include <shlobj.h>

#include <memory>
#include <stdexcept>
#include <system_error>

#include "bridge/arguments.h"
#include "platform/win/text.h"

namespace kovra::platform::win {
namespace {

using bridge::Outcome;
using bridge::Reply;
using nlohmann::json;

// A blob of one key cannot be passed off as another's: the key is part of the entropy.
std::string entropy_for(std::string_view key) { return std::string("KOVRA credential\n").append(key); }

// The blob borrows the view's bytes without copying, so it must not outlive them; the const_cast
// exists only because DATA_BLOB's pointer is non-const.
DATA_BLOB blob_of(std::string_view bytes) {
  return {static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Owns the buffer DPAPI allocates for its output; the destructor wipes it before LocalFree on both
// the return and the throw paths.
struct LocalBlob {
  DATA_BLOB blob{0, nullptr};
  ~LocalBlob() {
    if (blob.pbData != nullptr) {
      SecureZeroMemory(blob.pbData, blob.cbData);
      LocalFree(blob.pbData);
    }
  }
  // Copies the bytes out, since the destructor wipes the buffer right after.
  std::string bytes() const { return {reinterpret_cast<const char*>(blob.pbData), blob.cbData}; }
};

[[noreturn]] void throw_last_error() { throw std::runtime_error(error_text(GetLastError())); }

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Share mode 0 keeps other openers out while the handle lives. A failed open yields an empty
// Handle, and callers read GetLastError immediately after.
Handle open(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  const HANDLE handle = CreateFileW(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// A protected blob is a few hundred bytes; anything far larger was not written by us.
constexpr DWORD kMaxFileBytes = 64 * 1024;

}  // namespace

std::string protect_for_user(std::string_view data, std::string_view entropy) {
  DATA_BLOB in = blob_of(data);
  DATA_BLOB salt = blob_of(entropy);
  LocalBlob out;
  // CRYPTPROTECT_UI_FORBIDDEN makes the call fail instead of showing a prompt.
  if (!CryptProtectData(&in, L"KOVRA", &salt, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
    throw_last_error();
  return out.bytes();
}

std::optional<std::string> unprotect_for_user(std::string_view blob, std::string_view entropy) {
  DATA_BLOB in = blob_of(blob);
  DATA_BLOB salt = blob_of(entropy);
  LocalBlob out;
  // Wrong entropy, another user and damage all end here as nullopt; the caller decides what that
  // means.
  if (!CryptUnprotectData(&in, nullptr, &salt, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
    return std::nullopt;
  return out.bytes();
}

std::filesystem::path CredentialStore::default_folder() {
  wchar_t* folder = nullptr;
  const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &folder);
  if (FAILED(result)) {
    // Freed on failure too: CoTaskMemFree accepts null, and the API may have allocated anyway.
    CoTaskMemFree(folder);
    throw std::runtime_error(error_text(static_cast<DWORD>(result)));
  }
  std::filesystem::path path(folder);
  CoTaskMemFree(folder);
  return path / L"KOVRA";
}

std::filesystem::path CredentialStore::file_for(std::string_view key) const {
  // At 100 bytes the name is 200 hex digits plus ".credential", 211 characters in all. Both
  // refusals are argument errors, not storage failures.
  if (key.empty() || key.size() > kMaxKeyBytes) throw bridge::ArgumentError("invalid argument `key`: length");
  // Any key makes a valid file name: hex digits of its bytes.
  static constexpr char kHex[] = "0123456789abcdef";
  std::wstring name;
  for (const char c : key) {
    // For example, key "ab" (0x61, 0x62) becomes L"6162" and the file "6162.credential". Lowercase
    // digits keep distinct keys distinct even on a case-insensitive file system.
    name += static_cast<wchar_t>(kHex[static_cast<unsigned char>(c) >> 4]);
    name += static_cast<wchar_t>(kHex[static_cast<unsigned char>(c) & 0x0F]);
  }
  return folder_ / (name + L".credential");
}

std::optional<std::string> CredentialStore::get(std::string_view key) const {
  const std::filesystem::path path = file_for(key);
  const Handle file = open(path, GENERIC_READ, OPEN_EXISTING);
  if (!file) {
    const DWORD error = GetLastError();
    // A missing file or folder means the key was never set.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
    throw std::runtime_error(error_text(error));
  }
  // One byte past the limit tells an oversized file apart. A 70000-byte file reads 65537 bytes
  // here and is refused.
  std::string blob(kMaxFileBytes + 1, '\0');
  DWORD read = 0;
  if (!ReadFile(file.get(), blob.data(), static_cast<DWORD>(blob.size()), &read, nullptr)) throw_last_error();
  if (read > kMaxFileBytes) throw std::runtime_error("保存的凭据无法读取");
  blob.resize(read);
  // A file renamed to another key's name fails here, because the entropy differs.
  auto value = unprotect_for_user(blob, entropy_for(key));
  if (!value) throw std::runtime_error("保存的凭据无法读取");
  return value;
}

void CredentialStore::set(std::string_view key, std::string_view value) {
  const std::filesystem::path path = file_for(key);
  const std::string blob = protect_for_user(value, entropy_for(key));
  std::error_code created;
  // This succeeds when the folder already exists.
  std::filesystem::create_directories(folder_, created);
  if (created) throw std::runtime_error(created.message());

  // Written beside the file, then moved over it: a crash leaves the old value or the new one.
  std::filesystem::path part = path;
  part += L".part";
  {
    // CREATE_ALWAYS truncates a .part file left behind by an earlier crash.
    const Handle file = open(part, GENERIC_WRITE, CREATE_ALWAYS);
    if (!file) throw_last_error();
    DWORD written = 0;
    if (!WriteFile(file.get(), blob.data(), static_cast<DWORD>(blob.size()), &written, nullptr) ||
        written != blob.size() || !FlushFileBuffers(file.get())) {
      const DWORD error = GetLastError();
      DeleteFileW(part.c_str());
      throw std::runtime_error(error_text(error));
    }
  }
  // The .part handle closed at the end of the block above; with share mode 0 the move would fail
  // while it was open. WRITE_THROUGH returns only after the move is flushed.
  if (!MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(part.c_str());
    throw std::runtime_error(error_text(error));
  }
}

void CredentialStore::remove(std::string_view key) {
  const std::filesystem::path path = file_for(key);
  // A missing file counts as already removed, so repeated removes succeed.
  if (!DeleteFileW(path.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)
    throw_last_error();
}

void add_secret_operations(bridge::Dispatcher& dispatcher, CredentialStore store) {
  // DPAPI answers at once (no prompt, no service to wait for), so each operation answers in place.
  const auto shared = std::make_shared<CredentialStore>(std::move(store));
  // ArgumentError is rethrown so the dispatcher reports a bad argument; any other exception
  // becomes a failure reply carrying its text after a prefix.
  const auto answer = [](const Reply& reply, const auto& work) {
    try {
      reply(Outcome::success(work()));
    } catch (const bridge::ArgumentError&) {
      throw;
    } catch (const std::exception& error) {
      reply(Outcome::failure(std::string("系统安全存储不可用：") + error.what()));
    }
  };
  dispatcher.add_operation("secrets:get", [shared, answer](const json& args, const Reply& reply) {
    // The key is read outside answer, so a missing or invalid argument throws before any storage
    // work.
    const auto key = bridge::required_text(args, "key");
    answer(reply, [&] {
      const auto value = shared->get(key);
      // An unset key replies with JSON null.
      return value ? json(*value) : json(nullptr);
    });
  });
  dispatcher.add_operation("secrets:set", [shared, answer](const json& args, const Reply& reply) {
    const auto key = bridge::required_text(args, "key");
    const auto value = bridge::required_text(args, "value");
    answer(reply, [&] {
      shared->set(key, value);
      return json(nullptr);
    });
  });
  dispatcher.add_operation("secrets:remove", [shared, answer](const json& args, const Reply& reply) {
    const auto key = bridge::required_text(args, "key");
    answer(reply, [&] {
      shared->remove(key);
      return json(nullptr);
    });
  });
}

}  // namespace kovra::platform::win
