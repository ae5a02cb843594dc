#include "recording/RecordingPaths.h"

#include "conversion/RecordingName.h"
#include "system/Files.h"
#include "system/VariantTime.h"

#include <chrono>

namespace corvane::recording {

std::string TemporaryWavPath(std::string_view storageFolder)
{
    return std::string(storageFolder) + std::string(kTemporaryWavName);
}

std::string TemporaryMp3Path(std::string_view storageFolder)
{
    return std::string(storageFolder) + std::string(kTemporaryMp3Name);
}

std::string SavedNotePath(std::string_view storageFolder)
{
    return std::string(storageFolder) + std::string(kSavedNoteName);
}

std::string MarkerJournalPath(std::string_view storageFolder)
{
    return std::string(storageFolder) + "wav.markers";
}

std::string TaggedMp3Path(std::string_view storageFolder)
{
    return std::string(storageFolder) + "wav.mp3.tagged";
}

platform::SystemTime NextSecond(const platform::SystemTime& time)
{
    using namespace std::chrono;
    const sys_days day =
        year_month_day{year{time.wYear}, month{time.wMonth}, std::chrono::day{time.wDay}};
    const sys_seconds moment =
        day + hours{time.wHour} + minutes{time.wMinute} + seconds{time.wSecond} + seconds{1};
    const sys_days newDay = floor<days>(moment);
    const year_month_day date{newDay};
    const hh_mm_ss clock{moment - newDay};

    platform::SystemTime next = time;
    next.wYear = static_cast<std::uint16_t>(static_cast<int>(date.year()));
    next.wMonth = static_cast<std::uint16_t>(static_cast<unsigned>(date.month()));
    next.wDay = static_cast<std::uint16_t>(static_cast<unsigned>(date.day()));
    next.wHour = static_cast<std::uint16_t>(clock.hours().count());
    next.wMinute = static_cast<std::uint16_t>(clock.minutes().count());
    next.wSecond = static_cast<std::uint16_t>(clock.seconds().count());
    return next;
}

std::string KeptWavPath(std::string_view mp3Path)
{
    std::string path(mp3Path);
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".mp3") == 0) {
        path.resize(path.size() - 4);
    }
    path += ".wav";
    return path;
}

std::string KeptMarkersPath(std::string_view keptWavPath)
{
    return std::string(keptWavPath) + ".markers";
}

std::string FreeRecordingPath(const platform::SystemTime& time, std::string_view storageFolder)
{
    return FreeRecordingPath(time, storageFolder, platform::PathExists);
}

std::string FreeRecordingPath(const platform::SystemTime& time, std::string_view storageFolder,
                              const std::function<bool(const std::string&)>& taken)
{
    double variant = 0.0;
    platform::SystemTime probe{};
    const bool dated = platform::SystemTimeToVariantTime(time, &variant) &&
                       platform::VariantTimeToSystemTime(variant, &probe) &&
                       probe.wYear == time.wYear && probe.wMonth == time.wMonth &&
                       probe.wDay == time.wDay && probe.wHour == time.wHour &&
                       probe.wMinute == time.wMinute && probe.wSecond == time.wSecond;

    // A day of seconds is far more than any folder holds; the bound only keeps the loop finite.
    constexpr int kMaxTries = 86400;
    platform::SystemTime candidate = time;
    const std::string first = conversion::MakeRecordingNameUtf8(time, storageFolder);
    for (int i = 0; i < kMaxTries; ++i) {
        std::string path;
        if (dated) {
            path = conversion::MakeRecordingNameUtf8(candidate, storageFolder);
            candidate = NextSecond(candidate);
        } else {
            // A time without a name of its own (outside the calendar the names can hold):
            // number the copies instead.
            path = i == 0
                       ? first
                       : first.substr(0, first.size() - 4) + " (" + std::to_string(i + 1) + ").mp3";
        }
        if (!taken(path) && !taken(KeptWavPath(path))) {
            return path;
        }
    }
    return first;
}

std::string DisplayPath(std::string_view path)
{
    std::string shown;
    shown.reserve(path.size());
    for (const char c : path) {
        // A Windows path may begin with two, naming a computer on the network ("\\server").
        const bool atStart = shown.size() == 1 && platform::PathSeparator() == '\\';
        if (platform::IsPathSeparator(c) && !shown.empty() &&
            platform::IsPathSeparator(shown.back()) && !atStart) {
            continue;
        }
        shown.push_back(c);
    }
    return shown;
}

} // namespace corvane::recording
