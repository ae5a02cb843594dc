// The Windows build under Wine against the Linux build on the same inputs: the conversion, the
// settings file and the directory search must give the same bytes and the same answers. Paths
// hold names outside ASCII, which reach Windows only through its wide calls.
#include "ChildProcess.h"
#include "TestSoundServer.h"
#include "ToneAnalysis.h"
#include "WavFixture.h"
#include "WineRunner.h"
#include "conversion/RecordingName.h"
#include "system/Clock.h"
#include "system/DirectorySearch.h"
#include "system/Text.h"
#include "settings/SettingsStore.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <tuple>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class WindowsProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WindowsBuild()) {
            GTEST_SKIP() << "CORVANE_WINDOWS_BUILD is not set; scripts/windows-test.sh runs these";
        }
        folder_ = temp_.Path() + "/Müller";
        fs::create_directory(folder_);
        // A Windows path read on Linux is a relative name: keep what it creates in here.
        previous_ = fs::current_path();
        fs::current_path(temp_.Path());
    }
    void TearDown() override
    {
        if (!previous_.empty()) {
            fs::current_path(previous_);
        }
    }

    TempFolder temp_;
    std::string folder_;
    fs::path previous_;
};

struct ConversionCase {
    const char* name;
    WavHeaderFields fields;
    std::vector<std::int16_t> samples;
    const char* kbps;
};

TEST_F(WindowsProgramTest, ConvertsToTheSameBytesAsTheLinuxProgram)
{
    WavHeaderFields stereo;
    stereo.channels = 2;
    WavHeaderFields rate32k;
    rate32k.sampleRate = 32000;
    WavHeaderFields foreign;
    foreign.riff = "RIFX";
    const std::vector<ConversionCase> cases = {
        {"tone", {}, MakeTone(1000.0, 44100.0, 3 * 44100), "32"},
        {"stereo", stereo, MakeTone(440.0, 44100.0, 2 * 2 * 44100 + 2), "128"},
        {"rate32k", rate32k, MakeTone(700.0, 32000.0, 32000), "48"},
        {"one sample", {}, {1234}, "64"},
        {"empty", {}, {}, "32"},
        {"bad bitrate", {}, MakeTone(500.0, 44100.0, 4410), "100"},
        {"foreign header", foreign, MakeTone(500.0, 44100.0, 4410), "32"},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = folder_ + "/" + c.name + " Ärger.wav";
        WriteWavFile(wav, c.fields, c.samples);
        const std::string linuxMp3 = folder_ + "/" + c.name + " linux.mp3";
        const std::string windowsMp3 = folder_ + "/" + c.name + " windows.mp3";

        const std::string log = temp_.File("native.txt");
        fs::remove(log);
        RunProgram({CORVANE_CONVERT_PATH, wav, linuxMp3, c.kbps}, log, std::chrono::seconds(60));
        const WineRun windows = RunWindows("program/corvane-convert.exe",
                                           {WindowsPath(wav), WindowsPath(windowsMp3), c.kbps});

        EXPECT_EQ(fs::exists(linuxMp3), fs::exists(windowsMp3)) << windows.output;
        EXPECT_TRUE(ReadBytes(linuxMp3) == ReadBytes(windowsMp3)) << "the MP3 files differ";
        // Every diagnostic line of the Linux program, word for word.
        std::istringstream lines(Text(ReadBytes(log)));
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(windows.output.find(line), std::string::npos) << line << "\n"
                                                                    << windows.output;
        }
    }
    EXPECT_GT(ReadBytes(folder_ + "/tone windows.mp3").size(), 10000u);
}

// The window subsystem (2) or the console's (3) of a Windows program, from its PE header.
int Subsystem(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    if (bytes.size() < 0x40) {
        return -1;
    }
    const std::size_t pe = bytes[0x3C] | bytes[0x3D] << 8 | bytes[0x3E] << 16 | bytes[0x3F] << 24;
    // "PE\0\0", the 20-byte file header, then the optional header with the subsystem at 68.
    const std::size_t at = pe + 4 + 20 + 68;
    return at + 2 <= bytes.size() ? bytes[at] | bytes[at + 1] << 8 : -1;
}

