#include "recording/Recorder.h"

#include "ScriptedCaptureDevice.h"
#include "WavFixture.h"
#include "system/Files.h"

#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <numbers>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corvane::recording {
namespace {

using test::ScriptedCaptureDevice;
constexpr std::uint32_t kSecond = Recorder::kBlockBytes;
constexpr auto kWait = std::chrono::seconds(60);

// One recorder over a scripted device, writing into a temporary folder.
struct Rig {
    explicit Rig(ScriptedCaptureDevice::Script script, WavFileCalls calls = {})
        : device(std::move(script)),
          recorder(
              device, status, [this] { ++playerClosed; }, std::move(calls))
    {
    }
    ScriptedCaptureDevice device;
    StatusText status;
    int playerClosed = 0;
    Recorder recorder;
    test::TempFolder folder;
    std::string wav = folder.File("wav.wav");
};

// The file's header says exactly how many sample bytes follow it.
void ExpectConsistentFile(const std::vector<std::uint8_t>& bytes, std::int32_t seconds)
{
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(test::U32At(bytes, 40), static_cast<std::uint32_t>(seconds) * kSecond);
    EXPECT_EQ(test::U32At(bytes, 4), test::U32At(bytes, 40) + 36);
    EXPECT_EQ(bytes.size(), 44u + test::U32At(bytes, 40));
    const WavHeaderBytes expected = MakeWavHeader(static_cast<std::uint32_t>(seconds) * kSecond);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin()));
}

TEST(RecorderTest, NoBlockBeforeFinishGivesEmptyWav)
{
    Rig rig({});
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    EXPECT_EQ(rig.playerClosed, 1);
    EXPECT_EQ(rig.recorder.CaptureResult(), Recorder::kCaptureRunning);
    const platform::CaptureFormat format = rig.device.OpenedFormat();
    EXPECT_EQ(format.samplesPerSecond, 44100u);
    EXPECT_EQ(format.avgBytesPerSecond, 88200u);
    EXPECT_EQ(format.channels, 1u);
    EXPECT_EQ(format.bitsPerSample, 16u);
    EXPECT_EQ(format.blockAlign, 2u);
    // The first recording of a run has 44 zero bytes as its placeholder.
    EXPECT_EQ(test::ReadBytes(rig.wav), std::vector<std::uint8_t>(44, 0));

    EXPECT_EQ(rig.recorder.FinishRecording(), 0);
    const auto bytes = test::ReadBytes(rig.wav);
    ExpectConsistentFile(bytes, 0);
    EXPECT_EQ(bytes.size(), 44u);
    EXPECT_EQ(test::U32At(bytes, 4), 36u);
    EXPECT_FALSE(rig.device.IsOpen());
    EXPECT_FALSE(rig.device.BlockQueued());
}

TEST(RecorderTest, StopsAtThreeHundredSecondsWithTimeLimit)
{
    std::vector<std::u16string> statuses;
    StatusText* status = nullptr;
    ScriptedCaptureDevice::Script script;
    script.blocks = 305;
    script.afterEachBlock = [&] { statuses.push_back(status->Get()); };
    Rig rig(script);
    status = &rig.status;
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
    EXPECT_EQ(rig.device.BlocksDelivered(), 301); // the 301st is not queued again
    EXPECT_FALSE(rig.device.BlockQueued());
    ASSERT_EQ(statuses.size(), 301u);
    for (std::size_t i = 0; i < 300; ++i) {
        const std::string count = std::to_string(i + 1);
        ASSERT_EQ(statuses[i], std::u16string(count.begin(), count.end()));
    }
    EXPECT_EQ(statuses[300], u"Time Limit");
    EXPECT_EQ(rig.recorder.SecondsRecorded(), 300);

    EXPECT_EQ(rig.recorder.FinishRecording(), 300);
    EXPECT_EQ(rig.status.Get(), u"Time Limit");
    const auto bytes = test::ReadBytes(rig.wav);
    EXPECT_EQ(bytes.size(), 26'460'044u);
    EXPECT_EQ(test::U32At(bytes, 40), 26'460'000u);
    EXPECT_EQ(test::U32At(bytes, 4), 26'460'036u);
    ExpectConsistentFile(bytes, 300);
    // The seconds are in capture order.
    for (std::int16_t second = 1; second <= 300; second += 37) {
        EXPECT_EQ(test::SampleAt(bytes, static_cast<std::size_t>(second - 1) * 44100), second);
        EXPECT_EQ(test::SampleAt(bytes, static_cast<std::size_t>(second) * 44100 - 1), second);
    }
}

