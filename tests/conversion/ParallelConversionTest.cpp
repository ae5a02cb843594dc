// The parallel path against the one-core path, byte for byte. Segments are made short here (a
// parameter of the conversion) so that the table covers many segment boundaries and warm-ups
// in little time.
#include "FileSizeLimit.h"
#include "WavFixture.h"
#include "conversion/WavToMp3.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <span>

namespace corvane::conversion {
namespace {

constexpr int kFrame = 1152;

// Where segment `index` begins, in frames, for segments of `segmentFrames` frames.
std::size_t SegmentStartFrame(std::size_t index, std::size_t segmentFrames)
{
    return index == 0 ? 0 : 1 + index * segmentFrames;
}

std::vector<int> AcceptedBitrates(int rate)
{
    std::vector<int> accepted;
    for (const int kbps : {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}) {
        if (CanEncode(kbps, rate)) {
            accepted.push_back(kbps);
        }
    }
    return accepted;
}

class ParallelConversionTest : public ::testing::Test {
protected:
    // The WAV file of `values` 16-bit values of speech-like sound.
    void WriteWav(int rate, int channels, std::size_t values)
    {
        test::WriteWavFile(wav_,
                           {.channels = static_cast<std::uint16_t>(channels),
                            .sampleRate = static_cast<std::uint32_t>(rate)},
                           test::MakeSpeechLike(rate, values, static_cast<std::uint32_t>(values)));
    }

    std::vector<std::uint8_t> OneCore(int kbps)
    {
        EXPECT_EQ(EncodeWavToMp3(mp3_, wav_, kbps, nullptr), kConversionDone);
        return test::ReadBytes(mp3_);
    }

    ConversionResult Parallel(int kbps, int threads, int segmentFrames, std::FILE* diagnostics)
    {
        std::filesystem::remove(mp3_);
        return ConvertWavToMp3(
            mp3_, wav_, kbps,
            {.diagnostics = diagnostics, .threads = threads, .segmentFrames = segmentFrames});
    }

    void ExpectSameBytes(int rate, int channels, int kbps, std::size_t values,
                         std::size_t segmentFrames, std::span<const int> threadCounts)
    {
        WriteWav(rate, channels, values);
        const std::vector<std::uint8_t> expected = OneCore(kbps);
        for (const int threads : threadCounts) {
            const ConversionResult result =
                Parallel(kbps, threads, static_cast<int>(segmentFrames), nullptr);
            ASSERT_EQ(result.code, kConversionDone) << threads << " threads";
            ASSERT_EQ(test::ReadBytes(mp3_), expected) << threads << " threads";
        }
    }

    test::TempFolder dir_;
    std::string wav_ = dir_.File("in.wav");
    std::string mp3_ = dir_.File("out.mp3");
};

TEST_F(ParallelConversionTest, SameBytesAsOneCore)
{
    struct Length {
        const char* name;
        std::size_t samples; // per channel
        int extraValues;     // one more 16-bit value: with two channels, half a pair
    };
    // Segments of two frames: at 44,100 Hz the warm-ups run through many points of the padding
    // cycle, and a few frames hold several segment boundaries.
    constexpr std::size_t kSegment = 2;
    const Length lengths[] = {
        {"inside a frame", SegmentStartFrame(3, kSegment) * kFrame + 500, 0},
        {"on a frame boundary", (SegmentStartFrame(2, kSegment) + 1) * kFrame, 0},
        {"on a segment boundary", SegmentStartFrame(3, kSegment) * kFrame, 0},
        {"one segment and one value", SegmentStartFrame(1, kSegment) * kFrame, 1},
    };
    // Thread count 1 is the one-core path itself, the reference here.
    const int threadCounts[] = {2, 3, 8};
    for (const int rate : {32000, 44100, 48000}) {
        const std::vector<int> bitrates = AcceptedBitrates(rate);
        for (const int channels : {1, 2}) {
            for (const int kbps : bitrates) {
                for (const Length& length : lengths) {
                    SCOPED_TRACE(::testing::Message()
                                 << rate << " Hz, " << channels << " channels, " << kbps
                                 << " kbit/s, " << length.name);
                    ExpectSameBytes(rate, channels, kbps,
                                    length.samples * static_cast<std::size_t>(channels) +
                                        static_cast<std::size_t>(length.extraValues),
                                    kSegment, threadCounts);
                }
            }
            // More segments than the workers may run ahead of the writer, and every warm-up
            // length of the 49-frame cycle.
            for (const int kbps : {bitrates.front(), 128, bitrates.back()}) {
                SCOPED_TRACE(::testing::Message() << rate << " Hz, " << channels << " channels, "
                                                  << kbps << " kbit/s, many segments");
                ExpectSameBytes(rate, channels, kbps,
                                (SegmentStartFrame(30, kSegment) * kFrame + 77) *
                                    static_cast<std::size_t>(channels),
                                kSegment, threadCounts);
            }
        }
    }
    // Segments of 49 frames, the default's shape at 44,100 Hz: one real frame of warm-up each.
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << channels << " channels, segments of 49 frames");
        ExpectSameBytes(44100, channels, 32,
                        SegmentStartFrame(3, 49) * kFrame * static_cast<std::size_t>(channels) + 1,
                        49, threadCounts);
    }
}

TEST_F(ParallelConversionTest, RefusalsAndMessagesAreTheOneCorePaths)
{
    WriteWav(44100, 1, 40 * kFrame);
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    const ConversionResult refused = Parallel(320, 8, 3, capture);
    EXPECT_EQ(refused.code, kNoMp3File);
    EXPECT_EQ(refused.failure, ConversionFailure::BadBitrate);
    EXPECT_FALSE(std::filesystem::exists(mp3_));

    // A full disk midway: no file is left and the writer says why.
    {
        const test::FileSizeLimit limit(8000);
        ASSERT_TRUE(limit.Ok());
        const ConversionResult full = Parallel(128, 4, 3, capture);
        EXPECT_EQ(full.code, kNoMp3File);
        EXPECT_EQ(full.failure, ConversionFailure::WriteFailed);
    }
    EXPECT_FALSE(std::filesystem::exists(mp3_));
    std::rewind(capture);
    char text[256] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, capture);
    std::fclose(capture);
    EXPECT_EQ(std::string(text, n),
              "[ERROR] invalid bitrate\n[ERROR] Unable to write the MP3 file\n");
}

} // namespace
} // namespace corvane::conversion
