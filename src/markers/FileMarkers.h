#pragma once

#include "markers/MarkerList.h"
#include "system/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane::markers {

// The markers of the recording that the player holds: read from its tag when it is opened,
// added to while it plays, and written back into the file (ChapterTag's atomic WriteMarkers)
// when that playback stops, only if they changed. Window thread.
class FileMarkers {
public:
    // Takes the markers of the file at `path` (UTF-8); none when it has none or cannot be read.
    // Markers of the file held before that were not saved are dropped: call Save first.
    void Open(const std::string& path);
    // Forgets the file (its unsaved markers too).
    void Close();

    const std::string& Path() const { return path_; }
    const MarkerList& List() const { return list_; }
    bool Unsaved() const { return unsaved_; }

    // A marker at `ms` of the file's sound; its index in time order. Nothing without a file.
    std::size_t Add(std::uint32_t ms);

    // Where Ctrl+Right (`forward`) or Ctrl+Left goes from `positionMs` of a sound `lengthMs`
    // long: the next marker or the end past the last, the previous one or the start before the
    // first. While `playing`, Ctrl+Left passes over a marker just reached (the position has moved
    // on since), so that pressing it again goes further back.
    std::uint32_t JumpTarget(std::uint32_t positionMs, std::uint32_t lengthMs, bool forward,
                             bool playing) const;

    // The file now has the name `path` (renamed while held): its markers follow it.
    void Renamed(const std::string& path) { path_ = path; }

    // Writes unsaved markers into the file. On failure the file keeps its sound (and its old
    // tag), the markers stay unsaved, and the error says why (NotFound for a file that is gone,
    // AccessDenied for one made read-only).
    platform::Result<> Save();

    // The sentence for the window when Save failed.
    std::string DescribeFailedSave(const platform::Error& error) const;

private:
    std::string path_;
    MarkerList list_;
    bool unsaved_ = false;
};

} // namespace corvane::markers
