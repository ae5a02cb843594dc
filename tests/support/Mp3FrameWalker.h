#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvane::test {

// One MPEG-1 Layer III frame header as ISO/IEC 11172-3 lays it out, with the frame's offset
// in the file and its length computed from bitrate, sample rate and padding.
struct Mp3Frame {
    std::size_t offset = 0;
    std::uint8_t header[4] = {};
    int bitrateIndex = 0;
    int bitrateKbps = 0;
    int sampleRateIndex = 0; // sampling_frequency code
    int sampleRate = 0;
    bool padding = false;
    bool protectionBit = false; // true: no CRC
    bool privateBit = false;
    int mode = 0; // 3: single channel
    int modeExtension = 0;
    bool copyright = false;
    bool original = false;
    int emphasis = 0;
    std::size_t length = 0; // 144,000 x bitrate / sample rate, + 1 when padded
};

struct Mp3Walk {
    std::vector<Mp3Frame> frames; // the frames found in a row from offset 0
    std::size_t fileSize = 0;
    bool addsUp = false; // the frames cover the file exactly, nothing before, between or after
    std::string problem; // why the walk stopped early; empty when it reached the end
};

// Walks the bytes frame by frame: a frame must begin where the previous one ends, with the
// sync word, ID 1 (MPEG-1) and layer III, and a bitrate index 1..14 and sampling_frequency
// 0..2. The walk stops at the first place that breaks this or at a frame running past the end.
// Knows nothing of the encoder the program uses.
Mp3Walk WalkMp3Frames(std::span<const std::uint8_t> bytes);
Mp3Walk WalkMp3File(const std::string& path);

} // namespace corvane::test
