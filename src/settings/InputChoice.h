#pragma once

#include "system/Result.h"

#include <string>

namespace corvane::settings {

// The sound input the user chose in Options, kept in a small file of its own (Settings.dat keeps
// its layout). An empty name is the default input.
struct InputChoice {
    std::string name;        // the sound server's name of the input
    std::string description; // its description when it was chosen, for messages while it is away

    bool IsDefault() const { return name.empty(); }
    bool operator==(const InputChoice&) const = default;
};

// "<configuration folder>/corvane/input" (XDG_CONFIG_HOME, default ~/.config).
std::string DefaultInputChoicePath();

// Reads the choice from `path`. A file that is missing, empty, unreadable or damaged (not the
// program's format, not text, too long) gives the default input; nothing is reported, since
// the default is what the user gets without a choice.
InputChoice LoadInputChoice(const std::string& path);

// Writes the choice to `path` atomically (the old file stays whole until the new one replaces
// it), creating the folder "corvane" and its parent if they are missing. On failure the old file
// is untouched and the error says why in the system's words.
platform::Result<> SaveInputChoice(const std::string& path, const InputChoice& choice);

} // namespace corvane::settings
