// The program run as a process of its own and ended from outside: each ending signal while it
// records, a second signal while it finishes, and the `corvane` executable itself.
#include "ChildProcess.h"
#include "Mp3Decode.h"
#include "Mp3FrameWalker.h"
#include "TestFiles.h"
#include "TestSoundServer.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace corvane::app {
namespace {

constexpr std::uintmax_t kSecond = 88200;
constexpr std::uintmax_t kHeader = 44;

// Waits at most `timeout` for `done`, looking every 20 ms.
template <class Predicate> bool WaitUntil(Predicate done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::uintmax_t SizeOf(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

std::vector<std::string> Mp3sIn(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".mp3") {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A complete recording of at least `seconds`: whole frames from start to end, decoded
// without a loss of sync.
void ExpectCompleteMp3(const std::string& path, std::uintmax_t seconds)
{
    const test::Mp3Walk walk = test::WalkMp3File(path);
    EXPECT_TRUE(walk.addsUp) << path << ": " << walk.problem;
    const test::DecodedMp3 decoded = test::DecodeMp3File(path);
    ASSERT_TRUE(decoded.ok) << path << ": " << decoded.error;
    EXPECT_GE(decoded.samples.size(), seconds * 44100) << path;
}

// One run of the test program around the whole program (see ProgramChild.cpp).
class ProgramSignalTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("QT_QPA_PLATFORM", "offscreen", 1); }

    test::ChildProcess Run(const std::string& mode)
    {
        test::ChildProcess child;
        // The program runs offscreen, away from the desktop session of the terminal.
        EXPECT_TRUE(child.Start({CORVANE_PROGRAM_CHILD, folder_.Prefix(), mode, Marker()}, Log(),
                                test::DesktopSessionVariables()));
        return child;
    }
    // The running recording holds at least `seconds` of sound.
    bool Recorded(std::uintmax_t seconds) const
    {
        return WaitUntil([&] { return SizeOf(Wav()) >= kHeader + seconds * kSecond; }, 20s);
    }
    std::string Wav() const { return folder_.File("wav.wav"); }
    std::string Log() const { return logs_.File("program.log"); }
    std::string Marker() const { return logs_.File("stopping"); }

    test::TempFolder folder_; // settings and recordings
    test::TempFolder logs_;
};

TEST_F(ProgramSignalTest, EachSignalWhileRecordingFinishesItAndExitsZero)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        for (const std::string& mp3 : Mp3sIn(folder_.Path())) {
            fs::remove(mp3);
        }
        test::ChildProcess program = Run("record");
        ASSERT_TRUE(Recorded(3)) << ReadText(Log());
        EXPECT_EQ(program.Signal(signal, 30s), std::optional<int>(0)) << ReadText(Log());
        EXPECT_FALSE(fs::exists(Wav()));
        const std::vector<std::string> mp3s = Mp3sIn(folder_.Path());
        ASSERT_EQ(mp3s.size(), 1u);
        ExpectCompleteMp3(mp3s[0], 3);
    }
    EXPECT_EQ(Count(ReadText(Log()), "warning:"), 0u) << ReadText(Log());
}

// Paused, the program ended by a signal saves what was recorded before the pause, and nothing
// of the paused time.
TEST_F(ProgramSignalTest, ASignalWhilePausedSavesWhatWasRecorded)
{
    test::ChildProcess program = Run("record-paused");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Marker()); }, 20s)) << ReadText(Log());
    const int seconds = std::stoi(ReadText(Marker()));
    ASSERT_GT(seconds, 0);
    EXPECT_EQ(program.Signal(SIGTERM, 30s), std::optional<int>(0)) << ReadText(Log());
    EXPECT_FALSE(fs::exists(Wav()));
    const std::vector<std::string> mp3s = Mp3sIn(folder_.Path());
    ASSERT_EQ(mp3s.size(), 1u);
    ExpectCompleteMp3(mp3s[0], static_cast<std::uintmax_t>(seconds));
    const test::DecodedMp3 decoded = test::DecodeMp3File(mp3s[0]);
    EXPECT_LT(decoded.samples.size(), static_cast<std::size_t>(seconds) * 44100 + 4 * 1152);
    EXPECT_EQ(Count(ReadText(Log()), "warning:"), 0u) << ReadText(Log());
}

