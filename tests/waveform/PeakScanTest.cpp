#include "waveform/PeakScan.h"

#include "Mp3Decode.h"
#include "Mp3Fixture.h"
#include "TestFiles.h"
#include "WavFixture.h"
#include "markers/ChapterTag.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace corvane::waveform {
namespace {

// The blocks made the plain way: one libmpg123 decoding from start to end.
std::vector<std::uint16_t> ReferenceBlocks(const std::string& path)
{
    const test::DecodedMp3 decoded = test::DecodeMp3File(path);
    EXPECT_TRUE(decoded.ok) << decoded.error;
    const auto channels = static_cast<std::size_t>(std::max(decoded.channels, 1));
    std::vector<std::uint16_t> blocks;
    for (std::size_t i = 0; i < decoded.samples.size(); ++i) {
        const std::size_t block = i / channels / PeakProfile::kBlockFrames;
        blocks.resize(std::max(blocks.size(), block + 1), 0);
        blocks[block] = std::max<std::uint16_t>(
            blocks[block], static_cast<std::uint16_t>(std::abs(int{decoded.samples[i]})));
    }
    return blocks;
}

TEST(PeakScanTest, AToneThenSilenceGivesItsHeightPerColumn)
{
    test::TempFolder folder;
    // 1 kHz at -6 dBFS for one second, then a second of silence.
    const std::vector<std::int16_t> sound = test::ToneThenSilence(1.0, 2.0, 0.5);
    ASSERT_TRUE(test::WriteRecordingMp3(folder.Prefix() + "ours.mp3", sound));
    ASSERT_TRUE(test::WriteForeignMp3(folder.Prefix() + "lame.mp3", sound));
    struct Case {
        const char* file;
        unsigned threads;
        std::size_t width;
    };
    const Case cases[] = {
        {"ours.mp3", 1, 40}, {"ours.mp3", 8, 40}, {"ours.mp3", 8, 500}, {"lame.mp3", 8, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.file << ", " << c.threads << " threads, " << c.width << " columns");
        const platform::Result<PeakProfile> profile =
            ComputePeaks(folder.Prefix() + c.file, c.threads);
        ASSERT_TRUE(profile) << profile.message();
        EXPECT_EQ(profile.value().SampleRate(), 44100);
        const std::uint32_t ms = profile.value().DurationMs();
        EXPECT_GE(ms, 2000u);
        EXPECT_LT(ms, 2100u);
        const std::vector<float> columns = profile.value().Columns(c.width);
        ASSERT_EQ(columns.size(), c.width);
        float lowest = 1.0F;
        float highest = 0.0F;
        for (std::size_t i = 0; i < c.width; ++i) {
            // Where the column lies in the sound; the encoders' delays (under 60 ms) and the
            // spread of the tone's end are left out.
            const double start = static_cast<double>(i) * ms / static_cast<double>(c.width);
            const double end = static_cast<double>(i + 1) * ms / static_cast<double>(c.width);
            if (start >= 60 && end <= 1000) {
                lowest = std::min(lowest, columns[i]);
                highest = std::max(highest, columns[i]);
            } else if (start >= 1100) {
                EXPECT_LT(columns[i], 0.005) << "column " << i;
            }
        }
        // Half of full scale: our frames decode at that level, LAME's about 0.5 dB softer
        // (0.47). Flat while the tone lasts.
        EXPECT_GT(lowest, 0.46);
        EXPECT_LT(highest, 0.58);
        EXPECT_LT(highest - lowest, 0.01);
    }
}

TEST(PeakScanTest, PiecesOnManyThreadsGiveWhatOneDecodingGives)
{
    test::TempFolder folder;
    const std::string path = folder.Prefix() + "speech.mp3";
    // Long enough for many pieces; loud and varied, so that a piece begun without the frame
    // before it would show in its first block.
    ASSERT_TRUE(test::WriteRecordingMp3(path, test::MakeSpeechLike(44100, 44100 * 40), 64));
    const std::vector<std::uint16_t> reference = ReferenceBlocks(path);
    for (const unsigned threads : {1U, 3U, 8U}) {
        SCOPED_TRACE(threads);
        const platform::Result<PeakProfile> profile = ComputePeaks(path, threads);
        ASSERT_TRUE(profile) << profile.message();
        const std::vector<std::uint16_t>& blocks = profile.value().Blocks();
        ASSERT_EQ(blocks.size(), reference.size());
        const auto differ = std::mismatch(blocks.begin(), blocks.end(), reference.begin());
        EXPECT_EQ(differ.first, blocks.end()) << "block " << (differ.first - blocks.begin());
    }
    // With markers in a tag before the frames: the same sound.
    ASSERT_TRUE(markers::WriteMarkers(path, markers::MarkerList({1000, 20000})));
    const platform::Result<PeakProfile> tagged = ComputePeaks(path, 8);
    ASSERT_TRUE(tagged) << tagged.message();
    EXPECT_TRUE(tagged.value().Blocks() == reference);
}

TEST(PeakScanTest, AFileWithoutSoundIsRefused)
{
    test::TempFolder folder;
    test::WriteBytes(folder.Prefix() + "a.mp3", std::vector<std::uint8_t>(5000, 'x'));
    EXPECT_EQ(ComputePeaks(folder.Prefix() + "a.mp3", 4).code(), platform::ErrorCode::InvalidData);
    EXPECT_EQ(ComputePeaks(folder.Prefix() + "none.mp3", 4).code(), platform::ErrorCode::NotFound);
    EXPECT_EQ(PeakProfile().Columns(3), std::vector<float>(3, 0.0F));
}

} // namespace
} // namespace corvane::waveform