struct LimitCase {
    const char* what;
    std::int32_t set;      // given to SetTimeLimit
    std::int32_t expected; // the seconds the recording holds
    bool discardWrites;    // the sound is not written (a WAV file of 4 GiB), only counted
};

// Any limit behaves as the 300-second default: it holds exactly that many seconds, the block
// after them turns the status into "Time Limit" and is not queued again, a partly filled block
// at the stop does not pass it, and the header counts the seconds held. The longest a WAV file
// can hold keeps its header's 32-bit sizes right.
TEST(RecorderTest, AnyTimeLimitHoldsExactlyItsSeconds)
{
    const std::vector<LimitCase> cases = {
        {"15 minutes", 900, 900, false},
        {"beyond what a WAV file holds", Recorder::kLongestSeconds + 1000,
         Recorder::kLongestSeconds, true},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedCaptureDevice::Script script;
        script.blocks = c.expected + 5;
        script.partialAtStop = 1000;
        WavFileCalls calls;
        if (c.discardWrites) {
            calls.write = [](int, const void*, std::size_t size) {
                return static_cast<std::int64_t>(size);
            };
            calls.datasync = [](int) { return platform::Result<>(); };
        }
        Rig rig(script, calls);
        rig.recorder.SetLiveBacklogLimit(0);
        rig.recorder.SetTimeLimit(c.set);
        ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
        EXPECT_EQ(rig.recorder.TimeLimit(), c.expected);
        ASSERT_TRUE(rig.device.WaitUntilIdle(std::chrono::minutes(5)));
        EXPECT_EQ(rig.device.BlocksDelivered(), c.expected + 1);
        EXPECT_FALSE(rig.device.BlockQueued());
        EXPECT_EQ(rig.status.Get(), u"Time Limit");
        EXPECT_EQ(rig.recorder.FinishRecording(), c.expected);
        const auto bytes = test::ReadBytes(rig.wav);
        const std::uint64_t data = static_cast<std::uint64_t>(c.expected) * kSecond;
        EXPECT_EQ(test::U32At(bytes, 40), data);
        EXPECT_EQ(test::U32At(bytes, 4), data + 36);
        EXPECT_LT(data + 44, std::uint64_t{1} << 32);
        if (!c.discardWrites) {
            ExpectConsistentFile(bytes, c.expected);
        }
    }
}

// A sample that tells where it was read: the n-th sample since the device opened.
std::int16_t NthSample(std::int64_t n)
{
    return static_cast<std::int16_t>(n % 30000 + 1);
}

struct PauseCase {
    const char* what;
    std::uint32_t partialBytes; // what each stop (a pause, the end) finds in the block
    int blocksBefore;           // full blocks before the pause
    int blocksAfter;            // ... and after the resume
};