TEST_F(ProgramSignalTest, ASecondSignalEndsAtOnceAndTheNextStartRecovers)
{
    test::ChildProcess program = Run("record-held-stop");
    ASSERT_TRUE(Recorded(2)) << ReadText(Log());
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Marker()); }, 20s)) << ReadText(Log());
    // The program is finishing (its Stop is held); the second signal must not wait for it.
    EXPECT_EQ(program.Signal(SIGTERM, 5s), std::optional<int>(128 + SIGTERM));
    const std::uintmax_t recorded = SizeOf(Wav());
    EXPECT_GE(recorded, kHeader + 2 * kSecond);
    EXPECT_TRUE(Mp3sIn(folder_.Path()).empty());

    test::ChildProcess next = Run("idle");
    ASSERT_TRUE(
        WaitUntil([&] { return !fs::exists(Wav()) && !Mp3sIn(folder_.Path()).empty(); }, 20s))
        << ReadText(Log());
    EXPECT_EQ(next.Signal(SIGTERM, 30s), std::optional<int>(0));
    const std::vector<std::string> mp3s = Mp3sIn(folder_.Path());
    ASSERT_EQ(mp3s.size(), 1u);
    ExpectCompleteMp3(mp3s[0], (recorded - kHeader) / kSecond);
    EXPECT_EQ(Count(ReadText(Log()), "has been recovered"), 1u) << ReadText(Log());
}

// A signal while Stop has something to tell (a bitrate the encoder refuses) must not leave the
// process waiting for someone to answer a box: what Stop says goes to standard error, and to
// a message at the next start.
TEST_F(ProgramSignalTest, ASignalEndsTheProgramWithoutWaitingOnABoxAndTheNextStartTells)
{
    test::ChildProcess program = Run("record-unanswered");
    ASSERT_TRUE(Recorded(2)) << ReadText(Log());
    EXPECT_EQ(program.Signal(SIGTERM, 5s), std::optional<int>(0)) << ReadText(Log());
    const std::string said = "could not be converted to MP3";
    EXPECT_EQ(Count(ReadText(Log()), said), 1u) << ReadText(Log());
    EXPECT_EQ(Count(ReadText(Log()), "warning: The recording could not be converted"), 0u)
        << ReadText(Log());
    EXPECT_FALSE(fs::exists(Wav())); // kept under the recording's name

    test::ChildProcess next = Run("idle");
    EXPECT_TRUE(WaitUntil(
        [&] { return Count(ReadText(Log()), "warning: When Corvane last ended") == 1; }, 20s))
        << ReadText(Log());
    EXPECT_EQ(next.Signal(SIGTERM, 30s), std::optional<int>(0));
    EXPECT_EQ(Count(ReadText(Log()), said), 2u) << ReadText(Log());
}

// Killed before any sound reached the disk (within its first second), a recording leaves only
// the WAV file's header: the next start says that nothing of it could be kept.
TEST_F(ProgramSignalTest, AKillBeforeTheFirstSecondIsToldAtTheNextStart)
{
    test::ChildProcess program = Run("record-nothing");
    ASSERT_TRUE(WaitUntil([&] { return SizeOf(Wav()) == kHeader; }, 20s)) << ReadText(Log());
    EXPECT_EQ(program.Signal(SIGKILL, 5s), std::optional<int>(128 + SIGKILL));

    test::ChildProcess next = Run("idle");
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists(Wav()); }, 20s)) << ReadText(Log());
    EXPECT_TRUE(WaitUntil(
        [&] { return Count(ReadText(Log()), "nothing of it could be kept") == 1; }, 20s))
        << ReadText(Log());
    EXPECT_EQ(next.Signal(SIGTERM, 30s), std::optional<int>(0));
    EXPECT_TRUE(Mp3sIn(folder_.Path()).empty());
}

// The executable the user runs wires the same handling: an idle `corvane` ends with 0. It runs
// with the private home and runtime folder of a sound server that is not started, and without
// the desktop session, so it reaches no sound server or session bus of the user's.
TEST_F(ProgramSignalTest, TheProgramItselfEndsCleanlyOnSigterm)
{
    test::TestSoundServer server(false);
    test::ChildProcess program;
    ASSERT_TRUE(program.Start({CORVANE_EXECUTABLE}, Log(), test::DesktopSessionVariables()));
    // The settings folder is made once the handlers are in place.
    ASSERT_TRUE(WaitUntil([&] { return fs::is_directory(server.Home() + "/Corvane"); }, 20s))
        << ReadText(Log());
    EXPECT_EQ(program.Signal(SIGTERM, 30s), std::optional<int>(0)) << ReadText(Log());
}

} // namespace
} // namespace corvane::app
