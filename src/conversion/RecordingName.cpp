#include "RecordingName.h"

#include "system/Files.h"
#include "system/Text.h"
#include "system/VariantTime.h"

#include <cstdio>

namespace corvane::conversion {

namespace {

// The part behind the folder, the separator ("/", on Windows "\\") included, in ASCII.
std::string NameBehindFolder(const platform::SystemTime& localTime)
{
    double variant = 0.0;
    platform::SystemTime back;
    const bool valid = platform::SystemTimeToVariantTime(localTime, &variant) &&
                       platform::VariantTimeToSystemTime(variant, &back) &&
                       back.wYear == localTime.wYear && back.wMonth == localTime.wMonth &&
                       back.wDay == localTime.wDay && back.wHour == localTime.wHour &&
                       back.wMinute == localTime.wMinute && back.wSecond == localTime.wSecond;

    // Each field comes from a conversion of its own and is -1 when that fails.
    auto field = [&](std::uint16_t platform::SystemTime::*member) {
        platform::SystemTime converted;
        if (!valid || !platform::VariantTimeToSystemTime(variant, &converted)) {
            return -1;
        }
        return static_cast<int>(converted.*member);
    };
    char name[64];
    std::snprintf(name, sizeof name, "%c%d-%.2d-%.2d %.2d.%.2d.%.2d.mp3", platform::PathSeparator(),
                  field(&platform::SystemTime::wYear), field(&platform::SystemTime::wMonth),
                  field(&platform::SystemTime::wDay), field(&platform::SystemTime::wHour),
                  field(&platform::SystemTime::wMinute), field(&platform::SystemTime::wSecond));
    return name;
}

} // namespace

std::u16string MakeRecordingName(const platform::SystemTime& localTime,
                                 std::u16string_view storageFolder)
{
    std::u16string path(storageFolder);
    path += platform::Utf8ToUtf16(NameBehindFolder(localTime));
    return path;
}

std::string MakeRecordingNameUtf8(const platform::SystemTime& localTime,
                                  std::string_view storageFolder)
{
    std::string path(storageFolder);
    path += NameBehindFolder(localTime);
    return path;
}

} // namespace corvane::conversion
