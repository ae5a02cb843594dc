#include "markers/Mp3Layout.h"

#include <array>

namespace corvane::markers {

namespace {

struct FrameHeader {
    std::uint32_t size = 0;
    std::uint32_t samples = 0;
    int sampleRate = 0;
    int channels = 0;
    int version = 0; // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
    int layer = 0;
    bool crc = false;
};

unsigned Byte(std::span<const std::byte> bytes, std::size_t at)
{
    return std::to_integer<unsigned>(bytes[at]);
}

// The frame header at `at`; size 0 when there is none (or a free-format one, which we cannot
// measure without decoding).
FrameHeader ParseHeader(std::span<const std::byte> bytes, std::uint64_t at)
{
    FrameHeader header;
    if (at + 4 > bytes.size()) {
        return header;
    }
    const std::uint32_t word = Byte(bytes, at) << 24 | Byte(bytes, at + 1) << 16 |
                               Byte(bytes, at + 2) << 8 | Byte(bytes, at + 3);
    const unsigned versionBits = (word >> 19) & 3;
    const unsigned layerBits = (word >> 17) & 3;
    const unsigned bitrateIndex = (word >> 12) & 15;
    const unsigned rateIndex = (word >> 10) & 3;
    if ((word >> 21) != 0x7FF || versionBits == 1 || layerBits == 0 || bitrateIndex == 0 ||
        bitrateIndex == 15 || rateIndex == 3) {
        return header;
    }
    static constexpr std::array<std::array<int, 15>, 5> kKbps = {{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // 1, layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // 1, layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // 1, layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // 2, layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // 2, II and III
    }};
    static constexpr std::array<int, 3> kRates = {44100, 48000, 32000};
    header.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    header.layer = 4 - static_cast<int>(layerBits);
    const bool mpeg1 = header.version == 1;
    const std::size_t table = mpeg1               ? static_cast<std::size_t>(header.layer - 1)
                              : header.layer == 1 ? 3
                                                  : 4;
    const std::uint64_t bitrate = 1000ull * static_cast<unsigned>(kKbps[table][bitrateIndex]);
    header.sampleRate = kRates[rateIndex] / (mpeg1 ? 1 : header.version == 2 ? 2 : 4);
    const auto rate = static_cast<std::uint64_t>(header.sampleRate);
    const unsigned padding = (word >> 9) & 1;
    header.channels = ((word >> 6) & 3) == 3 ? 1 : 2;
    header.crc = ((word >> 16) & 1) == 0;
    if (header.layer == 1) {
        header.samples = 384;
        header.size = static_cast<std::uint32_t>((12 * bitrate / rate + padding) * 4);
    } else if (header.layer == 2 || mpeg1) {
        header.samples = 1152;
        header.size = static_cast<std::uint32_t>(144 * bitrate / rate + padding);
    } else {
        header.samples = 576;
        header.size = static_cast<std::uint32_t>(72 * bitrate / rate + padding);
    }
    return header;
}

// main_data_begin of a Layer III frame: how many bytes of its sound lie in the frames before it.
unsigned MainDataBegin(std::span<const std::byte> bytes, std::uint64_t at, const FrameHeader& h)
{
    const std::uint64_t side = at + 4 + (h.crc ? 2 : 0);
    if (side + 2 > bytes.size()) {
        return 1;
    }
    const unsigned first = Byte(bytes, side);
    return h.version == 1 ? (first << 1 | Byte(bytes, side + 1) >> 7) : first;
}

std::uint32_t Syncsafe(std::span<const std::byte> bytes, std::size_t at)
{
    return Byte(bytes, at) << 21 | Byte(bytes, at + 1) << 14 | Byte(bytes, at + 2) << 7 |
           Byte(bytes, at + 3);
}

} // namespace

std::uint32_t Mp3Layout::DurationMs() const
{
    if (sampleRate == 0) {
        return 0;
    }
    return static_cast<std::uint32_t>(TotalSamples() * 1000 / static_cast<unsigned>(sampleRate));
}

std::uint64_t LeadingTagBytes(std::span<const std::byte> start)
{
    std::uint64_t at = 0;
    while (at + 10 <= start.size() && Byte(start, at) == 'I' && Byte(start, at + 1) == 'D' &&
           Byte(start, at + 2) == '3' && Byte(start, at + 3) != 0xFF &&
           Byte(start, at + 4) != 0xFF &&
           (Byte(start, at + 6) | Byte(start, at + 7) | Byte(start, at + 8) | Byte(start, at + 9)) <
               0x80) {
        const bool footer = (Byte(start, at + 5) & 0x10) != 0;
        at += 10 + std::uint64_t{Syncsafe(start, static_cast<std::size_t>(at + 6))} +
              (footer ? 10 : 0);
    }
    return at;
}

Mp3Layout ScanMp3(std::span<const std::byte> file)
{
    Mp3Layout layout;
    layout.audioStart = std::min<std::uint64_t>(LeadingTagBytes(file), file.size());
    std::uint64_t at = layout.audioStart;
    FrameHeader first;
    bool independent = true;
    for (;;) {
        const FrameHeader header = ParseHeader(file, at);
        if (header.size == 0 || at + header.size > file.size()) {
            break;
        }
        if (layout.frames.empty()) {
            first = header;
        }
        independent = independent && header.layer == 3 && header.version == first.version &&
                      header.sampleRate == first.sampleRate && header.channels == first.channels &&
                      MainDataBegin(file, at, header) == 0;
        layout.frames.push_back({at, header.size});
        at += header.size;
    }
    layout.sampleRate = first.sampleRate;
    layout.channels = first.channels;
    layout.samplesPerFrame = first.samples;
    layout.independentFrames = independent && !layout.frames.empty();
    return layout;
}

} // namespace corvane::markers
