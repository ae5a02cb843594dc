#include "conversion/Mp3Encoder.h"

#include "WavFixture.h"
#include "conversion/WavToMp3.h"

#include <gtest/gtest.h>

namespace corvane::conversion {
namespace {

// Keeps what it is given; once `capacity` bytes are in, every write fails (a full disk).
class MemorySink : public ByteSink {
public:
    explicit MemorySink(std::size_t capacity = SIZE_MAX) : capacity_(capacity) {}

    bool Write(std::span<const unsigned char> bytes) override
    {
        ++writes;
        if (failed || bytes.size() > capacity_ - data.size()) {
            writesAfterFailure += failed ? 1 : 0;
            failed = true;
            return false;
        }
        data.insert(data.end(), bytes.begin(), bytes.end());
        return true;
    }

    std::vector<std::uint8_t> data;
    int writes = 0;
    int writesAfterFailure = 0;
    bool failed = false;

private:
    std::size_t capacity_;
};

std::vector<std::uint8_t> ConvertFile(const test::TempFolder& dir,
                                      const std::vector<std::int16_t>& samples, int rate,
                                      int channels, int kbps)
{
    test::WriteWavFile(dir.File("in.wav"),
                       {.channels = static_cast<std::uint16_t>(channels),
                        .sampleRate = static_cast<std::uint32_t>(rate)},
                       samples);
    EXPECT_EQ(EncodeWavToMp3(dir.File("out.mp3"), dir.File("in.wav"), kbps, nullptr), 999);
    return test::ReadBytes(dir.File("out.mp3"));
}

// The live path feeds the encoder in blocks that fall anywhere in a frame (and, with two
// channels, between the two samples of a pair); the bytes must be the conversion's.
TEST(Mp3EncoderTest, PiecesOfAnySizeGiveTheConversionsBytes)
{
    test::TempFolder dir;
    struct Shape {
        int rate;
        int channels;
        int kbps;
        std::size_t samples;
    };
    for (const Shape shape :
         {Shape{44100, 1, 32, 5 * 1152 + 17}, Shape{44100, 2, 128, 2 * 3000 + 1},
          Shape{32000, 1, 224, 4 * 1152}, Shape{48000, 2, 64, 2 * 1152}}) {
        const std::vector<std::int16_t> samples =
            test::MakeSpeechLike(shape.rate, shape.samples, 9);
        const std::vector<std::uint8_t> expected =
            ConvertFile(dir, samples, shape.rate, shape.channels, shape.kbps);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1151},
                                        std::size_t{1152}, std::size_t{2305}, samples.size()}) {
            SCOPED_TRACE(::testing::Message() << shape.rate << " Hz, " << shape.channels
                                              << " channels, pieces of " << piece);
            MemorySink sink;
            auto encoder = Mp3Encoder::Open(shape.rate, shape.channels, shape.kbps, sink);
            ASSERT_TRUE(encoder.ok()) << encoder.message();
            for (std::size_t at = 0; at < samples.size(); at += piece) {
                ASSERT_TRUE(encoder.value()->Append(
                    std::span(samples).subspan(at, std::min(piece, samples.size() - at))));
            }
            ASSERT_TRUE(encoder.value()->Finish());
            EXPECT_EQ(sink.data, expected);
        }
    }
}

TEST(Mp3EncoderTest, RefusesWhatTheLibraryCannotEncode)
{
    struct Case {
        int rate;
        int channels;
        int kbps;
        ConversionFailure failure;
    };
    const Case cases[] = {
        {44100, 1, 320, ConversionFailure::BadBitrate},
        {32000, 1, 256, ConversionFailure::BadBitrate},
        {32000, 2, 320, ConversionFailure::BadBitrate},
        {44100, 1, 0, ConversionFailure::BadBitrate},
        {44100, 1, 100, ConversionFailure::BadBitrate},
        {22050, 1, 32, ConversionFailure::BadSampleRate},
        {8000, 1, 100, ConversionFailure::BadSampleRate},
        {44100, 0, 32, ConversionFailure::BadChannels},
        {44100, 3, 32, ConversionFailure::BadChannels},
        {48000, 1, 320, ConversionFailure::None},
        {32000, 2, 224, ConversionFailure::None},
        {44100, 1, 256, ConversionFailure::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.rate << " Hz, " << c.channels << " channels, " << c.kbps << " kbit/s");
        EXPECT_EQ(Mp3Encoder::Check(c.rate, c.channels, c.kbps), c.failure);
        MemorySink sink;
        const auto encoder = Mp3Encoder::Open(c.rate, c.channels, c.kbps, sink);
        EXPECT_EQ(encoder.ok(), c.failure == ConversionFailure::None);
        if (!encoder.ok()) {
            EXPECT_EQ(encoder.code(), platform::ErrorCode::Unsupported);
        }
    }
}

// A sink that fails at any point: the encoder says so, and writes no more.
TEST(Mp3EncoderTest, StopsAtTheFirstFailedWrite)
{
    const std::vector<std::int16_t> samples = test::MakeSpeechLike(44100, 20 * 1152);
    MemorySink whole;
    {
        auto encoder = Mp3Encoder::Open(44100, 1, 64, whole);
        ASSERT_TRUE(encoder.ok());
        ASSERT_TRUE(encoder.value()->Append(samples));
        ASSERT_TRUE(encoder.value()->Finish());
    }
    for (const std::size_t capacity :
         {std::size_t{0}, std::size_t{100}, std::size_t{4096}, whole.data.size() - 1}) {
        SCOPED_TRACE(capacity);
        MemorySink sink(capacity);
        auto encoder = Mp3Encoder::Open(44100, 1, 64, sink);
        ASSERT_TRUE(encoder.ok());
        const bool appended = encoder.value()->Append(samples);
        EXPECT_FALSE(encoder.value()->Finish());
        EXPECT_TRUE(encoder.value()->Failed());
        EXPECT_FALSE(appended && capacity < whole.data.size() / 2);
        EXPECT_EQ(sink.writesAfterFailure, 0);
        EXPECT_FALSE(encoder.value()->Append(samples));
        EXPECT_EQ(sink.writesAfterFailure, 0);
        EXPECT_EQ(sink.data, std::vector<std::uint8_t>(whole.data.begin(),
                                                       whole.data.begin() +
                                                           static_cast<long>(sink.data.size())));
    }
}

} // namespace
} // namespace corvane::conversion
