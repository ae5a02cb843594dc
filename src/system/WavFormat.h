#pragma once

#include <cstdint>

// The WAV files of the program: a 44-byte RIFF/WAVE header before the samples (every WAV file the
// conversion reads, and the temporary file of a recording), and the one sound format in which
// the program records: 16-bit PCM, mono, 44,100 Hz. Capture, recording and conversion take these
// numbers from here.
namespace corvane::platform::wav {

inline constexpr std::uint32_t kHeaderBytes = 44;

inline constexpr std::uint16_t kChannels = 1;
inline constexpr std::uint32_t kSamplesPerSecond = 44100;
inline constexpr std::uint16_t kBitsPerSample = 16;
inline constexpr std::uint16_t kBlockAlign = kChannels * kBitsPerSample / 8;
// One second of the recorded sound: 88,200 bytes.
inline constexpr std::uint32_t kBytesPerSecond = kSamplesPerSecond * kBlockAlign;

} // namespace corvane::platform::wav
