#pragma once

#include <cstdint>

namespace corvane::platform {

// A calendar date and time of day as the local clock gives it, field by field. wMonth is 1..12,
// wDayOfWeek 0 (Sunday) .. 6, wDay 1..31; nothing here checks the ranges, the conversions that
// take a SystemTime do.
struct SystemTime {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

} // namespace corvane::platform
