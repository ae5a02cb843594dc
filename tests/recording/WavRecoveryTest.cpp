#include "recording/WavRecovery.h"

#include "Mp3Decode.h"
#include "Mp3FrameWalker.h"
#include "ScriptedCaptureDevice.h"
#include "TestTime.h"
#include "WavFixture.h"
#include "recording/Recorder.h"
#include "recording/WavHeader.h"

#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace corvane::recording {
namespace {

constexpr std::size_t kSecond = 88200;

// A leftover as a crash leaves it: the placeholder header (zeros, or an earlier recording's
// final header) and the samples written until then.
void WriteLeftover(const std::string& path, std::vector<std::uint8_t> placeholder,
                   std::size_t sampleBytes)
{
    std::vector<std::uint8_t> bytes = std::move(placeholder);
    bytes.resize(44);
    const auto tone = test::MakeTone(1000, 44100, (sampleBytes + 1) / 2);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(tone.data());
    bytes.insert(bytes.end(), raw, raw + sampleBytes);
    test::WriteBytes(path, bytes);
}

void SetModificationTime(const std::string& path, std::time_t when)
{
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

using test::LocalMoment;

TEST(WavRecoveryTest, LeftoverIsRepairedToItsLengthAndConvertedUnderItsLastWrite)
{
    test::TempFolder folder;
    const std::string dir = folder.Path() + "/";
    const auto earlierHeader = MakeWavHeader(5 * kSecond);
    for (const auto& placeholder :
         {std::vector<std::uint8_t>(44, 0),
          std::vector<std::uint8_t>(earlierHeader.begin(), earlierHeader.end())}) {
        WriteLeftover(dir + "wav.wav", placeholder, 2 * kSecond + 1000);
        SetModificationTime(dir + "wav.wav", LocalMoment(2016, 5, 17, 14, 5, 9));

        const RecoveryOutcome outcome = RecoverLeftoverRecording(dir, 32);
        ASSERT_EQ(outcome.kind, RecoveryOutcome::Kind::Converted) << outcome.message;
        EXPECT_EQ(outcome.seconds, 2);
        EXPECT_EQ(outcome.soundBytes, 2 * kSecond + 1000);
        EXPECT_FALSE(std::filesystem::exists(dir + "wav.wav"));
        const std::string mp3 = outcome.conversion.mp3Path;
        EXPECT_EQ(std::filesystem::path(mp3).filename(), "2016-05-17 14.05.09.mp3");
        EXPECT_TRUE(test::WalkMp3File(mp3).addsUp);
        const test::DecodedMp3 decoded = test::DecodeMp3File(mp3);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_GE(decoded.samples.size(), 2 * 44100u);
        std::filesystem::remove(mp3);
    }
}

// A crash within the first second, or half a second after it (the last second's write cut
// short): what reached the disk is recovered to its last whole sample, and a file without a
// single sample is deleted with a message saying that nothing could be kept.
TEST(WavRecoveryTest, PartOfASecondIsRecoveredAndNoSoundAtAllIsSaid)
{
    test::TempFolder folder;
    const std::string dir = folder.Path() + "/";
    struct Case {
        std::size_t bytes;
        std::uint32_t recovered; // 0: deleted
    };
    for (const Case c : {Case{0, 0}, Case{1, 0}, Case{kSecond - 2, kSecond - 2},
                         Case{kSecond + kSecond / 2 + 1, kSecond + kSecond / 2}}) {
        SCOPED_TRACE(c.bytes);
        WriteLeftover(dir + "wav.wav", {}, c.bytes);
        const RecoveryOutcome outcome = RecoverLeftoverRecording(dir, 32);
        EXPECT_FALSE(std::filesystem::exists(dir + "wav.wav"));
        if (c.recovered == 0) {
            EXPECT_EQ(outcome.kind, RecoveryOutcome::Kind::Removed);
            EXPECT_NE(outcome.message.find("nothing of it could be kept"), std::string::npos)
                << outcome.message;
            continue;
        }
        ASSERT_EQ(outcome.kind, RecoveryOutcome::Kind::Converted) << outcome.message;
        EXPECT_EQ(outcome.soundBytes, c.recovered);
        const test::DecodedMp3 decoded = test::DecodeMp3File(outcome.conversion.mp3Path);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_GE(decoded.samples.size(), c.recovered / 2);
        EXPECT_LT(decoded.samples.size(), c.recovered / 2 + 3 * 1152);
        std::filesystem::remove(outcome.conversion.mp3Path);
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(WavRecoveryTest, NoLeftoverNothingHappens)
{
    test::TempFolder folder;
    EXPECT_EQ(RecoverLeftoverRecording(folder.Path() + "/", 32).kind, RecoveryOutcome::Kind::None);
    EXPECT_EQ(RecoverLeftoverRecording(folder.Path() + "/missing/", 32).kind,
              RecoveryOutcome::Kind::None);
}

TEST(WavRecoveryTest, LeftoverThatCannotBeConvertedIsKeptWithAMatchingHeader)
{
    test::TempFolder folder;
    const std::string dir = folder.Path() + "/";
    WriteLeftover(dir + "wav.wav", {}, kSecond + 7);
    SetModificationTime(dir + "wav.wav", LocalMoment(2016, 5, 17, 14, 5, 9));

    const RecoveryOutcome outcome = RecoverLeftoverRecording(dir, 100);
    ASSERT_EQ(outcome.kind, RecoveryOutcome::Kind::Kept);
    const std::string kept = dir + "/2016-05-17 14.05.09.wav";
    EXPECT_EQ(outcome.conversion.keptWavPath, kept);
    const auto bytes = test::ReadBytes(kept);
    ASSERT_EQ(bytes.size(), 44 + kSecond + 6); // the odd last byte cut off
    const auto header = MakeWavHeader(kSecond + 6);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    EXPECT_NE(outcome.message.find("100 kbit/s"), std::string::npos) << outcome.message;
}

TEST(WavRecoveryTest, FolderInTheWayIsLeftAloneAndReported)
{
    test::TempFolder folder;
    const std::string dir = folder.Path() + "/";
    std::filesystem::create_directory(dir + "wav.wav");
    const RecoveryOutcome outcome = RecoverLeftoverRecording(dir, 32);
    EXPECT_EQ(outcome.kind, RecoveryOutcome::Kind::Untouched);
    EXPECT_FALSE(outcome.message.empty());
    EXPECT_TRUE(std::filesystem::is_directory(dir + "wav.wav"));
}

// A second running program must neither empty nor recover a file that is being recorded into:
// the recorder holds a lock on it for as long as it records.
TEST(WavRecoveryTest, FileBeingRecordedIntoIsNeitherRecoveredNorEmptied)
{
    test::TempFolder folder;
    const std::string dir = folder.Path() + "/";
    const std::string wav = dir + "wav.wav";
    WriteLeftover(wav, {}, 2 * kSecond);
    const auto before = test::ReadBytes(wav);

    const int holder = ::open(wav.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

    const RecoveryOutcome outcome = RecoverLeftoverRecording(dir, 32);
    EXPECT_EQ(outcome.kind, RecoveryOutcome::Kind::Untouched);
    EXPECT_NE(outcome.message.find("another running Corvane"), std::string::npos)
        << outcome.message;

    test::ScriptedCaptureDevice::Script script;
    script.blocks = 1;
    test::ScriptedCaptureDevice device(script);
    StatusText status;
    Recorder recorder(device, status, [] {});
    EXPECT_FALSE(recorder.BeginRecording(wav));
    ASSERT_TRUE(recorder.FileError());
    EXPECT_EQ(recorder.FileError()->code, platform::ErrorCode::Busy);
    recorder.FinishRecording();
    EXPECT_EQ(test::ReadBytes(wav), before);

    ::close(holder);
    EXPECT_TRUE(recorder.BeginRecording(wav)); // free again once the other lets go
    recorder.FinishRecording();
}

} // namespace
} // namespace corvane::recording
