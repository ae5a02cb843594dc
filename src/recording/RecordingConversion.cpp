#include "recording/RecordingConversion.h"

#include "conversion/WavToMp3.h"
#include "recording/RecordingPaths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace corvane::recording {

namespace {

// Runs the converter with its diagnostics caught in memory, so they can be shown to the user
// as well as written to standard error.
conversion::ConversionResult Encode(const std::string& mp3Path, const std::string& wavPath,
                                    std::int32_t bitrateKbps, std::string& diagnostics)
{
    char* buffer = nullptr;
    std::size_t length = 0;
    std::FILE* memory = ::open_memstream(&buffer, &length);
    const conversion::ConversionResult result = conversion::ConvertWavToMp3(
        mp3Path, wavPath, bitrateKbps, {.diagnostics = memory != nullptr ? memory : stderr});
    if (memory != nullptr) {
        std::fclose(memory);
        diagnostics.assign(buffer, length);
        std::free(buffer);
        std::fputs(diagnostics.c_str(), stderr);
    }
    return result;
}

} // namespace

ConversionOutcome ConvertRecording(const std::string& wavPath, const platform::SystemTime& stopTime,
                                   std::string_view storageFolder, std::int32_t bitrateKbps)
{
    ConversionOutcome outcome;
    outcome.wavPath = wavPath;
    const std::string mp3Path = FreeRecordingPath(stopTime, storageFolder);
    const conversion::ConversionResult result =
        Encode(mp3Path, wavPath, bitrateKbps, outcome.diagnostics);
    outcome.failure = result.failure;
    if (result.code == conversion::kConversionDone) {
        ::unlink(wavPath.c_str());
        outcome.converted = true;
        outcome.mp3Path = mp3Path;
        return outcome;
    }
    const std::string kept = KeptWavPath(mp3Path);
    if (std::rename(wavPath.c_str(), kept.c_str()) == 0) {
        outcome.keptWavPath = kept;
    } else if (::access(wavPath.c_str(), F_OK) == 0) {
        outcome.keptWavPath = wavPath;
    }
    return outcome;
}

std::string DescribeFailedConversion(const ConversionOutcome& outcome, std::int32_t bitrateKbps)
{
    std::string text = "The recording could not be converted to MP3.\n\n";
    std::string lines = outcome.diagnostics;
    while (!lines.empty() && lines.back() == '\n') {
        lines.pop_back();
    }
    if (!lines.empty()) {
        text += lines + "\n\n";
    }
    if (outcome.keptWavPath.empty()) {
        return text + "The sound is lost: the file \"" + DisplayPath(outcome.wavPath) +
               "\" is no longer there. The storage folder may have been removed or moved during "
               "the recording; check it in Options before the next recording.";
    }
    text += "The sound is kept in the WAV file \"" + DisplayPath(outcome.keptWavPath) + "\".\n\n";
    if (outcome.failure == conversion::ConversionFailure::BadBitrate) {
        text += "The bitrate " + std::to_string(bitrateKbps) +
                " kbit/s cannot be encoded. Choose a bitrate from the list in Options; the kept "
                "file can be converted with: corvane-convert WAV MP3 32";
    } else {
        text += "Check that the storage folder can be written to and has free space; the kept "
                "file can be converted with: corvane-convert WAV MP3 32";
    }
    return text;
}

} // namespace corvane::recording
