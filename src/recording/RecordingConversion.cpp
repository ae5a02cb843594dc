#include "recording/RecordingConversion.h"

#include "conversion/WavToMp3.h"
#include "recording/LiveMp3Writer.h"
#include "recording/RecordingPaths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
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

// Deletes a file on a thread of its own, which nobody waits for: the name is gone already, and
// a deletion cut short when the program ends is finished by the recovery at the next start.
void DeleteInBackground(std::string path)
{
    std::thread([path = std::move(path)] { ::unlink(path.c_str()); }).detach();
}

// The last steps, once the complete MP3 file is on the disk under its temporary name: named,
// then the WAV file deleted. False (the temporary file removed, the WAV file untouched) when the
// MP3 file cannot take its name.
bool Publish(const std::string& tempPath, const std::string& mp3Path, const std::string& wavPath,
             std::string_view storageFolder, const SaveHook& hook)
{
    const std::string folder =
        storageFolder.empty() ? std::string(".") : std::string(storageFolder);
    const std::string notePath = SavedNotePath(storageFolder);
    {
        std::ofstream note(notePath, std::ios::binary | std::ios::trunc);
        note << WavIdentity(wavPath) << '\n' << BaseName(mp3Path) << '\n';
        note.close();
        if (!note) {
            ::unlink(notePath.c_str());
            ::unlink(tempPath.c_str());
            return false;
        }
    }
    // The note is on the disk before the name it explains, so a power cut cannot leave two copies.
    Sync(notePath, O_RDONLY);
    if (std::rename(tempPath.c_str(), mp3Path.c_str()) != 0) {
        ::unlink(notePath.c_str());
        ::unlink(tempPath.c_str());
        return false;
    }
    Sync(folder, O_RDONLY | O_DIRECTORY);
    Step(hook, SaveStep::Mp3Renamed);
    Step(hook, SaveStep::WavDeleting);
    // Out of the way at once; the blocks are freed behind the window's back.
    const std::string deleting = DeletedWavPath(storageFolder);
    if (std::rename(wavPath.c_str(), deleting.c_str()) == 0) {
        DeleteInBackground(deleting);
    } else {
        ::unlink(wavPath.c_str());
    }
    Step(hook, SaveStep::WavDeleted);
    ::unlink(notePath.c_str());
    return true;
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
    const std::string mp3Path = FreeRecordingPath(stopTime, storageFolder);
    if (result.code == conversion::kConversionDone) {
        Step(hook, SaveStep::Mp3Complete);
        if (Publish(tempPath, mp3Path, wavPath, storageFolder, hook)) {
            outcome.converted = true;
            outcome.mp3Path = mp3Path;
            return outcome;
        }
        outcome.failure = conversion::ConversionFailure::CreateFailed;
        outcome.diagnostics += "Could not create \"" + mp3Path + "\".\n";
    }
    KeepWav(outcome, mp3Path);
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
            const std::string mp3Path = FreeRecordingPath(stopTime, storageFolder);
            if (Publish(live->Path(), mp3Path, wavPath, storageFolder, hook)) {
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
