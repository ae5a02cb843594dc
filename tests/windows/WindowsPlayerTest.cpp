// The Windows player strip (Win32 controls over the player engine and wave-out) in a window of
// the probe's own, driven by real X input on a private X server, heard on a private sound
// server's monitor.
#include "ChildProcess.h"
#include "TestDisplay.h"
#include "TestSoundServer.h"
#include "ToneAnalysis.h"
#include "WavFixture.h"
#include "WindowReader.h"
#include "WineRunner.h"

#include <filesystem>
#include <gtest/gtest.h>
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

TEST(WindowsPlayerTest, PlaysPausesSeeksAndStopsByPointerAndKeys)
{
    if (!WindowsBuild()) {
        GTEST_SKIP() << "CORVANE_WINDOWS_BUILD is not set; scripts/windows-test.sh runs these";
    }
    TestDisplay display;
    ASSERT_TRUE(display.IsRunning()) << display.Error();
    TestSoundServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Error();
    const TempFolder temp;
    const std::string folder = temp.Path() + "/Müller";
    fs::create_directory(folder);
    const std::string wav = temp.File("tone.wav");
    ASSERT_TRUE(WriteToneWav(wav, 1000.0, 6.0, 0.5));
    const std::string mp3 = folder + "/2016-05-17 14.05.09.mp3";
    ASSERT_EQ(RunProgram({CORVANE_CONVERT_PATH, wav, mp3, "64"}, temp.File("convert.txt"),
                         std::chrono::seconds(60)),
              0);
    const std::string heard = server.Root() + "/heard.wav";
    ChildProcess monitor = server.StartRecordingMonitor(heard);
    ASSERT_TRUE(monitor.IsStarted());

    const std::string log = temp.File("player.txt");
    ChildProcess probe;
    ASSERT_TRUE(probe.Start({WineLoader(), WindowsBuild().value() + "/probe/corvane-probe.exe",
                             "player", WindowsPath(mp3), "60"},
                            log));
    ASSERT_FALSE(display.WaitForWindow("^Corvane probe player$", kTimeout).empty())
        << Text(ReadBytes(log));
    WindowView view = WaitForWindowState(
        kCaption, [](const WindowView& v) { return v.FindKind("msctls_trackbar32") != nullptr; },
        kTimeout);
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
    ASSERT_TRUE(display.Click(play->CentreX(), play->CentreY()));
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
    ASSERT_TRUE(display.Keys({"space"}));
    state("paused");
    const long paused = LastPosition(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(LastPosition(log), paused);

    // Tab reaches the trackbar; arrows move by a second, Home goes to the start.
    ASSERT_TRUE(display.Keys({"Tab", "Tab", "Right"}));
    EXPECT_NEAR(LastPosition(log), paused + 1000, 100);
    ASSERT_TRUE(display.Keys({"Home"}));
    EXPECT_EQ(LastPosition(log), 0);

    // A click on the track jumps there.
    slider = ReadWindow(kCaption).Find(sliderId);
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(display.Click(slider->x + slider->width * 3 / 4, slider->CentreY()));
    EXPECT_NEAR(WaitForPosition(log, [](long at) { return at >= 3800 && at <= 5200; }), 4500, 700);

    // Space on the trackbar plays on from there, to the end, where the player stops.
    ASSERT_TRUE(display.Keys({"space"}));
    state("playing", 2);
    state("stopped", 1);
    view = WaitForWindowState(
        kCaption, [](const WindowView& v) { return v.FindText("Button", "Play") != nullptr; },
        kTimeout);
    EXPECT_NE(view.FindText("Button", "Play"), nullptr) << view.output;

    // Play plays from the start again; Stop silences and goes back to the start.
    ASSERT_TRUE(display.Click(play->CentreX(), play->CentreY()));
    state("playing", 3);
    EXPECT_GE(WaitForPosition(log, [](long at) { return at >= 800; }), 800);
    ASSERT_TRUE(display.Click(stop->CentreX(), stop->CentreY()));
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

} // namespace
} // namespace corvane::test
