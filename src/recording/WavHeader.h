#pragma once

#include "system/WavFormat.h"

#include <array>
#include <cstdint>

namespace corvane::recording {

// The 44-byte RIFF/WAVE header of a file in the recording format (platform::wav), as the bytes of
// the file (little-endian).
using WavHeaderBytes = std::array<std::uint8_t, platform::wav::kHeaderBytes>;

// The header for `dataSize` bytes of samples: RIFF size = dataSize + 36.
WavHeaderBytes MakeWavHeader(std::uint32_t dataSize);

} // namespace corvane::recording
