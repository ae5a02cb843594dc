#pragma once

#include "MemoryPlaybackDevice.h"
#include "Mp3Decode.h"
#include "Mp3FrameWalker.h"
#include "ScriptedCaptureDevice.h"
#include "ScriptedMessageBoxes.h"
#include "TestFiles.h"
#include "TestTime.h"
#include "app/CorvaneProgram.h"
#include "resources/ResourceIds.h"
#include "system/Text.h"
#include "ui/qt/QtDialog.h"

#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::test {

// The whole program for the window tests, over a sound input of the test's choosing (a
// `Device` made from the constructor's further arguments), the player's output `player`, a fixed
// clock and scripted message boxes, with its settings in a private folder. The recordings go into
// that folder too, or into `storageSubfolder` inside it (made here, and set as the storage folder
// once the window has loaded its settings), so that the storage folder can fail alone. Window
// thread only.
template <class Device> struct ProgramFixture {
    template <class... DeviceArgs>
    ProgramFixture(std::string_view storageSubfolder, library::PlayerServices player,
                   DeviceArgs&&... deviceArgs)
        : storage(folder.Prefix() + std::string(storageSubfolder)),
          device(std::forward<DeviceArgs>(deviceArgs)...),
          program(std::make_unique<app::CorvaneProgram>(app::ProgramServices{
              device, clock, boxes, folder.Prefix(), std::move(player),
              // The voice options of the test's own, never the user's.
              app::InputServices{nullptr, {}, {}, VoicePath()}, folder.Prefix() + "preferences"}))
    {
        std::filesystem::create_directories(storage);
    }

    std::string VoicePath() const { return config.File("corvane/voice"); }

    // Shows the window; false when it never became exposed.
    bool Start()
    {
        program->Window().Create();
        if (storage != folder.Prefix()) {
            program->Settings().SetStorageFolder(platform::Utf8ToUtf16(storage));
        }
        return QTest::qWaitForWindowExposed(ui::qt::Widget(program->Window()));
    }
    app::CCorvaneDlg& Window() { return program->Window(); }
    void Click()
    {
        QTest::mouseClick(ui::qt::Control(Window(), res::IDC_RECORD_BUTTON), Qt::LeftButton);
    }
    bool Recording() const { return program->Controller().RecordingActive(); }
    bool WaitForStatus(std::u16string_view text, int ms)
    {
        return QTest::qWaitFor([&] { return program->Status().Get() == text; }, ms);
    }

    // Waits, at most 5 seconds, until the recordings list shows one line for each of `names`
    // (UTF-8), in this order, each line the name followed by its size.
    bool WaitForList(const std::vector<std::string>& names)
    {
        return QTest::qWaitFor([&] { return ListShows(names); }, 5000);
    }
    bool ListShows(const std::vector<std::string>& names) const
    {
        const int count = program->Window().ListGetCount(res::IDC_RECORDINGS_LIST);
        if (count != static_cast<int>(names.size())) {
            return false;
        }
        for (int i = 0; i < count; ++i) {
            const std::u16string line = program->Window().ListGetText(res::IDC_RECORDINGS_LIST, i);
            if (!line.starts_with(platform::Utf8ToUtf16(names[i] + " "))) {
                return false;
            }
        }
        return true;
    }

    // The storage folder, with its trailing separator.
    const std::string& Storage() const { return storage; }

    // Every message shown so far, one a line, and whether one of them holds `part` (UTF-8).
    std::u16string Warnings() const
    {
        std::u16string all;
        for (const auto& shown : boxes.shown()) {
            all += shown.text + u"\n";
        }
        return all;
    }
    bool Warned(std::string_view part) const
    {
        return Warnings().find(platform::Utf8ToUtf16(part)) != std::u16string::npos;
    }
    std::u16string LastWarning() const
    {
        return boxes.shown().empty() ? std::u16string() : boxes.shown().back().text;
    }

    TempFolder folder;
    TempFolder config; // the program's own configuration folder
    std::string storage;
    FixedClock clock;
    ScriptedMessageBoxes boxes;
    Device device;
    std::unique_ptr<app::CorvaneProgram> program;
};

// Playback into memory, for tests that listen to nothing.
inline library::PlayerServices MemoryPlayer()
{
    return {{}, [] { return std::make_unique<test::MemoryPlaybackDevice>(); }};
}

// The program over a scripted sound input, and the script of `blocks` full blocks, failing after
// `failAfter` of them (never when negative) or failing to open.
using ScriptedProgram = ProgramFixture<ScriptedCaptureDevice>;
inline ScriptedCaptureDevice::Script Blocks(int blocks, int failAfter = -1, bool failOpen = false)
{
    ScriptedCaptureDevice::Script script;
    script.blocks = blocks;
    script.failAfterBlocks = failAfter;
    script.failOpen = failOpen;
    return script;
}

// A day of short recordings: makes `count` recordings of one second each through the Start
// Record button, the one numbered i (from `first`) stopped at 09:00:00 + i seconds, so named
// "2016-02-03 09.MM.SS.mp3" (i below 3600). The fixture's input must deliver one block per
// recording (Blocks(1)). False at the first recording that does not start or whose input does
// not finish within 5 seconds.
inline bool RecordOneSecondEach(ScriptedProgram& f, int first, int count)
{
    for (int i = first; i < first + count; ++i) {
        f.Click();
        if (!f.Recording() || !f.device.WaitUntilIdle(std::chrono::seconds(5))) {
            return false;
        }
        f.clock.time = MakeTime(2016, 2, 3, 9 + i / 3600, i / 60 % 60, i % 60);
        f.Click();
        if (f.Recording()) {
            return false;
        }
    }
    return true;
}

// The open files, folders, pipes and sockets of the process, for leak checks. Event
// descriptors are left out: the program makes none itself, and Qt gives one to each thread of
// its painting pool, which comes and goes with the load (at most one thread per core).
inline std::size_t OpenDescriptors()
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string() != "anon_inode:[eventfd]") {
            ++count;
        }
    }
    return count;
}

// The names in `dir` but the settings file, sorted; empty when the folder cannot be read.
inline std::vector<std::string> FilesIn(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.path().filename() != "Settings.dat") {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// An MP3 file of whole frames that decodes to `seconds` of sound (the encoder completes the last
// frame with silence, and may hold a frame or two more).
inline void CheckMp3(const std::string& path, std::size_t seconds)
{
    QVERIFY2(std::filesystem::exists(path), path.c_str());
    const Mp3Walk walk = WalkMp3File(path);
    QVERIFY2(walk.addsUp, walk.problem.c_str());
    const DecodedMp3 decoded = DecodeMp3File(path);
    QVERIFY2(decoded.ok, decoded.error.c_str());
    QVERIFY(decoded.samples.size() >= seconds * 44100);
    QVERIFY(decoded.samples.size() < seconds * 44100 + 4 * 1152);
}

} // namespace corvane::test
