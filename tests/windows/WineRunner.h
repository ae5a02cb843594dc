#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// Runs the Windows build's programs under Wine for the Windows tests. The tests run only when
// CORVANE_WINDOWS_BUILD names the Windows build folder (scripts/windows-test.sh sets it, with
// WINEPREFIX and a wineserver that stays up for the whole run); otherwise they are skipped.
// CORVANE_WINE names the wine64 loader (default /usr/lib/wine/wine64).

// The Windows build folder, or nothing when the Windows tests are not asked for.
std::optional<std::string> WindowsBuild();

// For a test that shows windows: sets DISPLAY to the run's own X server (CORVANE_TEST_DISPLAY,
// which scripts/windows-test.sh starts; never the user's display). Nothing when the test can run;
// otherwise why it is skipped (no Windows build, or no such server).
std::optional<std::string> UseTestDisplay();

// The Windows name of a Linux path, through Wine's drive Z: ("/tmp/a" -> "Z:\tmp\a").
std::string WindowsPath(const std::string& linuxPath);

// The Linux folder of the prefix's drive C:.
std::string DriveC();

// The wine64 loader that runs the Windows programs.
std::string WineLoader();

struct WineRun {
    std::optional<int> status; // nothing when it did not end in time
    std::string output;        // standard output and error together
};

// Runs `program` (a path under the Windows build folder, e.g. "program/corvane-convert.exe")
// with `args`, at most `timeout`. Judge the output and the files: Wine may crash at exit. A run
// that ends abnormally is reported on standard error; one that also said nothing at all (Wine
// died before the program ran) is tried once more.
WineRun RunWindows(const std::string& program, const std::vector<std::string>& args,
                   std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The values of the "key=value" lines of a probe's output with this key, in order.
std::vector<std::string> Facts(const std::string& output, const std::string& key);

// The one value of a key, or "<missing>" / "<several>".
std::string Fact(const std::string& output, const std::string& key);

// Waits, at most `timeout`, until the log of a program that runs on holds at least `count`
// lines "key=value" with this key (and, when `value` is not empty, this value); what the log
// holds then.
std::string WaitForFacts(const std::string& logPath, const std::string& key, std::size_t count,
                         std::chrono::milliseconds timeout, const std::string& value = "");

} // namespace corvane::test
