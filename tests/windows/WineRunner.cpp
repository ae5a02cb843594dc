/*
 * Starts Windows programs through the Wine loader and picks facts out of what they print. The
 * environment decides whether a test runs at all and where the build, the loader and drive C: lie;
 * it is read afresh on each call. A program's output goes to a log file, which is read back as
 * bytes and split into "key=value" lines. A short run is judged from its collected output, while a
 * program that keeps running is followed by polling its log.
 */
#include "WineRunner.h"

#include "ChildProcess.h"
#include "WavFixture.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace corvane::test {

std::optional<std::string> WindowsBuild()
{
    const char* build = std::getenv("CORVANE_WINDOWS_BUILD");
    if (build == nullptr || *build == '\0') {
        return std::nullopt;
    }
    return std::string(build);
}

std::optional<std::string> UseTestDisplay()
{
    if (!WindowsBuild()) {
        return "CORVANE_WINDOWS_BUILD is not set; scripts/windows-test.sh runs these";
    }
    const char* display = std::getenv("CORVANE_TEST_DISPLAY");
    if (display == nullptr || *display == '\0') {
        return "CORVANE_TEST_DISPLAY is not set; scripts/windows-test.sh starts Xvfb";
    }
    ::setenv("DISPLAY", display, 1);
    return std::nullopt;
}

std::string WindowsPath(const std::string& linuxPath)
{
    std::string path = "Z:" + linuxPath;
    for (char& c : path) {
        if (c == '/') {
            c = '\\';
        }
    }
    return path;
}

std::string DriveC()
{
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    // WINEPREFIX wins when set; otherwise Wine's default prefix, so HOME=/home/u gives
    // /home/u/.wine/drive_c.
    return (prefix != nullptr ? std::string(prefix) : std::string(home ? home : "") + "/.wine") +
           "/drive_c";
}

std::string WineLoader()
{
    const char* wine = std::getenv("CORVANE_WINE");
    return wine != nullptr ? wine : "/usr/lib/wine/wine64";
}

WineRun RunWindows(const std::string& program, const std::vector<std::string>& args,
                   std::chrono::milliseconds timeout)
{
    std::vector<std::string> argv{WineLoader(), WindowsBuild().value_or("") + "/" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    WineRun run;
    // Wine itself now and then dies before the program has run at all: then it says nothing and
    // ends abnormally. That one case is tried once more; anything the program said is judged.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Made anew for each attempt, so a second try never reads the first one's log.
        const TempFolder logs;
        const std::string log = logs.File("output.txt");
        run.status = RunProgram(argv, log, timeout);
        const std::vector<std::uint8_t> bytes = ReadBytes(log);
        run.output.assign(bytes.begin(), bytes.end());
        // Statuses 0 to 2 are a program's own answers (the probe returns 2 on wrong usage). A
        // timeout counts as abnormal too, so a silent program that hangs can take twice the
        // timeout.
        const bool abnormal = !run.status || *run.status > 2;
        if (!abnormal) {
            break;
        }
        std::fprintf(stderr, "%s ended with status %d, output:\n%s\n", program.c_str(),
                     run.status.value_or(-1), run.output.c_str());
        if (!run.output.empty()) {
            break;
        }
    }
    return run;
}

std::vector<std::string> Facts(const std::string& output, const std::string& key)
{
    std::vector<std::string> values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        // Matches only at the start of a line, and the "=" keeps "open" from matching "opened=1".
        // Only the first "=" splits: "file=a=b" gives "a=b".
        if (line.rfind(key + "=", 0) == 0) {
            values.push_back(line.substr(key.size() + 1));
        }
    }
    return values;
}

std::string Fact(const std::string& output, const std::string& key)
{
    const std::vector<std::string> values = Facts(output, key);
    if (values.empty()) {
        return "<missing>";
    }
    return values.size() == 1 ? values.front() : "<several>";
}

std::string WaitForFacts(const std::string& logPath, const std::string& key, std::size_t count,
                         std::chrono::milliseconds timeout, const std::string& value)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::vector<std::uint8_t> bytes = ReadBytes(logPath);
        std::string output(bytes.begin(), bytes.end());
        std::vector<std::string> found = Facts(output, key);
        if (!value.empty()) {
            std::erase_if(found, [&](const std::string& v) { return v != value; });
        }
        // Checked after reading, so the log is read at least once even with a zero timeout. A
        // timeout returns the same way as success; the caller must look at the facts to tell them
        // apart.
        if (found.size() >= count || std::chrono::steady_clock::now() >= end) {
            return output;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace corvane::test
