#pragma once

#include <QString>
#include <string_view>

namespace corvane::ui::qt {

// The program's UTF-16 texts as Qt's: the same units, copied. Any thread.
inline QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace corvane::ui::qt
