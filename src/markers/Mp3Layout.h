#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace corvane::markers {

// One MPEG audio frame of a file.
struct Mp3Frame {
    std::uint64_t offset = 0; // from the file's start
    std::uint32_t size = 0;   // bytes, header included
};

// Where the sound of an MP3 file lies: after the ID3v2 tags at its start, a run of MPEG audio
// frames. Plain data.
struct Mp3Layout {
    std::uint64_t audioStart = 0; // the first byte after the ID3v2 tags (0 when there are none)
    std::vector<Mp3Frame> frames; // the frames from audioStart on, up to the first byte that
                                  // does not begin a frame (an ID3v1 tag, damage) or the end
    int sampleRate = 0;           // of the first frame
    int channels = 0;
    std::uint32_t samplesPerFrame = 0; // of the first frame (1152 for MPEG-1 Layer III)
    // Every frame is Layer III of the first frame's format and takes no bytes from the frames
    // before it (main_data_begin 0), so that each can be decoded knowing only the one before.
    bool independentFrames = false;

    std::uint64_t TotalSamples() const { return frames.size() * std::uint64_t{samplesPerFrame}; }
    // The length of the sound in milliseconds, rounded down; 0 without frames.
    std::uint32_t DurationMs() const;
};

// The bytes that the ID3v2 tags at the start of `start` take (their headers, padding and
// footers), following one tag after another; 0 when `start` does not begin with one. Needs the
// first ten bytes of each tag to tell; a tag longer than `start` counts as a whole.
std::uint64_t LeadingTagBytes(std::span<const std::byte> start);

// The layout of a whole file held in `file`.
Mp3Layout ScanMp3(std::span<const std::byte> file);

} // namespace corvane::markers
