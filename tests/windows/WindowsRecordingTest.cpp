// The recording layer of the Windows build under Wine: the Recorder over wave-in, the save of a
// finished recording, the recovery of an interrupted one, the lock on the temporary WAV file and
// the Recycle Bin, in a storage folder named outside ASCII. Where the Linux build can make the
// same file, the bytes are compared.
#include "ChildProcess.h"
#include "Mp3Decode.h"
#include "OwnTrash.h"
#include "ProbeChapters.h"
#include "ScriptedRecording.h"
#include "TestSoundServer.h"
#include "ToneAnalysis.h"
#include "WavFixture.h"
#include "WineRunner.h"
#include "conversion/RecordingName.h"
#include "recording/RecordingPaths.h"
#include "recording/WavRecovery.h"
#include "system/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <thread>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProbe = "probe/corvane-recording-probe.exe";

class WindowsRecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WindowsBuild()) {
            GTEST_SKIP() << "CORVANE_WINDOWS_BUILD is not set; scripts/windows-test.sh runs these";
        }
        folder_ = temp_.Path() + "/Müller";
        fs::create_directory(folder_);
        storage_ = WindowsPath(folder_) + "\\";
    }

    // The names in the storage folder, in order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The Linux path of a path that the probe printed.
    std::string LinuxPath(const std::string& windowsPath) const
    {
        const std::string name = windowsPath.substr(windowsPath.rfind('\\') + 1);
        return folder_ + "/" + name;
    }

    TempFolder temp_;
    std::string folder_;  // Linux
    std::string storage_; // as the Windows build names it, with the separator
};

// Start, a tone from the private server through wave-in, Stop: the recording is an MP3 file in
// the folder that decodes to the tone at the length recorded, nothing else is left, and the level
// meter saw the sound as it came.
TEST_F(WindowsRecordingTest, RecordsAToneThroughWaveInIntoAnMp3)
{
    TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const std::string tone = server.Root() + "/tone.wav";
    ASSERT_TRUE(WriteToneWav(tone, 1000.0, 12.0, 0.5));
    ChildProcess player = server.StartPlaying(tone);
    ASSERT_TRUE(player.IsStarted());

    const WineRun run = RunWindows(kProbe, {"record", storage_, "3", "64", "live"});

    ASSERT_EQ(Fact(run.output, "begin"), "yes") << run.output;
    ASSERT_EQ(Fact(run.output, "capture"), "999") << run.output;
    EXPECT_EQ(Fact(run.output, "converted"), "yes") << run.output;
    EXPECT_EQ(Fact(run.output, "live"), "yes") << run.output;
    // Three whole seconds and the part that the stop handed back.
    EXPECT_EQ(Fact(run.output, "seconds"), "4") << run.output;
    EXPECT_EQ(Fact(run.output, "level-measured"), "yes");
    // A sine at half of full scale peaks at -6 dBFS.
    EXPECT_NEAR(std::stoi(Fact(run.output, "level-peak")), -6, 2) << run.output;
    EXPECT_EQ(Fact(run.output, "wav-left"), "no");

    const std::vector<std::string> names = Names();
    ASSERT_EQ(names.size(), 1u) << testing::PrintToString(names);
    EXPECT_EQ(names[0].size(), 23u);
    EXPECT_TRUE(names[0].ends_with(".mp3"));
    EXPECT_EQ(LinuxPath(Fact(run.output, "mp3")), folder_ + "/" + names[0]);
    const DecodedMp3 decoded = DecodeMp3File(folder_ + "/" + names[0]);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.sampleRate, 44100);
    // Four seconds, the last frame completed with silence.
    EXPECT_GE(decoded.samples.size(), 4u * 44100);
    EXPECT_LT(decoded.samples.size(), 4u * 44100 + 2 * 1152);
    const ToneMeasure second = MeasureTone(
        std::span<const std::int16_t>(decoded.samples.data() + 44100, 44100), 44100.0, 1000.0);
    EXPECT_NEAR(second.dominantHz, 1000.0, 10.0);
    EXPECT_NEAR(second.rms, 0.5 * 32767 / std::sqrt(2.0), 3000.0);
}

