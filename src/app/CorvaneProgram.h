#pragma once

#include "app/CCorvaneDlg.h"
#include "app/ProgramInput.h"
#include "app/RecordingIndicators.h"
#include "app/UnshownMessages.h"
#include "library/RecordingsLibrary.h"
#include "recording/Recorder.h"
#include "recording/RecordingController.h"
#include "recording/StatusText.h"
#include "settings/Preferences.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"
#include "sound/CaptureDevice.h"
#include "sound/SoundInput.h"
#include "system/Clock.h"
#include "ui/MessageBoxes.h"

#include <functional>
#include <memory>
#include <string>

namespace corvane::app {

// What the program runs against: the sound input, the clock, the message boxes, the settings
// folder, what the player plays into and the choice of input. The program proper gets the real
// ones; tests give their own.
struct ProgramServices {
    platform::CaptureDevice& captureDevice;
    const platform::Clock& clock;
    ui::MessageBoxes& messages;
    std::string settingsFolder; // UTF-8, where Settings.dat lives
    library::PlayerServices player;
    InputServices input = {};
    // Where the preferences beside Settings.dat are kept; empty: DefaultPreferencesPath().
    std::string preferencesPath = {};
    // The desktop's clipboard, drag and file manager for the list's files; nullptr: the list
    // offers no Copy, Show in Folder or drag.
    library::FileShell* fileShell = nullptr;
};

// The main window with everything it drives, wired together: the settings, the recorder and its
// controller with the window's level meter and notices, the recordings list with playback and
// deletion, the Options dialog. Constructing it shows nothing; run Window().DoModal() (or
// Create() in tests). Window thread only; the services must outlive it.
class CorvaneProgram {
public:
    explicit CorvaneProgram(ProgramServices services);
    ~CorvaneProgram();
    CorvaneProgram(const CorvaneProgram&) = delete;
    CorvaneProgram& operator=(const CorvaneProgram&) = delete;

    // Runs the main window modally until it closes, or until the program is asked from outside
    // to end (see ExitRequests: a running recording is finished and converted first). Returns
    // the exit status.
    int Run();

    CCorvaneDlg& Window() { return window_; }
    settings::SettingsRecord& Settings() { return settings_; }
    settings::SettingsStore& Store() { return store_; }
    settings::Preferences& Preferences() { return preferences_; }
    recording::StatusText& Status() { return status_; }
    recording::Recorder& Recorder() { return recorder_; }
    recording::RecordingController& Controller() { return controller_; }
    RecordingIndicators& Indicators() { return indicators_; }
    library::RecordingsLibrary& Library() { return library_; }
    // The stored choice of input (see ProgramInput).
    settings::InputChoiceStore& InputChoice() { return input_.Choice(); }

private:
    // Finishes a running recording when the program is ended from outside (a signal, the end of
    // the session): nothing waits for the user; what Stop says is kept for the next start.
    void FinishUnattended();
    void ShowUnshownMessages();
    void ShowVoiceProblem();

    ProgramServices services_;
    settings::SettingsRecord settings_;
    settings::SettingsStore store_;
    settings::Preferences preferences_;
    recording::StatusText status_;
    CCorvaneDlg window_;
    library::RecordingsLibrary library_;
    recording::Recorder recorder_;
    recording::RecordingController controller_;
    ProgramInput input_;
    RecordingIndicators indicators_;
    UnshownMessages unshown_;
};

} // namespace corvane::app
