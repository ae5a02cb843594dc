#include "sound/Mp3Decoder.h"

#include "ToneAnalysis.h"
#include "ToneMp3.h"
#include "Watchdog.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::platform {
namespace {

using test::DecodeAll;
using test::TempFolder;

class Mp3DecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::WriteMp3(tone_, test::MakeTone(1000.0, 44100, 44100)));
    }

    TempFolder folder_;
    const std::string tone_ = folder_.File("tone.mp3");
};

TEST_F(Mp3DecoderTest, DecodesFormatLengthAndTone)
{
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.Open(tone_).ok());
    EXPECT_EQ(decoder.Format().sampleRate, 44100);
    EXPECT_EQ(decoder.Format().channels, 1);
    // Whole frames of 1152 samples, about the second that went in.
    EXPECT_NEAR(decoder.LengthFrames(), 44100, 2 * 1152);
    EXPECT_EQ(decoder.LengthFrames() % 1152, 0);

    const std::vector<std::int16_t> all = DecodeAll(tone_);
    EXPECT_EQ(static_cast<std::int64_t>(all.size()), decoder.LengthFrames());
    const std::span<const std::int16_t> middle(all.data() + 4410, 22050);
    const test::ToneMeasure tone = test::MeasureTone(middle, 44100, 1000.0);
    EXPECT_NEAR(tone.dominantHz, 1000.0, 10.0);
    EXPECT_GT(tone.rms, 5000.0);
}

TEST_F(Mp3DecoderTest, SeekIsSampleExactAndClamped)
{
    const std::vector<std::int16_t> all = DecodeAll(tone_);
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.Open(tone_).ok());
    std::vector<std::int16_t> buffer(1000);
    for (const std::int64_t target : {std::int64_t{12345}, std::int64_t{0}, std::int64_t{30000}}) {
        ASSERT_TRUE(decoder.Seek(target).ok());
        EXPECT_EQ(decoder.PositionFrames(), target);
        const DecodedBlock block = decoder.Read(buffer);
        ASSERT_EQ(block.samples, buffer.size());
        EXPECT_TRUE(test::SameSound(
            buffer, std::span(all).subspan(static_cast<std::size_t>(target), buffer.size())))
            << target;
    }
    ASSERT_TRUE(decoder.Seek(decoder.LengthFrames() + 100000).ok());
    EXPECT_EQ(decoder.PositionFrames(), decoder.LengthFrames());
    const DecodedBlock atEnd = decoder.Read(buffer);
    EXPECT_EQ(atEnd.samples, 0u);
    EXPECT_TRUE(atEnd.end);
    EXPECT_TRUE(atEnd.result.ok());
}

TEST_F(Mp3DecoderTest, FormatFollowsTheFileAndStereoIsInterleaved)
{
    // 440 Hz on the left, 2000 Hz on the right, at 48 kHz.
    const std::string file = folder_.File("stereo48k.mp3");
    ASSERT_TRUE(test::WriteMp3(file, test::MakeTone(440.0, 48000, 24000), 48000,
                               test::MakeTone(2000.0, 48000, 24000)));
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.Open(file).ok());
    EXPECT_EQ(decoder.Format().sampleRate, 48000);
    EXPECT_EQ(decoder.Format().channels, 2);
    const std::vector<std::int16_t> all = DecodeAll(file);
    ASSERT_EQ(static_cast<std::int64_t>(all.size()), 2 * decoder.LengthFrames());
    std::vector<std::int16_t> left;
    std::vector<std::int16_t> right;
    for (std::size_t i = 4800 * 2; i < 4800 * 2 + 2 * 12000; i += 2) {
        left.push_back(all[i]);
        right.push_back(all[i + 1]);
    }
    EXPECT_NEAR(test::MeasureTone(left, 48000, 440.0).dominantHz, 440.0, 10.0);
    EXPECT_NEAR(test::MeasureTone(right, 48000, 2000.0).dominantHz, 2000.0, 10.0);
}

TEST_F(Mp3DecoderTest, UnplayableFilesGiveAReason)
{
    std::ofstream(folder_.File("empty.mp3")).flush();
    test::WriteBytes(folder_.File("text.mp3"), std::vector<std::uint8_t>(5000, 'x'));
    std::filesystem::create_directory(folder_.File("folder.mp3"));
    std::filesystem::create_symlink("/dev/null", folder_.File("null.mp3"));
    const std::string fifo = folder_.File("fifo.mp3");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        ErrorCode code;
    };
    for (const Case& c :
         {Case{"missing.mp3", ErrorCode::NotFound}, Case{"empty.mp3", ErrorCode::InvalidData},
          Case{"text.mp3", ErrorCode::InvalidData}, Case{"folder.mp3", ErrorCode::NotRegularFile},
          Case{"null.mp3", ErrorCode::NotRegularFile},
          Case{"fifo.mp3", ErrorCode::NotRegularFile}}) {
        Mp3Decoder decoder;
        // An open that waits for a FIFO's writer is set free by one, and fails the case.
        test::Watchdog watchdog(std::chrono::seconds(5), [&] {
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                ::close(writer);
            }
        });
        const Result<> result = decoder.Open(folder_.File(c.name));
        watchdog.Disarm();
        EXPECT_FALSE(watchdog.Fired()) << c.name << " blocked the open";
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.code(), c.code) << c.name << ": " << result.message();
        EXPECT_FALSE(result.message().empty()) << c.name;
        EXPECT_FALSE(decoder.IsOpen()) << c.name;
        std::vector<std::int16_t> buffer(100);
        EXPECT_TRUE(decoder.Read(buffer).end) << c.name;
    }
}

TEST_F(Mp3DecoderTest, ATruncatedFileDecodesUpToTheCut)
{
    std::vector<std::uint8_t> bytes = test::ReadBytes(tone_);
    const std::string cut = folder_.File("cut.mp3");
    bytes.resize(bytes.size() / 2 + 100);
    test::WriteBytes(cut, bytes);
    Mp3Decoder decoder;
    ASSERT_TRUE(decoder.Open(cut).ok());
    const std::vector<std::int16_t> all = DecodeAll(cut);
    EXPECT_GT(all.size(), 15000u);
    EXPECT_LT(all.size(), 30000u);
    EXPECT_EQ(static_cast<std::int64_t>(all.size()), decoder.LengthFrames());
}

} // namespace
} // namespace corvane::platform
