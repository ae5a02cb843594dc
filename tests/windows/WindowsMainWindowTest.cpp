// corvane.exe itself under Wine on a private X server, driven by real X input (pointer and keys
// through xdotool) as a person would use it, with the sound of a private PulseAudio server. What
// the window shows is read back from the program's own controls by corvane-probe.exe (another
// Windows process, through the messages that Windows carries between processes), and what it
// wrote is read from the disk. The tests here share the program's settings folder.
#include "ChildProcess.h"
#include "Mp3Decode.h"
#include "OwnTrash.h"
#include "ProbeChapters.h"
#include "TestDisplay.h"
#include "TestSoundServer.h"
#include "TestTime.h"
#include "ToneAnalysis.h"
#include "WavFixture.h"
#include "WindowReader.h"
#include "WineRunner.h"
#include "markers/ChapterTag.h"
#include "settings/InputChoice.h"
#include "settings/SettingsStore.h"
#include "system/Text.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

constexpr char kMainCaption[] = "Corvane(c)";
constexpr int kRecordButton = 1000, kList = 1001, kStatusLabel = 1005, kPauseButton = 1010;
constexpr int kBitrateCombo = 1007, kFolderEdit = 1008, kTimeLimitCombo = 1009;
constexpr auto kWindowTimeout = std::chrono::seconds(30);
constexpr auto kStepTimeout = std::chrono::seconds(20);

std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// "<name> - <size>" as the list shows a recording: the name and the size in bytes.
std::pair<std::string, std::uint64_t> ParseLine(const std::string& line)
{
    const std::size_t dash = line.find(" - ");
    if (dash == std::string::npos) {
        return {line, 0};
    }
    std::string size = line.substr(dash + 3);
    size.erase(0, size.find_first_not_of(' '));
    return {line.substr(0, dash), std::strtoull(size.c_str(), nullptr, 10)};
}

// The main window's test: a private display and sound server, settings of the test's own in
// c:\Corvane\ (the program's settings folder) and a storage folder of the test's own.
class WindowsMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WindowsBuild()) {
            GTEST_SKIP() << "CORVANE_WINDOWS_BUILD is not set; scripts/windows-test.sh runs these";
        }
        display_ = std::make_unique<TestDisplay>();
        sound_ = std::make_unique<TestSoundServer>();
        ASSERT_TRUE(display_->IsRunning()) << display_->Error();
        ASSERT_TRUE(sound_->IsRunning()) << sound_->Error();
        settingsFolder_ = DriveC() + "/Corvane";
        fs::remove_all(settingsFolder_);
        fs::create_directories(settingsFolder_);
    }

    void TearDown() override
    {
        program_.Signal(SIGKILL, std::chrono::seconds(5));
        if (WindowsBuild()) {
            fs::remove_all(settingsFolder_);
        }
    }

    // Settings.dat in c:\Corvane\ for `storage` (a Linux folder, which the program reaches as
    // drive Z:), as the Linux build writes it: the two builds' files are the same bytes.
    void WriteSettings(const std::string& storage, std::int32_t kbps = 64)
    {
        settings::SettingsRecord record;
        record.bitrateKbps = kbps;
        record.SetStorageFolder(platform::Utf8ToUtf16(WindowsPath(storage) + "\\"));
        settings::SettingsStore store(settingsFolder_, record);
        ASSERT_TRUE(store.SaveSettings());
    }

    // Starts corvane.exe and waits until its main window shows with the list filled once.
    WindowView StartProgram()
    {
        log_ = temp_.File("corvane.txt");
        EXPECT_TRUE(
            program_.Start({WineLoader(), WindowsBuild().value() + "/program/corvane.exe"}, log_));
        EXPECT_FALSE(display_->WaitForWindow("^Corvane\\(c\\)$", kWindowTimeout).empty())
            << "no main window: " << Text(ReadBytes(log_));
        return WaitForWindowState(
            kMainCaption, [](const WindowView& v) { return v.Find(kList) != nullptr; },
            kStepTimeout);
    }

    void ClickControl(const Control* control)
    {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(display_->Click(control->CentreX(), control->CentreY()));
    }

    // Keys for the main window: the pointer rests on it, so that it takes them.
    void KeysToWindow(const WindowView& view, const std::vector<std::string>& keys)
    {
        const Control* list = view.Find(kList);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(display_->MovePointer(list->CentreX(), list->y + list->height - 5));
        ASSERT_TRUE(display_->Keys(keys));
    }

    // Clicks the first line of the list, which plays it; the window once the player plays.
    WindowView PlayFirstLine(const WindowView& view)
    {
        const Control* list = view.Find(kList);
        EXPECT_NE(list, nullptr) << view.output;
        if (list != nullptr) {
            EXPECT_TRUE(display_->Click(list->x + 40, list->y + 3 + view.itemHeight / 2));
        }
        return WaitForWindowState(
            kMainCaption,
            [](const WindowView& v) { return v.FindText("Button", "Pause") != nullptr; },
            kStepTimeout);
    }

    // Start Record, `seconds` counted by the status label, Stop Record; the recording's line.
    // `whileRecording` sees the window just before the Stop.
    std::string RecordSeconds(int seconds,
                              const std::function<void(const WindowView&)>& whileRecording = {})
    {
        WindowView view = ReadWindow(kMainCaption);
        [&] { ClickControl(view.Find(kRecordButton)); }();
        view = WaitForWindowState(
            kMainCaption,
            [&](const WindowView& v) {
                return v.Shown(kStatusLabel) &&
                       std::atoi(v.TextOf(kStatusLabel).c_str()) >= seconds;
            },
            std::chrono::seconds(seconds * 3 + 10));
        EXPECT_TRUE(view.Shown(kStatusLabel)) << view.output;
        EXPECT_EQ(view.TextOf(kRecordButton), "Stop Record") << view.output;
        if (whileRecording) {
            whileRecording(view);
        }
        const std::size_t before = view.lines.size();
        [&] { ClickControl(view.Find(kRecordButton)); }();
        view = WaitForWindowState(
            kMainCaption, [&](const WindowView& v) { return v.lines.size() > before; },
            kStepTimeout);
        EXPECT_EQ(view.lines.size(), before + 1) << view.output << Text(ReadBytes(log_));
        EXPECT_EQ(view.TextOf(kRecordButton), "Start Record");
        EXPECT_FALSE(view.Shown(kStatusLabel));
        return view.lines.empty() ? std::string() : view.lines.front();
    }

    TempFolder temp_;
    std::unique_ptr<TestDisplay> display_; // made once the test is known to run
    std::unique_ptr<TestSoundServer> sound_;
    std::string settingsFolder_;
    std::string log_;
    ChildProcess program_;
};

// Where a screenshot of the window goes, for a person to look at: the Windows build's folder.
std::string ScreenshotPath(const std::string& name)
{
    const std::string folder = WindowsBuild().value() + "/screenshots";
    fs::create_directories(folder);
    return folder + "/" + name;
}

