// The Windows player strip (Win32 controls over the player engine and wave-out) in a window of
// the probe's own, driven by real X input on a private X server, heard on a private sound
// server's monitor.
#include "ChildProcess.h"
#include "ProbeChapters.h"
#include "TestDisplay.h"
#include "TestSoundServer.h"
#include "ToneAnalysis.h"
#include "WavFixture.h"
#include "WindowReader.h"
#include "WineRunner.h"
#include "markers/ChapterTag.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <thread>

namespace corvane::test {
namespace {

namespace fs = std::filesystem;

constexpr char kCaption[] = "Corvane probe player";
constexpr auto kTimeout = std::chrono::seconds(20);

std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

long LastPosition(const std::string& log)
{
    const std::vector<std::string> positions = Facts(Text(ReadBytes(log)), "position-ms");
    return positions.empty() ? -1 : std::atol(positions.back().c_str());
}

// The last position the probe told once `reached` holds for it, or at the timeout.
template <typename Reached> long WaitForPosition(const std::string& log, Reached reached)
{
    const auto end = std::chrono::steady_clock::now() + kTimeout;
    long position = LastPosition(log);
    while (!reached(position) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        position = LastPosition(log);
    }
    return position;
}

// The strip's buttons as the probe told them with its `index`-th state (from 0): for each, its
// text (its name for screen readers), its tooltip and its glyph's colour, "|" between.
std::vector<std::string> ButtonsAtState(const std::string& log, std::size_t index)
{
    std::vector<std::string> buttons;
    std::size_t states = 0;
    std::istringstream lines(Text(ReadBytes(log)));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("state=")) {
            if (states++ == index) {
                return buttons;
            }
            buttons.clear();
        } else if (line.starts_with("button=")) {
            buttons.push_back(line.substr(7));
        }
    }
    return {};
}

// A private display and sound server, and the probe's player strip in a window of its own.
class WindowsPlayerTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!WindowsBuild()) {
            GTEST_SKIP() << "CORVANE_WINDOWS_BUILD is not set; scripts/windows-test.sh runs these";
        }
        display_ = std::make_unique<TestDisplay>();
        server_ = std::make_unique<TestSoundServer>();
        ASSERT_TRUE(display_->IsRunning()) << display_->Error();
        ASSERT_TRUE(server_->IsRunning()) << server_->Error();
    }

    // The MP3 file of the WAV file, made by the Linux build's converter.
    void Convert(const std::string& wav, const std::string& mp3)
    {
        ASSERT_EQ(RunProgram({CORVANE_CONVERT_PATH, wav, mp3, "64"}, temp_.File("convert.txt"),
                             std::chrono::seconds(60)),
                  0);
    }

    // Starts the probe's player on `mp3` for `seconds` (its log in log_), with `colours` ("dark"
    // or none); its window once it shows the trackbar.
    WindowView StartPlayer(const std::string& mp3, int seconds, const std::string& colours = "")
    {
        log_ = temp_.File("player.txt");
        std::vector<std::string> command{WineLoader(),
                                         WindowsBuild().value() + "/probe/corvane-probe.exe",
                                         "player", WindowsPath(mp3), std::to_string(seconds)};
        if (!colours.empty()) {
            command.push_back(colours);
        }
        EXPECT_TRUE(probe_.Start(command, log_));
        EXPECT_FALSE(display_->WaitForWindow("^Corvane probe player$", kTimeout).empty())
            << Text(ReadBytes(log_));
        return WaitForWindowState(
            kCaption,
            [](const WindowView& v) { return v.FindKind("msctls_trackbar32") != nullptr; },
            kTimeout);
    }

    std::unique_ptr<TestDisplay> display_; // made once the test is known to run
    std::unique_ptr<TestSoundServer> server_;
    const TempFolder temp_;
    std::string log_;
    ChildProcess probe_;
};