// The shipped programs carry the icon, resource 128, at the size of the program's icon, and the
// version; corvane.exe is a program of the window subsystem with the manifest for version 6 of
// the common controls, corvane-convert.exe one of the console.
TEST_F(WindowsProgramTest, ProgramsCarryIcon128AndTheirVersion)
{
    for (const auto& [name, subsystem, manifest] :
         {std::tuple{"corvane.exe", 2, "yes"}, std::tuple{"corvane-convert.exe", 3, "no"}}) {
        SCOPED_TRACE(name);
        const std::string program = WindowsBuild().value() + "/program/" + name;
        const WineRun run = RunWindows("probe/corvane-probe.exe", {"icon", WindowsPath(program)});
        EXPECT_EQ(Fact(run.output, "icon"), "48x48") << run.output;
        EXPECT_EQ(Fact(run.output, "loads"), "yes");
        EXPECT_EQ(Fact(run.output, "manifest"), manifest);
        EXPECT_EQ(Fact(run.output, "version"), CORVANE_VERSION);
        EXPECT_EQ(Subsystem(program), subsystem);
    }
}

TEST_F(WindowsProgramTest, NamesAnMp3ItCannotCreateInUtf8)
{
    const std::string wav = folder_ + "/tone.wav";
    WriteWavFile(wav, {}, MakeTone(1000.0, 44100.0, 44100));
    const std::string mp3 = WindowsPath(folder_ + "/absent Ö/x.mp3");

    const WineRun run = RunWindows("program/corvane-convert.exe", {WindowsPath(wav), mp3});

    EXPECT_NE(run.output.find("Could not create \"" + mp3 + "\"."), std::string::npos)
        << run.output;
    EXPECT_FALSE(fs::exists(folder_ + "/absent Ö"));
}