// The same take of scripted sound, recorded and saved by each build, gives the same file: with
// the live encoder, and with the conversion at Stop (long enough for its parallel path); with
// markers, the same tag (and ffprobe reads its chapters).
TEST_F(WindowsRecordingTest, ScriptedRecordingGivesTheLinuxBuildsBytes)
{
    const ScriptedTake takes[] = {{2.5, 64, true},       {2.5, 64, false},
                                  {7.3, 128, true},      {7.3, 128, false},
                                  {2.5, 64, true, true}, {7.3, 128, false, true}};
    for (const ScriptedTake& take : takes) {
        SCOPED_TRACE(testing::Message()
                     << take.seconds << " s, live " << take.live << ", marked " << take.marked);
        const std::string linuxFolder = temp_.Path() + "/linux/";
        fs::create_directories(linuxFolder);
        const ScriptedResult linux = RecordScripted(linuxFolder, take);
        ASSERT_TRUE(linux.ok && linux.outcome.converted) << linux.outcome.diagnostics;

        const WineRun run = RunWindows(
            kProbe, {"scripted", storage_, std::to_string(take.seconds), std::to_string(take.kbps),
                     std::string(take.live ? "live" : "wav") + (take.marked ? "-marked" : "")});

        ASSERT_EQ(Fact(run.output, "converted"), "yes") << run.output;
        EXPECT_EQ(Fact(run.output, "live"), take.live ? "yes" : "no");
        const std::string mp3 = LinuxPath(Fact(run.output, "mp3"));
        EXPECT_EQ(fs::path(mp3).filename(), "2016-05-17 14.05.09.mp3");
        const std::vector<std::uint8_t> bytes = ReadBytes(mp3);
        EXPECT_GT(bytes.size(), 10000u);
        EXPECT_TRUE(bytes == ReadBytes(linux.outcome.mp3Path)) << "the MP3 files differ";
        EXPECT_EQ(ProbeChapters(mp3).chapters.size(), take.marked ? 2u : 0u);
        EXPECT_EQ(Names(), std::vector<std::string>{"2016-05-17 14.05.09.mp3"});
        fs::remove(mp3);
        fs::remove_all(linuxFolder);
    }
}

// A second running program that records into the same folder is refused, and so is its
// recovery, as on Linux; once the first has ended (even abruptly), the file is free again.
TEST_F(WindowsRecordingTest, SecondRecorderOnTheSameFolderIsRefused)
{
    const std::string log = temp_.File("hold.txt");
    ChildProcess holder;
    ASSERT_TRUE(holder.Start(
        {WineLoader(), WindowsBuild().value() + "/" + kProbe, "hold", storage_, "60"}, log));
    bool holding = false;
    for (int i = 0; i < 300 && !holding && !holder.WaitFor(std::chrono::milliseconds(0)); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::vector<std::uint8_t> bytes = ReadBytes(log);
        holding = Fact(std::string(bytes.begin(), bytes.end()), "holding") == "yes";
    }
    ASSERT_TRUE(holding) << "the first recording did not start";

    const WineRun second = RunWindows(kProbe, {"begin", storage_});
    const WineRun recovery = RunWindows(kProbe, {"recover", storage_, "32"});
    ASSERT_TRUE(holder.Signal(SIGKILL, std::chrono::seconds(10)).has_value());
    const WineRun afterwards = RunWindows(kProbe, {"begin", storage_});

    EXPECT_EQ(Fact(second.output, "begin"), "no") << second.output;
    EXPECT_EQ(Fact(second.output, "file-error"),
              std::to_string(static_cast<int>(platform::ErrorCode::Busy)));
    EXPECT_EQ(Fact(second.output, "file-message"), "it is in use by another running Corvane");
    EXPECT_EQ(Fact(recovery.output, "kind"), "untouched") << recovery.output;
    EXPECT_NE(Fact(recovery.output, "message").find("being recorded into by another running"),
              std::string::npos)
        << recovery.output;
    EXPECT_EQ(Fact(afterwards.output, "begin"), "yes") << afterwards.output;
}

