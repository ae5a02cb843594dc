#pragma once

#include "settings/InputChoiceStore.h"
#include "sound/SoundInput.h"

#include <functional>
#include <string>

namespace corvane::recording {

// Which input a recording is taken from: the one chosen in Options while the sound server has
// it, otherwise the default input, which the window is told about (the choice itself is kept for
// when the input returns). Window thread only; the references must outlive it.
class InputRouting {
public:
    // `selectSource` points the capture device at an input of the server by its name ("" for
    // the default input) before it opens; leave it empty when the capture device can only take
    // the system's default input (no sound server at start-up).
    InputRouting(const settings::InputChoiceStore& choice, platform::InputList& inputs,
                 std::function<void(const std::string&)> selectSource);

    // Before a recording opens the capture device: selects the input to record. Returns the
    // notice for the window when the chosen input cannot be used, naming it and the default
    // input recorded instead; empty when the recording takes what was chosen.
    std::u16string PrepareRecording();

private:
    const settings::InputChoiceStore& choice_;
    platform::InputList& inputs_;
    std::function<void(const std::string&)> selectSource_;
};

} // namespace corvane::recording
