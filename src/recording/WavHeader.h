#pragma once

#include <array>
#include <cstdint>

namespace corvane::recording {

// The 44-byte RIFF/WAVE header of a 16-bit mono 44,100 Hz PCM file, as the bytes of the file
// (little-endian).
using WavHeaderBytes = std::array<std::uint8_t, 44>;

// The header for `dataSize` bytes of samples: RIFF size = dataSize + 36.
WavHeaderBytes MakeWavHeader(std::uint32_t dataSize);

} // namespace corvane::recording