// Paused time is neither kept nor counted: the file holds every sample read before the pause
// and after it, in order and with nothing between them, the last second completed with silence.
TEST(RecorderTest, PauseJoinsTheSoundSampleToSample)
{
    const std::vector<PauseCase> cases = {
        {"a pause inside a second", 1000, 2, 3},
        {"a pause at a second's end", 0, 2, 2},
        {"a pause before the first block", 88198, 0, 1},
    };
    for (const PauseCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedCaptureDevice::Script script;
        script.blocks = c.blocksBefore;
        script.partialAtStop = c.partialBytes;
        script.fill = [](std::int64_t first, std::span<std::int16_t> samples) {
            for (std::size_t i = 0; i < samples.size(); ++i) {
                samples[i] = NthSample(first + static_cast<std::int64_t>(i));
            }
        };
        Rig rig(script);
        // Each whole block a second after the last; ten minutes pass while paused, which is
        // no sound dropped.
        std::int64_t clockSeconds = 0;
        rig.recorder.SetSteadyClock([&clockSeconds] {
            return std::chrono::steady_clock::time_point(
                std::chrono::seconds(1000 + clockSeconds++));
        });
        ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
        ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
        ASSERT_TRUE(rig.recorder.Pause());
        clockSeconds += 600;
        EXPECT_TRUE(rig.recorder.Paused());
        EXPECT_FALSE(rig.recorder.Pause());
        // While paused the device reads nothing, however much the script would give.
        rig.device.AllowBlocks(c.blocksBefore + c.blocksAfter);
        ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
        EXPECT_EQ(rig.device.BlocksDelivered(), c.blocksBefore);
        EXPECT_EQ(rig.recorder.SecondsRecorded(), c.blocksBefore);

        ASSERT_TRUE(rig.recorder.Resume());
        EXPECT_FALSE(rig.recorder.Paused());
        ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
        EXPECT_EQ(rig.device.BlocksDelivered(), c.blocksBefore + c.blocksAfter);
        EXPECT_EQ(rig.recorder.SecondsDropped(), 0);

        const std::int64_t read = std::int64_t{c.blocksBefore + c.blocksAfter} * 44100 +
                                  2 * std::int64_t{c.partialBytes / 2};
        const auto seconds = static_cast<std::int32_t>((read + 44099) / 44100);
        EXPECT_EQ(rig.recorder.FinishRecording(), seconds);
        const auto bytes = test::ReadBytes(rig.wav);
        ExpectConsistentFile(bytes, seconds);
        std::int64_t wrong = 0;
        for (std::int64_t n = 0; n < std::int64_t{seconds} * 44100; ++n) {
            const std::int16_t expected = n < read ? NthSample(n) : 0;
            wrong += test::SampleAt(bytes, static_cast<std::size_t>(n)) != expected ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(RecorderTest, SecondRecordingStartsWithPreviousFinalHeaderAsPlaceholder)
{
    ScriptedCaptureDevice::Script script;
    script.blocks = 2;
    Rig rig(script);
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
    ASSERT_EQ(rig.recorder.FinishRecording(), 2);
    const WavHeaderBytes first = rig.recorder.WavHeaderImage();
    EXPECT_EQ(first, MakeWavHeader(2 * kSecond));

    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
    // The writer may still be appending the new seconds; the placeholder is there already.
    const auto during = test::ReadBytes(rig.wav);
    ASSERT_GE(during.size(), 44u);
    ASSERT_LE(during.size(), 44u + 2 * kSecond); // emptied, then at most two new seconds
    EXPECT_TRUE(std::equal(first.begin(), first.end(), during.begin()));
    EXPECT_EQ(rig.playerClosed, 2);
    EXPECT_EQ(rig.recorder.FinishRecording(), 2);
    ExpectConsistentFile(test::ReadBytes(rig.wav), 2);
}

TEST(RecorderTest, MessagesOtherThanDataAreIgnored)
{
    ScriptedCaptureDevice::Script script;
    script.blocks = 3;
    script.messagesBeforeEachBlock = {958, 959, 0, 123, 0xFFFFFFFF};
    Rig rig(script);
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
    EXPECT_EQ(rig.status.Get(), u"3");
    EXPECT_EQ(rig.recorder.FinishRecording(), 3);
    ExpectConsistentFile(test::ReadBytes(rig.wav), 3);
    EXPECT_FALSE(rig.recorder.CaptureError());
}

// Whichever step of opening the device fails, the recording still ends with a valid empty file
// and the code and the device's message are there for the window to show.
TEST(RecorderTest, DeviceThatFailsToOpenQueueOrStartStillEndsWithEmptyHeader)
{
    struct Case {
        bool failOpen, failAddBuffer, failStart;
        int code;
    };
    for (const Case c :
         {Case{true, false, false, 1}, Case{false, true, false, 2}, Case{false, false, true, 3}}) {
        SCOPED_TRACE(c.code);
        ScriptedCaptureDevice::Script script;
        script.blocks = 5;
        script.failOpen = c.failOpen;
        script.failAddBuffer = c.failAddBuffer;
        script.failStart = c.failStart;
        Rig rig(script);
        ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
        EXPECT_EQ(rig.recorder.CaptureResult(), c.code);
        ASSERT_TRUE(rig.recorder.CaptureError());
        EXPECT_NE(rig.recorder.CaptureError()->message.find("scripted"), std::string::npos);
        ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
        EXPECT_EQ(rig.recorder.FinishRecording(), 0);
        ExpectConsistentFile(test::ReadBytes(rig.wav), 0);
        EXPECT_FALSE(rig.device.IsOpen());
        EXPECT_FALSE(rig.device.BlockQueued());
    }
}

// The block that stopping hands back partly filled becomes one more whole second: what was
// captured, then silence, never what the buffer held from the second before.
TEST(RecorderTest, PartlyFilledLastBlockIsAppendedWithSilence)
{
    ScriptedCaptureDevice::Script script;
    script.blocks = 2;
    script.partialAtStop = 1000;
    Rig rig(script);
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
    EXPECT_EQ(rig.recorder.FinishRecording(), 3);
    const auto bytes = test::ReadBytes(rig.wav);
    ExpectConsistentFile(bytes, 3);
    EXPECT_EQ(test::SampleAt(bytes, 2 * 44100 - 1), 2);
    EXPECT_EQ(test::SampleAt(bytes, 2 * 44100), ScriptedCaptureDevice::kPartialSample);
    EXPECT_EQ(test::SampleAt(bytes, 2 * 44100 + 499), ScriptedCaptureDevice::kPartialSample);
    for (std::size_t i = 2 * 44100 + 500; i < 3 * 44100; ++i) {
        ASSERT_EQ(test::SampleAt(bytes, i), 0) << i;
    }
    EXPECT_FALSE(rig.device.BlockQueued());
}

TEST(RecorderTest, PartlyFilledBlockDoesNotPassTheLimit)
{
    ScriptedCaptureDevice::Script script;
    script.blocks = 300;
    script.partialAtStop = 1000;
    Rig rig(script);
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
    EXPECT_EQ(rig.recorder.FinishRecording(), 300);
    EXPECT_EQ(rig.status.Get(), u"Time Limit");
    ExpectConsistentFile(test::ReadBytes(rig.wav), 300);
}

// A marker made while recording takes the recorded time: within a block of the sound delivered
// when the key was pressed, and never past the limit.
TEST(RecorderTest, MarkerTimeIsWithinABlockOfTheSoundSoFar)
{
    ScriptedCaptureDevice::Script script;
    script.blocks = 303;
    std::vector<std::uint32_t> times; // after each block, on the device's thread
    Recorder* recorder = nullptr;
    script.afterEachBlock = [&] { times.push_back(recorder->RecordedMilliseconds()); };
    Rig rig(script);
    recorder = &rig.recorder;
    EXPECT_EQ(rig.recorder.RecordedMilliseconds(), 0u);
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
    ASSERT_GE(times.size(), 300u); // the device may stop at the limit
    for (std::size_t k = 1; k <= times.size(); ++k) {
        const auto expected = static_cast<std::int64_t>(std::min<std::size_t>(k, 300) * 1000);
        EXPECT_LE(std::abs(static_cast<std::int64_t>(times[k - 1]) - expected), 1000) << k;
        EXPECT_LE(times[k - 1], 300000u);
    }
    rig.recorder.FinishRecording();
}

TEST(RecorderTest, DeviceFailingMidwayKeepsDeliveredSecondsAndTellsWhy)
{
    ScriptedCaptureDevice::Script script;
    script.blocks = 5;
    script.failAfterBlocks = 2;
    Rig rig(script);
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
    ASSERT_TRUE(rig.recorder.CaptureError());
    EXPECT_EQ(rig.recorder.CaptureError()->code, platform::ErrorCode::DeviceFailed);
    EXPECT_EQ(rig.recorder.FinishRecording(), 2);
    ASSERT_TRUE(rig.recorder.CaptureError());
    EXPECT_EQ(rig.recorder.CaptureError()->code, platform::ErrorCode::DeviceFailed);
    ExpectConsistentFile(test::ReadBytes(rig.wav), 2);
}

TEST(RecorderTest, WavFileThatCannotBeCreatedIsReportedAndNoCaptureStarts)
{
    ScriptedCaptureDevice::Script script;
    script.blocks = 5;
    Rig rig(script);
    const std::string wav = rig.folder.File("missing/wav.wav");
    EXPECT_FALSE(rig.recorder.BeginRecording(wav));
    ASSERT_TRUE(rig.recorder.FileError());
    EXPECT_EQ(rig.recorder.FileError()->code, platform::ErrorCode::NotFound);
    EXPECT_FALSE(rig.device.IsOpen());
    EXPECT_EQ(rig.recorder.FinishRecording(), 0);
    EXPECT_FALSE(std::filesystem::exists(wav));

    // The next recording into a good path works normally.
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    EXPECT_FALSE(rig.recorder.FileError());
    ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
    EXPECT_EQ(rig.recorder.FinishRecording(), 5);
    ExpectConsistentFile(test::ReadBytes(rig.wav), 5);
}

// A full disk (here: a file size limit) stops the appending; the header still matches what the
// file holds, and the error is kept for the caller. Runs in a child process for the limit.
TEST(RecorderTest, FailedWriteIsNotCountedAndHeaderMatchesFile)
{
    test::TempFolder folder;
    const std::string wav = folder.File("wav.wav");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t limit = 44 + 2 * kSecond + kSecond / 2;
        const rlimit fileSize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) {
            _exit(10);
        }
        ScriptedCaptureDevice::Script script;
        script.blocks = 5;
        ScriptedCaptureDevice device(script);
        StatusText status;
        Recorder recorder(device, status, [] {});
        if (!recorder.BeginRecording(wav) || !device.WaitUntilIdle(kWait)) {
            _exit(11);
        }
        const int seconds = recorder.FinishRecording();
        const auto bytes = test::ReadBytes(wav);
        if (seconds != 2) {
            _exit(12);
        }
        if (bytes.size() != 44 + 2 * kSecond || test::U32At(bytes, 40) != 2 * kSecond) {
            _exit(13);
        }
        if (!recorder.FileError() || recorder.FileError()->message != std::strerror(EFBIG)) {
            _exit(14);
        }
        if (status.Get() != u"2") {
            _exit(15);
        }
        _exit(0);
    }
    int result = 0;
    ASSERT_EQ(waitpid(child, &result, 0), child);
    ASSERT_TRUE(WIFEXITED(result));
    EXPECT_EQ(WEXITSTATUS(result), 0);
}

// Stopping while blocks pour in, at many different moments, with a device that hands the last
// block back inside Stop and one that hands it back after Stop returned.
TEST(RecorderTest, StopRacingBlockDeliveryKeepsFileConsistent)
{
    std::mt19937 random(20240517);
    for (int round = 0; round < 150; ++round) {
        SCOPED_TRACE(round);
        ScriptedCaptureDevice::Script script;
        script.blocks = 1000;
        script.interval = std::chrono::microseconds(random() % 400);
        script.partialAtStop = (random() % 3 == 0) ? 0 : 2 + 2 * (random() % 44000);
        script.lateHandBack = round % 2 == 1;
        script.messagesBeforeEachBlock = {958};
        Rig rig(script);
        ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        const std::int32_t seconds = rig.recorder.FinishRecording();
        EXPECT_LE(seconds, Recorder::kDefaultLimitSeconds);
        EXPECT_FALSE(rig.device.IsOpen());
        EXPECT_FALSE(rig.device.BlockQueued());
        ExpectConsistentFile(test::ReadBytes(rig.wav), seconds);
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
}

// A gate that holds a thread until the test opens it.
class Gate {
public:
    void Wait()
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// A disk that stalls on the second second: capture goes on meanwhile (every block is taken,
// counted and queued again), and once the disk answers the file has every second in order.
TEST(RecorderTest, StalledWriterHoldsUpNeitherCaptureNorLosesASecond)
{
    Gate disk;
    int writes = 0;
    WavFileCalls calls;
    calls.write = [&](int fd, const void* data, std::size_t size) {
        if (++writes == 2) {
            disk.Wait();
        }
        return ::write(fd, data, size);
    };
    ScriptedCaptureDevice::Script script;
    script.blocks = 12;
    script.partialAtStop = 2000;
    Rig rig(script, calls);
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    // With the writer on the capture thread this would never get idle.
    const bool captured = rig.device.WaitUntilIdle(std::chrono::seconds(20));
    const std::u16string status = rig.status.Get();
    disk.Open();
    ASSERT_TRUE(captured);
    EXPECT_EQ(rig.device.BlocksDelivered(), 12);
    EXPECT_EQ(status, u"12");
    EXPECT_EQ(rig.recorder.FinishRecording(), 13);
    const auto bytes = test::ReadBytes(rig.wav);
    ExpectConsistentFile(bytes, 13);
    for (std::int16_t second = 1; second <= 12; ++second) {
        ASSERT_EQ(test::SampleAt(bytes, static_cast<std::size_t>(second - 1) * 44100), second);
        ASSERT_EQ(test::SampleAt(bytes, static_cast<std::size_t>(second) * 44100 - 1), second);
    }
    EXPECT_EQ(test::SampleAt(bytes, 12 * 44100), ScriptedCaptureDevice::kPartialSample);
}

// A power cut loses at most the sound since the last sync: the data reaches the disk after every
// second written, and no second waits for the end of the recording.
TEST(RecorderTest, WavDataIsSyncedAfterEverySecond)
{
    std::vector<char> calls; // 'w' a second written, 's' a sync
    WavFileCalls seam;
    seam.write = [&](int fd, const void* data, std::size_t size) {
        calls.push_back('w');
        return ::write(fd, data, size);
    };
    seam.datasync = [&](int fd) {
        calls.push_back('s');
        return platform::SyncData(fd);
    };
    ScriptedCaptureDevice::Script script;
    script.blocks = 7;
    script.partialAtStop = 500;
    Rig rig(script, seam);
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
    EXPECT_EQ(rig.recorder.FinishRecording(), 8);
    std::string sequence(calls.begin(), calls.end());
    EXPECT_EQ(sequence, "wswswswswswswsws");
}

// What a live sink gets: exactly the seconds of the WAV file, the partly filled last one
// included; one that fails or falls too far behind is left out, and the WAV file is complete
// all the same.
TEST(RecorderTest, LiveSinkGetsEverySecondOrIsLeftOut)
{
    struct Sink final : SoundSink {
        bool Write(std::span<const std::byte> second) override
        {
            if (stall) {
                stall->Wait();
            }
            if (++seconds == failAt) {
                return false;
            }
            bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(second.data()),
                         reinterpret_cast<const std::uint8_t*>(second.data()) + second.size());
            return true;
        }
        int seconds = 0;
        int failAt = -1;
        Gate* stall = nullptr;
        std::vector<std::uint8_t> bytes;
    };
    struct Case {
        const char* name;
        int failAt;
        bool stall;
        bool complete;
    };
    for (const Case c : {Case{"keeps up", -1, false, true}, Case{"fails", 3, false, false},
                         Case{"falls behind", -1, true, false}}) {
        SCOPED_TRACE(c.name);
        Gate gate;
        Sink sink;
        sink.failAt = c.failAt;
        sink.stall = c.stall ? &gate : nullptr;
        ScriptedCaptureDevice::Script script;
        script.blocks = static_cast<int>(Recorder::kLiveBacklogLimit) + 10;
        script.partialAtStop = 3000;
        Rig rig(script);
        // The scripted blocks come far faster than one a second: only the stalled sink may be
        // left behind, not one whose worker a busy machine happens to schedule late.
        if (!c.stall) {
            rig.recorder.SetLiveBacklogLimit(0);
        }
        ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav, &sink));
        const bool idle = rig.device.WaitUntilIdle(kWait);
        gate.Open();
        ASSERT_TRUE(idle);
        const std::int32_t seconds = rig.recorder.FinishRecording();
        EXPECT_EQ(seconds, script.blocks + 1);
        const auto wav = test::ReadBytes(rig.wav);
        ExpectConsistentFile(wav, seconds);
        EXPECT_EQ(rig.recorder.LiveSinkComplete(), c.complete);
        if (c.complete) {
            EXPECT_TRUE(
                std::equal(sink.bytes.begin(), sink.bytes.end(), wav.begin() + 44, wav.end()));
            EXPECT_EQ(sink.bytes.size() + 44, wav.size());
        }
    }
}

