// Explorer's side of the file shell under Wine: the clipboard after Copy as another program reads
// it, what a drag of a line offers, and the command line Show in Folder starts Explorer with.
// corvane-shell-probe.exe drives the Win32 file shell and prints what it saw.
#include "TestDisplay.h"
#include "TestFiles.h"
#include "TestSoundServer.h"
#include "WavFixture.h"
#include "WindowReader.h"
#include "WineRunner.h"
#include "conversion/WavToMp3.h"
#include "settings/SettingsStore.h"
#include "system/Text.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace corvane::test {
namespace {

class WindowsShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::optional<std::string> skip = UseTestDisplay()) {
            GTEST_SKIP() << *skip;
        }
    }

    static std::string Probe(const std::vector<std::string>& args)
    {
        const WineRun run = RunWindows("probe/corvane-shell-probe.exe", args);
        EXPECT_EQ(Fact(run.output, "done"), args.front()) << run.output;
        return run.output;
    }
};

constexpr char kFile[] = "C:\\Corvane\\Interview M\xc3\xbcller, take 2 (final).mp3";

// The clipboard holds the file as Explorer's Copy leaves it: CF_HDROP with its one wide path
// (a list that ends with two terminators) and a Preferred DropEffect of DROPEFFECT_COPY (1); and
// so it stays for a program that reads it after the copying one has ended.
TEST_F(WindowsShellTest, CopyLeavesTheFileOnTheClipboardAsExplorerDoes)
{
    for (const std::string& output : {Probe({"copy", kFile}), Probe({"read-clipboard"})}) {
        EXPECT_EQ(Fact(output, "has-hdrop"), "yes") << output;
        EXPECT_EQ(Fact(output, "hdrop-count"), "1") << output;
        EXPECT_EQ(Fact(output, "hdrop-file"), kFile) << output;
        EXPECT_EQ(Fact(output, "hdrop-wide"), "yes") << output;
        EXPECT_EQ(Fact(output, "hdrop-ends-with-two-terminators"), "yes") << output;
        EXPECT_EQ(Fact(output, "drop-effect"), "1") << output;
    }
    // A relative path is handed over whole, from the current folder.
    const std::string relative = Probe({"copy", "take.mp3"});
    EXPECT_EQ(Fact(relative, "copied"), "ok");
    const std::string file = Fact(relative, "hdrop-file");
    EXPECT_TRUE(file.size() > 11 && file[1] == ':' && file.ends_with("\\take.mp3")) << relative;
}

TEST_F(WindowsShellTest, ADragOffersTheFileAsACopy)
{
    const std::string output = Probe({"drag-data", kFile});
    EXPECT_EQ(Fact(output, "hdrop-file"), kFile) << output;
    EXPECT_EQ(Fact(output, "hdrop-ends-with-two-terminators"), "yes") << output;
    EXPECT_EQ(Fact(output, "drop-effect"), "1") << output;
    EXPECT_EQ(Fact(output, "offers-text"), "no") << output;
    EXPECT_EQ(Fact(output, "formats"), "2") << output;
}

// A line pressed and carried by the pointer to a window of another program that takes drops: it
// receives the line's file as a copy. A line without a file starts no drag.
TEST_F(WindowsShellTest, ALineDraggedOutDropsItsFileOnAnotherWindow)
{
    TestDisplay display;
    ASSERT_TRUE(display.IsRunning()) << display.Error();
    const TempFolder temp;
    const std::string log = temp.File("drag.txt");
    ChildProcess probe;
    ASSERT_TRUE(probe.Start(
        {WineLoader(), WindowsBuild().value() + "/probe/corvane-shell-probe.exe", "drag", kFile},
        log));
    const std::string ready = WaitForFacts(log, "ready", 1, std::chrono::seconds(30));
    ASSERT_EQ(Fact(ready, "registered"), "yes") << ready;
    int lineX = 0, lineY = 0, targetX = 0, targetY = 0;
    ASSERT_EQ(std::sscanf(Fact(ready, "line").c_str(), "%d,%d", &lineX, &lineY), 2) << ready;
    ASSERT_EQ(std::sscanf(Fact(ready, "target").c_str(), "%d,%d", &targetX, &targetY), 2) << ready;
    ASSERT_TRUE(display.Drag(lineX, lineY, targetX, targetY));
    const std::string output = WaitForFacts(log, "selected", 1, std::chrono::seconds(30));
    EXPECT_EQ(Fact(output, "dropped"), "yes") << output;
    EXPECT_EQ(Fact(output, "hdrop-file"), kFile) << output;
    EXPECT_EQ(Fact(output, "allowed-effects"), "1") << output; // a copy, never a move
    EXPECT_EQ(Facts(output, "asked"), std::vector<std::string>{"0"}) << output;
    EXPECT_EQ(Fact(output, "selected"), "0") << output; // the press selected the line
    EXPECT_EQ(probe.WaitFor(std::chrono::seconds(10)), std::optional<int>(0)) << output;
}