// What a recording holds: about `seconds` of the 1000 Hz tone, in its middle.
void ExpectToneInMp3(const std::string& path, double seconds)
{
    const DecodedMp3 decoded = DecodeMp3File(path);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    EXPECT_EQ(decoded.sampleRate, 44100);
    EXPECT_EQ(decoded.channels, 1);
    EXPECT_GE(decoded.samples.size(), static_cast<std::size_t>(seconds * 44100));
    const std::size_t middle = decoded.samples.size() / 2;
    ASSERT_GT(middle, 22050u);
    const ToneMeasure tone =
        MeasureTone(std::span<const std::int16_t>(decoded.samples.data() + middle - 22050, 44100),
                    44100.0, 1000.0);
    EXPECT_NEAR(tone.dominantHz, 1000.0, 10.0);
    EXPECT_GT(tone.rms, 3000.0);
}

// The level meter's value text, which stands beside its bar while a recording runs.
const Control* LevelText(const WindowView& view)
{
    const auto found =
        std::find_if(view.controls.begin(), view.controls.end(), [](const Control& c) {
            return c.kind == "Static" &&
                   (c.text == "silence" || (c.text.size() > 5 && c.text.ends_with(" dBFS")));
        });
    return found == view.controls.end() ? nullptr : &*found;
}

// The notice line below the list, or nothing.
std::string NoticeText(const WindowView& view)
{
    for (const Control& c : view.controls) {
        if (c.kind == "Static" && c.shown && c.id != kStatusLabel && c.text.size() > 20) {
            return c.text;
        }
    }
    return {};
}

TEST_F(WindowsMainWindowTest, RecordsWithItsIndicatorsListsShowsOptionsAndQuitsAfterItsQuestion)
{
    const std::string storage = temp_.Path() + "/recordings";
    fs::create_directory(storage);
    WriteSettings(storage, 64);
    WindowView view = StartProgram();
    ASSERT_TRUE(view.found) << view.output;
    EXPECT_EQ(view.TextOf(kRecordButton), "Start Record");
    EXPECT_FALSE(view.Shown(kStatusLabel));
    EXPECT_TRUE(view.lines.empty()) << view.output;
    const Control* meter = view.FindKind("msctls_progress32");
    ASSERT_NE(meter, nullptr) << view.output;
    EXPECT_FALSE(meter->shown) << "the level shows without a recording";

    // Silence (the sink's monitor with nothing played): the notice says so while recording,
    // and after the Stop that the recording is silent.
    std::string notice;
    const std::string silentLine = RecordSeconds(3, [&](const WindowView& v) {
        const Control* shownMeter = v.FindKind("msctls_progress32");
        EXPECT_TRUE(shownMeter != nullptr && shownMeter->shown) << v.output;
        EXPECT_EQ(v.ValueOf(shownMeter != nullptr ? shownMeter->id : 0).first, 0);
        const Control* level = LevelText(v);
        EXPECT_TRUE(level != nullptr && level->text == "silence") << v.output;
        notice = NoticeText(v);
    });
    EXPECT_EQ(notice, "No sound is arriving. The microphone may be muted or disconnected.");
    const std::string silentName = ParseLine(silentLine).first;
    view = ReadWindow(kMainCaption);
    EXPECT_EQ(NoticeText(view),
              "The recording \"" + silentName + "\" is silent: no sound arrived while it was made.")
        << view.output;
    meter = view.FindKind("msctls_progress32");
    EXPECT_TRUE(meter != nullptr && !meter->shown) << "the level outlives the recording";

    // A tone: the meter shows its peak (a sine of half the full scale: -6 dBFS), no notice.
    const std::string tone = sound_->Root() + "/tone.wav";
    ASSERT_TRUE(WriteToneWav(tone, 1000.0, 12.0, 0.5));
    ChildProcess player = sound_->StartPlaying(tone);
    ASSERT_TRUE(player.IsStarted());
    const std::string line = RecordSeconds(4, [&](const WindowView& v) {
        const Control* level = LevelText(v);
        ASSERT_NE(level, nullptr) << v.output;
        EXPECT_NEAR(std::atof(level->text.c_str()), -6.0, 1.0) << level->text;
        const Control* bar = v.FindKind("msctls_progress32");
        ASSERT_NE(bar, nullptr);
        EXPECT_NEAR(v.ValueOf(bar->id).first, 540, 10);
        EXPECT_EQ(NoticeText(v), "");
        // The last seconds of the input scroll across the bar, each column as tall as its level
        // (most of the bar's height) and in its zone's colour: amber for the tone, also in the
        // bar's left half, which the level's bar alone would leave green or empty.
        const std::optional<ScreenImage> screen = display_->Capture();
        ASSERT_TRUE(screen.has_value());
        int amber = 0;
        for (int x = bar->x + 1; x < bar->x + bar->width / 2; ++x) {
            for (int y = bar->y + 1; y + 1 < bar->y + bar->height; ++y) {
                amber += screen->At(x, y) == 0xb87a00 ? 1 : 0;
            }
        }
        EXPECT_GT(amber, (bar->width / 2 - 1) * (bar->height - 2) * 3 / 4);
        EXPECT_TRUE(display_->Screenshot(ScreenshotPath("main-window-recording.png")));
    });
    EXPECT_EQ(NoticeText(ReadWindow(kMainCaption)), "");

    // The new line tops the list and names the file in the storage folder, with its size; the
    // MP3 holds the tone.
    view = ReadWindow(kMainCaption);
    EXPECT_EQ(view.lines.size(), 2u) << view.output;
    const auto [name, size] = ParseLine(line);
    ASSERT_EQ(name.size(), 23u) << line;
    EXPECT_EQ(name.substr(19), ".mp3");
    EXPECT_GT(name, silentName);
    const std::string mp3 = storage + "/" + name;
    ASSERT_TRUE(fs::exists(mp3)) << line;
    EXPECT_EQ(size, fs::file_size(mp3)) << line;
    EXPECT_FALSE(fs::exists(storage + "/wav.wav")) << "the temporary WAV file is left";
    ExpectToneInMp3(mp3, 3.5);

    const std::string screenshot = ScreenshotPath("main-window.png");
    EXPECT_TRUE(display_->Screenshot(screenshot));
    EXPECT_GT(fs::file_size(screenshot), 2000u);

    // Options shows the settings' bitrate and folder; Escape closes it unchanged.
    KeysToWindow(view, {"alt+o", "o"});
    WindowView options = WaitForWindowState(
        "Options", [](const WindowView& v) { return v.Find(kFolderEdit) != nullptr; },
        kStepTimeout);
    ASSERT_TRUE(options.found) << options.output;
    EXPECT_EQ(options.TextOf(kBitrateCombo), "64") << options.output;
    EXPECT_EQ(options.TextOf(kFolderEdit), WindowsPath(storage) + "\\");
    EXPECT_NE(options.FindText("Button", "Save"), nullptr);
    EXPECT_NE(options.FindText("Button", "Cancel"), nullptr);
    ASSERT_TRUE(display_->Keys({"Escape"}));
    EXPECT_FALSE(
        WaitForWindowState(
            "Options", [](const WindowView&) { return false; }, std::chrono::milliseconds(0))
            .found);

    // Quit asks first; No leaves the program running, Yes ends it.
    for (const char* answer : {"n", "y"}) {
        SCOPED_TRACE(answer);
        KeysToWindow(ReadWindow(kMainCaption), {"alt+f", "q"});
        const WindowView question = WaitForWindowState(
            "Quit Program.",
            [](const WindowView& v) { return v.FindText("Static", "Are you sure?") != nullptr; },
            kStepTimeout);
        ASSERT_NE(question.FindText("Static", "Are you sure?"), nullptr) << question.output;
        EXPECT_NE(question.FindText("Button", "&Yes"), nullptr) << question.output;
        EXPECT_NE(question.FindText("Button", "&No"), nullptr);
        ASSERT_TRUE(display_->Keys({answer}));
        if (answer[0] == 'n') {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_FALSE(program_.WaitFor(std::chrono::milliseconds(0)).has_value());
            EXPECT_TRUE(ReadWindow(kMainCaption).found);
        }
    }
    EXPECT_TRUE(program_.WaitFor(kStepTimeout).has_value()) << "Yes did not end the program";
    EXPECT_TRUE(fs::exists(mp3));
}