void SetModificationTime(const std::string& path, std::time_t when)
{
    const timeval times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

// A WAV file that a crash left behind (the placeholder header and 2.6 s of sound) is repaired to
// its whole seconds and converted under its last modification time, by each build to the same
// file; the WAV file goes.
TEST_F(WindowsRecordingTest, InterruptedRecordingIsRecoveredAsOnLinux)
{
    const std::string linuxFolder = temp_.Path() + "/linux/";
    fs::create_directories(linuxFolder);
    std::vector<std::uint8_t> leftover(44, 0);
    const std::vector<std::int16_t> tone = MakeTone(1000.0, 44100.0, 2 * 44100 + 26460);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(tone.data());
    leftover.insert(leftover.end(), raw, raw + 2 * tone.size());
    const std::time_t lastWrite = 1463486709; // 2016-05-17 12:05:09 UTC
    for (const std::string& wav :
         {recording::TemporaryWavPath(folder_ + "/"), recording::TemporaryWavPath(linuxFolder)}) {
        WriteBytes(wav, leftover);
        SetModificationTime(wav, lastWrite);
    }

    const WineRun run = RunWindows(kProbe, {"recover", storage_, "64"});
    const recording::RecoveryOutcome linux = recording::RecoverLeftoverRecording(linuxFolder, 64);

    ASSERT_EQ(linux.kind, recording::RecoveryOutcome::Kind::Converted);
    ASSERT_EQ(Fact(run.output, "kind"), "converted") << run.output;
    EXPECT_EQ(Fact(run.output, "seconds"), "2");
    const std::string name = fs::path(linux.conversion.mp3Path).filename().string();
    EXPECT_EQ(name,
              fs::path(conversion::MakeRecordingNameUtf8(platform::LocalTimeOf(lastWrite), "/"))
                  .filename());
    EXPECT_EQ(Names(), std::vector<std::string>{name});
    EXPECT_TRUE(ReadBytes(folder_ + "/" + name) == ReadBytes(linux.conversion.mp3Path));
}

// The save of a finished recording cut off at each of its steps (the process ended at once, as by
// a power cut): after the recovery at the next start the folder holds exactly one complete copy,
// the file that an uninterrupted save makes, and nothing else.
TEST_F(WindowsRecordingTest, SaveCutOffAtAnyStepLeavesOneCompleteCopy)
{
    const std::string linuxFolder = temp_.Path() + "/linux/";
    fs::create_directories(linuxFolder);
    const ScriptedResult whole = RecordScripted(linuxFolder, {3.5, 64, true});
    ASSERT_TRUE(whole.outcome.converted);
    const std::vector<std::uint8_t> expected = ReadBytes(whole.outcome.mp3Path);

    using enum recording::SaveStep;
    for (const recording::SaveStep step :
         {Mp3HalfWritten, Mp3Complete, Mp3Renamed, WavDeleting, WavDeleted}) {
        SCOPED_TRACE(static_cast<int>(step));
        const WineRun cut =
            RunWindows(kProbe, {"kill-save", storage_, std::to_string(static_cast<int>(step))});
        ASSERT_EQ(Fact(cut.output, "cut-at"), std::to_string(static_cast<int>(step)));
        EXPECT_EQ(Fact(cut.output, "converted"), "<missing>") << "the save ran to its end";
        const WineRun recovery = RunWindows(kProbe, {"recover", storage_, "64"});

        EXPECT_EQ(Fact(recovery.output, "kind"), step == WavDeleted ? "none" : "converted")
            << recovery.output;
        const std::vector<std::string> names = Names();
        ASSERT_EQ(names.size(), 1u)
            << testing::PrintToString(names) << cut.output << recovery.output;
        // Cut off before the rename, the WAV file is converted again, named by its last write.
        if (step >= Mp3Renamed) {
            EXPECT_EQ(names[0], "2016-05-17 14.05.09.mp3");
        }
        EXPECT_TRUE(ReadBytes(folder_ + "/" + names[0]) == expected);
        fs::remove(folder_ + "/" + names[0]);
    }
}

// A deleted recording leaves its folder for the Recycle Bin, which Wine keeps in the desktop's
// Trash (here one of the test's own); a file already gone is NotFound, a folder is refused.
TEST_F(WindowsRecordingTest, DeletedRecordingGoesToTheRecycleBin)
{
    const std::string name = "2016-05-17 14.05.09.mp3";
    WriteBytes(folder_ + "/" + name, {1, 2, 3});
    fs::create_directory(folder_ + "/d.mp3");
    const OwnTrash trash(temp_.Path() + "/data");
    const WineRun discarded = RunWindows(kProbe, {"discard", storage_ + name});
    const WineRun again = RunWindows(kProbe, {"discard", storage_ + name});
    const WineRun folder = RunWindows(kProbe, {"discard", storage_ + "d.mp3"});

    EXPECT_EQ(Fact(discarded.output, "removal"), "trashed") << discarded.output;
    EXPECT_EQ(Fact(discarded.output, "exists"), "no");
    EXPECT_FALSE(fs::exists(folder_ + "/" + name));
    // Where Wine put it: the Trash, where a file manager can restore it.
    std::printf("in the Trash: %s\n", testing::PrintToString(trash.Names("files")).c_str());
    ASSERT_EQ(trash.Names("files"), std::vector<std::string>{name});
    EXPECT_EQ(ReadBytes(trash.Folder() + "/files/" + name), (std::vector<std::uint8_t>{1, 2, 3}));

    EXPECT_EQ(Fact(again.output, "removal"),
              std::to_string(static_cast<int>(platform::ErrorCode::NotFound)))
        << again.output;
    EXPECT_EQ(Fact(folder.output, "removal"),
              std::to_string(static_cast<int>(platform::ErrorCode::NotRegularFile)))
        << folder.output;
    EXPECT_TRUE(fs::is_directory(folder_ + "/d.mp3"));
}

// Undo Delete takes the file back out of the Recycle Bin, and its entry with it (in Wine's Trash
// its files/ and info/ entries); a name taken meanwhile is never replaced, the file waiting in
// the bin; once back, it is no longer there to restore.
TEST_F(WindowsRecordingTest, UndoBringsTheRecordingBackFromTheRecycleBin)
{
    const OwnTrash trash(temp_.Path() + "/data");
    const std::string name = "2016-05-17 14.05.09.mp3";
    WriteBytes(folder_ + "/" + name, {1, 2, 3});

    const WineRun undo = RunWindows(kProbe, {"undo", storage_ + name});

    EXPECT_EQ(Fact(undo.output, "removal"), "trashed") << undo.output;
    EXPECT_EQ(Fact(undo.output, "undo"), "offered");
    EXPECT_EQ(Fact(undo.output, "taken"), "no");
    EXPECT_EQ(Fact(undo.output, "kept"), "yes") << "the file that took the name was replaced";
    EXPECT_EQ(Fact(undo.output, "restored"), "yes");
    EXPECT_EQ(Fact(undo.output, "exists"), "yes");
    EXPECT_EQ(Fact(undo.output, "again"),
              std::to_string(static_cast<int>(platform::ErrorCode::NotFound)) +
                  " no longer in the Recycle Bin");
    EXPECT_EQ(ReadBytes(folder_ + "/" + name), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(trash.Names("files"), std::vector<std::string>{});
    EXPECT_EQ(trash.Names("info"), std::vector<std::string>{});
}

// Where Wine has no Trash to keep its Recycle Bin in (a file stands where it would be), the file
// is deleted for good, and said to be: no undo is offered.
TEST_F(WindowsRecordingTest, WhereNoRecycleBinCanTakeItTheRecordingIsDeleted)
{
    const std::string inTheWay = temp_.File("data");
    WriteBytes(inTheWay, {0});
    const OwnTrash trash(inTheWay);
    const std::string name = "2016-05-17 14.05.09.mp3";
    WriteBytes(folder_ + "/" + name, {1, 2, 3});

    const WineRun undo = RunWindows(kProbe, {"undo", storage_ + name});

    EXPECT_EQ(Fact(undo.output, "removal"), "deleted") << undo.output;
    EXPECT_EQ(Fact(undo.output, "undo"), "none");
}

} // namespace
} // namespace corvane::test
