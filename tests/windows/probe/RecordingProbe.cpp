// corvane-recording-probe COMMAND ARGS...: runs the recording layer of the Windows build and
// prints what came of it on standard output, one "key=value" line per fact, for the Windows
// tests to judge. FOLDER is a storage folder ending with "\":
//   record FOLDER SECONDS KBPS live|wav   records from the wave-in device until SECONDS are
//                                         counted and a little more, and saves the recording
//   scripted FOLDER SECONDS KBPS live|wav[-marked]
//                                         records scripted sound and saves it (the same take as
//                                         the Linux tests make), with its markers when marked
//   kill-save FOLDER STEP                 a scripted take with the live encoder whose save is cut
//                                         off at STEP (a number of SaveStep) by ending the process
//   begin FOLDER                          starts a recording (no sound) and says whether it did
//   hold FOLDER SECONDS                   keeps a recording (no sound) running for SECONDS
//   recover FOLDER KBPS                   the start-up recovery of an interrupted recording
//   discard PATH                          deletes a recording as the Delete command does
//   undo PATH                             deletes it so, then puts a file of its name there and
//                                         undoes the delete, takes that file away and undoes it
//                                         again, and undoes it once more
// Exit status 0 when the command ran (its outcome is in the output), 2 on wrong usage.
#include "ScriptedCaptureDevice.h"
#include "ScriptedRecording.h"
#include "library/Trash.h"
#include "recording/LiveMp3Writer.h"
#include "recording/Recorder.h"
#include "recording/RecordingConversion.h"
#include "recording/RecordingPaths.h"
#include "recording/WavRecovery.h"
#include "sound/winmm/WinMmCaptureDevice.h"
#include "system/Clock.h"
#include "system/Files.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <thread>
#include <vector>
#include <windows.h>