// The level meter taps the periods of the device: a -6 dBFS tone reads -6 dBFS, the scripted
// pattern of tiny values (1, 2, ...) reads as no sound arriving, silent throughout.
TEST(RecorderTest, LevelFollowsTheSoundOfThePeriods)
{
    for (const bool tone : {true, false}) {
        SCOPED_TRACE(tone);
        ScriptedCaptureDevice::Script script;
        script.blocks = 4;
        if (tone) {
            script.fill = [](std::int64_t first, std::span<std::int16_t> samples) {
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    const double t =
                        static_cast<double>(first + static_cast<std::int64_t>(i)) / 44100;
                    samples[i] = static_cast<std::int16_t>(
                        std::lround(16422 * std::sin(2 * std::numbers::pi * 440 * t)));
                }
            };
        }
        Rig rig(script);
        ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
        ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
        const InputLevel level = rig.recorder.Level();
        if (tone) {
            EXPECT_NEAR(level.peakDbfs, -6.0, 0.1);
        } else {
            EXPECT_NEAR(level.peakDbfs, 20 * std::log10(4.0 / 32768), 0.01);
        }
        EXPECT_EQ(level.noSoundArriving, !tone);
        EXPECT_EQ(level.silentThroughout, !tone);
        rig.recorder.FinishRecording();
    }
}