// The 50 ms windows of a monitor recording that hold the 1000 Hz tone.
std::size_t LoudWindows(const std::vector<std::int16_t>& samples)
{
    std::size_t loud = 0;
    for (std::size_t at = 0; at + 2205 <= samples.size(); at += 2205) {
        const ToneMeasure tone =
            MeasureTone(std::span<const std::int16_t>(samples.data() + at, 2205), 44100.0, 1000.0);
        if (tone.rms > 3000.0 && std::abs(tone.dominantHz - 1000.0) < 30.0) {
            ++loud;
        }
    }
    return loud;
}

// A storage folder named outside ASCII: a recording is made there, listed, played (heard on the
// sink's monitor) and deleted, all by the window.
TEST_F(WindowsMainWindowTest, RecordsListsPlaysAndDeletesInAFolderNamedMueller)
{
    const std::string storage = temp_.Path() + "/Müller";
    fs::create_directory(storage);
    WriteSettings(storage, 128);
    WindowView view = StartProgram();
    ASSERT_TRUE(view.found) << view.output;

    const std::string tone = sound_->Root() + "/tone.wav";
    ASSERT_TRUE(WriteToneWav(tone, 1000.0, 5.0, 0.5));
    ChildProcess source = sound_->StartPlaying(tone);
    ASSERT_TRUE(source.IsStarted());
    const std::string line = RecordSeconds(2);
    const auto [name, size] = ParseLine(line);
    const std::string mp3 = storage + "/" + name;
    ASSERT_TRUE(fs::exists(mp3)) << line;
    EXPECT_EQ(size, fs::file_size(mp3)) << line;
    ExpectToneInMp3(mp3, 1.5);
    // Nothing else plays into the sink while the monitor listens to the player.
    ASSERT_TRUE(source.WaitFor(std::chrono::seconds(15)).has_value());

    // Selecting the line with the pointer plays it in the player strip, to its end.
    const std::string heard = sound_->Root() + "/heard.wav";
    ChildProcess monitor = sound_->StartRecordingMonitor(heard);
    ASSERT_TRUE(monitor.IsStarted());
    view = ReadWindow(kMainCaption);
    const Control* list = view.Find(kList);
    ASSERT_NE(list, nullptr);
    view = PlayFirstLine(view);
    EXPECT_EQ(view.selected, 0) << view.output;
    const Control* pause = view.FindText("Button", "Pause");
    ASSERT_NE(pause, nullptr) << "no player playing: " << view.output;
    EXPECT_TRUE(pause->shown);
    EXPECT_GT(pause->y, list->y + list->height) << "the player is not below the list";
    EXPECT_NE(view.FindKind("msctls_trackbar32"), nullptr);
    EXPECT_TRUE(display_->Screenshot(ScreenshotPath("main-window-playing.png")));
    // Tab goes on from the window's controls into the player; Space pauses there, and plays on.
    KeysToWindow(view, {"Tab", "Tab", "space"});
    EXPECT_NE(WaitForWindowState(
                  kMainCaption,
                  [](const WindowView& v) { return v.FindText("Button", "Play") != nullptr; },
                  kStepTimeout)
                  .FindText("Button", "Play"),
              nullptr)
        << "Space did not pause";
    ASSERT_TRUE(display_->Keys({"space"}));
    EXPECT_NE(WaitForWindowState(
                  kMainCaption,
                  [](const WindowView& v) { return v.FindText("Button", "Pause") != nullptr; },
                  kStepTimeout)
                  .FindText("Button", "Pause"),
              nullptr)
        << "Space did not play on";
    view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return v.FindText("Button", "Play") != nullptr; },
        kStepTimeout);
    EXPECT_NE(view.FindText("Button", "Play"), nullptr) << "it did not play to its end";
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the end reaches the monitor
    TestSoundServer::StopRecording(monitor);
    const double heardSeconds =
        static_cast<double>(LoudWindows(SamplesOf(ReadBytes(heard)))) / 20.0;
    EXPECT_GT(heardSeconds, 1.5) << "the monitor heard too little of the recording";
    EXPECT_LT(heardSeconds, 3.5);

    // Delete Mp3 asks with the line itself; Yes takes the file from the folder and the list.
    KeysToWindow(view, {"alt+i", "d"});
    const WindowView question = WaitForWindowState(
        "Delete the recording?",
        [&](const WindowView& v) { return v.FindText("Static", line) != nullptr; }, kStepTimeout);
    ASSERT_NE(question.FindText("Static", line), nullptr) << question.output;
    ASSERT_TRUE(display_->Keys({"y"}));
    view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return v.lines.empty(); }, kStepTimeout);
    EXPECT_TRUE(view.lines.empty()) << view.output;
    EXPECT_FALSE(fs::exists(mp3));
    EXPECT_EQ(view.FindText("Button", "Play"), nullptr) << "the player outlived its recording";

    // A file that another program puts there is listed (the folder is watched); one that cannot
    // be played is told of in the player's own warning, which names it.
    const std::string damaged = "2016-05-17 14.05.09.mp3";
    WriteBytes(storage + "/" + damaged, std::vector<std::uint8_t>(3000, 0x55));
    view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return v.lines.size() == 1; }, kStepTimeout);
    ASSERT_EQ(view.lines.size(), 1u) << view.output;
    EXPECT_EQ(ParseLine(view.lines.front()), std::make_pair(damaged, std::uint64_t{3000}));
    ASSERT_TRUE(display_->Click(list->x + 40, list->y + 3 + view.itemHeight / 2));
    const WindowView warning = WaitForWindowState(
        "Corvane Player", [](const WindowView& v) { return v.FindKind("Static") != nullptr; },
        kStepTimeout);
    ASSERT_TRUE(warning.found) << "no warning: " << ReadWindow(kMainCaption).output;
    bool named = false;
    for (const Control& c : warning.controls) {
        named = named || (c.text.rfind("Cannot play \"", 0) == 0 &&
                          c.text.find("Müller\\" + damaged + "\"") != std::string::npos);
    }
    EXPECT_TRUE(named) << warning.output;
    ASSERT_TRUE(display_->Keys({"Return"}));
    view = WaitForWindowState(
        kMainCaption, [](const WindowView&) { return !ReadWindow("Corvane Player").found; },
        kStepTimeout);
    const Control* play = view.FindText("Button", "Play");
    ASSERT_NE(play, nullptr) << view.output;
    EXPECT_FALSE(play->enabled) << "a player without its file offers to play";
}