namespace {

using namespace corvane;

void Print(const std::string& key, const std::string& value)
{
    const std::string line = key + "=" + value + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

std::string Code(const platform::Error& error)
{
    return std::to_string(static_cast<int>(error.code));
}

void PrintOutcome(const recording::ConversionOutcome& outcome)
{
    Print("converted", outcome.converted ? "yes" : "no");
    Print("live", outcome.live ? "yes" : "no");
    Print("mp3", outcome.mp3Path);
    Print("kept", outcome.keptWavPath);
}

void PrintFileError(const recording::Recorder& recorder)
{
    if (const std::optional<platform::Error> error = recorder.FileError()) {
        Print("file-error", Code(*error));
        Print("file-message", error->message);
    }
}

int Record(const std::string& folder, int seconds, int kbps, bool live)
{
    platform::WinMmCaptureDevice device;
    recording::StatusText status;
    recording::Recorder recorder(device, status, [] {});
    std::unique_ptr<recording::LiveMp3Writer> liveWriter;
    if (live) {
        auto opened = recording::LiveMp3Writer::Open(recording::TemporaryMp3Path(folder), kbps);
        Print("live-open", opened ? "ok" : opened.message());
        if (opened) {
            liveWriter = std::move(opened.value());
        }
    }
    const std::string wav = recording::TemporaryWavPath(folder);
    const bool begun = recorder.BeginRecording(wav, liveWriter.get());
    Print("begin", begun ? "yes" : "no");
    PrintFileError(recorder);
    Print("capture", std::to_string(recorder.CaptureResult()));
    if (const std::optional<platform::Error> error = recorder.CaptureError()) {
        Print("capture-message", error->message);
    }
    // The level meter as the window reads it, ten times a second, until the seconds are counted
    // (bounded), then a part of one more second for the stop to hand back.
    double loudest = -1000.0;
    bool measured = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds * 3 + 10);
    while (begun && recorder.SecondsRecorded() < seconds &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const recording::InputLevel level = recorder.Level();
        measured = measured || level.measured;
        loudest = std::max(loudest, level.peakDbfs);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::int32_t recorded = recorder.FinishRecording();
    Print("seconds", std::to_string(recorded));
    Print("level-measured", measured ? "yes" : "no");
    Print("level-peak", std::to_string(static_cast<int>(std::lround(loudest))));
    const recording::ConversionOutcome outcome =
        recording::SaveRecording(wav, liveWriter.get(), recorder.LiveSinkComplete(),
                                 platform::SystemClock().LocalTime(), folder, kbps);
    PrintOutcome(outcome);
    Print("wav-left", platform::PathExists(wav) ? "yes" : "no");
    return 0;
}

int Scripted(const std::string& folder, double seconds, int kbps, const std::string& mode)
{
    const bool marked = mode.ends_with("-marked");
    const test::ScriptedResult result =
        test::RecordScripted(folder, {seconds, kbps, mode.starts_with("live"), marked});
    Print("recorded", result.ok ? "yes" : "no");
    PrintOutcome(result.outcome);
    return 0;
}

int KillSave(const std::string& folder, int step)
{
    // Said first: a run that says nothing is taken for Wine failing to start, and run again.
    Print("cut-at", std::to_string(step));
    const test::ScriptedResult result =
        test::RecordScripted(folder, {3.5, 64, true}, [step](recording::SaveStep reached) {
            if (static_cast<int>(reached) == step) {
                // As a power cut or the task manager would: nothing more runs.
                ::TerminateProcess(::GetCurrentProcess(), 9);
            }
        });
    Print("recorded", result.ok ? "yes" : "no");
    PrintOutcome(result.outcome);
    return 0;
}

// A recording without sound: the device never delivers a block.
struct SilentRecording {
    test::ScriptedCaptureDevice device{test::ScriptedCaptureDevice::Script{}};
    recording::StatusText status;
    recording::Recorder recorder{device, status, [] {}};
};

int Begin(const std::string& folder, int holdSeconds)
{
    SilentRecording silent;
    const bool begun = silent.recorder.BeginRecording(recording::TemporaryWavPath(folder));
    Print("begin", begun ? "yes" : "no");
    PrintFileError(silent.recorder);
    if (begun && holdSeconds > 0) {
        Print("holding", "yes");
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::seconds(holdSeconds));
    }
    silent.recorder.FinishRecording();
    return 0;
}

int Recover(const std::string& folder, int kbps)
{
    const recording::RecoveryOutcome outcome = recording::RecoverLeftoverRecording(folder, kbps);
    static constexpr const char* kKinds[] = {"none", "removed", "converted", "kept", "untouched"};
    Print("kind", kKinds[static_cast<int>(outcome.kind)]);
    Print("seconds", std::to_string(outcome.seconds));
    Print("message", outcome.message);
    PrintOutcome(outcome.conversion);
    return 0;
}

int Discard(const std::string& path)
{
    const platform::Result<library::Removal> removed =
        library::Discard(path, platform::SystemClock());
    if (removed) {
        Print("removal", removed.value() == library::Removal::Trashed ? "trashed" : "deleted");
    } else {
        Print("removal", Code(removed.error()));
        Print("message", removed.message());
    }
    Print("exists", platform::PathExists(path) ? "yes" : "no");
    return 0;
}

// A Restore's outcome: "yes", "no" (the name is taken) or the error's code.
std::string Restored(const platform::Result<bool>& restored)
{
    if (!restored) {
        return Code(restored.error()) + " " + restored.message();
    }
    return restored.value() ? "yes" : "no";
}

int Undo(const std::string& path)
{
    library::TrashedFile where;
    const platform::Result<library::Removal> removed =
        library::Discard(path, platform::SystemClock(), &where);
    Print("removal", !removed                                       ? Code(removed.error())
                     : removed.value() == library::Removal::Trashed ? "trashed"
                                                                    : "deleted");
    Print("undo", where.CanRestore() ? "offered" : "none");
    (void)platform::OpenFile(path, "wb"); // an empty file, closed at once
    Print("taken", Restored(library::Restore(where)));
    const platform::Result<platform::FileFacts> facts = platform::InspectPath(path);
    Print("kept", facts && facts.value().size == 0 ? "yes" : "no");
    (void)platform::RemoveFile(path);
    Print("restored", Restored(library::Restore(where)));
    Print("exists", platform::PathExists(path) ? "yes" : "no");
    Print("again", Restored(library::Restore(where)));
    return 0;
}

int Number(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

} // namespace

int main(int argc, char** argv)
{
    // Byte for byte, and unbuffered, so that every fact printed is there even if the process
    // ends abruptly (Wine now and then crashes at exit; kill-save ends it on purpose).
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::vector<std::string> args = platform::CommandLineArguments(argc, argv);
    const std::string command = args.size() > 1 ? args[1] : std::string();
    int status = 2;
    if (command == "record" && args.size() == 6 && (args[5] == "live" || args[5] == "wav")) {
        status = Record(args[2], Number(args[3]), Number(args[4]), args[5] == "live");
    } else if (command == "scripted" && args.size() == 6 &&
               (args[5] == "live" || args[5] == "wav" || args[5] == "live-marked" ||
                args[5] == "wav-marked")) {
        status = Scripted(args[2], std::strtod(args[3].c_str(), nullptr), Number(args[4]), args[5]);
    } else if (command == "kill-save" && args.size() == 4) {
        status = KillSave(args[2], Number(args[3]));
    } else if (command == "begin" && args.size() == 3) {
        status = Begin(args[2], 0);
    } else if (command == "hold" && args.size() == 4) {
        status = Begin(args[2], Number(args[3]));
    } else if (command == "recover" && args.size() == 4) {
        status = Recover(args[2], Number(args[3]));
    } else if (command == "discard" && args.size() == 3) {
        status = Discard(args[2]);
    } else if (command == "undo" && args.size() == 3) {
        status = Undo(args[2]);
    } else {
        std::fprintf(stderr, "usage: corvane-recording-probe "
                             "record|scripted|kill-save|begin|hold|recover|discard|undo ...\n");
    }
    Print("done", command);
    return status;
}
