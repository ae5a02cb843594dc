/*
 * Checks how the files of a recording are named, what ConvertRecording leaves on the disk, and
 * what DescribeFailedConversion tells the user. The conversion tests put a tone in "wav.wav" in a
 * fresh folder, convert it with a fixed time and bitrate, and then compare the outcome with the
 * files that are left. The last two tests fill in a ConversionOutcome by hand and look only at the
 * text made from it.
 */
#include "recording/RecordingPaths.h"

#include "FileSizeLimit.h"
#include "Mp3Decode.h"
#include "Mp3FrameWalker.h"
#include "ProbeChapters.h"
#include "TestTime.h"
#include "WavFixture.h"
#include "markers/MarkerJournal.h"
#include "recording/RecordingConversion.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace corvane::recording {
namespace {

using test::MakeTime;

TEST(RecordingPathsTest, NextSecondCarriesThroughTheCalendar)
{
    struct Case {
        platform::SystemTime from;
        platform::SystemTime to;
    };
    const Case cases[] = {
        {MakeTime(2016, 2, 3, 9, 5, 7), MakeTime(2016, 2, 3, 9, 5, 8)},
        {MakeTime(2016, 2, 3, 9, 5, 59), MakeTime(2016, 2, 3, 9, 6, 0)},
        {MakeTime(2016, 2, 3, 23, 59, 59), MakeTime(2016, 2, 4, 0, 0, 0)},
        {MakeTime(2016, 2, 28, 23, 59, 59), MakeTime(2016, 2, 29, 0, 0, 0)}, // leap year
        {MakeTime(2015, 2, 28, 23, 59, 59), MakeTime(2015, 3, 1, 0, 0, 0)},
        {MakeTime(2016, 12, 31, 23, 59, 59), MakeTime(2017, 1, 1, 0, 0, 0)},
    };
    // Only the six calendar and clock fields are compared; a difference in another field of
    // SystemTime would not show here.
    for (const Case& c : cases) {
        const platform::SystemTime next = NextSecond(c.from);
        EXPECT_EQ(
            std::tie(next.wYear, next.wMonth, next.wDay, next.wHour, next.wMinute, next.wSecond),
            std::tie(c.to.wYear, c.to.wMonth, c.to.wDay, c.to.wHour, c.to.wMinute, c.to.wSecond));
    }
}

TEST(RecordingPathsTest, FreeNameMovesOnPastTakenNamesAndKeptWavFiles)
{
    test::TempFolder folder;
    const std::string dir = folder.Path() + "/";
    // Starting at second 59 makes the search cross a minute: 09.05.59 is taken by an MP3 file and
    // 09.06.00 by a WAV file, so 09.06.01 is the first free name.
    const auto time = MakeTime(2016, 2, 3, 9, 5, 59);
    // The folder is passed with its slash and the name is joined with another, so the expected
    // path has two. The file system takes both spellings for the same file, which is why the files
    // written below with one slash still count as taken.
    EXPECT_EQ(FreeRecordingPath(time, dir), dir + "/2016-02-03 09.05.59.mp3");

    test::WriteBytes(dir + "2016-02-03 09.05.59.mp3", {1});
    test::WriteBytes(dir + "2016-02-03 09.06.00.wav", {1}); // a kept recording
    EXPECT_EQ(FreeRecordingPath(time, dir), dir + "/2016-02-03 09.06.01.mp3");
}

TEST(RecordingPathsTest, PathsAsTheyAreFormedAndShown)
{
    EXPECT_EQ(TemporaryWavPath("/home/u/Corvane/"), "/home/u/Corvane/wav.wav");
    // The name is appended as it is, with no separator put in. A caller that means a folder must
    // pass the closing slash, or the file lands beside the folder under a joined name.
    EXPECT_EQ(TemporaryWavPath("/tmp/rec"), "/tmp/recwav.wav");
    // Only the extension changes; the doubled slash stays, and is folded only for display, as the
    // next check shows.
    EXPECT_EQ(KeptWavPath("/a//2016-02-03 09.05.07.mp3"), "/a//2016-02-03 09.05.07.wav");
    EXPECT_EQ(DisplayPath("/a//b///c"), "/a/b/c");
}

TEST(RecordingConversionTest, ConvertedRecordingReplacesTheWavFile)
{
    test::TempFolder folder;
    const std::string dir = folder.Path() + "/";
    // 88200 samples at 44100 a second are two seconds of sound.
    test::WriteWavFile(dir + "wav.wav", {}, test::MakeTone(1000, 44100, 88200));
    const ConversionOutcome outcome =
        ConvertRecording(dir + "wav.wav", MakeTime(2016, 2, 3, 9, 5, 7), dir, 32);
    ASSERT_TRUE(outcome.converted) << outcome.diagnostics;
    EXPECT_EQ(outcome.mp3Path, dir + "/2016-02-03 09.05.07.mp3");
    EXPECT_TRUE(test::WalkMp3File(outcome.mp3Path).addsUp);
    // The WAV file may go only once its sound is in the MP3 file; left behind, it would be there
    // beside the finished copy.
    EXPECT_FALSE(std::filesystem::exists(dir + "wav.wav"));
}

// The markers of the journal reach the saved file; when they cannot, the sound is saved without
// them and the user is told why.
TEST(RecordingConversionTest, MarkersGoIntoTheSavedFileOrAreToldLost)
{
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked);
        test::TempFolder folder;
        const std::string dir = folder.Path() + "/";
        test::WriteWavFile(dir + "wav.wav", {}, test::MakeTone(1000, 44100, 88200));
        markers::MarkerJournal journal(MarkerJournalPath(dir));
        // The times are appended out of order on purpose, the later one first.
        ASSERT_TRUE(journal.Begin() && journal.Append(1500) && journal.Append(500));
        // Blocked: the disk fills once the MP3 file is complete, so that its tagged copy (a
        // little longer) cannot be written.
        std::unique_ptr<test::FileSizeLimit> full;
        // ConvertRecording calls the hook as it reaches each step. The limit is set at Mp3Complete
        // because the size of the temporary MP3 file is known only then; an earlier limit would
        // stop the MP3 file itself instead of its tagged copy.
        const SaveHook hook = [&](SaveStep step) {
            if (blocked && step == SaveStep::Mp3Complete) {
                full = std::make_unique<test::FileSizeLimit>(
                    std::filesystem::file_size(TemporaryMp3Path(dir)));
            }
        };
        const ConversionOutcome outcome =
            ConvertRecording(dir + "wav.wav", MakeTime(2016, 2, 3, 9, 5, 7), dir, 32, hook);
        // The limit ends here, before the checks, so that it covers the conversion alone. In the
        // run that is not blocked there is nothing to release.
        full.reset();
        ASSERT_TRUE(outcome.converted) << outcome.diagnostics;
        const test::DecodedMp3 decoded = test::DecodeMp3File(outcome.mp3Path);
        ASSERT_TRUE(decoded.ok) << decoded.error;
        // An MP3 file holds whole frames, so decoding may give some samples more than went in, but
        // must not give fewer.
        EXPECT_GE(decoded.samples.size(), 88200u);
        const std::vector<test::ProbedChapter> chapters =
            test::ProbeChapters(outcome.mp3Path).chapters;
        // The journal has to go in both runs, even when its markers were lost; a journal left here
        // would still be there for the next recording.
        EXPECT_FALSE(std::filesystem::exists(MarkerJournalPath(dir)));
        if (blocked) {
            EXPECT_TRUE(chapters.empty());
            EXPECT_TRUE(test::WalkMp3File(outcome.mp3Path).addsUp); // plain frames
            // The count in the message is that of the two times appended above.
            EXPECT_NE(outcome.markersProblem.find("without its 2 markers"), std::string::npos)
                << outcome.markersProblem;
        } else {
            EXPECT_EQ(chapters.size(), 2u);
            EXPECT_EQ(outcome.markersProblem, "");
            EXPECT_FALSE(std::filesystem::exists(TaggedMp3Path(dir)));
        }
    }
}

