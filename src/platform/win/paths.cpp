// Per-user folders on Windows. Every path is built from the system's wide strings (or from
// UTF-8 converted explicitly), never from a narrow string, which mingw's runtime would read in
// the ANSI code page.
#include "platform/paths.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which defines the types it uses.
#include <shlobj.h>

#include <cerrno>
#include <cstring>

#include "platform/win/text.h"

namespace kovra::platform {
namespace {

std::optional<std::wstring> environment_variable(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return std::nullopt;  // missing, or empty
    if (length < value.size()) {
      value.resize(length);
      return value;
    }
    value.resize(length);
  }
}

int errno_for(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    // Names reach the system cleaned of the characters Windows refuses: one it still calls
    // invalid is too long.
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return EACCES;
    case ERROR_DISK_FULL: return ENOSPC;
    default: return EIO;
  }
}

// fopen's "x" (create, never replace) is not in msvcrt: CREATE_NEW does it.
std::FILE* create_new(const std::filesystem::path& path) {
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = errno_for(GetLastError());
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | _O_WRONLY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);
  return file;
}

}  // namespace

std::optional<std::filesystem::path> user_profile_dir() {
  auto profile = environment_variable(L"USERPROFILE");
  if (!profile) return std::nullopt;
  return std::filesystem::path(std::move(*profile));
}

std::optional<std::filesystem::path> downloads_dir() {
  wchar_t* folder = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Downloads, KF_FLAG_DEFAULT, nullptr, &folder))) {
    std::filesystem::path path(folder);
    CoTaskMemFree(folder);
    return path;
  }
  CoTaskMemFree(folder);
  // A profile without the known folder (a damaged registry) still has the folder by its name.
  auto profile = user_profile_dir();
  if (profile) *profile /= L"Downloads";
  return profile;
}

std::filesystem::path temp_dir() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
  if (length == 0 || length > MAX_PATH) return std::filesystem::path(L"C:\\Windows\\Temp");
  return std::filesystem::path(std::wstring(buffer, length));
}

std::optional<std::string> make_private_dir(const std::filesystem::path& path) {
  // The temporary folder lies in the user's own profile, which other users cannot write; what
  // is left to refuse is a link or a file put in the folder's place.
  if (!CreateDirectoryW(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
    return win::error_text(GetLastError());
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return win::error_text(GetLastError());
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return win::error_text(ERROR_ACCESS_DENIED);
  return std::nullopt;
}

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
  if (std::strchr(mode, 'x') != nullptr) return create_new(path);
  std::wstring wide_mode;
  for (const char* c = mode; *c != '\0'; ++c) wide_mode += static_cast<wchar_t>(*c);
  return _wfopen(path.c_str(), wide_mode.c_str());
}

}  // namespace kovra::platform