// The player shows the markers of its file's tag on its trackbar; Ctrl+Right jumps to the next
// one, Ctrl+M (the menu's shortcut) adds one at the position, and Stop writes it into the file.
// A file made read-only keeps its sound and its tag, and the window says why.
TEST_F(WindowsMainWindowTest, PlaysWithTheMarkersOfItsFileAndWritesThoseAddedAtTheStop)
{
    const std::string storage = temp_.Path() + "/rec";
    fs::create_directory(storage);
    const std::string wav = temp_.File("tone.wav");
    ASSERT_TRUE(WriteToneWav(wav, 1000.0, 10.0, 0.5));
    const std::string mp3 = storage + "/2016-05-17 14.05.09.mp3";
    ASSERT_EQ(RunProgram({CORVANE_CONVERT_PATH, wav, mp3, "64"}, temp_.File("convert.txt"),
                         std::chrono::seconds(60)),
              0);
    ASSERT_TRUE(markers::WriteMarkers(mp3, markers::MarkerList({6000, 8000})));
    WriteSettings(storage);
    StartProgram();
    WindowView view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return v.lines.size() == 1; }, kStepTimeout);
    ASSERT_EQ(view.lines.size(), 1u) << view.output;

    view = PlayFirstLine(view);
    const Control* slider = view.FindKind("msctls_trackbar32");
    ASSERT_NE(slider, nullptr) << view.output;
    const int sliderId = slider->id;
    EXPECT_EQ(view.TicksOf(sliderId), (std::vector<long>{6000, 8000})) << view.output;
    ASSERT_LT(view.ValueOf(sliderId).first, 5000) << view.output;

    // The list keeps the focus: the keys are the window's.
    KeysToWindow(view, {"ctrl+Right"});
    view = WaitForWindowState(
        kMainCaption, [&](const WindowView& v) { return v.ValueOf(sliderId).first >= 6000; },
        kStepTimeout);
    const long jumped = view.ValueOf(sliderId).first;
    EXPECT_GE(jumped, 6000);
    EXPECT_LT(jumped, 7800) << "it did not jump to the marker";
    KeysToWindow(view, {"ctrl+m"});
    view = WaitForWindowState(
        kMainCaption, [&](const WindowView& v) { return v.TicksOf(sliderId).size() == 3; },
        kStepTimeout);
    ASSERT_EQ(view.TicksOf(sliderId).size(), 3u) << view.output;
    const long added = view.TicksOf(sliderId)[1];
    EXPECT_GT(added, 6000);
    EXPECT_LT(added, 8000);
    ClickControl(view.FindText("Button", "Stop"));
    std::vector<std::int64_t> starts;
    const auto end = std::chrono::steady_clock::now() + kStepTimeout;
    while (starts.size() != 3 && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        starts.clear();
        for (const ProbedChapter& chapter : ProbeChapters(mp3).chapters) {
            starts.push_back(chapter.startMs);
        }
    }
    EXPECT_EQ(starts, (std::vector<std::int64_t>{6000, added, 8000}));
    ExpectToneInMp3(mp3, 9.0);

    // Made read-only: the marker added next stays out of it, and the notice says why.
    fs::permissions(mp3, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::vector<std::uint8_t> tagged = ReadBytes(mp3);
    ClickControl(ReadWindow(kMainCaption).FindText("Button", "Play"));
    view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return v.FindText("Button", "Pause") != nullptr; },
        kStepTimeout);
    KeysToWindow(view, {"ctrl+m"});
    view = WaitForWindowState(
        kMainCaption, [&](const WindowView& v) { return v.TicksOf(sliderId).size() == 4; },
        kStepTimeout);
    ASSERT_EQ(view.TicksOf(sliderId).size(), 4u) << view.output;
    ClickControl(view.FindText("Button", "Stop"));
    view = WaitForWindowState(
        kMainCaption,
        [](const WindowView& v) { return NoticeText(v).starts_with("The markers could not"); },
        kStepTimeout);
    EXPECT_NE(NoticeText(view).find("\"2016-05-17 14.05.09.mp3\""), std::string::npos)
        << view.output;
    EXPECT_NE(NoticeText(view).find("its sound is unchanged"), std::string::npos) << view.output;
    EXPECT_EQ(ReadBytes(mp3), tagged);
    fs::permissions(mp3, fs::perms::owner_write, fs::perm_options::add);
}

