#include "Mp3FrameFixer.h"

#include <algorithm>

namespace corvane::conversion {

Mp3FrameFixer::Mp3FrameFixer(int bitrateKbps, int sampleRate)
    : wholeLength_(static_cast<std::size_t>(144000LL * bitrateKbps / sampleRate)),
      clearPadding_(144000LL * bitrateKbps % sampleRate == 0)
{
}

void Mp3FrameFixer::Adjust(std::span<unsigned char> piece)
{
    std::size_t i = 0;
    while (i < piece.size() && !lost_) {
        if (remaining_ > 0) {
            const std::size_t skip = std::min(remaining_, piece.size() - i);
            i += skip;
            remaining_ -= skip;
            continue;
        }
        unsigned char& byte = piece[i];
        if (headerByte_ == 0) {
            lost_ = byte != 0xFF;
        } else if (headerByte_ == 1) {
            lost_ = (byte & 0xE0) != 0xE0;
        } else {
            if (clearPadding_) {
                byte = static_cast<unsigned char>(byte & ~0x02u);
            }
            frameLength_ = wholeLength_ + ((byte >> 1) & 1u);
        }
        ++i;
        if (++headerByte_ == 3) {
            headerByte_ = 0;
            remaining_ = frameLength_ - 3;
        }
    }
}

std::size_t Mp3FrameFixer::MissingBytes() const
{
    return lost_ || headerByte_ != 0 ? 0 : remaining_;
}

} // namespace corvane::conversion
