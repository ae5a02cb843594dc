#include "recording/WavHeader.h"

#include <cstring>

namespace corvane::recording {
namespace {

void Put(WavHeaderBytes& bytes, std::size_t offset, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) {
        bytes[offset + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

WavHeaderBytes MakeWavHeader(std::uint32_t dataSize)
{
    WavHeaderBytes bytes{};
    std::memcpy(bytes.data(), "RIFF", 4);
    Put(bytes, 4, dataSize + 36, 4);
    std::memcpy(bytes.data() + 8, "WAVEfmt ", 8);
    Put(bytes, 16, 16, 4);
    Put(bytes, 20, 1, 2); // PCM
    Put(bytes, 22, platform::wav::kChannels, 2);
    Put(bytes, 24, platform::wav::kSamplesPerSecond, 4);
    Put(bytes, 28, platform::wav::kBytesPerSecond, 4);
    Put(bytes, 32, platform::wav::kBlockAlign, 2);
    Put(bytes, 34, platform::wav::kBitsPerSample, 2);
    std::memcpy(bytes.data() + 36, "data", 4);
    Put(bytes, 40, dataSize, 4);
    return bytes;
}

} // namespace corvane::recording