// The local time of a moment and the recording name made of it are the Linux build's, in a zone
// with summer time, on both sides of its change; the clock reads the same present time.
TEST_F(WindowsProgramTest, RecordingNamesAndTheClockAgreeWithLinux)
{
    const char* previous = std::getenv("TZ");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    // 2016-05-17 12:05:09 UTC; 2021-03-28 00:59:59 and 01:00:00 UTC (the change to summer time).
    for (const std::time_t moment : {std::time_t{1463486709}, std::time_t{1616893199},
                                     std::time_t{1616893200}, std::time_t{0}}) {
        SCOPED_TRACE(moment);
        std::string expected =
            conversion::MakeRecordingNameUtf8(platform::LocalTimeOf(moment), "c:\\Müller");
        expected.replace(expected.rfind('/'), 1, "\\");
        const std::time_t before = std::time(nullptr);
        const WineRun run =
            RunWindows("probe/corvane-probe.exe", {"name", "c:\\Müller", std::to_string(moment)});
        const std::time_t after = std::time(nullptr);

        EXPECT_EQ(Fact(run.output, "name"), expected) << run.output;
        // The present time lies between the two readings on Linux.
        std::string low = conversion::MakeRecordingNameUtf8(platform::LocalTimeOf(before), "");
        std::string high = conversion::MakeRecordingNameUtf8(platform::LocalTimeOf(after), "");
        low[0] = high[0] = '\\';
        const std::string now = Fact(run.output, "now");
        EXPECT_TRUE(low <= now && now <= high) << low << " <= " << now << " <= " << high;
    }
    if (previous != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

struct SettingsCase {
    std::int32_t kbps;
    std::string folder; // {temp} stands for the test's folder, as Windows names it
};

TEST_F(WindowsProgramTest, SettingsFileIsTheLinuxBuildsByteForByteAndReadsBackOnEach)
{
    const std::string windowsTemp = WindowsPath(temp_.Path());
    const std::vector<SettingsCase> cases = {
        {-5, windowsTemp + "\\Müller\\"},
        {100, windowsTemp + "\\Aufnahmen \xF0\x9D\x84\x9E\\"}, // a pair of surrogates
        {320, windowsTemp + "\\" + std::string(199, 'x')},     // cut to 199 units
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.kbps);
        const std::string windowsFolder = temp_.Path() + "/windows";
        const std::string linuxFolder = temp_.Path() + "/linux";
        fs::create_directory(windowsFolder);
        fs::create_directory(linuxFolder);

        const WineRun saved =
            RunWindows("probe/corvane-probe.exe", {"settings-save", WindowsPath(windowsFolder),
                                                   std::to_string(c.kbps), c.folder});
        ASSERT_EQ(Fact(saved.output, "saved"), "yes") << saved.output;
        settings::SettingsRecord linuxRecord;
        linuxRecord.bitrateKbps = c.kbps;
        linuxRecord.SetStorageFolder(platform::Utf8ToUtf16(c.folder));
        settings::SettingsStore linuxStore(linuxFolder, linuxRecord);
        ASSERT_TRUE(linuxStore.SaveSettings());

        const std::vector<std::uint8_t> windowsBytes = ReadBytes(windowsFolder + "/Settings.dat");
        EXPECT_EQ(windowsBytes.size(), settings::kSettingsFileSize);
        EXPECT_TRUE(windowsBytes == ReadBytes(linuxFolder + "/Settings.dat"));

        // Each build reads the other's file.
        settings::SettingsRecord loaded;
        settings::SettingsStore fromWindows(windowsFolder, loaded);
        fromWindows.LoadSettings();
        EXPECT_EQ(loaded.bitrateKbps, c.kbps);
        EXPECT_EQ(loaded.StorageFolderUtf8(), linuxRecord.StorageFolderUtf8());
        const WineRun read =
            RunWindows("probe/corvane-probe.exe", {"settings-load", WindowsPath(linuxFolder)});
        EXPECT_EQ(Fact(read.output, "bitrate"), std::to_string(c.kbps)) << read.output;
        EXPECT_EQ(Fact(read.output, "folder"), linuxRecord.StorageFolderUtf8());
        fs::remove_all(windowsFolder);
        fs::remove_all(linuxFolder);
    }
    // Loading created the storage folder by its wide name.
    EXPECT_TRUE(fs::is_directory(folder_));
    EXPECT_TRUE(fs::is_directory(temp_.Path() + "/Aufnahmen \xF0\x9D\x84\x9E"));
}

// A Save that cannot replace the file says so and leaves the old file and no temporary file: a
// file the user made read-only is honoured, and a settings folder that is gone is reported.
TEST_F(WindowsProgramTest, SettingsSaveThatCannotWriteLeavesTheOldFile)
{
    const std::string readOnly = folder_ + "/read-only";
    fs::create_directory(readOnly);
    const std::vector<std::uint8_t> old(settings::kSettingsFileSize, 7);
    WriteBytes(readOnly + "/Settings.dat", old);
    fs::permissions(readOnly + "/Settings.dat", fs::perms::owner_read | fs::perms::group_read);
    const std::string gone = folder_ + "/gone";

    for (const std::string& folder : {readOnly, gone}) {
        SCOPED_TRACE(folder);
        const WineRun run = RunWindows("probe/corvane-probe.exe",
                                       {"settings-save", WindowsPath(folder), "64", "c:\\x\\"});
        EXPECT_EQ(Fact(run.output, "saved"), "no") << run.output;
        EXPECT_NE(Fact(run.output, "message"), "<missing>");
    }
    EXPECT_TRUE(ReadBytes(readOnly + "/Settings.dat") == old);
    EXPECT_EQ(std::distance(fs::directory_iterator(readOnly), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(gone));
}

TEST_F(WindowsProgramTest, DirectorySearchListsLikeTheLinuxBuildAndDeletesByWideName)
{
    WriteBytes(folder_ + "/2016-05-17 14.05.09.mp3", {1, 2, 3});
    WriteBytes(folder_ + "/b.mp3", {1, 2, 3, 4, 5});
    WriteBytes(folder_ + "/A.MP3", {});
    WriteBytes(folder_ + "/Ärger.mp3", std::vector<std::uint8_t>(7, 0));
    WriteBytes(folder_ + "/c.txt", {1});
    WriteBytes(folder_ + "/ab.mp3x", {1});
    fs::create_directory(folder_ + "/d.Mp3");
    WriteBytes(temp_.Path() + "/Müller 1.Mp3", {9, 9});

    const std::vector<std::string> patterns = {
        folder_ + "/*.Mp3", // the recordings list
        folder_ + "*.Mp3",  // a folder without its separator: a name prefix in its parent
        folder_ + "/?.mp3", folder_ + "/*", temp_.Path() + "/absent/*.Mp3",
    };
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE(pattern);
        const platform::Result<platform::DirectoryListing> linux =
            platform::SearchDirectory(pattern);
        std::vector<std::string> expected;
        for (const platform::DirectoryEntry& entry :
             linux ? linux.value().entries : std::vector<platform::DirectoryEntry>{}) {
            expected.push_back((entry.isFolder ? "dir=" : "file=") + entry.name + "|" +
                               std::to_string(entry.isFolder ? 0 : entry.size));
        }

        const WineRun run = RunWindows("probe/corvane-probe.exe", {"search", WindowsPath(pattern)});
        std::vector<std::string> ordered;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("dir=", 0) == 0 || line.rfind("file=", 0) == 0) {
                ordered.push_back(line);
            }
        }
        EXPECT_EQ(Fact(run.output, "status"),
                  linux ? "ok" : std::to_string(static_cast<int>(linux.code())))
            << run.output;
        if (linux) {
            EXPECT_EQ(Fact(run.output, "folder"), WindowsPath(linux.value().folder));
        }
        EXPECT_EQ(ordered, expected);
    }

    // Deleting a listed recording by its wide name; a second delete finds nothing.
    const std::string recording = WindowsPath(folder_ + "/Ärger.mp3");
    EXPECT_EQ(Fact(RunWindows("probe/corvane-probe.exe", {"delete", recording}).output, "deleted"),
              "yes");
    EXPECT_FALSE(fs::exists(folder_ + "/Ärger.mp3"));
    EXPECT_EQ(Fact(RunWindows("probe/corvane-probe.exe", {"delete", recording}).output, "deleted"),
              "no");
}