void SetModified(const std::string& path, std::time_t when)
{
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// An MP3 file of `seconds` of the tone, made by the Linux build's converter, its time of change
// `when`.
void WriteRecording(const TempFolder& temp, const std::string& path, double seconds,
                    std::time_t when)
{
    const std::string wav = temp.File("tone-for-list.wav");
    ASSERT_TRUE(WriteToneWav(wav, 1000.0, seconds, 0.5));
    ASSERT_EQ(RunProgram({CORVANE_CONVERT_PATH, wav, path, "64"}, temp.File("convert.txt"),
                         std::chrono::seconds(60)),
              0);
    SetModified(path, when);
}

// The index of the list line of file `name`, or -1.
int LineOf(const WindowView& view, const std::string& name)
{
    for (std::size_t i = 0; i < view.lines.size(); ++i) {
        if (ParseLine(view.lines[i]).first == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The field over a list line while it is open (an edit control inside the list), or nothing.
const Control* LineField(const WindowView& view)
{
    for (const Control& c : view.controls) {
        if (c.kind == "Edit" && c.shown) {
            return &c;
        }
    }
    return nullptr;
}

// F2 opens a field over the selected line holding its name without ".mp3"; Escape leaves the
// name as it was and the window open; Enter renames, ".mp3" kept, while the recording plays on.
// Names the folder cannot take (forbidden characters, "..", too long) and a name another file has
// are refused in the notice line.
TEST_F(WindowsMainWindowTest, RenamesTheSelectedLineInPlaceWithF2)
{
    const std::string storage = temp_.Path() + "/Müller";
    fs::create_directory(storage);
    const std::string name = "2016-05-17 14.05.09.mp3";
    WriteRecording(temp_, storage + "/" + name, 30.0, LocalMoment(2016, 5, 17, 14, 5, 9));
    WriteBytes(storage + "/Taken.mp3", {1, 2, 3});
    WriteSettings(storage);
    WindowView view = StartProgram();
    ASSERT_TRUE(view.found) << view.output;
    view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return v.lines.size() == 2; }, kStepTimeout);
    const int line = LineOf(view, name);
    ASSERT_GE(line, 0) << view.output;
    const Control* list = view.Find(kList);
    ASSERT_NE(list, nullptr);
    const int lineY = list->y + 3 + view.itemHeight * line + view.itemHeight / 2;
    ASSERT_TRUE(display_->Click(list->x + 40, lineY));
    view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return v.FindText("Button", "Pause") != nullptr; },
        kStepTimeout);
    ASSERT_NE(view.FindText("Button", "Pause"), nullptr) << "the line does not play";

    const auto openField = [&] {
        ASSERT_TRUE(display_->Keys({"F2"}));
        view = WaitForWindowState(
            kMainCaption, [](const WindowView& v) { return LineField(v) != nullptr; },
            kStepTimeout);
        const Control* field = LineField(view);
        ASSERT_NE(field, nullptr) << "F2 opened no field: " << view.output;
        EXPECT_EQ(field->text, "2016-05-17 14.05.09");
        EXPECT_NEAR(field->CentreY(), lineY, view.itemHeight) << "the field is not over its line";
    };

    ASSERT_NO_FATAL_FAILURE(openField());
    ASSERT_TRUE(display_->Keys({"Escape"}));
    view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return LineField(v) == nullptr; }, kStepTimeout);
    EXPECT_EQ(LineField(view), nullptr) << "Escape left the field open";
    EXPECT_FALSE(program_.WaitFor(std::chrono::milliseconds(0)).has_value())
        << "Escape in the field closed the window";
    EXPECT_TRUE(fs::exists(storage + "/" + name));

    // Refused, each with its reason in the notice; the file keeps its name.
    const struct {
        const char* typed;
        const char* notice;
    } refusals[] = {
        {"Taken", "\"Taken.mp3\" is the name of another file of the folder already: \""},
        {"a:b", "A recording's name cannot hold any of \\ / : * ? \" < > |: \""},
        {"..", "\"..\" cannot be the name of a recording: \""},
    };
    for (const auto& refusal : refusals) {
        ASSERT_NO_FATAL_FAILURE(openField());
        ASSERT_TRUE(display_->Type(refusal.typed));
        ASSERT_TRUE(display_->Keys({"Return"}));
        view = WaitForWindowState(
            kMainCaption,
            [&](const WindowView& v) { return NoticeText(v).starts_with(refusal.notice); },
            kStepTimeout);
        EXPECT_EQ(NoticeText(view), refusal.notice + name + "\" keeps its name.");
        EXPECT_TRUE(fs::exists(storage + "/" + name)) << refusal.typed;
        EXPECT_FALSE(program_.WaitFor(std::chrono::milliseconds(0)).has_value())
            << "Enter in the field closed the window";
    }
    // A name longer than the folder takes: the system's reason, and the file keeps its name.
    ASSERT_NO_FATAL_FAILURE(openField());
    ASSERT_TRUE(display_->Type(std::string(260, 'x')));
    ASSERT_TRUE(display_->Keys({"Return"}));
    const std::string tooLong = "\"" + name + "\" could not be renamed: ";
    view = WaitForWindowState(
        kMainCaption, [&](const WindowView& v) { return NoticeText(v).starts_with(tooLong); },
        kStepTimeout);
    EXPECT_TRUE(NoticeText(view).starts_with(tooLong)) << NoticeText(view);
    EXPECT_TRUE(NoticeText(view).ends_with(
        ". Choose another name, or check that the storage folder can be written to."))
        << NoticeText(view);
    EXPECT_TRUE(fs::exists(storage + "/" + name));
    EXPECT_EQ(ReadBytes(storage + "/Taken.mp3"), (std::vector<std::uint8_t>{1, 2, 3}));

    ASSERT_NO_FATAL_FAILURE(openField());
    ASSERT_TRUE(display_->Type("Interview 1"));
    ASSERT_TRUE(display_->Keys({"Return"}));
    view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return LineOf(v, "Interview 1.mp3") >= 0; },
        kStepTimeout);
    EXPECT_GE(LineOf(view, "Interview 1.mp3"), 0) << view.output;
    EXPECT_TRUE(fs::exists(storage + "/Interview 1.mp3"));
    EXPECT_FALSE(fs::exists(storage + "/" + name));
    EXPECT_EQ(view.selected, LineOf(view, "Interview 1.mp3"));
    EXPECT_EQ(NoticeText(view), "");
    EXPECT_NE(view.FindText("Button", "Pause"), nullptr) << "the renamed recording stopped";
    EXPECT_FALSE(program_.WaitFor(std::chrono::milliseconds(0)).has_value());
}

// Resting the pointer on a line shows its duration, size and time of change; Space plays and
// pauses with the focus on the list; a deleted recording comes back from the Recycle Bin with
// Ctrl+Z (its entry gone from the bin), and one whose name was taken meanwhile does not.
TEST_F(WindowsMainWindowTest, LinesTellTheirFactsSpacePlaysAndUndoBringsADeleteBack)
{
    const OwnTrash trash(temp_.Path() + "/data");
    const std::string storage = temp_.Path() + "/Müller";
    fs::create_directory(storage);
    const std::string name = "2016-05-17 14.05.09.mp3";
    const std::time_t when = LocalMoment(2016, 5, 17, 14, 5, 9);
    WriteRecording(temp_, storage + "/" + name, 3.0, when);
    WriteBytes(storage + "/a.mp3", {1, 2, 3}); // no sound: no duration
    SetModified(storage + "/a.mp3", when);
    WriteSettings(storage);
    WindowView view = StartProgram();
    ASSERT_TRUE(view.found) << view.output;
    view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return v.lines.size() == 2; }, kStepTimeout);
    const Control* shownList = view.Find(kList);
    ASSERT_NE(shownList, nullptr);
    const Control list = *shownList;
    const auto lineY = [&](const std::string& file) {
        return list.y + 3 + view.itemHeight * LineOf(view, file) + view.itemHeight / 2;
    };
    const int recordingY = lineY(name);
    const int otherY = lineY("a.mp3");

    const std::string kb = std::to_string((fs::file_size(storage + "/" + name) + 1023) / 1024);
    const struct {
        int y;
        std::string tip;
    } tips[] = {
        {recordingY, "Duration: 0:03\\nSize: " + kb + " KB\\nModified: 2016-05-17 14:05:09"},
        {otherY, "Size: 1 KB\\nModified: 2016-05-17 14:05:09"},
    };
    // The pointer comes in from outside the list, as a hand moves it.
    ASSERT_TRUE(display_->MovePointer(list.x + 40, list.y - 20));
    for (const auto& tip : tips) {
        ASSERT_TRUE(display_->MovePointer(list.x + 40, tip.y));
        view = WaitForWindowState(
            kMainCaption,
            [&](const WindowView& v) { return v.tooltips == std::vector<std::string>{tip.tip}; },
            kStepTimeout);
        EXPECT_EQ(view.tooltips, std::vector<std::string>{tip.tip}) << view.output;
    }

    // Space with the focus on the list, not in the player.
    ASSERT_TRUE(display_->Click(list.x + 40, recordingY));
    const auto shows = [&](const char* text) {
        view = WaitForWindowState(
            kMainCaption, [&](const WindowView& v) { return v.FindText("Button", text); },
            kStepTimeout);
        return view.FindText("Button", text) != nullptr;
    };
    ASSERT_TRUE(shows("Pause")) << "the line does not play";
    ASSERT_TRUE(display_->Keys({"space"}));
    EXPECT_TRUE(shows("Play")) << "Space did not pause";
    ASSERT_TRUE(display_->Keys({"space"}));
    EXPECT_TRUE(shows("Pause")) << "Space did not play on";
    // With the focus on Start Record, Space pauses too and starts no recording.
    ASSERT_TRUE(display_->Keys({"Tab", "space"}));
    EXPECT_TRUE(shows("Play")) << "Space on the button did not pause";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    view = ReadWindow(kMainCaption);
    EXPECT_EQ(view.TextOf(kRecordButton), "Start Record") << "Space clicked the button";
    EXPECT_FALSE(view.Shown(kStatusLabel));

    const auto deleteLine = [&](int y) {
        ASSERT_TRUE(display_->Click(list.x + 40, y));
        ASSERT_TRUE(display_->Keys({"Delete"}));
        ASSERT_TRUE(
            WaitForWindowState(
                "Delete the recording?", [](const WindowView&) { return true; }, kStepTimeout)
                .found);
        ASSERT_TRUE(display_->Keys({"y"}));
        view = WaitForWindowState(
            kMainCaption, [](const WindowView& v) { return v.lines.size() == 1; }, kStepTimeout);
        ASSERT_EQ(view.lines.size(), 1u) << view.output;
    };
    deleteLine(recordingY);
    EXPECT_EQ(NoticeText(view), "Moved \"" + name + "\" to the Trash.");
    EXPECT_NE(view.FindText("Button", "&Undo"), nullptr) << view.output;
    EXPECT_EQ(trash.Names("files"), std::vector<std::string>{name});
    KeysToWindow(view, {"ctrl+z"});
    view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return v.lines.size() == 2; }, kStepTimeout);
    EXPECT_EQ(view.lines.size(), 2u) << view.output;
    EXPECT_TRUE(fs::exists(storage + "/" + name));
    EXPECT_EQ(NoticeText(view), "");
    EXPECT_EQ(trash.Names("files"), std::vector<std::string>{});
    EXPECT_EQ(trash.Names("info"), std::vector<std::string>{});

    // A file of that name made meanwhile is never replaced.
    deleteLine(recordingY);
    WriteBytes(storage + "/" + name, {7});
    KeysToWindow(view, {"ctrl+z"});
    const std::string refused =
        "\"" + name + "\" was not brought back: another file has that name now.";
    view = WaitForWindowState(
        kMainCaption, [&](const WindowView& v) { return NoticeText(v).starts_with(refused); },
        kStepTimeout);
    EXPECT_TRUE(NoticeText(view).starts_with(refused)) << NoticeText(view);
    EXPECT_EQ(ReadBytes(storage + "/" + name), std::vector<std::uint8_t>{7});
    EXPECT_EQ(trash.Names("files"), std::vector<std::string>{name});
}