// Only the seconds the recording keeps count towards its silence: not sound read once it holds
// 300 seconds (in the block it refuses, or in the one Stop hands back then), nor seconds the disk
// did not take; within the limit the block Stop hands back counts. From the limit on, the meter
// reads digital silence with no warning, whatever still arrives.
TEST(RecorderTest, OnlyTheSoundKeptCountsAndTheMeterStopsAtTheLimit)
{
    struct Case {
        const char* name;
        int blocks;
        int silentSeconds;
        std::uint32_t partialAtStop;
        int writableSeconds; // the disk takes so many seconds (-1: all)
        std::int32_t seconds;
        bool holdsSound;
    };
    const Case cases[] = {
        {"sound only past the limit", 302, 300, 0, -1, 300, false},
        {"sound only in the block Stop hands back past the limit", 300, 300, 1000, -1, 300, false},
        {"sound in the last second kept", 301, 299, 0, -1, 300, true},
        {"sound only in the block Stop hands back", 2, 2, 1000, -1, 3, true},
        {"sound only in seconds the disk refused", 5, 2, 0, 2, 2, false},
        {"silent throughout", 3, 99, 1000, -1, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCaptureDevice::Script script;
        script.blocks = c.blocks;
        script.partialAtStop = c.partialAtStop;
        script.fill = ScriptedCaptureDevice::SilenceThenTone(c.silentSeconds);
        WavFileCalls calls;
        if (c.writableSeconds >= 0) {
            calls.write = [left = std::int64_t{c.writableSeconds} * kSecond](
                              int fd, const void* data, std::size_t size) mutable -> std::int64_t {
                if (left == 0) {
                    errno = ENOSPC;
                    return -1;
                }
                const auto written =
                    ::write(fd, data, std::min(size, static_cast<std::size_t>(left)));
                left -= std::max<std::int64_t>(written, 0);
                return written;
            };
        }
        Rig rig(script, calls);
        ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
        ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
        if (c.seconds == Recorder::kDefaultLimitSeconds) {
            const InputLevel level = rig.recorder.Level();
            EXPECT_EQ(level.peakDbfs, -INFINITY);
            EXPECT_FALSE(level.noSoundArriving);
        }
        EXPECT_EQ(rig.recorder.FinishRecording(), c.seconds);
        EXPECT_EQ(rig.recorder.HoldsSound(), c.holdsSound);
    }
}

// A take filter that keeps the captured samples from `skip` on (waiting until then) and holds
// the last `holdBack` of them until Finish, like a filter with a processing delay.
class SkippingFilter final : public TakeFilter {
public:
    SkippingFilter(std::size_t skip, std::size_t holdBack) : skip_(skip), holdBack_(holdBack) {}
    void Begin() override
    {
        seen_ = 0;
        held_.clear();
        ++begun;
    }
    void Process(std::span<const std::int16_t> captured, TakeOutput& take) override
    {
        for (const std::int16_t sample : captured) {
            if (seen_++ >= skip_) {
                held_.push_back(sample);
            }
        }
        processed.push_back(captured.size());
        if (held_.size() > holdBack_) {
            const std::size_t ready = held_.size() - holdBack_;
            take.Take(std::span(held_).first(ready));
            held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(ready));
        }
    }
    void Finish(TakeOutput& take) override
    {
        take.Take(held_);
        held_.clear();
    }
    Phase CurrentPhase() const override { return Phase::Waiting; }

    int begun = 0;
    std::vector<std::size_t> processed; // the length of each Process call
private:
    std::size_t skip_, holdBack_, seen_ = 0;
    std::vector<std::int16_t> held_;
};