// The 50 ms windows of a monitor recording that hold sound.
std::vector<std::size_t> LoudWindows(const std::vector<std::int16_t>& samples)
{
    constexpr std::size_t kWindow = 2205;
    std::vector<std::size_t> loud;
    for (std::size_t w = 0; (w + 1) * kWindow <= samples.size(); ++w) {
        const std::span<const std::int16_t> window(samples.data() + w * kWindow, kWindow);
        if (MeasureTone(window, 44100.0, 1000.0).rms > 3000.0) {
            loud.push_back(w);
        }
    }
    return loud;
}

// What the monitor heard: about `seconds` of sound without gaps, at 1000 Hz.
void ExpectHeardTone(const std::vector<std::int16_t>& samples, double seconds)
{
    const std::vector<std::size_t> loud = LoudWindows(samples);
    ASSERT_FALSE(loud.empty()) << "nothing on the monitor";
    EXPECT_NEAR(static_cast<double>(loud.size()), seconds * 20, 3.0);
    EXPECT_NEAR(static_cast<double>(loud.back() - loud.front() + 1), seconds * 20, 3.0) << "gaps";
    const std::span<const std::int16_t> middle(samples.data() + (loud.front() + 5) * 2205,
                                               10 * 2205);
    EXPECT_NEAR(MeasureTone(middle, 44100.0, 1000.0).dominantHz, 1000.0, 10.0);
}

// Wine's wave-in reaches the private PulseAudio server: a tone played into its sink comes back
// in whole seconds, and Stop hands back the part of the last one.
TEST_F(WindowsProgramTest, WaveInCapturesAToneFromThePrivateServer)
{
    TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const std::string tone = server.Root() + "/tone.wav";
    ASSERT_TRUE(WriteToneWav(tone, 1000.0, 10.0, 0.5));
    ChildProcess player = server.StartPlaying(tone);
    ASSERT_TRUE(player.IsStarted());
    const std::string wav = folder_ + "/wav.wav";

    const WineRun run = RunWindows("probe/corvane-probe.exe", {"record", WindowsPath(wav), "3"});

    ASSERT_EQ(Fact(run.output, "open"), "ok") << run.output;
    EXPECT_EQ(Fact(run.output, "errors"), "0");
    const std::vector<std::string> blocks = Facts(run.output, "block");
    ASSERT_EQ(blocks.size(), 4u) << run.output;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(blocks[i], "88200");
    }
    const long partial = std::stol(blocks[3]);
    EXPECT_GT(partial, 0);
    EXPECT_LT(partial, 88200);
    EXPECT_EQ(partial % 2, 0);
    ASSERT_EQ(Fact(run.output, "written"), "yes");
    const std::vector<std::int16_t> samples = SamplesOf(ReadBytes(wav));
    ASSERT_EQ(samples.size(), (3 * 88200 + static_cast<std::size_t>(partial)) / 2);
    // The second second: the tone may begin after capture did.
    const ToneMeasure measure =
        MeasureTone(std::span<const std::int16_t>(samples.data() + 44100, 44100), 44100.0, 1000.0);
    EXPECT_NEAR(measure.dominantHz, 1000.0, 10.0);
    EXPECT_NEAR(measure.rms, 0.5 * 32767 / std::sqrt(2.0), 3000.0);
}