// Explorer by its full path in the Windows folder, the file quoted whole after /select, so that
// blanks, commas and brackets in the name stay part of it.
TEST_F(WindowsShellTest, ShowInFolderStartsExplorerWithTheFileSelected)
{
    const std::string output = Probe({"show", kFile});
    EXPECT_EQ(Fact(output, "shown"), "ok") << output;
    EXPECT_EQ(Fact(output, "application"), "C:\\windows\\explorer.exe") << output;
    EXPECT_EQ(Fact(output, "command-line"),
              std::string("\"C:\\windows\\explorer.exe\" /select,\"") + kFile + "\"")
        << output;
}

// corvane.exe itself: a line selected by the pointer, then Ctrl+C in the list: the clipboard holds
// the line's file for any other program.
TEST_F(WindowsShellTest, CtrlCInTheProgramsListCopiesTheSelectedFile)
{
    namespace fs = std::filesystem;
    TestDisplay display;
    ASSERT_TRUE(display.IsRunning()) << display.Error();
    TestSoundServer sound; // the player plays the line selected
    ASSERT_TRUE(sound.IsRunning()) << sound.Error();
    const TempFolder temp;
    const std::string storage = temp.Path() + "/Recordings, old";
    fs::create_directory(storage);
    const std::string wav = temp.File("tone.wav");
    ASSERT_TRUE(WriteToneWav(wav, 1000.0, 2.0, 0.5));
    ASSERT_EQ(conversion::EncodeWavToMp3(storage + "/a b (1).mp3", wav, 32, nullptr), 999);
    const std::string settingsFolder = DriveC() + "/Corvane";
    fs::remove_all(settingsFolder);
    fs::create_directories(settingsFolder);
    settings::SettingsRecord record;
    record.SetStorageFolder(platform::Utf8ToUtf16(WindowsPath(storage) + "\\"));
    settings::SettingsStore store(settingsFolder, record);
    ASSERT_TRUE(store.SaveSettings());

    const std::string log = temp.File("corvane.txt");
    ChildProcess program;
    ASSERT_TRUE(
        program.Start({WineLoader(), WindowsBuild().value() + "/program/corvane.exe"}, log));
    const std::string caption = "Corvane(c)";
    WindowView view = WaitForWindowState(
        caption, [](const WindowView& v) { return v.lines.size() == 1; }, std::chrono::seconds(30));
    const Control* list = view.Find(WindowView::kListId);
    ASSERT_TRUE(list != nullptr) << view.output;
    ASSERT_TRUE(display.Click(list->x + 30, list->y + view.itemHeight / 2 + 2));
    view = WaitForWindowState(
        caption, [](const WindowView& v) { return v.selected == 0; }, std::chrono::seconds(10));
    ASSERT_EQ(view.selected, 0) << view.output;
    ASSERT_TRUE(display.Keys({"ctrl+c"}));
    const std::string expected = WindowsPath(storage) + "\\a b (1).mp3";
    std::string output;
    for (int attempt = 0; attempt < 20 && Fact(output, "hdrop-file") != expected; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        output = Probe({"read-clipboard"});
    }
    EXPECT_EQ(Fact(output, "hdrop-file"), expected) << output;
    EXPECT_EQ(Fact(output, "drop-effect"), "1") << output;
    program.Signal(SIGKILL, std::chrono::seconds(5));
    fs::remove_all(settingsFolder);
}

} // namespace
} // namespace corvane::test
