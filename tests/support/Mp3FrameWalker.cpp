#include "Mp3FrameWalker.h"

#include "WavFixture.h"

namespace corvane::test {

namespace {

constexpr int kBitrates[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                               112, 128, 160, 192, 224, 256, 320, -1};
constexpr int kSampleRates[4] = {44100, 48000, 32000, -1};

} // namespace

Mp3Walk WalkMp3Frames(std::span<const std::uint8_t> bytes)
{
    Mp3Walk walk;
    walk.fileSize = bytes.size();
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        if (bytes.size() - offset < 4) {
            walk.problem = "truncated header at " + std::to_string(offset);
            return walk;
        }
        const std::uint8_t* h = bytes.data() + offset;
        if (h[0] != 0xFF || (h[1] & 0xF0) != 0xF0) {
            walk.problem = "no sync word at " + std::to_string(offset);
            return walk;
        }
        Mp3Frame frame;
        frame.offset = offset;
        std::copy(h, h + 4, frame.header);
        const int id = (h[1] >> 3) & 1;
        const int layer = (h[1] >> 1) & 3;
        frame.protectionBit = (h[1] & 1) != 0;
        frame.bitrateIndex = h[2] >> 4;
        frame.sampleRateIndex = (h[2] >> 2) & 3;
        frame.padding = ((h[2] >> 1) & 1) != 0;
        frame.privateBit = (h[2] & 1) != 0;
        frame.mode = h[3] >> 6;
        frame.modeExtension = (h[3] >> 4) & 3;
        frame.copyright = ((h[3] >> 3) & 1) != 0;
        frame.original = ((h[3] >> 2) & 1) != 0;
        frame.emphasis = h[3] & 3;
        if (id != 1 || layer != 1) {
            walk.problem = "not MPEG-1 Layer III at " + std::to_string(offset);
            return walk;
        }
        if (frame.bitrateIndex == 0 || frame.bitrateIndex == 15 || frame.sampleRateIndex == 3) {
            walk.problem = "bad bitrate or sample rate code at " + std::to_string(offset);
            return walk;
        }
        frame.bitrateKbps = kBitrates[frame.bitrateIndex];
        frame.sampleRate = kSampleRates[frame.sampleRateIndex];
        frame.length = static_cast<std::size_t>(144000 * frame.bitrateKbps / frame.sampleRate) +
                       (frame.padding ? 1 : 0);
        if (offset + frame.length > bytes.size()) {
            walk.problem = "frame at " + std::to_string(offset) + " runs past the end";
            return walk;
        }
        walk.frames.push_back(frame);
        offset += frame.length;
    }
    walk.addsUp = true;
    return walk;
}

Mp3Walk WalkMp3File(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    return WalkMp3Frames(bytes);
}

} // namespace corvane::test
