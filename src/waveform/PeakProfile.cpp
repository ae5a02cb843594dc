/*
 * Reduces stored block values to one level per column. Columns maps each column to a range of
 * frames, then to the blocks that range touches, and keeps the largest.
 */
#include "waveform/PeakProfile.h"

#include <algorithm>

namespace corvane::waveform {

PeakProfile::PeakProfile(int sampleRate, std::uint64_t lengthFrames,
                         std::vector<std::uint16_t> blocks)
    : sampleRate_(sampleRate), lengthFrames_(lengthFrames), blocks_(std::move(blocks))
{
}

std::uint32_t PeakProfile::DurationMs() const
{
    // 66150 frames at a rate of 44100 give 1500.
    return sampleRate_ > 0 ? static_cast<std::uint32_t>(lengthFrames_ * 1000 /
                                                        static_cast<unsigned>(sampleRate_))
                           : 0;
}

std::vector<float> PeakProfile::Columns(std::size_t width) const
{
    std::vector<float> columns(width, 0.0F);
    if (blocks_.empty() || lengthFrames_ == 0) {
        return columns;
    }
    for (std::size_t c = 0; c < width; ++c) {
        // Each column ends where the next begins: 1000 frames over 3 columns split at 333 and 666.
        const std::uint64_t first = c * lengthFrames_ / width;
        const std::uint64_t end = (c + 1) * lengthFrames_ / width;
        std::size_t b0 = static_cast<std::size_t>(first / kBlockFrames);
        std::size_t b1 = static_cast<std::size_t>((end + kBlockFrames - 1) / kBlockFrames);
        b0 = std::min(b0, blocks_.size() - 1);
        // At least one block, so columns narrower than a block repeat its value.
        b1 = std::clamp(b1, b0 + 1, blocks_.size());
        const std::uint16_t peak =
            *std::max_element(blocks_.begin() + static_cast<std::ptrdiff_t>(b0),
                              blocks_.begin() + static_cast<std::ptrdiff_t>(b1));
        // 16384 becomes 0.5 and 32768 becomes 1.0.
        columns[c] = static_cast<float>(peak) / 32768.0F;
    }
    return columns;
}

} // namespace corvane::waveform
