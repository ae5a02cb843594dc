#pragma once

#include <cstddef>
#include <span>

namespace corvane::conversion {

// Follows the MPEG-1 Layer III stream that the encoder library hands over, piece by piece, and
// mends two faults of libshine 3.1 on the way:
//  - it clears the padding bit of every header when 144,000 x bitrate / sample rate is a whole
//    number (the library marks such frames as padded although it writes them unpadded);
//  - it tells how many bytes the last frame still lacks, since the library's flush keeps back
//    the last bytes of the stream.
// Pieces may be of any size and split a header anywhere. Used by one conversion on one thread.
class Mp3FrameFixer {
public:
    // `bitrateKbps` and `sampleRate` are the stream's, both non-zero.
    Mp3FrameFixer(int bitrateKbps, int sampleRate);

    // Mends the headers inside the next piece of the stream, in place.
    void Adjust(std::span<unsigned char> piece);

    // The bytes the current frame lacks, 0 on a frame boundary or after a loss of sync.
    std::size_t MissingBytes() const;

    // False once a frame did not begin with a sync word where the previous one ended.
    bool InSync() const { return !lost_; }

private:
    std::size_t wholeLength_;
    bool clearPadding_;
    std::size_t frameLength_ = 0;
    std::size_t remaining_ = 0; // bytes of the current frame after the header bytes seen
    int headerByte_ = 0;        // next header byte to see; 0 when a frame begins next
    bool lost_ = false;
};

} // namespace corvane::conversion
