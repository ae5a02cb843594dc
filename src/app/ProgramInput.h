#pragma once

#include "ui/Dialog.h"
#include "ui/MessageBoxes.h"
#include "ui/RefreshRequest.h"

#include <functional>
#include <memory>
#include <string>

namespace corvane::platform {
class InputList;
}
namespace corvane::recording {
class RecordingController;
}
namespace corvane::settings {
class InputChoiceStore;
class Preferences;
class SettingsRecord;
class SettingsStore;
} // namespace corvane::settings

namespace corvane::app {

// The choice of input: the sound server's inputs, offered in Options, and how the capture device
// is pointed at the one chosen.
struct InputServices {
    platform::InputList* inputs = nullptr; // nullptr: Options offers no Input choice
    // Points the capture device at an input by the server's name ("" for the default); empty
    // when the capture device takes the system's default input only.
    std::function<void(const std::string&)> selectSource;
    std::string choicePath; // where the choice is kept; empty: DefaultInputChoicePath()
    std::string voicePath;  // where the voice options are kept; empty: DefaultVoiceChoicePath()
};

// The program's choice of input, as the system has one. On Linux (posix/): the choice is kept in
// its own file, offered in Options as the Input row over `services.inputs`, and every recording
// is pointed at it through the controller; without `services.inputs` there is none of that. The
// voice options (voice start, less background noise) are kept in a file beside it, offered in
// Options, and handed to the controller as the take filter of the next recordings. On
// Windows (win32/) the user chooses the input in the system's own sound settings: Options has no
// Input row and nothing is stored; there is no voice start (its libraries are Linux's). Window
// thread only; the services and the controller must outlive it.
class ProgramInput {
public:
    ProgramInput(const InputServices& services, recording::RecordingController& controller);
    ~ProgramInput();
    ProgramInput(const ProgramInput&) = delete;
    ProgramInput& operator=(const ProgramInput&) = delete;

    // With the settings, at the main window's initialisation: reads the stored choice.
    void Load();
    // Runs the Options dialog over the settings and the preferences, owned by `window`, with
    // the Input row where there is a choice of input.
    void ShowOptions(settings::SettingsRecord& settings, settings::SettingsStore& store,
                     settings::Preferences& preferences, ui::RefreshRequest listRefresh,
                     ui::MessageBoxes& messages, ui::Dialog& window);
    // Why the voice options that are on cannot work (the library's processing could not start,
    // so recordings are made without it), told once after each Load or ShowOptions that met
    // it; empty otherwise.
    std::u16string TakeVoiceProblem();
    // The stored choice; Linux only (Windows keeps none).
    settings::InputChoiceStore& Choice();

private:
    class State;
    std::unique_ptr<State> state_;
};

} // namespace corvane::app
