#pragma once

#include "system/Result.h"

#include <string>

namespace corvane::settings {

// The voice options the user chose in Options, kept in a small file of their own beside the
// choice of input (Settings.dat keeps its layout). All off by default.
struct VoiceChoice {
    static constexpr int kPauseSeconds = 5;

    bool startOnSpeech = false;     // Start arms the take; it begins when speech does
    bool pauseAfterSilence = false; // with startOnSpeech: pause after kPauseSeconds of silence
    bool reduceNoise = false;       // background noise is suppressed before it is written

    bool operator==(const VoiceChoice&) const = default;
};

// "<configuration folder>/corvane/voice" (XDG_CONFIG_HOME, default ~/.config).
std::string DefaultVoiceChoicePath();

// Reads the options from `path`. A file that is missing, unreadable or damaged gives the
// defaults, and so does a value that is neither 0 nor 1 (for that option alone).
VoiceChoice LoadVoiceChoice(const std::string& path);

// Writes the options to `path` as SaveInputChoice writes its choice.
platform::Result<> SaveVoiceChoice(const std::string& path, const VoiceChoice& choice);

} // namespace corvane::settings
