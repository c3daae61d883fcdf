#pragma once

#include <string>
#include <string_view>

namespace zarn::host {

// UTF-16 to UTF-8 by the system (WideCharToMultiByte, invalid characters refused): "" for no text,
// empty text or text that is not valid UTF-16.
std::string utf8FromWide(const wchar_t* text);
std::string utf8FromUtf16(std::u16string_view text);
std::wstring wideFromUtf8(std::string_view text);

}  // namespace zarn::host
