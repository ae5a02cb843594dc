#include "recording/StatusText.h"

#include <algorithm>

namespace corvane::recording {

void StatusText::Set(std::u16string_view text)
{
    const std::size_t length = std::min(text.size(), kUnits - 1);
    std::lock_guard lock(mutex_);
    std::copy_n(text.data(), length, text_);
    text_[length] = u'\0';
}

std::u16string StatusText::Get() const
{
    std::lock_guard lock(mutex_);
    return std::u16string(text_);
}

} // namespace corvane::recording
