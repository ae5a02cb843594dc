#pragma once

#include "recording/RecordingConversion.h"

#include <string>

namespace corvane::test {

// A recording of scripted sound (two tones and a slow swell, the same samples on every system),
// captured by the Recorder from the scripted capture device and saved as the Stop command saves
// it. Built into the Linux tests and into the Windows probe, so that both systems make the same
// recording with the same code and the files can be compared byte for byte.
struct ScriptedTake {
    double seconds = 2.5; // the fraction is the part that the stop hands back
    int kbps = 64;
    bool live = true;    // with the live encoder; otherwise the WAV file is converted at Stop
    bool marked = false; // with markers at 0.8 s and 1.9 s, made while recording
};

// The stop time of every scripted take: its recording is "2016-05-17 14.05.09.mp3".
inline constexpr platform::SystemTime kScriptedStop{2016, 5, 2, 17, 14, 5, 9, 0};

// Records `take` into the temporary WAV file of `storageFolder` (ending with the separator) and
// saves it; `hook` sees the steps of the save. False in `ok` when the recording did not run.
struct ScriptedResult {
    bool ok = false;
    recording::ConversionOutcome outcome;
};
ScriptedResult RecordScripted(const std::string& storageFolder, const ScriptedTake& take,
                              const recording::SaveHook& hook = {});

} // namespace corvane::test