// The sound is kept whole in a WAV file under the recording's name, and its markers beside it in
// a file of their own, so that the WAV file stays exactly what its readers expect.
TEST(RecordingConversionTest, FailedConversionKeepsTheSoundUnderTheRecordingsName)
{
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked);
        test::TempFolder folder;
        const std::string dir = folder.Path() + "/";
        const auto samples = test::MakeTone(1000, 44100, 44100);
        test::WriteWavFile(dir + "wav.wav", {}, samples);
        // The bytes are taken before the conversion, so that the kept file can be compared with
        // them one by one, header included.
        const auto before = test::ReadBytes(dir + "wav.wav");
        // The journal object lives only in this block, so it is gone before ConvertRecording takes
        // up the file.
        if (marked) {
            markers::MarkerJournal journal(MarkerJournalPath(dir));
            ASSERT_TRUE(journal.Begin() && journal.Append(700) && journal.Append(300));
        }

        // The bitrate of 100 is what makes this conversion fail; the WAV file itself is good, and
        // so has to come through unchanged.
        const ConversionOutcome outcome =
            ConvertRecording(dir + "wav.wav", MakeTime(2016, 2, 3, 9, 5, 7), dir, 100);
        EXPECT_FALSE(outcome.converted);
        const std::string kept = dir + "/2016-02-03 09.05.07.wav";
        EXPECT_EQ(outcome.keptWavPath, kept);
        EXPECT_EQ(test::ReadBytes(outcome.keptWavPath), before);
        EXPECT_FALSE(std::filesystem::exists(dir + "wav.wav"));
        EXPECT_FALSE(std::filesystem::exists(dir + "2016-02-03 09.05.07.mp3"));
        EXPECT_EQ(outcome.diagnostics, "[ERROR] invalid bitrate\n");
        EXPECT_EQ(outcome.failure, conversion::ConversionFailure::BadBitrate);
        // The journal goes with the sound: the next recording starts without these markers.
        EXPECT_FALSE(std::filesystem::exists(MarkerJournalPath(dir)));
        EXPECT_EQ(outcome.keptMarkersPath, marked ? kept + ".markers" : "");
        // The times come back in ascending order although 700 was appended first. Without markers
        // there is no such file, and reading it gives an empty list.
        EXPECT_EQ(markers::MarkerJournal::Read(kept + ".markers"),
                  marked ? markers::MarkerList({300, 700}) : markers::MarkerList());
        // An empty list alone would not tell a missing file from an empty one, so the file itself
        // is looked for as well.
        EXPECT_EQ(std::filesystem::exists(kept + ".markers"), marked);

        const std::string message = DescribeFailedConversion(outcome, 100);
        // The kept path has a doubled slash before the file name, but the message must name the
        // folder without a closing slash.
        EXPECT_NE(
            message.find("\"2016-02-03 09.05.07.wav\" in the folder \"" + folder.Path() + "\""),
            std::string::npos)
            << message;
        EXPECT_NE(message.find("100 kbit/s"), std::string::npos) << message;
        // Comparing with the flag checks both ways: the sentence must be there with markers and
        // must be absent without them.
        EXPECT_EQ(message.find("Its markers are kept beside it in \"2016-02-03 "
                               "09.05.07.wav.markers\", one time in milliseconds a line.") !=
                      std::string::npos,
                  marked)
            << message;
    }
}

