/*
 * Converts text between UTF-8, UTF-16 and console code pages, each conversion in two calls: one
 * that measures the output, then one that writes into a buffer of exactly that size. error_text
 * fetches the system's message for an error code and passes it through the same UTF-8 conversion.
 */
#include "platform/win/text.h"

namespace kovra::platform::win {
namespace {

std::wstring to_wide(std::string_view bytes, UINT code_page, DWORD flags) {
  if (bytes.empty()) return {};
  const int length = MultiByteToWideChar(code_page, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (length > 0)
    MultiByteToWideChar(code_page, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
  return wide;
}

}  // namespace

std::optional<std::wstring> widen(std::string_view text) {
  if (text.empty()) return std::wstring();
  std::wstring wide = to_wide(text, CP_UTF8, MB_ERR_INVALID_CHARS);
  // The input is non-empty here, so an empty result means the conversion was refused: with
  // MB_ERR_INVALID_CHARS, one bad byte such as a lone 0xFF fails the whole string.
  if (wide.empty()) return std::nullopt;
  return wide;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  if (size > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::string decode_code_page(std::string_view bytes, UINT code_page) { return narrow(to_wide(bytes, code_page, 0)); }

std::string error_text(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return "Windows error " + std::to_string(code);
  std::string utf8 = narrow(std::wstring_view(text, length));
  LocalFree(text);
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) utf8.pop_back();
  return utf8;
}

}  // namespace kovra::platform::win
