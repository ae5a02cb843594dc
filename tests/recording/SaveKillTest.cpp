// Kills at each step of the end of a recording (the Stop with the live encoder, the Stop that
// converts, and the recovery at start), each followed by a start: exactly one complete copy of
// the recording, never a temporary file left, and the user told at most once.
#include "Mp3Decode.h"
#include "ProbeChapters.h"
#include "ScriptedCaptureDevice.h"
#include "TestFiles.h"
#include "WavFixture.h"
#include "markers/ChapterTag.h"
#include "markers/MarkerJournal.h"
#include "recording/LiveMp3Writer.h"
#include "recording/Recorder.h"
#include "recording/RecordingConversion.h"
#include "recording/RecordingPaths.h"
#include "recording/WavHeader.h"
#include "recording/WavRecovery.h"
#include "system/Files.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane::recording {
namespace {

namespace fs = std::filesystem;
using test::ScriptedCaptureDevice;
constexpr platform::SystemTime kStop{2016, 5, 2, 17, 14, 5, 9, 0};
constexpr int kBitrate = 128;

// LiveStop encodes to MP3 while recording, ConvertingStop has only the WAV file to convert, and
// Recovery works on files laid out beforehand, without a recorder.
enum class Path { LiveStop, ConvertingStop, Recovery };

struct Case {
    Path path;
    std::optional<SaveStep> killAt; // none: killed while recording, three seconds on the disk
    bool toldAtStart;               // the next start says a recording was recovered
    bool marked = false;            // markers were made at 1.0 s and 2.5 s
};

// The program's end of a recording, in a child that kills itself at `c`'s moment.
[[noreturn]] void RunChild(const Case& c, const std::string& storage)
{
    // SIGKILL cannot be caught, so no destructor or exit handler tidies up and the disk stays as
    // the step left it. Without a step to kill at, the hook does nothing and the kill comes from
    // the datasync call below.
    const SaveHook hook = [&](SaveStep step) {
        if (c.killAt && step == *c.killAt) {
            ::raise(SIGKILL);
        }
    };
    if (c.path == Path::Recovery) {
        RecoverLeftoverRecording(storage, kBitrate, hook);
        // Reached only when the kill did not happen, which the parent then reports. _exit keeps
        // the forked child from running the exit handlers it shares with the test program.
        _exit(0);
    }
    if (c.marked) {
        markers::MarkerJournal journal(MarkerJournalPath(storage));
        // The later marker goes first, so the chapters come out right only if the times are put in
        // order.
        if (!journal.Begin() || !journal.Append(2500) || !journal.Append(1000)) {
            _exit(4);
        }
    }
    int syncs = 0;
    WavFileCalls calls;
    // The real sync runs before the count, so at the third call that data is already on the disk
    // when the process dies. In cases with a step to kill at, the calls are not counted.
    calls.datasync = [&](int fd) {
        platform::Result<> result = platform::SyncData(fd);
        if (!c.killAt && ++syncs == 3) {
            ::raise(SIGKILL);
        }
        return result;
    };
    ScriptedCaptureDevice::Script script;
    // A kill while recording needs sound still to come after the third sync, hence more blocks
    // than in the cases that reach the stop.
    script.blocks = c.killAt ? 3 : 10;
    script.partialAtStop = 30000;
    ScriptedCaptureDevice device(script);
    StatusText status;
    Recorder recorder(
        device, status, [] {}, calls);
    std::unique_ptr<LiveMp3Writer> live;
    if (c.path == Path::LiveStop) {
        // The writer is opened before the recording begins, because BeginRecording takes it. In a
        // converting stop the pointer stays null.
        live = std::move(LiveMp3Writer::Open(TemporaryMp3Path(storage), kBitrate).value());
    }
    if (!recorder.BeginRecording(TemporaryWavPath(storage), live.get()) ||
        !device.WaitUntilIdle(std::chrono::seconds(60))) {
        _exit(3);
    }
    recorder.FinishRecording();
    // LiveSinkComplete is asked only after FinishRecording, when no more sound can change the
    // answer.
    SaveRecording(TemporaryWavPath(storage), live.get(), recorder.LiveSinkComplete(), kStop,
                  storage, kBitrate, hook);
    _exit(0);
}

std::vector<std::string> Files(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // A directory is listed in no set order; sorting lets two listings be compared directly.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveKillTest, KillAtAnyStepLeavesOneCompleteCopy)
{
    using enum SaveStep;
    // Only at WavDeleted is the next start expected to say nothing: the MP3 file has its final
    // name and no WAV file is left to recover.
    const Case cases[] = {
        {Path::LiveStop, std::nullopt, true},
        {Path::LiveStop, Mp3HalfWritten, true},
        {Path::LiveStop, Mp3Complete, true},
        {Path::LiveStop, Mp3Renamed, true},
        {Path::LiveStop, WavDeleting, true},
        {Path::LiveStop, WavDeleted, false},
        {Path::ConvertingStop, Mp3Complete, true},
        {Path::ConvertingStop, Mp3Renamed, true},
        {Path::ConvertingStop, WavDeleting, true},
        {Path::ConvertingStop, WavDeleted, false},
        {Path::Recovery, Mp3Complete, true},
        {Path::Recovery, Mp3Renamed, true},
        {Path::Recovery, WavDeleting, true},
        {Path::Recovery, WavDeleted, false},
        // With markers, which the recording keeps whatever the moment of the kill.
        {Path::LiveStop, std::nullopt, true, true},
        {Path::LiveStop, Mp3Complete, true, true},
        {Path::LiveStop, Mp3Tagged, true, true},
        {Path::LiveStop, Mp3Renamed, true, true},
        {Path::LiveStop, WavDeleted, false, true},
        {Path::ConvertingStop, Mp3Tagged, true, true},
        {Path::ConvertingStop, WavDeleting, true, true},
        {Path::Recovery, Mp3Tagged, true, true},
        {Path::Recovery, WavDeleted, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(c.path) << ", step "
                                        << (c.killAt ? static_cast<int>(*c.killAt) : -1)
                                        << (c.marked ? ", marked" : ""));
        test::TempFolder folder;
        const std::string storage = folder.Prefix();
        const bool crashed = c.path == Path::Recovery || !c.killAt;
        // Recovery and a kill while recording leave three seconds. A recording that was stopped
        // also saves the partial block at its end, and four are expected.
        const std::size_t seconds = crashed ? 3 : 4;
        if (c.path == Path::Recovery) {
            // A crash while recording: the placeholder header, three seconds, and a live MP3 file
            // cut off in the middle.
            test::WriteWavFile(TemporaryWavPath(storage), {.dataSize = 0},
                               test::MakeTone(440, 44100, 3 * 44100));
            // Zeros over the 44 header bytes leave no length to read, so the three seconds
            // expected below must come from the file itself.
            std::vector<std::uint8_t> zeros(44, 0);
            auto bytes = test::ReadBytes(TemporaryWavPath(storage));
            std::copy(zeros.begin(), zeros.end(), bytes.begin());
            test::WriteBytes(TemporaryWavPath(storage), bytes);
            test::WriteBytes(TemporaryMp3Path(storage), std::vector<std::uint8_t>(5000, 0xFF));
            if (c.marked) {
                // The final "30" has no line end, like an append cut short by the crash. It must
                // not become a third marker: two chapters are expected.
                test::WriteBytes(MarkerJournalPath(storage),
                                 {'2', '5', '0', '0', '\n', '1', '0', '0', '0', '\n', '3', '0'});
            }
        }

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // RunChild does not return, so the child never goes on to the checks or the other tests.
        if (child == 0) {
            RunChild(c, storage);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // An ordinary exit means that the child never reached its step: code 0 after a whole run,
        // 3 or 4 when the setup failed.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        // The next start.
        const RecoveryOutcome outcome = RecoverLeftoverRecording(storage, kBitrate);
        EXPECT_EQ(outcome.kind == RecoveryOutcome::Kind::Converted, c.toldAtStart);
        if (!c.toldAtStart) {
            EXPECT_EQ(outcome.kind, RecoveryOutcome::Kind::None);
        }
        const std::vector<std::string> files = Files(storage);
        // One file means that the WAV file, the temporary MP3 files and the journal are all gone.
        // The test stops here otherwise, as the checks below read files[0].
        ASSERT_EQ(files.size(), 1u) << testing::PrintToString(files);
        ASSERT_TRUE(files[0].ends_with(".mp3")) << files[0];
        if (c.toldAtStart) {
            EXPECT_EQ(fs::path(outcome.conversion.mp3Path).filename(), files[0]);
            EXPECT_EQ(outcome.seconds, static_cast<std::int32_t>(seconds));
        }
        const test::DecodedMp3 decoded = test::DecodeMp3File(storage + files[0]);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        EXPECT_GE(decoded.samples.size(), seconds * 44100);
        // The padding of the encoder may add less than three frames of 1152 samples: three seconds
        // give 132300 samples or more, but fewer than 135756. Sound saved twice over would go past
        // that.
        EXPECT_LT(decoded.samples.size(), seconds * 44100 + 3 * 1152);
        const test::ProbedFile probed = test::ProbeChapters(storage + files[0]);
        ASSERT_TRUE(probed.ok) << probed.error;
        if (c.marked) {
            ASSERT_EQ(probed.chapters.size(), 2u);
            // A chapter ends where the next one starts, so the first runs from 1000 to 2500 ms;
            // the last runs to the end of the file, within 30 ms.
            EXPECT_EQ(probed.chapters[0], (test::ProbedChapter{1000, 2500, "Marker 1"}));
            EXPECT_EQ(probed.chapters[1].startMs, 2500);
            EXPECT_NEAR(probed.chapters[1].endMs, probed.durationSeconds * 1000, 30);
        } else {
            EXPECT_TRUE(probed.chapters.empty());
            // An ID3v2 tag begins with the letters "ID3", so another first byte shows that the
            // file starts without one.
            EXPECT_NE(test::ReadBytes(storage + files[0])[0], 'I'); // no tag at all
        }
        // Nothing is told twice.
        EXPECT_EQ(RecoverLeftoverRecording(storage, kBitrate).kind, RecoveryOutcome::Kind::None);
        // A further start must also leave the saved file in place, under the same name and with
        // nothing beside it.
        EXPECT_EQ(Files(storage), files);
    }
}

} // namespace
} // namespace corvane::recording
