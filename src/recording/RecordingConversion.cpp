#include "recording/RecordingConversion.h"

#include "conversion/WavToMp3.h"
#include "recording/RecordingPaths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace corvane::recording {

namespace {

// Runs the converter with its diagnostics caught in memory, for the outcome, as well as written
// to standard error.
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

namespace {

// What went wrong, in words, to follow "could not be converted to MP3: ".
std::string FailureInWords(conversion::ConversionFailure failure, std::int32_t bitrateKbps)
{
    using Failure = conversion::ConversionFailure;
    switch (failure) {
    case Failure::BadBitrate:
        return "the encoder cannot make MP3 files at the bitrate set in Options, " +
               std::to_string(bitrateKbps) + " kbit/s";
    case Failure::CreateFailed:
        return "the MP3 file could not be created in the storage folder";
    case Failure::WriteFailed:
        return "writing the MP3 file failed; the disk may be full";
    case Failure::SameFile:
        return "the MP3 file would have replaced the sound of the recording";
    case Failure::OpenFailed:
    case Failure::ReadFailed:
        return "the recorded sound could not be read back";
    case Failure::BadHeader:
    case Failure::BadChannels:
    case Failure::BadSampleRate:
        return "the file of the recorded sound is damaged";
    case Failure::None:
        break;
    }
    return "the encoder stopped";
}

// The folder part and the name of a path, as the user reads them.
std::pair<std::string, std::string> FolderAndName(const std::string& path)
{
    const std::string shown = DisplayPath(path);
    const std::size_t slash = shown.rfind('/');
    if (slash == std::string::npos) {
        return {".", shown};
    }
    return {slash == 0 ? "/" : shown.substr(0, slash), shown.substr(slash + 1)};
}

} // namespace

std::string DescribeFailedConversion(const ConversionOutcome& outcome, std::int32_t bitrateKbps)
{
    std::string text = "The recording could not be converted to MP3: " +
                       FailureInWords(outcome.failure, bitrateKbps) + ".\n\n";
    if (outcome.keptWavPath.empty()) {
        const auto [folder, name] = FolderAndName(outcome.wavPath);
        return text + "The sound is lost: its file \"" + name + "\" is no longer in the folder \"" +
               folder +
               "\". The storage folder may have been removed or moved during the recording; "
               "check it in Options before the next recording.";
    }
    const auto [folder, name] = FolderAndName(outcome.keptWavPath);
    text += "The sound is kept in the WAV file \"" + name + "\" in the folder \"" + folder +
            "\"; sound programs can play it.\n\n";
    using Failure = conversion::ConversionFailure;
    if (outcome.failure == Failure::BadBitrate) {
        text += "Choose one of the bitrates listed in Options before the next recording.";
    } else if (outcome.failure == Failure::CreateFailed ||
               outcome.failure == Failure::WriteFailed) {
        text += "Free some space on the disk, or choose another storage folder in Options, "
                "before the next recording.";
    } else {
        text += "Check the storage folder in Options before the next recording.";
    }
    return text;
}

} // namespace corvane::recording
