#include "conversion/Mp3FrameFixer.h"

#include <gtest/gtest.h>
#include <vector>

namespace corvane::conversion {
namespace {

// Three frames of 216 bytes (48 kbit/s at 32,000 Hz, an exact length) whose headers all claim
// padding, as libshine writes them; the last frame is two bytes short.
std::vector<unsigned char> ShineLikeStream()
{
    std::vector<unsigned char> stream;
    for (int frame = 0; frame < 3; ++frame) {
        const unsigned char header[4] = {0xFF, 0xFB, 0x3A, 0xC4};
        stream.insert(stream.end(), header, header + 4);
        stream.insert(stream.end(), 212, static_cast<unsigned char>(0xA5));
    }
    stream.resize(stream.size() - 2);
    return stream;
}

TEST(Mp3FrameFixerTest, ClearsPaddingWhereverThePiecesSplitTheHeaders)
{
    for (const std::size_t pieceSize :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{215}, std::size_t{4096}}) {
        std::vector<unsigned char> stream = ShineLikeStream();
        Mp3FrameFixer fixer(48, 32000);
        for (std::size_t at = 0; at < stream.size(); at += pieceSize) {
            fixer.Adjust(std::span(stream).subspan(at, std::min(pieceSize, stream.size() - at)));
        }
        EXPECT_TRUE(fixer.InSync()) << pieceSize;
        EXPECT_EQ(fixer.MissingBytes(), 2u) << pieceSize;
        for (std::size_t at = 0; at < stream.size(); at += 216) {
            EXPECT_EQ(stream[at + 2], 0x38) << "frame at " << at << ", pieces of " << pieceSize;
        }
    }
}

TEST(Mp3FrameFixerTest, KeepsPaddingWhereTheLengthHasAFraction)
{
    // 32 kbit/s at 44,100 Hz: 104 bytes, or 105 when padded.
    std::vector<unsigned char> stream = {0xFF, 0xFB, 0x12, 0xC4};
    stream.resize(105 + 50, 0);
    stream[105] = 0xFF;
    stream[106] = 0xFB;
    stream[107] = 0x10;
    stream[108] = 0xC4;
    Mp3FrameFixer fixer(32, 44100);
    fixer.Adjust(stream);
    EXPECT_EQ(stream[2], 0x12);
    EXPECT_EQ(fixer.MissingBytes(), 104u - 50u);
}

TEST(Mp3FrameFixerTest, StopsAtALossOfSync)
{
    std::vector<unsigned char> stream(300, 0);
    stream[0] = 0xFF;
    stream[1] = 0xFB;
    stream[2] = 0x3A;
    Mp3FrameFixer fixer(48, 32000);
    fixer.Adjust(stream);
    EXPECT_FALSE(fixer.InSync());
    EXPECT_EQ(fixer.MissingBytes(), 0u);
}

} // namespace
} // namespace corvane::conversion