// Without settings the program starts with the defaults in its settings folder "c:\Corvane\",
// which it creates and also records into, and writes no settings file; Escape ends it without a
// question.
TEST_F(WindowsMainWindowTest, StartsWithTheDefaultsInCCorvaneAndEndsOnEscape)
{
    fs::remove_all(settingsFolder_);
    WindowView view = StartProgram();
    ASSERT_TRUE(view.found) << view.output;
    EXPECT_TRUE(fs::is_directory(settingsFolder_));

    KeysToWindow(view, {"alt+o", "o"});
    const WindowView options = WaitForWindowState(
        "Options", [](const WindowView& v) { return v.Find(kFolderEdit) != nullptr; },
        kStepTimeout);
    EXPECT_EQ(options.TextOf(kBitrateCombo), "32") << options.output;
    EXPECT_EQ(options.TextOf(kFolderEdit), "c:\\Corvane\\");
    ASSERT_TRUE(display_->Keys({"Escape"}));
    const auto closed = std::chrono::steady_clock::now() + kStepTimeout;
    while (ReadWindow("Options").found && std::chrono::steady_clock::now() < closed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    KeysToWindow(ReadWindow(kMainCaption), {"Escape"});
    EXPECT_TRUE(program_.WaitFor(kStepTimeout).has_value()) << "Escape did not end the program";
    EXPECT_FALSE(fs::exists(settingsFolder_ + "/Settings.dat")) << "a start wrote settings";
}

// The folder of the choice of input in the Wine prefix: the user's %APPDATA%\corvane.
std::string ChoiceFolder()
{
    for (const fs::directory_entry& user : fs::directory_iterator(DriveC() + "/users")) {
        const fs::path roaming = user.path() / "AppData" / "Roaming";
        if (user.path().filename() != "Public" && fs::is_directory(roaming)) {
            return (roaming / "corvane").string();
        }
    }
    return {};
}

// The Input combo box of Options: the one that is not the bitrate's.
const Control* InputCombo(const WindowView& view)
{
    for (const Control& c : view.controls) {
        if (c.kind == "ComboBox" && c.id != kBitrateCombo && c.id != kTimeLimitCombo) {
            return &c;
        }
    }
    return nullptr;
}

// Options offers the system's capture devices by their whole names, "Default input" first; the
// one chosen there is kept in %APPDATA%\corvane\input and the next take records from it. A
// chosen device that is missing at Start gives way to the default input for that take, as a line
// in the window says, and Options shows it as not connected.
TEST_F(WindowsMainWindowTest, RecordsFromTheInputChosenInOptionsAndFallsBackToTheDefault)
{
    struct Source {
        const char* sink;
        const char* description;
        double hz;
    };
    const Source sources[] = {
        {TestSoundServer::kSinkName, "", 1000.0}, // the default input's sound
        {"tone_low", "Low Tone Studio Output With A Long Name", 600.0},
        {"tone_high", "High Tone Studio Output With A Long Name", 1500.0},
    };
    std::vector<ChildProcess> players;
    for (const Source& source : sources) {
        if (source.description[0] != '\0') {
            ASSERT_TRUE(sound_->LoadNullSink(source.sink, source.description)) << source.sink;
        }
        const std::string tone = sound_->Root() + "/" + source.sink + ".wav";
        ASSERT_TRUE(WriteToneWav(tone, source.hz, 60.0, 0.5));
        players.push_back(sound_->StartPlaying(tone, source.sink));
    }
    ASSERT_TRUE(sound_->Pactl(
        {"set-default-source", std::string(TestSoundServer::kSinkName) + ".monitor"}));
    const std::string choiceFolder = ChoiceFolder();
    ASSERT_FALSE(choiceFolder.empty()) << "no application data folder in the Wine prefix";
    fs::remove_all(choiceFolder);
    const std::string storage = temp_.Path() + "/recordings";
    fs::create_directory(storage);
    WriteSettings(storage);
    WindowView view = StartProgram();
    ASSERT_TRUE(view.found) << view.output;

    // Options: "Default input" shown, the devices listed by their whole names.
    KeysToWindow(view, {"alt+o", "o"});
    WindowView options = WaitForWindowState(
        "Options", [](const WindowView& v) { return InputCombo(v) != nullptr; }, kStepTimeout);
    const Control* combo = InputCombo(options);
    ASSERT_NE(combo, nullptr) << options.output;
    EXPECT_TRUE(combo->shown && combo->enabled);
    EXPECT_GT(combo->y, options.Find(kFolderEdit)->y) << "the Input row is not below the folder";
    const std::vector<std::string> items = options.ItemsOf(combo->id);
    ASSERT_FALSE(items.empty()) << options.output;
    EXPECT_EQ(items.front(), "Default input");
    EXPECT_EQ(options.CurrentOf(combo->id), 0);
    const std::string high = std::string("Monitor of ") + sources[2].description;
    const auto highAt = std::find(items.begin(), items.end(), high);
    ASSERT_NE(highAt, items.end()) << options.output;
    EXPECT_NE(
        std::find(items.begin(), items.end(), std::string("Monitor of ") + sources[1].description),
        items.end())
        << options.output;

    // Chosen with the keyboard in the open list, and saved.
    ASSERT_TRUE(display_->Click(combo->CentreX(), combo->CentreY()));
    std::vector<std::string> keys(static_cast<std::size_t>(highAt - items.begin()), "Down");
    keys.push_back("Return");
    ASSERT_TRUE(display_->Keys(keys));
    options = WaitForWindowState(
        "Options",
        [&](const WindowView& v) { return v.CurrentOf(combo->id) == highAt - items.begin(); },
        kStepTimeout);
    ASSERT_EQ(options.CurrentOf(combo->id), highAt - items.begin()) << options.output;
    ClickControl(options.FindText("Button", "Save"));
    const auto closed = std::chrono::steady_clock::now() + kStepTimeout;
    while (ReadWindow("Options").found && std::chrono::steady_clock::now() < closed) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const settings::InputChoice chosen = settings::LoadInputChoice(choiceFolder + "/input");
    EXPECT_EQ(chosen.description, high);
    EXPECT_TRUE(chosen.name.starts_with("{0.0.1.")) << "not an endpoint's id: " << chosen.name;

    // The take is the chosen device's sound, with no notice.
    std::string notice = "<none>";
    const auto [name, size] =
        ParseLine(RecordSeconds(3, [&](const WindowView& v) { notice = NoticeText(v); }));
    EXPECT_EQ(notice, "");
    const DecodedMp3 chosenTake = DecodeMp3File(storage + "/" + name);
    ASSERT_TRUE(chosenTake.ok) << chosenTake.error;
    ASSERT_GE(chosenTake.samples.size(), 2u * 44100u);
    EXPECT_NEAR(MeasureTone(std::span<const std::int16_t>(chosenTake.samples.data() + 44100, 44100),
                            44100.0, sources[2].hz)
                    .dominantHz,
                sources[2].hz, 10.0);
    KeysToWindow(ReadWindow(kMainCaption), {"Escape"});
    ASSERT_TRUE(program_.WaitFor(kStepTimeout).has_value()) << "Escape did not end the program";

    // A device chosen once and missing now: the default's sound, and the window says so.
    ASSERT_TRUE(settings::SaveInputChoice(
        choiceFolder + "/input",
        {"{0.0.1.00000000}.{00000000-0000-0000-0000-000000000000}", "Desk Microphone"}));
    view = StartProgram();
    ASSERT_TRUE(view.found) << view.output;
    const auto [fallbackName, fallbackSize] =
        ParseLine(RecordSeconds(3, [&](const WindowView& v) { notice = NoticeText(v); }));
    EXPECT_TRUE(notice.starts_with("The chosen input \"Desk Microphone\" is not connected, so this "
                                   "recording is from the default input"))
        << notice;
    const DecodedMp3 fallbackTake = DecodeMp3File(storage + "/" + fallbackName);
    ASSERT_TRUE(fallbackTake.ok) << fallbackTake.error;
    ASSERT_GE(fallbackTake.samples.size(), 2u * 44100u);
    EXPECT_NEAR(
        MeasureTone(std::span<const std::int16_t>(fallbackTake.samples.data() + 44100, 44100),
                    44100.0, 1000.0)
            .dominantHz,
        1000.0, 10.0);
    // It stays the choice, shown as not connected.
    KeysToWindow(ReadWindow(kMainCaption), {"alt+o", "o"});
    options = WaitForWindowState(
        "Options", [](const WindowView& v) { return InputCombo(v) != nullptr; }, kStepTimeout);
    combo = InputCombo(options);
    ASSERT_NE(combo, nullptr) << options.output;
    const std::vector<std::string> shown = options.ItemsOf(combo->id);
    const int current = options.CurrentOf(combo->id);
    ASSERT_TRUE(current >= 0 && current < static_cast<int>(shown.size())) << options.output;
    EXPECT_EQ(shown[static_cast<std::size_t>(current)], "Desk Microphone (not connected)");
    ASSERT_TRUE(display_->Keys({"Escape"}));
    for (ChildProcess& player : players) {
        player.Signal(SIGKILL, std::chrono::seconds(5));
    }
    fs::remove_all(choiceFolder);
}

// The seconds counter as a number.
int CountOf(const WindowView& view)
{
    return std::atoi(view.TextOf(kStatusLabel).c_str());
}

// The shown texts that read "Paused": the level meter's value and the notice line below the list.
int PausedTexts(const WindowView& view)
{
    return static_cast<int>(
        std::count_if(view.controls.begin(), view.controls.end(), [](const Control& c) {
            return c.kind == "Static" && c.shown && c.text == "Paused";
        }));
}

// A take saved while paused at `counted` seconds: its file holds them and the second the pause
// left open (completed with silence), none of the paused time, and the tone all through what was
// recorded, with no gap where a pause joined the sound before and after it.
void ExpectRecordedSecondsOnly(const std::string& path, int counted)
{
    const DecodedMp3 decoded = DecodeMp3File(path);
    ASSERT_TRUE(decoded.ok) << decoded.error;
    const double seconds = static_cast<double>(decoded.samples.size()) / 44100.0;
    EXPECT_GE(seconds, counted - 0.05) << path;
    EXPECT_LE(seconds, counted + 1.1) << "it holds paused time: " << path;
    // A tenth of a second of leeway for each join and the capture's start.
    EXPECT_GE(LoudWindows(decoded.samples), static_cast<std::size_t>(counted * 20 - 10))
        << seconds << " s: " << path;
}

// Pause and Resume by the button beside the counter, by File > Pause Recording and by Ctrl+P,
// each way pausing once and resuming once: while paused the button reads "Resume", the meter and
// the notice line "Paused", and the counter stands still; after Resume it counts on. A take
// stopped while paused, and one whose window is closed while paused, keep the recorded seconds
// and none of the paused ones.
TEST_F(WindowsMainWindowTest, PausesAndResumesThreeWaysAndKeepsOnlyTheRecordedSeconds)
{
    const std::string storage = temp_.Path() + "/recordings";
    fs::create_directory(storage);
    WriteSettings(storage);
    WindowView view = StartProgram();
    ASSERT_TRUE(view.found) << view.output;
    const std::string tone = sound_->Root() + "/tone.wav";
    ASSERT_TRUE(WriteToneWav(tone, 1000.0, 120.0, 0.5));
    ChildProcess player = sound_->StartPlaying(tone);
    ASSERT_TRUE(player.IsStarted());

    enum class Way { Button, Menu, CtrlP };
    const auto toggle = [&](Way way, bool resume) {
        const WindowView now = ReadWindow(kMainCaption);
        switch (way) {
        case Way::Button:
            ClickControl(now.Find(kPauseButton));
            break;
        case Way::Menu:
            // R is the mnemonic of "&Resume Recording", which the item reads only while paused.
            KeysToWindow(now, {"alt+f", resume ? "r" : "p"});
            break;
        case Way::CtrlP:
            KeysToWindow(now, {"ctrl+p"});
            break;
        }
    };
    // Pauses by `way` and watches the pause for a while; the count it stood at.
    const auto pause = [&](Way way) {
        const int before = CountOf(ReadWindow(kMainCaption));
        toggle(way, false);
        view = WaitForWindowState(
            kMainCaption,
            [](const WindowView& v) {
                return v.TextOf(kPauseButton) == "Resume" && PausedTexts(v) == 2;
            },
            kStepTimeout);
        EXPECT_EQ(view.TextOf(kPauseButton), "Resume") << view.output;
        EXPECT_EQ(PausedTexts(view), 2) << view.output;
        EXPECT_EQ(view.TextOf(kRecordButton), "Stop Record");
        // The label is refreshed once a second, so it may still bring the last second counted
        // before the pause; from then on the count stands.
        const auto start = std::chrono::steady_clock::now();
        int stood = -1;
        for (int read = 0; read < 40; ++read) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const auto at = std::chrono::steady_clock::now() - start;
            if (at > std::chrono::milliseconds(2500)) {
                break;
            }
            if (at < std::chrono::milliseconds(1200)) {
                continue;
            }
            view = ReadWindow(kMainCaption);
            if (stood < 0) {
                stood = CountOf(view);
            }
            EXPECT_EQ(CountOf(view), stood) << "the counter runs while paused";
            EXPECT_EQ(view.TextOf(kPauseButton), "Resume");
        }
        EXPECT_GE(stood, before);
        return stood;
    };
    // Resumes by `way` a pause that stood at `stood`, and waits for the next second counted.
    const auto resume = [&](Way way, int stood) {
        toggle(way, true);
        view = WaitForWindowState(
            kMainCaption,
            [&](const WindowView& v) {
                return v.TextOf(kPauseButton) == "Pause" && CountOf(v) > stood;
            },
            kStepTimeout);
        EXPECT_EQ(view.TextOf(kPauseButton), "Pause") << view.output;
        EXPECT_GT(CountOf(view), stood) << "the counter does not count on after Resume";
        EXPECT_EQ(PausedTexts(view), 0) << view.output;
    };
    const auto startRecording = [&] {
        ClickControl(ReadWindow(kMainCaption).Find(kRecordButton));
        view = WaitForWindowState(
            kMainCaption,
            [](const WindowView& v) { return v.Shown(kPauseButton) && CountOf(v) >= 2; },
            kStepTimeout);
        ASSERT_TRUE(view.Shown(kPauseButton)) << view.output;
        EXPECT_EQ(view.TextOf(kPauseButton), "Pause");
        ASSERT_GE(CountOf(view), 2) << view.output;
    };

    // Stopped while paused, after a pause and a resume of each way.
    ASSERT_NO_FATAL_FAILURE(startRecording());
    const struct {
        Way pauseBy, resumeBy;
    } ways[] = {{Way::Button, Way::CtrlP}, {Way::Menu, Way::Button}, {Way::CtrlP, Way::Menu}};
    for (const auto& way : ways) {
        SCOPED_TRACE(static_cast<int>(way.pauseBy));
        resume(way.resumeBy, pause(way.pauseBy));
    }
    const int stopped = pause(Way::Button);
    ClickControl(view.Find(kRecordButton));
    view = WaitForWindowState(
        kMainCaption, [](const WindowView& v) { return v.lines.size() == 1; }, kStepTimeout);
    ASSERT_EQ(view.lines.size(), 1u) << view.output << Text(ReadBytes(log_));
    EXPECT_FALSE(view.Shown(kPauseButton)) << "the pause button outlives the recording";
    const std::string first = ParseLine(view.lines.front()).first;
    ExpectRecordedSecondsOnly(storage + "/" + first, stopped);

    // The window closed while paused: the program saves the take before it ends.
    ASSERT_NO_FATAL_FAILURE(startRecording());
    const int closed = pause(Way::CtrlP);
    KeysToWindow(view, {"Escape"});
    ASSERT_TRUE(program_.WaitFor(kStepTimeout).has_value()) << "Escape did not end the program";
    std::vector<std::string> mp3s;
    for (const fs::directory_entry& entry : fs::directory_iterator(storage)) {
        if (entry.path().filename() != first) {
            mp3s.push_back(entry.path().filename().string());
        }
    }
    ASSERT_EQ(mp3s.size(), 1u) << "the closed take left other than one new file";
    EXPECT_EQ(fs::path(mp3s.front()).extension(), ".mp3");
    ExpectRecordedSecondsOnly(storage + "/" + mp3s.front(), closed);
}

