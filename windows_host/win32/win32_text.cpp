/*
 * Converts text between UTF-8 and the system's UTF-16, asking for the needed size first and then
 * filling a string of exactly that size. Invalid UTF-16 gives an empty string, while malformed
 * UTF-8 is converted with replacement characters.
 */
#include "win32_text.h"

#include <windows.h>

namespace zarn::host {

std::string utf8FromWide(const wchar_t* text)
{
    if (!text)
        return {};
    const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    // 1: only the terminator; 0: the query failed (an unpaired surrogate).
    if (needed <= 1)
        return {};
    std::string out(static_cast<std::size_t>(needed - 1), '\0');
    // The length without the terminator makes the second call write exactly needed - 1 bytes: "é"
    // needs 3 with its terminator, so 2 are written.
    const int length = static_cast<int>(wcslen(text));
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, out.data(), needed - 1, nullptr, nullptr) == 0)
        return {};
    return out;
}

std::string utf8FromUtf16(std::u16string_view text)
{
    const std::wstring wide(text.begin(), text.end());
    return utf8FromWide(wide.c_str());
}

std::wstring wideFromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int needed = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (needed <= 0)
        return {};
    std::wstring out(static_cast<std::size_t>(needed), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), needed);
    return out;
}

}  // namespace zarn::host
