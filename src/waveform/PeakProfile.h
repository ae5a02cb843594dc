#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvane::waveform {

// The loudness outline of a file's sound: the largest magnitude of its samples (over all
// channels) in each block of kBlockFrames frames, from which any width of drawing is made.
// Immutable once made; safe to read on any thread.
class PeakProfile {
public:
    // A Layer III frame is one or two blocks, so a file decoded in pieces of whole frames fills
    // whole blocks.
    static constexpr std::uint32_t kBlockFrames = 576;

    PeakProfile() = default;
    // `blocks`: one magnitude per block, 0 to 32768 (full scale).
    PeakProfile(int sampleRate, std::uint64_t lengthFrames, std::vector<std::uint16_t> blocks);

    int SampleRate() const { return sampleRate_; }
    std::uint64_t LengthFrames() const { return lengthFrames_; }
    std::uint32_t DurationMs() const;
    const std::vector<std::uint16_t>& Blocks() const { return blocks_; }

    // The peak of each of `width` equal columns across the whole sound, as a share of full scale
    // (0 to 1): the largest block that overlaps the column. All 0 for a file without sound.
    std::vector<float> Columns(std::size_t width) const;

private:
    int sampleRate_ = 0;
    std::uint64_t lengthFrames_ = 0;
    std::vector<std::uint16_t> blocks_;
};

} // namespace corvane::waveform
