#pragma once

#include "markers/MarkerList.h"
#include "system/Result.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace corvane::markers {

// Markers travel inside the MP3 file as an ID3v2.4 tag at its start, which other players read:
// one CHAP frame per marker (element "chp0", "chp1", ... in time order, titled "Marker n" by an
// embedded TIT2 frame, from the marker's time to the next marker's, the last one to the end of
// the sound) and one top-level, ordered CTOC frame ("toc") that lists them. The audio frames are
// never altered. Frames of a tag that another program put there are kept; only chapters and
// tables of contents are ours to replace. A file without markers and without other tag frames
// has no tag at all: exactly its MPEG frames. All functions are safe on any thread, on
// different files at once.

// The bytes of `file` (a whole MP3 file) with `markers` in its tag. InvalidData when it holds no
// MPEG audio frame.
platform::Result<std::vector<std::byte>> ComposeMarkedFile(std::span<const std::byte> file,
                                                           const MarkerList& markers);

// Gives the MP3 file at `path` (UTF-8) `markers`, through the atomic replacement of a whole file
// (platform::ReplaceFile): a crash leaves the file as it was or as it is to be, never a part.
// A read-only file is refused (AccessDenied) and a vanished one is NotFound; the file keeps its
// sound either way. `beforeReplace` is the replacement's test seam.
platform::Result<> WriteMarkers(const std::string& path, const MarkerList& markers,
                                const std::function<void()>& beforeReplace = {});

// The markers of the file at `path`, read from the CHAP frames of the ID3v2 tag at its start
// (by their start times, whatever their order or names); none when it has no tag or no chapter.
// NotFound and the like when the file cannot be read.
platform::Result<MarkerList> ReadMarkers(const std::string& path);

} // namespace corvane::markers