// With a filter, the file holds what the filter kept, in whole seconds, counted as kept: the
// partly filled last block reaches the filter as it is (not completed with silence), what the
// filter held back comes out at the end, and the last second is completed with silence. The
// live sink gets the same seconds as the file. A filter that keeps nothing leaves a file
// without sound; the 300-second limit counts what is kept.
TEST(RecorderTest, TakeFilterDecidesWhatIsKeptAndCounted)
{
    struct Sink final : SoundSink {
        bool Write(std::span<const std::byte> second) override
        {
            const auto* data = reinterpret_cast<const std::uint8_t*>(second.data());
            bytes.insert(bytes.end(), data, data + second.size());
            return true;
        }
        std::vector<std::uint8_t> bytes;
    };
    struct Case {
        const char* name;
        int blocks;
        std::size_t skip;
        std::int32_t seconds;
        std::u16string status;
    };
    for (const Case& c :
         {Case{"skips 1.5 s", 3, 66150, 2, u"2"}, Case{"keeps nothing", 4, 1'000'000, 0, u""},
          Case{"the limit", 305, 22050, 300, u"Time Limit"}}) {
        SCOPED_TRACE(c.name);
        ScriptedCaptureDevice::Script script;
        script.blocks = c.blocks;
        script.partialAtStop = 1000;
        Rig rig(script);
        SkippingFilter filter(c.skip, 1000);
        rig.recorder.SetTakeFilter(&filter);
        rig.recorder.SetLiveBacklogLimit(0);
        Sink live;
        ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav, &live));
        EXPECT_EQ(filter.begun, 1);
        EXPECT_EQ(rig.recorder.TakePhase(), TakeFilter::Phase::Waiting);
        ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
        EXPECT_EQ(rig.recorder.FinishRecording(), c.seconds);
        EXPECT_EQ(rig.recorder.TakePhase(), TakeFilter::Phase::Taking);
        EXPECT_EQ(rig.status.Get(), c.status);
        const auto bytes = test::ReadBytes(rig.wav);
        ExpectConsistentFile(bytes, c.seconds);
        EXPECT_TRUE(rig.recorder.LiveSinkComplete());
        EXPECT_TRUE(
            std::equal(live.bytes.begin(), live.bytes.end(), bytes.begin() + 44, bytes.end()));
        EXPECT_EQ(rig.recorder.HoldsSound(), c.seconds > 0);
        if (c.blocks == 3) {
            EXPECT_EQ(filter.processed, (std::vector<std::size_t>{44100, 44100, 44100, 500}));
            EXPECT_EQ(test::SampleAt(bytes, 0), 2); // the second half of the second block
            EXPECT_EQ(test::SampleAt(bytes, 22049), 2);
            EXPECT_EQ(test::SampleAt(bytes, 22050), 3);
            EXPECT_EQ(test::SampleAt(bytes, 66149), 3);
            EXPECT_EQ(test::SampleAt(bytes, 66150), ScriptedCaptureDevice::kPartialSample);
            EXPECT_EQ(test::SampleAt(bytes, 66649), ScriptedCaptureDevice::kPartialSample);
            EXPECT_EQ(test::SampleAt(bytes, 66650), 0);
            EXPECT_EQ(test::SampleAt(bytes, 88199), 0);
        }
    }
    // Without a filter again, everything is kept as before.
    ScriptedCaptureDevice::Script script;
    script.blocks = 2;
    Rig rig(script);
    SkippingFilter filter(1'000'000, 0);
    rig.recorder.SetTakeFilter(&filter);
    rig.recorder.SetTakeFilter(nullptr);
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
    EXPECT_EQ(rig.recorder.FinishRecording(), 2);
    EXPECT_EQ(filter.begun, 0);
}

