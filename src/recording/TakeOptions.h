#pragma once

#include <cstdint>

namespace corvane::recording {

// How the next recordings shape their sound (see TakeFilter). All off: the recording keeps
// everything from Start, as it is captured.
struct TakeOptions {
    static constexpr std::int32_t kDefaultPreRollMs = 1000;
    static constexpr std::int32_t kDefaultPauseSeconds = 5;

    bool startOnSpeech = false; // Start arms the take; it begins when speech does
    bool reduceNoise = false;   // background noise is suppressed before the sound is written
    std::int32_t pauseAfterSeconds =
        0; // with startOnSpeech: pause after this much non-speech; 0: never
    std::int32_t preRollMs = kDefaultPreRollMs; // sound kept from before speech begins

    bool Any() const { return startOnSpeech || reduceNoise; }
};

} // namespace corvane::recording
