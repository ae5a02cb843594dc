#pragma once

#include "conversion/ConversionFailure.h"
#include "platform/SystemTime.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::recording {

// What became of a finished WAV file.
struct ConversionOutcome {
    bool converted = false;
    std::string mp3Path;     // the new recording, when converted
    std::string keptWavPath; // where the sound is kept, when not converted; empty when the WAV
                             // file itself is gone (its folder was removed meanwhile)
    std::string wavPath;     // the WAV file that was converted
    std::string diagnostics; // the converter's lines (also written to standard error)
    conversion::ConversionFailure failure = conversion::ConversionFailure::None; // why not
};

// Converts the finished temporary WAV file into the MP3 file of a recording stopped at `stopTime`
// in `storageFolder` (UTF-8), under a name that replaces no file. On success the WAV file is
// deleted. Otherwise the sound is kept: the WAV file is renamed to the recording's name with
// ".wav" (so the next recording cannot empty it), or stays where it is if even that fails.
// A WAV file that is no longer there (its folder was removed during the recording) keeps
// nothing: keptWavPath is empty then.
// The calling thread (the window thread) waits for the whole conversion, which runs on every
// core.
ConversionOutcome ConvertRecording(const std::string& wavPath, const platform::SystemTime& stopTime,
                                   std::string_view storageFolder, std::int32_t bitrateKbps);

// The message for the user when a recording could not be converted, in plain words: what
// happened (from outcome.failure; the converter's own lines stay on standard error), where the
// sound is kept (the WAV file's name and its folder) or that it is lost, and what to do.
std::string DescribeFailedConversion(const ConversionOutcome& outcome, std::int32_t bitrateKbps);

} // namespace corvane::recording
