// The whole program as the `corvane` executable runs it (CorvaneProgram::Run), over a scripted
// sound input, for tests that run it as a process of its own and end it from outside.
//
//   corvane_program_child <settings folder>
//       record|record-held-stop|record-unanswered|record-nothing|record-paused|idle [marker file]
//
// record: starts a recording at once; the input delivers a second of sound every 50 ms.
// record-held-stop: the same, and Stop then creates the marker file and waits (at most 30 s),
//   so that the test can send something while the program finishes the recording.
// record-unanswered: the same at a bitrate the encoder refuses (so Stop has something to say),
//   and every message after the first is a box that nobody answers: it waits 60 s.
// record-nothing: starts a recording whose input delivers no sound at all.
// record-paused: the same as record, and after about half a second it pauses through the menu
//   command, then writes the seconds recorded into the marker file and waits.
// idle: starts (recovering what an earlier run left) and waits.
// Every message the program shows is written to standard output, one a line, and answered
// with its default button. Playback goes into memory.
#include "MemoryPlaybackDevice.h"
#include "ScriptedCaptureDevice.h"
#include "app/CorvaneProgram.h"
#include "resources/ResourceIds.h"
#include "system/Clock.h"
#include "system/Text.h"

#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

namespace {

using namespace corvane;

class PrintedMessageBoxes final : public ui::MessageBoxes {
public:
    explicit PrintedMessageBoxes(bool answerFirstOnly) : answerFirstOnly_(answerFirstOnly) {}

    ui::Answer AskYesNo(ui::Dialog*, std::u16string_view text, std::u16string_view,
                        ui::Answer defaultButton) override
    {
        Print("question", text);
        return defaultButton;
    }
    void Inform(ui::Dialog*, std::u16string_view text, std::u16string_view) override
    {
        Print("information", text);
    }
    void Warn(ui::Dialog*, std::u16string_view text, std::u16string_view) override
    {
        Print("warning", text);
        if (answerFirstOnly_ && ++shown_ > 1) {
            std::this_thread::sleep_for(std::chrono::seconds(60));
        }
    }

private:
    bool answerFirstOnly_;
    int shown_ = 0;

    static void Print(const char* kind, std::u16string_view text)
    {
        std::printf("%s: %s\n", kind, platform::Utf16ToUtf8(text).c_str());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <settings folder> record|record-held-stop|idle [marker]\n",
                     argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    const std::string mode = argv[2];
    const std::string marker = argc > 3 ? argv[3] : "";
    QApplication application(argc, argv);

    test::ScriptedCaptureDevice::Script script;
    script.blocks = mode == "idle" || mode == "record-nothing" ? 0 : 1000000;
    script.interval = std::chrono::milliseconds(50);
    if (mode == "record-held-stop") {
        script.beforeStop = [marker] {
            std::ofstream(marker).put('\n');
            std::this_thread::sleep_for(std::chrono::seconds(30));
        };
    }
    test::ScriptedCaptureDevice device(script);
    platform::SystemClock clock;
    PrintedMessageBoxes messages(mode == "record-unanswered");
    app::CorvaneProgram program(
        {device,
         clock,
         messages,
         folder,
         {{}, [] { return std::make_unique<test::MemoryPlaybackDevice>(); }}});
    if (mode != "idle") {
        // As a user's click: after the start-up's own first step (the recovery, queued while
        // the window initialises).
        program.Window().Post([&program, mode] {
            if (mode == "record-unanswered") {
                program.Settings().bitrateKbps = 320; // refused at 44,100 Hz
            }
            program.Window().Post([&program] { program.Window().ToggleRecording(); });
        });
    }
    if (mode == "record-paused") {
        QTimer::singleShot(500, [&program, marker] {
            program.Window().SendCommand(res::ID_FILE_PAUSERECORDING);
            // Whole, or not at all, for the test that reads it.
            std::ofstream(marker + ".part") << program.Recorder().SecondsRecorded();
            std::rename((marker + ".part").c_str(), marker.c_str());
        });
    }
    return program.Run();
}