// When the user's session ends while a recording runs, the recording is finished and converted
// before the program answers the system (which may end the process at once afterwards).
TEST_F(WindowsMainWindowTest, SessionEndFinishesTheRunningRecording)
{
    const std::string storage = temp_.Path() + "/recordings";
    fs::create_directory(storage);
    WriteSettings(storage);
    WindowView view = StartProgram();
    ASSERT_TRUE(view.found) << view.output;
    const std::string tone = sound_->Root() + "/tone.wav";
    ASSERT_TRUE(WriteToneWav(tone, 1000.0, 8.0, 0.5));
    ChildProcess source = sound_->StartPlaying(tone);
    ClickControl(view.Find(kRecordButton));
    view = WaitForWindowState(
        kMainCaption,
        [](const WindowView& v) { return std::atoi(v.TextOf(kStatusLabel).c_str()) >= 2; },
        kStepTimeout);
    ASSERT_EQ(view.TextOf(kRecordButton), "Stop Record") << view.output;

    const WineRun ended = RunWindows("probe/corvane-probe.exe", {"end-session"});
    EXPECT_EQ(Fact(ended.output, "query"), "yes") << ended.output;
    EXPECT_EQ(Fact(ended.output, "ended"), "yes");

    // When the program has answered, the recording is an MP3 file of the tone.
    std::vector<std::string> mp3s;
    for (const fs::directory_entry& entry : fs::directory_iterator(storage)) {
        mp3s.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(mp3s.size(), 1u) << "the storage folder holds other than one MP3 file";
    EXPECT_EQ(fs::path(mp3s.front()).extension(), ".mp3");
    ExpectToneInMp3(storage + "/" + mp3s.front(), 1.5);
}

// The settings folder of the Windows build is "c:\Corvane\" (a test beside the window's, which
// uses that folder too).
TEST(WindowsSettingsFolderTest, SettingsFolderIsCCorvane)
{
    if (!WindowsBuild()) {
        GTEST_SKIP() << "CORVANE_WINDOWS_BUILD is not set; scripts/windows-test.sh runs these";
    }
    const std::string corvane = DriveC() + "/Corvane";
    fs::remove_all(corvane);

    const WineRun first = RunWindows("probe/corvane-probe.exe", {"settings-default"});

    EXPECT_EQ(Fact(first.output, "file"), "c:\\Corvane\\Settings.dat") << first.output;
    EXPECT_EQ(Fact(first.output, "bitrate"), "32");
    EXPECT_EQ(Fact(first.output, "folder"), "c:\\Corvane\\");
    EXPECT_TRUE(fs::is_directory(corvane));
    EXPECT_FALSE(fs::exists(corvane + "/Settings.dat")) << "a start writes no settings file";

    const WineRun saved = RunWindows("probe/corvane-probe.exe",
                                     {"settings-save", "c:\\Corvane\\", "32", "c:\\Corvane\\"});
    ASSERT_EQ(Fact(saved.output, "saved"), "yes") << saved.output;
    const std::vector<std::uint8_t> bytes = ReadBytes(corvane + "/Settings.dat");
    const std::vector<std::uint8_t> start = {0x20, 0, 0, 0, 0x63, 0, 0x3A, 0, 0x5C, 0};
    ASSERT_EQ(bytes.size(), settings::kSettingsFileSize);
    EXPECT_TRUE(std::equal(start.begin(), start.end(), bytes.begin()));
}

} // namespace
} // namespace corvane::test
