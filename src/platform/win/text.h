#pragma once
// Text at the Windows API's edge: the API speaks UTF-16, the rest of the program UTF-8.
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace kovra::platform::win {

// UTF-8 to UTF-16; nullopt when `text` is not valid UTF-8.
std::optional<std::wstring> widen(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string narrow(std::wstring_view text);

// Bytes in the code page `code_page` (a console's: 437, 936 for GBK, ...) as UTF-8; bytes that
// do not decode become U+FFFD.
std::string decode_code_page(std::string_view bytes, UINT code_page);

// The system's text for the error `code`, as UTF-8, without a trailing line break.
std::string error_text(DWORD code);

}  // namespace kovra::platform::win
