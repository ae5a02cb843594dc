#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace corvane::recording {

// The short text of the status label (the seconds count, "Time Limit", ...): 200 UTF-16 units
// with the terminator, empty at first. Written whole and read whole from any thread; a reader
// never sees a text half replaced. Set allocates nothing, so the capture thread may call it.
class StatusText {
public:
    static constexpr std::size_t kUnits = 200;

    // Replaces the text; a longer text is cut at kUnits - 1 units.
    void Set(std::u16string_view text);
    std::u16string Get() const;

private:
    mutable std::mutex mutex_;
    char16_t text_[kUnits] = {};
};

} // namespace corvane::recording
