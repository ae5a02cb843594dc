// What another local user, or a stray program, can leave in the storage folder under the names a
// recording works with (wav.wav, wav.mp3.part, wav.saved): a symbolic link to a file elsewhere, a
// FIFO, or either swapped in between a check and an open. Nothing is written through a link,
// nothing waits on a FIFO, and the recording is saved as a plain file.
#include "Mp3Decode.h"
#include "ScriptedCaptureDevice.h"
#include "TestFiles.h"
#include "Watchdog.h"
#include "WavFixture.h"
#include "recording/LiveMp3Writer.h"
#include "recording/Recorder.h"
#include "recording/RecordingConversion.h"
#include "recording/RecordingPaths.h"
#include "recording/WavRecovery.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace corvane::recording {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
constexpr platform::SystemTime kStop{2016, 5, 2, 17, 14, 5, 9, 0};
const std::string kOutsideText = "a file outside the storage folder\n";

enum class Kind { Link, Fifo };

// A file outside the storage folder, and what a test puts in the way under a working name.
struct Hostile {
    test::TempFolder elsewhere;
    std::string outside = elsewhere.File("precious.txt");

    Hostile() { test::WriteBytes(outside, {kOutsideText.begin(), kOutsideText.end()}); }
    void Put(Kind kind, const std::string& path) const
    {
        if (kind == Kind::Link) {
            ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0);
        } else {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
    }
    bool OutsideUntouched() const { return test::ReadText(outside) == kOutsideText; }
};

// Sets free a thread held in open() on a FIFO (so that a test of "never waits" fails instead of
// hanging): opens the FIFOs' other ends, and keeps them open until the test ends.
class FifoRescue {
public:
    explicit FifoRescue(std::vector<std::string> fifos) : fifos_(std::move(fifos)) {}
    ~FifoRescue()
    {
        std::lock_guard lock(mutex_);
        for (const int fd : opened_) {
            ::close(fd);
        }
    }
    void operator()()
    {
        std::lock_guard lock(mutex_);
        for (const std::string& fifo : fifos_) {
            if (const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
                opened_.push_back(fd);
            }
        }
    }

private:
    std::mutex mutex_;
    std::vector<std::string> fifos_;
    std::vector<int> opened_;
};

// The saved recording is a plain file of the storage folder holding at least `seconds`.
void ExpectPlainMp3(const std::string& folder, const std::string& mp3, std::size_t seconds)
{
    EXPECT_EQ(fs::path(mp3).parent_path(), fs::path(folder).parent_path()) << mp3;
    EXPECT_EQ(fs::symlink_status(mp3).type(), fs::file_type::regular) << mp3;
    const test::DecodedMp3 decoded = test::DecodeMp3File(mp3);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_GE(decoded.samples.size(), seconds * 44100);
}

struct Case {
    const char* name; // the working name in the way
    Kind kind;
};
const Case kCases[] = {
    {"wav.mp3.part", Kind::Link},
    {"wav.mp3.part", Kind::Fifo},
    {"wav.saved", Kind::Link},
    {"wav.saved", Kind::Fifo},
};

