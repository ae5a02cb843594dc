#pragma once

#include "settings/InputChoice.h"
#include "sound/SoundInput.h"

#include <cstddef>
#include <string>
#include <vector>

namespace corvane::settings {

// One line of the Input choice's list in Options.
struct InputItem {
    std::string text;        // as shown
    std::string name;        // the input's name; "" for the default input and for the heading
    bool heading = false;    // "What the computer plays": shown apart, not to be chosen
    std::string description; // the input's own description, as the choice keeps it
};

// The lines of the Input choice, the same on every window system: "Default input", the inputs
// (microphones and other sources, then the monitors under their heading), and the chosen input
// as "(not connected)" when it is not among them; `selected` is the chosen input's line. Two
// inputs of one description (two of the same microphone) are told apart by their names.
struct InputItems {
    std::vector<InputItem> items;
    std::size_t selected = 0;
};
InputItems MakeInputItems(const std::vector<platform::SoundInput>& inputs,
                          const InputChoice& chosen);

// The choice that a line stands for: the default input for the first, `chosen` itself for its own
// line (keeping its description while it is not connected), otherwise the line's input with its
// own description.
InputChoice ChoiceOf(const InputItem& item, const InputChoice& chosen);

} // namespace corvane::settings
