#include "markers/Mp3Layout.h"

#include "Mp3Fixture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace corvane::markers {
namespace {

std::span<const std::byte> Bytes(const std::vector<std::uint8_t>& bytes)
{
    return std::as_bytes(std::span(bytes));
}

TEST(Mp3LayoutTest, OurFramesStandAloneAndOthersDoNot)
{
    test::TempFolder folder;
    const std::vector<std::int16_t> sound = test::ToneThenSilence(1.0, 2.0, 0.5);
    ASSERT_TRUE(test::WriteRecordingMp3(folder.Prefix() + "ours.mp3", sound));
    ASSERT_TRUE(test::WriteForeignMp3(folder.Prefix() + "lame.mp3", sound));

    const std::vector<std::uint8_t> ours = test::ReadBytes(folder.Prefix() + "ours.mp3");
    const Mp3Layout layout = ScanMp3(Bytes(ours));
    EXPECT_EQ(layout.audioStart, 0u);
    EXPECT_TRUE(layout.independentFrames);
    EXPECT_EQ(layout.sampleRate, 44100);
    EXPECT_EQ(layout.channels, 1);
    EXPECT_EQ(layout.samplesPerFrame, 1152u);
    ASSERT_FALSE(layout.frames.empty());
    EXPECT_EQ(layout.frames.back().offset + layout.frames.back().size, ours.size());
    // At least the two seconds given, at most the encoder's last frames more.
    EXPECT_GE(layout.TotalSamples(), sound.size());
    EXPECT_LT(layout.TotalSamples(), sound.size() + 3 * 1152);

    const std::vector<std::uint8_t> lame = test::ReadBytes(folder.Prefix() + "lame.mp3");
    const Mp3Layout foreign = ScanMp3(Bytes(lame));
    EXPECT_FALSE(foreign.independentFrames);
    EXPECT_GT(foreign.frames.size(), 70u);

    // One frame of ours made to borrow one byte: no longer independent.
    std::vector<std::uint8_t> borrowing = ours;
    borrowing[layout.frames[5].offset + 5] |= 0x80;
    EXPECT_FALSE(ScanMp3(Bytes(borrowing)).independentFrames);
}

TEST(Mp3LayoutTest, LeadingTagsAreSkippedWhateverFollows)
{
    // A 2.4 tag of 20 bytes with a footer, then a 2.3 tag of 5 bytes, then the audio.
    std::vector<std::uint8_t> bytes = {'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, 20};
    bytes.resize(bytes.size() + 20 + 10, 0);
    const std::vector<std::uint8_t> second = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 5, 1, 2, 3, 4, 5};
    bytes.insert(bytes.end(), second.begin(), second.end());
    bytes.push_back(0xFF);
    EXPECT_EQ(LeadingTagBytes(Bytes(bytes)), 40u + 15u);
    // Not a tag: a size byte with its top bit set, or no "ID3".
    EXPECT_EQ(LeadingTagBytes(Bytes({'I', 'D', '3', 4, 0, 0, 0x80, 0, 0, 1})), 0u);
    EXPECT_EQ(LeadingTagBytes(Bytes({0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0, 0, 0})), 0u);
    EXPECT_TRUE(ScanMp3(Bytes(std::vector<std::uint8_t>(100, 0))).frames.empty());
}

} // namespace
} // namespace corvane::markers
