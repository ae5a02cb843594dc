#include "recording/RecordingConversion.h"

#include "conversion/WavToMp3.h"
#include "recording/LiveMp3Writer.h"
#include "recording/RecordingPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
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

namespace {

void Step(const SaveHook& hook, SaveStep step)
{
    if (hook) {
        hook(step);
    }
}

// A file or folder reaches the disk; a file system that cannot sync it still holds it.
bool Sync(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

// What the note holds: the WAV file as it is once finished (its identity, size and last
// change, so that a later recording into the same name is never taken for it), and the name of
// the MP3 file.
std::string WavIdentity(const std::string& wavPath)
{
    struct stat info {};
    if (::lstat(wavPath.c_str(), &info) != 0) {
        return {};
    }
    std::ostringstream text;
    text << info.st_dev << ' ' << info.st_ino << ' ' << info.st_size << ' ' << info.st_mtim.tv_sec
         << ' ' << info.st_mtim.tv_nsec;
    return text.str();
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives `from` the name `to` unless a file has that name already (EEXIST then). A file system
// that cannot tell (EINVAL) gets a plain rename: the name was free a moment ago.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    return errno == EINVAL && std::rename(from.c_str(), to.c_str()) == 0;
}

// The last steps, once the complete MP3 file is on the disk under its temporary name: named
// after `stopTime` (never replacing a file), then the WAV file deleted. Returns the MP3 path, or
// empty (the temporary file removed, the WAV file untouched) when it cannot take a name.
std::string Publish(const std::string& tempPath, const platform::SystemTime& stopTime,
                    const std::string& wavPath, std::string_view storageFolder,
                    const SaveHook& hook)
{
    const std::string folder =
        storageFolder.empty() ? std::string(".") : std::string(storageFolder);
    const std::string notePath = SavedNotePath(storageFolder);
    std::string mp3Path;
    // Another program may take the free name first; the next free one is tried then.
    for (int attempt = 0; attempt < 3 && mp3Path.empty(); ++attempt) {
        const std::string candidate = FreeRecordingPath(stopTime, storageFolder);
        std::ofstream note(notePath, std::ios::binary | std::ios::trunc);
        note << WavIdentity(wavPath) << '\n' << BaseName(candidate) << '\n';
        note.close();
        if (!note) {
            break;
        }
        // The note is on the disk before the name it explains (the folder's sync below carries
        // both), so a power cut cannot leave two copies.
        Sync(notePath, O_RDONLY);
        if (RenameNoReplace(tempPath, candidate)) {
            mp3Path = candidate;
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (mp3Path.empty()) {
        ::unlink(notePath.c_str());
        ::unlink(tempPath.c_str());
        return {};
    }
    Sync(folder, O_RDONLY | O_DIRECTORY);
    Step(hook, SaveStep::Mp3Renamed);
    Step(hook, SaveStep::WavDeleting);
    ::unlink(wavPath.c_str());
    Step(hook, SaveStep::WavDeleted);
    ::unlink(notePath.c_str());
    return mp3Path;
}

// The sound stays in the WAV file, under the recording's name when it can be renamed.
void KeepWav(ConversionOutcome& outcome, const std::string& mp3Path)
{
    const std::string kept = KeptWavPath(mp3Path);
    if (std::rename(outcome.wavPath.c_str(), kept.c_str()) == 0) {
        outcome.keptWavPath = kept;
    } else if (::access(outcome.wavPath.c_str(), F_OK) == 0) {
        outcome.keptWavPath = outcome.wavPath;
    }
}

} // namespace

ConversionOutcome ConvertRecording(const std::string& wavPath, const platform::SystemTime& stopTime,
                                   std::string_view storageFolder, std::int32_t bitrateKbps,
                                   const SaveHook& hook)
{
    ConversionOutcome outcome;
    outcome.wavPath = wavPath;
    const std::string tempPath = TemporaryMp3Path(storageFolder);
    const conversion::ConversionResult result =
        Encode(tempPath, wavPath, bitrateKbps, outcome.diagnostics);
    outcome.failure = result.failure;
    if (result.code == conversion::kConversionDone) {
        Step(hook, SaveStep::Mp3Complete);
        outcome.mp3Path = Publish(tempPath, stopTime, wavPath, storageFolder, hook);
        if (!outcome.mp3Path.empty()) {
            outcome.converted = true;
            return outcome;
        }
        outcome.failure = conversion::ConversionFailure::CreateFailed;
        outcome.diagnostics +=
            "Could not create \"" + FreeRecordingPath(stopTime, storageFolder) + "\".\n";
    }
    KeepWav(outcome, FreeRecordingPath(stopTime, storageFolder));
    return outcome;
}

ConversionOutcome SaveRecording(const std::string& wavPath, LiveMp3Writer* live, bool liveComplete,
                                const platform::SystemTime& stopTime,
                                std::string_view storageFolder, std::int32_t bitrateKbps,
                                const SaveHook& hook)
{
    if (live != nullptr && liveComplete) {
        Step(hook, SaveStep::Mp3HalfWritten);
        if (live->Finish()) {
            Step(hook, SaveStep::Mp3Complete);
            const std::string mp3Path =
                Publish(live->Path(), stopTime, wavPath, storageFolder, hook);
            if (!mp3Path.empty()) {
                ConversionOutcome outcome;
                outcome.wavPath = wavPath;
                outcome.converted = true;
                outcome.live = true;
                outcome.mp3Path = mp3Path;
                return outcome;
            }
        }
    }
    if (live != nullptr) {
        live->Discard();
    }
    return ConvertRecording(wavPath, stopTime, storageFolder, bitrateKbps, hook);
}

std::string SavedMp3OfWav(std::string_view storageFolder)
{
    std::ifstream note(SavedNotePath(storageFolder), std::ios::binary);
    std::string identity;
    std::string name;
    if (!note || !std::getline(note, identity) || !std::getline(note, name) || name.empty() ||
        name.find('/') != std::string::npos) {
        return {};
    }
    const std::string wavIdentity = WavIdentity(TemporaryWavPath(storageFolder));
    const std::string mp3Path = std::string(storageFolder) + name;
    struct stat info {};
    if (wavIdentity.empty() || identity != wavIdentity || ::lstat(mp3Path.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode)) {
        return {};
    }
    return mp3Path;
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