// A whole take, as Start and Stop make it: with the live encoder, and converted from the WAV
// file at Stop (the way a bitrate the live encoder could not take goes).
TEST(WorkingNamesTest, ATakeNeitherWritesThroughNorWaitsOnAWorkingName)
{
    for (const Case& c : kCases) {
        for (const bool live : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (c.kind == Kind::Link ? " link" : " FIFO")
                                            << (live ? ", live" : ", converted"));
            test::TempFolder folder;
            const std::string storage = folder.Prefix();
            const Hostile hostile;
            hostile.Put(c.kind, storage + c.name);
            FifoRescue rescue({storage + c.name});
            test::Watchdog watchdog(20s, [&] { rescue(); });

            test::ScriptedCaptureDevice::Script script;
            script.blocks = 2;
            test::ScriptedCaptureDevice device(script);
            StatusText status;
            Recorder recorder(device, status, [] {});
            recorder.SetLiveBacklogLimit(0);
            std::unique_ptr<LiveMp3Writer> writer;
            if (live) {
                auto opened = LiveMp3Writer::Open(TemporaryMp3Path(storage), 32);
                ASSERT_TRUE(opened) << opened.message();
                writer = std::move(opened.value());
            }
            const std::string wav = TemporaryWavPath(storage);
            ASSERT_TRUE(recorder.BeginRecording(wav, writer.get()));
            ASSERT_TRUE(device.WaitUntilIdle(120s));
            recorder.FinishRecording();
            const ConversionOutcome outcome =
                SaveRecording(wav, writer.get(), recorder.LiveSinkComplete(), kStop, storage, 32);
            watchdog.Disarm();

            EXPECT_FALSE(watchdog.Fired()) << "waited on the FIFO";
            EXPECT_TRUE(hostile.OutsideUntouched());
            ASSERT_TRUE(outcome.converted) << outcome.diagnostics;
            ExpectPlainMp3(storage, outcome.mp3Path, 2);
            EXPECT_FALSE(fs::exists(wav));
            // What was in the way is the user's: moved aside whole, never removed, and said.
            const std::string aside = std::string(c.name) + ".in-the-way";
            EXPECT_EQ(fs::symlink_status(storage + aside).type(),
                      c.kind == Kind::Link ? fs::file_type::symlink : fs::file_type::fifo);
            const bool toldAtStart = writer && writer->MovedAside() == aside;
            EXPECT_EQ(outcome.movedAside.size() + (toldAtStart ? 1 : 0), 1u);
        }
    }
}

// The recovery at start-up of a recording a crash left behind, with the same entries in the way.
TEST(WorkingNamesTest, RecoveryNeitherWritesThroughNorWaitsOnAWorkingName)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.name << (c.kind == Kind::Link ? " link" : " FIFO"));
        test::TempFolder folder;
        const std::string storage = folder.Prefix();
        const Hostile hostile;
        std::vector<std::uint8_t> leftover(44, 0);
        const auto tone = test::MakeTone(440, 44100, 2 * 44100);
        const auto* raw = reinterpret_cast<const std::uint8_t*>(tone.data());
        leftover.insert(leftover.end(), raw, raw + tone.size() * 2);
        test::WriteBytes(TemporaryWavPath(storage), leftover);
        hostile.Put(c.kind, storage + c.name);
        FifoRescue rescue({storage + c.name});
        test::Watchdog watchdog(20s, [&] { rescue(); });

        const RecoveryOutcome outcome = RecoverLeftoverRecording(storage, 32);
        watchdog.Disarm();

        EXPECT_FALSE(watchdog.Fired()) << "waited on the FIFO";
        EXPECT_TRUE(hostile.OutsideUntouched());
        ASSERT_EQ(outcome.kind, RecoveryOutcome::Kind::Converted) << outcome.message;
        ExpectPlainMp3(storage, outcome.conversion.mp3Path, 2);
        EXPECT_FALSE(fs::exists(TemporaryWavPath(storage)));
    }
}

// The temporary WAV file is checked at Start and opened a moment later; whatever stands at its
// name by then is judged again when it is opened. The player's close, the last step before the
// open, swaps the entry in.
TEST(WorkingNamesTest, AnEntrySwappedInBeforeTheWavFileOpensIsRefused)
{
    for (const Kind kind : {Kind::Link, Kind::Fifo}) {
        SCOPED_TRACE(kind == Kind::Link ? "link" : "FIFO");
        test::TempFolder folder;
        const Hostile hostile;
        const std::string wav = TemporaryWavPath(folder.Prefix());
        FifoRescue rescue({wav});
        test::Watchdog watchdog(20s, [&] { rescue(); });

        test::ScriptedCaptureDevice::Script script;
        script.blocks = 1;
        test::ScriptedCaptureDevice device(script);
        StatusText status;
        Recorder recorder(device, status, [&] { hostile.Put(kind, wav); });
        EXPECT_FALSE(recorder.BeginRecording(wav));
        recorder.FinishRecording();
        watchdog.Disarm();

        EXPECT_FALSE(watchdog.Fired()) << "waited on the FIFO";
        EXPECT_TRUE(hostile.OutsideUntouched());
        ASSERT_TRUE(recorder.FileError());
        EXPECT_EQ(recorder.FileError()->code, platform::ErrorCode::NotRegularFile);
        EXPECT_FALSE(device.IsOpen());
    }
}

} // namespace
} // namespace corvane::recording
