#pragma once

#include "markers/MarkerList.h"
#include "system/Result.h"

#include <cstdint>
#include <string>

namespace corvane::markers {

// The markers of a recording in progress, kept in a small text file beside its WAV file so that
// the recovery of an interrupted recording finds them: one line per marker, its time in
// milliseconds in decimal, appended and made durable as each marker is made. A line cut off by a
// crash, or anything else that is not a time, is passed over when the file is read.
// Window thread (or whichever one thread records).
class MarkerJournal {
public:
    explicit MarkerJournal(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    // Begins an empty journal: what a previous recording left is removed (the file is made again
    // by the first Append, so a recording without markers leaves none).
    platform::Result<> Begin();

    // Appends one marker and makes it durable; on failure the marker is still the caller's to
    // keep (the journal only serves recovery).
    platform::Result<> Append(std::uint32_t ms);

    // The markers that a journal holds; none when the file is missing or unreadable.
    static MarkerList Read(const std::string& path);

private:
    std::string path_;
};

} // namespace corvane::markers
