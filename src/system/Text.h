#pragma once

#include <string>
#include <string_view>

namespace corvane::platform {

// Conversions between the UTF-16 text the program keeps in its fixed records and the UTF-8 that
// Linux paths and Qt's byte APIs use. Both are lossless for valid input; an unpaired surrogate or
// an invalid UTF-8 sequence becomes U+FFFD. Safe on any thread.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

} // namespace corvane::platform