TEST_F(WindowsPlayerTest, PlaysPausesSeeksAndStopsByPointerAndKeys)
{
    const std::string folder = temp_.Path() + "/Müller";
    fs::create_directory(folder);
    const std::string wav = temp_.File("tone.wav");
    ASSERT_TRUE(WriteToneWav(wav, 1000.0, 6.0, 0.5));
    const std::string mp3 = folder + "/2016-05-17 14.05.09.mp3";
    Convert(wav, mp3);
    const std::string heard = server_->Root() + "/heard.wav";
    ChildProcess monitor = server_->StartRecordingMonitor(heard);
    ASSERT_TRUE(monitor.IsStarted());

    WindowView view = StartPlayer(mp3, 60);
    const std::string& log = log_;
    const Control* play = view.FindText("Button", "Play");
    const Control* stop = view.FindText("Button", "Stop");
    const Control* slider = view.FindKind("msctls_trackbar32");
    ASSERT_TRUE(play != nullptr && stop != nullptr && slider != nullptr) << view.output;
    const int sliderId = slider->id;
    EXPECT_TRUE(play->enabled && stop->enabled && slider->enabled);
    EXPECT_NEAR(view.ValueOf(sliderId).second, 6000, 60) << view.output;
    EXPECT_NE(view.FindText("Static", "0:00 / 0:06"), nullptr) << view.output;
    const auto state = [&](const char* name, std::size_t count = 1) {
        return Fact(WaitForFacts(log, "state", count, kTimeout, name), "state");
    };

    // The buttons show the glyphs in the system's button text colour, named by their texts and
    // tooltips.
    const std::vector<std::string> colours = Facts(Text(ReadBytes(log)), "button-text-colour");
    ASSERT_FALSE(colours.empty()) << Text(ReadBytes(log));
    const std::string& colour = colours.front();
    EXPECT_EQ(ButtonsAtState(log, 0),
              (std::vector<std::string>{"Play|Play|" + colour, "Stop|Stop|" + colour}))
        << Text(ReadBytes(log));

    // The pointer plays; the button then pauses, and says so.
    ASSERT_TRUE(display_->Click(play->CentreX(), play->CentreY()));
    state("playing");
    EXPECT_EQ(ButtonsAtState(log, 1),
              (std::vector<std::string>{"Pause|Pause|" + colour, "Stop|Stop|" + colour}))
        << Text(ReadBytes(log));
    view = WaitForWindowState(
        kCaption,
        [&](const WindowView& v) {
            return v.FindText("Button", "Pause") != nullptr && v.ValueOf(sliderId).first > 500;
        },
        kTimeout);
    EXPECT_NE(view.FindText("Button", "Pause"), nullptr) << view.output;
    EXPECT_GT(view.ValueOf(sliderId).first, 500) << "the trackbar does not follow";

    // Space pauses wherever the focus is in the strip (here on the button just clicked).
    ASSERT_TRUE(display_->Keys({"space"}));
    state("paused");
    const long paused = LastPosition(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(LastPosition(log), paused);

    // Tab reaches the trackbar; arrows move by a second, Home goes to the start.
    ASSERT_TRUE(display_->Keys({"Tab", "Tab", "Right"}));
    EXPECT_NEAR(LastPosition(log), paused + 1000, 100);
    ASSERT_TRUE(display_->Keys({"Home"}));
    EXPECT_EQ(LastPosition(log), 0);

    // A click on the track jumps there.
    slider = ReadWindow(kCaption).Find(sliderId);
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(display_->Click(slider->x + slider->width * 3 / 4, slider->CentreY()));
    EXPECT_NEAR(WaitForPosition(log, [](long at) { return at >= 3800 && at <= 5200; }), 4500, 700);

    // Space on the trackbar plays on from there, to the end, where the player stops.
    ASSERT_TRUE(display_->Keys({"space"}));
    state("playing", 2);
    state("stopped", 1);
    view = WaitForWindowState(
        kCaption, [](const WindowView& v) { return v.FindText("Button", "Play") != nullptr; },
        kTimeout);
    EXPECT_NE(view.FindText("Button", "Play"), nullptr) << view.output;

    // Play plays from the start again; Stop silences and goes back to the start.
    ASSERT_TRUE(display_->Click(play->CentreX(), play->CentreY()));
    state("playing", 3);
    EXPECT_GE(WaitForPosition(log, [](long at) { return at >= 800; }), 800);
    ASSERT_TRUE(display_->Click(stop->CentreX(), stop->CentreY()));
    state("stopped", 2);
    EXPECT_EQ(WaitForPosition(log, [](long at) { return at == 0; }), 0);
    TestSoundServer::StopRecording(monitor);

    const std::vector<std::int16_t> samples = SamplesOf(ReadBytes(heard));
    std::size_t loud = 0;
    for (std::size_t at = 0; at + 2205 <= samples.size(); at += 2205) {
        const std::span<const std::int16_t> window(samples.data() + at, 2205);
        if (MeasureTone(window, 44100.0, 1000.0).rms > 3000.0) {
            ++loud;
        }
    }
    // 1.2 s and about 1.5 s to the end and 0.8 s: about 3.5 s in 50 ms windows.
    EXPECT_NEAR(static_cast<double>(loud), 70.0, 20.0);
}

// The waveform the probe last told (after the line `after`, when given): the band's height and
// the sound's height in each column.
std::pair<int, std::vector<int>> LastWaveform(const std::string& log, const std::string& after = "")
{
    const std::string text = Text(ReadBytes(log));
    const std::size_t from = after.empty() ? 0 : text.find(after + "\n");
    if (from == std::string::npos) {
        return {0, {}};
    }
    const std::vector<std::string> drawn = Facts(text.substr(from), "waveform");
    if (drawn.empty()) {
        return {0, {}};
    }
    const std::string& last = drawn.back();
    const std::size_t bar = last.find('|');
    std::vector<int> columns;
    std::istringstream list(last.substr(bar + 1));
    for (std::string column; std::getline(list, column, ',');) {
        columns.push_back(std::atoi(column.c_str()));
    }
    return {std::atoi(last.substr(0, bar).c_str()), columns};
}

std::vector<std::int64_t> ChapterStarts(const std::string& mp3)
{
    const ProbedFile probed = ProbeChapters(mp3);
    EXPECT_TRUE(probed.ok) << probed.error;
    std::vector<std::int64_t> starts;
    for (const ProbedChapter& chapter : probed.chapters) {
        starts.push_back(chapter.startMs);
    }
    return starts;
}

// A second of a 1 kHz tone at -6 dBFS, then two seconds of silence, with markers at 1 s and 2 s.
TEST_F(WindowsPlayerTest, ShowsJumpsToAndAddsMarkersOverTheWaveform)
{
    const std::string wav = temp_.File("tone.wav");
    std::vector<std::int16_t> samples = MakeTone(1000.0, 44100.0, 44100, 16384.0);
    samples.resize(3 * 44100, 0);
    WriteWavFile(wav, {}, samples);
    const std::string mp3 = temp_.File("2016-05-17 14.05.09.mp3");
    Convert(wav, mp3);
    ASSERT_TRUE(markers::WriteMarkers(mp3, markers::MarkerList({1000, 2000})));

    WindowView view = StartPlayer(mp3, 90, "dark");
    const std::string& log = log_;
    const Control* slider = view.FindKind("msctls_trackbar32");
    const Control* play = view.FindText("Button", "Play");
    const Control* stop = view.FindText("Button", "Stop");
    ASSERT_TRUE(slider != nullptr && play != nullptr && stop != nullptr) << view.output;
    const int sliderId = slider->id;
    EXPECT_EQ(view.TicksOf(sliderId), (std::vector<long>{1000, 2000})) << view.output;

    // The waveform, computed off the window thread, arrives: the tone's columns reach half the
    // band's height (-6 dBFS), the silence's are the middle line alone.
    // The probe then gives the system a dark scheme, which the band follows.
    for (const std::string& after : {std::string(), std::string("colours=dark")}) {
        SCOPED_TRACE(after);
        const auto drawnSound = [&] {
            const std::vector<int> heights = LastWaveform(log, after).second;
            return std::any_of(heights.begin(), heights.end(), [](int h) { return h > 1; });
        };
        const auto end = std::chrono::steady_clock::now() + kTimeout;
        while (!drawnSound()) {
            ASSERT_LT(std::chrono::steady_clock::now(), end) << Text(ReadBytes(log));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const auto [height, columns] = LastWaveform(log, after);
        ASSERT_GT(columns.size(), 90u);
        // A third of the band is the tone; the encoder's delay and the peaks' blocks of 576
        // frames move its end by a few columns.
        const std::size_t third = columns.size() / 3;
        for (std::size_t x = 3; x + 3 < third; ++x) {
            EXPECT_NEAR(columns[x], height / 2, 2) << "column " << x << " of " << columns.size();
        }
        for (std::size_t x = third + 8; x + 2 < columns.size(); ++x) {
            EXPECT_EQ(columns[x], 1) << "column " << x << " of " << columns.size();
        }
    }

    // Ctrl+Right goes to the next marker, then to the end; Ctrl+Left back from there.
    ASSERT_TRUE(display_->Click(play->CentreX() + 2, play->y - 4)); // the window takes the keys
    const auto afterKey = [&](const char* key, long to) {
        EXPECT_TRUE(display_->Keys({key}));
        return WaitForPosition(log, [to](long at) { return std::abs(at - to) <= 30; });
    };
    EXPECT_EQ(afterKey("ctrl+Right", 1000), 1000);
    EXPECT_EQ(afterKey("ctrl+Right", 2000), 2000);
    EXPECT_NEAR(afterKey("ctrl+Right", 3000), 3000, 30);
    EXPECT_EQ(afterKey("ctrl+Left", 2000), 2000);
    EXPECT_EQ(afterKey("ctrl+Left", 1000), 1000);
    EXPECT_EQ(afterKey("ctrl+Left", 0), 0);

    // Ctrl+M while playing adds a marker at the position; Stop writes it into the file, which an
    // independent reader sees, and the trackbar shows its tick.
    ASSERT_TRUE(display_->Click(play->CentreX(), play->CentreY()));
    const long before = WaitForPosition(log, [](long at) { return at >= 400; });
    ASSERT_TRUE(display_->Keys({"ctrl+m"}));
    WaitForFacts(log, "marker", 1, kTimeout, "added");
    const long after = LastPosition(log);
    const std::vector<std::string> states = Facts(Text(ReadBytes(log)), "state");
    ASSERT_TRUE(display_->Click(stop->CentreX(), stop->CentreY()));
    WaitForFacts(log, "state", std::count(states.begin(), states.end(), "stopped") + 1, kTimeout,
                 "stopped");
    EXPECT_EQ(WaitForPosition(log, [](long at) { return at == 0; }), 0);
    const std::vector<std::int64_t> starts = ChapterStarts(mp3);
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_GE(starts[0], before - 50);
    EXPECT_LE(starts[0], after + 50);
    EXPECT_EQ(std::vector<std::int64_t>(starts.begin() + 1, starts.end()),
              (std::vector<std::int64_t>{1000, 2000}));
    view = WaitForWindowState(
        kCaption, [&](const WindowView& v) { return v.TicksOf(sliderId).size() == 3; }, kTimeout);
    EXPECT_EQ(view.TicksOf(sliderId).size(), 3u) << view.output;
    EXPECT_NEAR(afterKey("ctrl+Right", starts[0]), starts[0], 30);

    // A file made read-only keeps its bytes; the warning says why the marker is not in it.
    fs::permissions(mp3, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::vector<std::uint8_t> bytes = ReadBytes(mp3);
    ASSERT_TRUE(display_->Click(play->CentreX(), play->CentreY())); // on from that marker
    WaitForPosition(log, [&](long at) { return at >= starts[0] + 200; });
    ASSERT_TRUE(display_->Keys({"ctrl+m"}));
    WaitForFacts(log, "marker", 2, kTimeout, "added");
    ASSERT_TRUE(display_->Click(stop->CentreX(), stop->CentreY()));
    const WindowView warning = WaitForWindowState(
        "Corvane Player", [](const WindowView& v) { return v.FindKind("Static") != nullptr; },
        kTimeout);
    bool said = false;
    for (const Control& c : warning.controls) {
        said = said || (c.text.starts_with("The markers could not be written into \"2016-05-17 "
                                           "14.05.09.mp3\"") &&
                        c.text.find("its sound is unchanged") != std::string::npos);
    }
    EXPECT_TRUE(said) << warning.output;
    EXPECT_EQ(ReadBytes(mp3), bytes);
    ASSERT_TRUE(display_->Keys({"Return"}));
    probe_.Signal(SIGKILL, std::chrono::seconds(5));
    fs::permissions(mp3, fs::perms::owner_write, fs::perm_options::add);
}

} // namespace
} // namespace corvane::test
