#pragma once

#include <memory>
#include <string>

namespace corvane::recording {
class RecordingController;
}
namespace corvane::settings {
class Options;
}

namespace corvane::app {

// The voice options (voice start, less background noise), as the system has them. On Linux
// (posix/, through WebRTC's audio processing): kept in a file beside the choice of input, offered
// in Options, and handed to the controller as the take filter of the next recordings. On Windows
// (win32/) there is no voice start (its libraries are Linux's): Options offers none, nothing is
// stored and the recordings go unfiltered. Window thread only; the controller must outlive it.
class ProgramVoice {
public:
    // `path`: where the options are kept; empty: DefaultVoiceChoicePath().
    ProgramVoice(const std::string& path, recording::RecordingController& controller);
    ~ProgramVoice();
    ProgramVoice(const ProgramVoice&) = delete;
    ProgramVoice& operator=(const ProgramVoice&) = delete;

    // Reads the stored options and hands them to the controller.
    void Load();
    // Adds the voice options' rows to `options`, before its DoModal.
    void AddChoices(settings::Options& options);
    // After Options has closed: hands the options as they are now to the controller.
    void Apply();
    // Why the options that are on cannot work (the library's processing could not start, so
    // recordings are made without it), told once after each Load or Apply that met it; empty
    // otherwise.
    std::u16string TakeProblem();

private:
    class State;
    std::unique_ptr<State> state_;
};

} // namespace corvane::app
