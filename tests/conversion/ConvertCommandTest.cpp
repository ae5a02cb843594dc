#include "WavFixture.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace corvane::conversion {
namespace {

struct CommandRun {
    int exitCode = -1;
    std::string stderrText;
};

// Runs corvane-convert with the arguments (already quoted for the shell).
CommandRun RunConvert(const test::TempFolder& dir, const std::string& arguments)
{
    const std::string errPath = dir.File("stderr.txt");
    const std::string command =
        std::string("'") + CORVANE_CONVERT_PATH + "' " + arguments + " 2>'" + errPath + "'";
    const int status = std::system(command.c_str());
    CommandRun run;
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    }
    const std::vector<std::uint8_t> err = test::ReadBytes(errPath);
    run.stderrText.assign(err.begin(), err.end());
    return run;
}

TEST(ConvertCommandTest, ExitCodes)
{
    test::TempFolder dir;
    const std::string wav = dir.File("in.wav");
    test::WriteWavFile(wav, {}, test::MakeTone(440, 44100, 44100));
    const std::string mp3 = dir.File("out.mp3");
    const std::string usage = "usage: corvane-convert [--threads N] WAV MP3 [KBPS]\n";

    struct Case {
        std::string arguments;
        int exitCode;
        std::string stderrStart;
    };
    const Case cases[] = {
        {"'" + wav + "' '" + mp3 + "'", 0, ""},
        {"'" + wav + "' '" + mp3 + "' 128", 0, ""},
        {"'" + wav + "' '" + mp3 + "' 100", 1, "[ERROR] invalid bitrate\n"},
        {"'" + dir.File("none.wav") + "' '" + mp3 + "'", 1, "[ERROR] Unable to open file\n"},
        {"", 2, usage},
        {"'" + wav + "'", 2, usage},
        {"'" + wav + "' '" + mp3 + "' 32k", 2, usage},
        {"'" + wav + "' '" + mp3 + "' 32 extra", 2, usage},
        {"--threads 3 '" + wav + "' '" + mp3 + "' 64", 0, ""},
        {"--threads 1 '" + wav + "' '" + mp3 + "'", 0, ""},
        {"--threads 2 '" + wav + "' '" + mp3 + "' 100", 1, "[ERROR] invalid bitrate\n"},
        {"--threads 0 '" + wav + "' '" + mp3 + "'", 2, usage},
        {"--threads x '" + wav + "' '" + mp3 + "'", 2, usage},
        {"--threads '" + wav + "' '" + mp3 + "'", 2, usage},
        {"'" + wav + "' '" + mp3 + "' --threads 2", 2, usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const CommandRun run = RunConvert(dir, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.stderrStart.empty()) {
            EXPECT_EQ(run.stderrText, "");
        } else {
            EXPECT_EQ(run.stderrText.substr(0, c.stderrStart.size()), c.stderrStart);
        }
    }
    // 128 kbit/s: 44,100 samples give 39 frames of 417 or 418 bytes.
    RunConvert(dir, "'" + wav + "' '" + mp3 + "' 128");
    EXPECT_GE(std::filesystem::file_size(mp3), 39u * 417u);
    EXPECT_LE(std::filesystem::file_size(mp3), 39u * 418u);
}

// Long enough for several segments: every thread count gives the one-core bytes.
TEST(ConvertCommandTest, ThreadsChangeNoByte)
{
    test::TempFolder dir;
    const std::string wav = dir.File("in.wav");
    test::WriteWavFile(wav, {}, test::MakeSpeechLike(44100, 20 * 44100));
    ASSERT_EQ(RunConvert(dir, "--threads 1 '" + wav + "' '" + dir.File("one.mp3") + "'").exitCode,
              0);
    const std::vector<std::uint8_t> one = test::ReadBytes(dir.File("one.mp3"));
    for (const char* threads : {"--threads 4 ", ""}) {
        SCOPED_TRACE(threads);
        ASSERT_EQ(
            RunConvert(dir, threads + ("'" + wav + "' '" + dir.File("more.mp3") + "'")).exitCode,
            0);
        EXPECT_EQ(test::ReadBytes(dir.File("more.mp3")), one);
    }
}

} // namespace
} // namespace corvane::conversion