// The message says in words what happened, where the sound is and what to do; never the
// converter's own line, nor a command the user may not have.
TEST(RecordingConversionTest, FailedConversionIsToldInPlainWords)
{
    using conversion::ConversionFailure;
    struct Case {
        ConversionFailure failure;
        std::string kept; // where the sound is kept; empty: lost
        std::vector<std::string> says;
    };
    // The kept paths differ on purpose: the first has a doubled slash that must not reach the
    // text, the second still has the temporary name, and the last is empty because no sound is
    // left.
    const std::vector<Case> cases{
        {ConversionFailure::BadBitrate,
         "/rec//2016-02-03 09.05.07.wav",
         {"could not be converted to MP3: the encoder cannot make MP3 files at the bitrate set in "
          "Options, 100 kbit/s.",
          "kept in the WAV file \"2016-02-03 09.05.07.wav\" in the folder \"/rec\"",
          "Choose one of the bitrates listed in Options"}},
        {ConversionFailure::WriteFailed,
         "/rec/wav.wav",
         {"writing the MP3 file failed; the disk may be full.",
          "\"wav.wav\" in the folder \"/rec\"", "Free some space on the disk"}},
        {ConversionFailure::CreateFailed,
         "/rec/2016-02-03 09.05.07.wav",
         {"could not be created in the storage folder", "Free some space"}},
        {ConversionFailure::BadHeader,
         "/rec/2016-02-03 09.05.07.wav",
         {"is damaged", "Check the storage folder in Options"}},
        {ConversionFailure::OpenFailed,
         "",
         {"The sound is lost: its file \"wav.wav\" is no longer in the folder \"/rec\"."}},
    };
    for (const Case& c : cases) {
        ConversionOutcome outcome;
        outcome.failure = c.failure;
        // With an empty kept path, the name and folder in the text about the lost sound can come
        // only from this path.
        outcome.wavPath = "/rec/wav.wav";
        outcome.keptWavPath = c.kept;
        // Each outcome carries the converter's line, whatever its failure, so that the check for
        // "[ERROR]" below has something to catch.
        outcome.diagnostics = "[ERROR] invalid bitrate\n";
        const std::string message = DescribeFailedConversion(outcome, 100);
        for (const std::string& part : c.says) {
            EXPECT_NE(message.find(part), std::string::npos) << part << "\n in: " << message;
        }
        EXPECT_EQ(message.find("[ERROR]"), std::string::npos) << message;
        EXPECT_EQ(message.find("corvane-convert"), std::string::npos) << message;
    }
}