// Sound dropped while capture fell behind (a stopped process, a stalled server) shows as seconds
// that arrive late for good; a stall whose sound arrives in a burst afterwards loses nothing.
// The clock stands in for the arrival of each whole second: one second apart, with the jumps of
// each case.
TEST(RecorderTest, SoundThatArrivesLateForGoodIsCountedAsDropped)
{
    struct Case {
        const char* what;
        std::vector<int> arrivals; // seconds after the first, of each whole second
        std::int32_t dropped;
    };
    const std::vector<Case> cases{
        {"steady", {0, 1, 2, 3, 4, 5}, 0},
        {"within the buffers' slack", {0, 1, 2, 4, 5, 6}, 0},
        {"a stall of 10 s whose sound was dropped", {0, 1, 2, 13, 14, 15}, 10},
        {"a stall of 6 s whose sound arrived late", {0, 1, 8, 8, 8, 8, 8, 8, 8}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedCaptureDevice::Script script;
        script.blocks = static_cast<int>(c.arrivals.size());
        Rig rig(script);
        std::size_t next = 0;
        rig.recorder.SetSteadyClock([&] {
            const int at = c.arrivals[std::min(next++, c.arrivals.size() - 1)];
            return std::chrono::steady_clock::time_point(std::chrono::seconds(1000 + at));
        });
        ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
        ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
        EXPECT_EQ(rig.recorder.SecondsDropped(), c.dropped);
        rig.recorder.FinishRecording();
        EXPECT_EQ(next, c.arrivals.size()); // once per whole second
        EXPECT_EQ(rig.recorder.SecondsRecorded(), static_cast<std::int32_t>(c.arrivals.size()));
    }
    // A take that waits keeps fewer seconds than arrive on time: that is no loss.
    ScriptedCaptureDevice::Script script;
    script.blocks = 8;
    Rig rig(script);
    int next = 0;
    rig.recorder.SetSteadyClock(
        [&] { return std::chrono::steady_clock::time_point(std::chrono::seconds(1000 + next++)); });
    SkippingFilter filter(5 * 44100, 0);
    rig.recorder.SetTakeFilter(&filter);
    ASSERT_TRUE(rig.recorder.BeginRecording(rig.wav));
    ASSERT_TRUE(rig.device.WaitUntilIdle(kWait));
    EXPECT_EQ(rig.recorder.FinishRecording(), 3);
    EXPECT_EQ(rig.recorder.SecondsDropped(), 0);
    EXPECT_EQ(next, 8);
}

} // namespace
} // namespace corvane::recording
