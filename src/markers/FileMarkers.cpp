#include "markers/FileMarkers.h"

#include "markers/ChapterTag.h"
#include "system/Files.h"

#include <algorithm>

namespace corvane::markers {

void FileMarkers::Open(const std::string& path)
{
    path_ = path;
    platform::Result<MarkerList> read = ReadMarkers(path);
    list_ = read ? std::move(read.value()) : MarkerList();
    unsaved_ = false;
}

void FileMarkers::Close()
{
    path_.clear();
    list_ = {};
    unsaved_ = false;
}

std::size_t FileMarkers::Add(std::uint32_t ms)
{
    if (path_.empty()) {
        return 0;
    }
    const std::size_t before = list_.Count();
    const std::size_t index = list_.Add(ms);
    unsaved_ = unsaved_ || list_.Count() != before;
    return index;
}

namespace {

// How far the position moves on between a jump and the next press while playing.
constexpr std::uint32_t kJumpSlackMs = 700;

} // namespace

std::uint32_t FileMarkers::JumpTarget(std::uint32_t positionMs, std::uint32_t lengthMs,
                                      bool forward, bool playing) const
{
    return forward ? list_.Next(positionMs, lengthMs)
                   : list_.Previous(positionMs, playing ? kJumpSlackMs : 0);
}

platform::Result<> FileMarkers::Save()
{
    if (!unsaved_ || path_.empty()) {
        return {};
    }
    platform::Result<> written = WriteMarkers(path_, list_);
    if (written) {
        unsaved_ = false;
    }
    return written;
}

std::string FileMarkers::DescribeFailedSave(const platform::Error& error) const
{
    const auto separator = std::find_if(path_.rbegin(), path_.rend(), platform::IsPathSeparator);
    const std::string name(separator.base(), path_.end());
    std::string advice;
    switch (error.code) {
    case platform::ErrorCode::NotFound:
        advice = " The file is no longer there.";
        break;
    case platform::ErrorCode::AccessDenied:
        advice = " Allow changes to the file: they are written when playback stops again.";
        break;
    default:
        break;
    }
    return "The markers could not be written into \"" + name + "\" (" + error.message +
           "); its sound is unchanged." + advice;
}

} // namespace corvane::markers
