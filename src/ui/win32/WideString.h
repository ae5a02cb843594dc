#pragma once

#include <string>
#include <string_view>

namespace corvane::ui::win32 {

// The window services' UTF-16 texts as the wide texts of the Windows calls: wchar_t is the same
// 16-bit unit on Windows, so nothing is converted.
inline std::wstring ToWide(std::u16string_view text)
{
    return std::wstring(text.begin(), text.end());
}

inline std::u16string FromWide(std::wstring_view text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace corvane::ui::win32