// The advice follows the cause the system gave: only a full disk is told to free space.
TEST(RecordingConversionTest, AdviceMatchesTheCause)
{
    using conversion::ConversionFailure;
    const std::string space = "Free some space on the disk";
    const std::string permission = "Check that you may write to the storage folder";
    const std::string inTheWay = "A file or folder of that name is in the way";
    const std::string gone = "The storage folder may have been removed or moved";
    struct Case {
        int error;
        std::string advice;
    };
    // EFBIG and 0, where the system gave no cause, expect the same advice as a full disk.
    const std::vector<Case> cases{
        {ENOSPC, space},     {EDQUOT, space},     {EFBIG, space},     {EACCES, permission},
        {EPERM, permission}, {EROFS, permission}, {EEXIST, inTheWay}, {EISDIR, inTheWay},
        {ELOOP, inTheWay},   {ENOENT, gone},      {0, space},
    };
    for (const Case& c : cases) {
        // The advice must depend on the system's error alone, so each error is tried with both
        // failures: eleven errors make 22 messages.
        for (const ConversionFailure failure :
             {ConversionFailure::CreateFailed, ConversionFailure::WriteFailed}) {
            SCOPED_TRACE(testing::Message() << c.error << " " << static_cast<int>(failure));
            ConversionOutcome outcome;
            outcome.failure = failure;
            outcome.systemError = c.error;
            outcome.wavPath = outcome.keptWavPath = "/rec/wav.wav";
            const std::string message = DescribeFailedConversion(outcome, 32);
            // All four phrases are looked for in each message: the expected one must be found and
            // the other three must not, so advice that names two causes fails too.
            for (const std::string& advice : {space, permission, inTheWay, gone}) {
                EXPECT_EQ(message.find(advice) != std::string::npos, advice == c.advice)
                    << advice << "\n in: " << message;
            }
        }
    }
}

} // namespace
} // namespace corvane::recording