// The server dying while capture runs ends the capture with one Error, as on Linux, so that the
// recording stops with a message instead of counting no more seconds.
TEST_F(WindowsProgramTest, WaveInServerDeathEndsCaptureWithError)
{
    TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    ChildProcess probe;
    const std::string log = temp_.File("probe.txt");
    ASSERT_TRUE(probe.Start({WineLoader(), WindowsBuild().value() + "/probe/corvane-probe.exe",
                             "record", WindowsPath(folder_ + "/wav.wav"), "20"},
                            log));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    server.Kill();
    ASSERT_TRUE(probe.WaitFor(std::chrono::seconds(30)).has_value()) << "capture did not end";
    const std::string output = Text(ReadBytes(log));

    EXPECT_EQ(Fact(output, "open"), "ok") << output;
    EXPECT_EQ(Fact(output, "errors"), "1") << output;
    EXPECT_LT(Facts(output, "block").size(), 10u) << output;
    EXPECT_NE(Fact(output, "failure"), "<missing>") << output;
}

TEST_F(WindowsProgramTest, WaveInWithoutServerFailsReadably)
{
    TestSoundServer server(false);

    const WineRun run =
        RunWindows("probe/corvane-probe.exe", {"record", WindowsPath(folder_ + "/wav.wav"), "1"});

    // As on Linux without a server: no such input, and the system's words for it.
    EXPECT_EQ(Fact(run.output, "open"),
              std::to_string(static_cast<int>(platform::ErrorCode::NotFound)))
        << run.output;
    const std::string error = Fact(run.output, "error");
    std::printf("no server: %s\n", error.c_str());
    EXPECT_FALSE(error.empty() || error == "<missing>") << run.output;
    EXPECT_FALSE(fs::exists(folder_ + "/wav.wav"));
}

// Wave-out reaches the private server too: what the device plays is heard on the sink's monitor,
// whole and at its pitch, and the device reports nothing left to play at the end.
TEST_F(WindowsProgramTest, WaveOutPlaysIntoThePrivateServer)
{
    TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const std::string tone = folder_ + "/tone.wav";
    ASSERT_TRUE(WriteToneWav(tone, 1000.0, 1.5, 0.5));
    const std::string heard = server.Root() + "/heard.wav";
    ChildProcess recorder = server.StartRecordingMonitor(heard);
    ASSERT_TRUE(recorder.IsStarted());

    const WineRun run = RunWindows("probe/corvane-probe.exe", {"play", WindowsPath(tone)});
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the end reaches the monitor
    TestSoundServer::StopRecording(recorder);

    EXPECT_EQ(Fact(run.output, "open"), "ok") << run.output;
    EXPECT_EQ(Fact(run.output, "write"), "ok");
    EXPECT_EQ(Fact(run.output, "pending"), "0");
    ExpectHeardTone(SamplesOf(ReadBytes(heard)), 1.5);
}

// A recording in a folder named outside ASCII plays through the player engine, libmpg123's DLL
// and wave-out, to its end.
TEST_F(WindowsProgramTest, PlayerEnginePlaysAnMp3ToItsEnd)
{
    TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const std::string wav = temp_.File("tone.wav");
    ASSERT_TRUE(WriteToneWav(wav, 1000.0, 1.5, 0.5));
    const std::string mp3 = folder_ + "/2016-05-17 14.05.09.mp3";
    ASSERT_EQ(RunProgram({CORVANE_CONVERT_PATH, wav, mp3, "64"}, temp_.File("convert.txt"),
                         std::chrono::seconds(60)),
              0);
    const std::string heard = server.Root() + "/heard.wav";
    ChildProcess recorder = server.StartRecordingMonitor(heard);
    ASSERT_TRUE(recorder.IsStarted());

    const WineRun run = RunWindows("probe/corvane-probe.exe", {"play-mp3", WindowsPath(mp3)});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    TestSoundServer::StopRecording(recorder);

    EXPECT_EQ(Fact(run.output, "open"), "ok") << run.output;
    EXPECT_EQ(Fact(run.output, "state"), "stopped") << run.output;
    EXPECT_TRUE(Facts(run.output, "error").empty()) << run.output;
    const long lengthMs = std::stol(Fact(run.output, "length-ms"));
    EXPECT_NEAR(lengthMs, 1500, 60);
    ExpectHeardTone(SamplesOf(ReadBytes(heard)), 1.5);
}

TEST_F(WindowsProgramTest, WaveOutWriteEndsEarlyWhenInterrupted)
{
    TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const std::string tone = folder_ + "/long.wav";
    ASSERT_TRUE(WriteToneWav(tone, 440.0, 20.0, 0.3));

    const WineRun run = RunWindows("probe/corvane-probe.exe", {"play", WindowsPath(tone), "300"},
                                   std::chrono::seconds(15));

    ASSERT_TRUE(run.status.has_value()) << "the write did not end: " << run.output;
    EXPECT_EQ(Fact(run.output, "open"), "ok") << run.output;
    EXPECT_EQ(Fact(run.output, "write"),
              std::to_string(static_cast<int>(platform::ErrorCode::Cancelled)))
        << run.output;
}

// The list's watch of its folder: entries that appear, change name and go are each seen from the
// message loop, and so is the folder itself going, after which nothing is watched.
TEST_F(WindowsProgramTest, FolderWatchSeesEntriesAndTheFolderGo)
{
    const std::string watched = folder_ + "/Aufnahmen";
    fs::create_directory(watched);
    const std::string log = temp_.File("watch.txt");
    ChildProcess probe;
    ASSERT_TRUE(probe.Start({WineLoader(), WindowsBuild().value() + "/probe/corvane-probe.exe",
                             "watch", WindowsPath(watched), "60"},
                            log));
    const auto wait = std::chrono::seconds(20);
    ASSERT_EQ(Fact(WaitForFacts(log, "watching", 1, wait), "watching"), "yes");

    std::size_t changes = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"appears",
         [&] {
             WriteBytes(watched + "/2016-05-17 14.05.09.mp3", {1, 2});
         }},
        {"renamed", [&] { fs::rename(watched + "/2016-05-17 14.05.09.mp3", watched + "/ü.mp3"); }},
        {"goes", [&] { fs::remove(watched + "/ü.mp3"); }},
        {"a folder appears", [&] { fs::create_directory(watched + "/sub"); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        const std::string output = WaitForFacts(log, "changed", changes + 1, wait);
        ASSERT_GT(Facts(output, "changed").size(), changes) << output;
        changes = Facts(output, "changed").size();
        EXPECT_EQ(Facts(output, "watching").back(), "yes");
        // Let the notifications of this step settle before the next.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        changes = Facts(Text(ReadBytes(log)), "changed").size();
    }

    fs::remove_all(watched);
    ASSERT_TRUE(probe.WaitFor(wait).has_value()) << "the watch went on: " << Text(ReadBytes(log));
    const std::string output = Text(ReadBytes(log));
    EXPECT_GT(Facts(output, "changed").size(), changes) << output;
    EXPECT_EQ(Facts(output, "watching").back(), "no") << output;

    const WineRun absent =
        RunWindows("probe/corvane-probe.exe", {"watch", WindowsPath(folder_ + "/absent"), "1"});
    EXPECT_EQ(Facts(absent.output, "watching"), (std::vector<std::string>{"no", "no"}))
        << absent.output;
}

} // namespace
} // namespace corvane::test
