#include "recording/RecordingConversion.h"

#include "conversion/WavToMp3.h"
#include "markers/ChapterTag.h"
#include "markers/MarkerJournal.h"
#include "recording/LiveMp3Writer.h"
#include "recording/RecordingPaths.h"
#include "system/Files.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <utility>

namespace corvane::recording {

namespace {

// Runs the converter with its diagnostics written to standard error and kept for the outcome.
conversion::ConversionResult Encode(const std::string& mp3Path, const std::string& wavPath,
                                    std::int32_t bitrateKbps, std::string& diagnostics)
{
    return conversion::ConvertWavToMp3(mp3Path, wavPath, bitrateKbps,
                                       {.diagnostics = stderr, .diagnosticsText = &diagnostics});
}

void Step(const SaveHook& hook, SaveStep step)
{
    if (hook) {
        hook(step);
    }
}

// What the note holds: the WAV file as it is once finished (its identity, size and last
// change, so that a later recording into the same name is never taken for it), and the name of
// the MP3 file.
std::string WavIdentity(const std::string& wavPath)
{
    const platform::Result<platform::FileFacts> inspected = platform::InspectPath(wavPath);
    if (!inspected) {
        return {};
    }
    const platform::FileFacts& info = inspected.value();
    return std::to_string(info.volume) + ' ' + std::to_string(info.fileId) + ' ' +
           std::to_string(info.size) + ' ' + std::to_string(info.modifiedSeconds) + ' ' +
           std::to_string(info.modifiedNanoseconds);
}

std::string BaseName(const std::string& path)
{
    const auto separator = std::find_if(path.rbegin(), path.rend(), platform::IsPathSeparator);
    return std::string(separator.base(), path.end());
}

// Writes the note whole and makes it reach the disk; false when it could not.
bool WriteNote(const std::string& notePath, const std::string& text)
{
    platform::Result<platform::FileStream> opened = platform::OpenFile(notePath, "wb");
    if (!opened) {
        return false;
    }
    platform::FileStream& note = opened.value();
    bool ok = std::fwrite(text.data(), 1, text.size(), note.get()) == text.size();
    ok = std::fflush(note.get()) == 0 && ok;
    // On the disk before the name it explains (the folder's sync carries both), so a power cut
    // cannot leave two copies; a file system that cannot sync still holds it.
    (void)platform::SyncFile(note.get());
    return platform::CloseStream(std::move(note)).ok() && ok;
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
        if (!WriteNote(notePath, WavIdentity(wavPath) + '\n' + BaseName(candidate) + '\n')) {
            break;
        }
        const platform::Result<bool> renamed = platform::RenameNoReplace(tempPath, candidate);
        if (!renamed) {
            break;
        }
        if (renamed.value()) {
            mp3Path = candidate;
        }
    }
    if (mp3Path.empty()) {
        (void)platform::RemoveFile(notePath);
        (void)platform::RemoveFile(tempPath);
        return {};
    }
    (void)platform::SyncFolder(folder);
    Step(hook, SaveStep::Mp3Renamed);
    Step(hook, SaveStep::WavDeleting);
    (void)platform::RemoveFile(wavPath);
    Step(hook, SaveStep::WavDeleted);
    (void)platform::RemoveFile(notePath);
    (void)platform::RemoveFile(MarkerJournalPath(storageFolder));
    return mp3Path;
}

// Puts the markers of the journal into the complete temporary MP3 file at `tempPath`, in its
// place at once (the tagged copy is renamed over it). Without markers the file is left alone.
void AddMarkers(const std::string& tempPath, std::string_view storageFolder,
                ConversionOutcome& outcome, const SaveHook& hook)
{
    const markers::MarkerList marks =
        markers::MarkerJournal::Read(MarkerJournalPath(storageFolder));
    if (marks.Empty()) {
        return;
    }
    const std::string taggedPath = TaggedMp3Path(storageFolder);
    platform::Result<> tagged = markers::WriteMarkedCopy(tempPath, taggedPath, marks);
    if (tagged) {
        Step(hook, SaveStep::Mp3Tagged);
        tagged = platform::RenameFile(taggedPath, tempPath);
        if (!tagged) {
            (void)platform::RemoveFile(taggedPath);
        }
    }
    if (!tagged) {
        const std::size_t count = marks.Count();
        outcome.markersProblem =
            "The recording is saved without its " +
            (count == 1 ? std::string("marker") : std::to_string(count) + " markers") +
            ": they could not be written into the MP3 file (" + tagged.message() + ").";
    }
}

// The sound stays in the WAV file, under the recording's name when it can be renamed. A WAV
// file holds no markers: their journal goes with the temporary name, and stays while the sound
// is still under it (converted again before the next recording, with its markers).
void KeepWav(ConversionOutcome& outcome, const std::string& mp3Path, std::string_view storageFolder)
{
    const std::string kept = KeptWavPath(mp3Path);
    if (platform::RenameFile(outcome.wavPath, kept)) {
        outcome.keptWavPath = kept;
        (void)platform::RemoveFile(MarkerJournalPath(storageFolder));
    } else if (platform::PathExists(outcome.wavPath)) {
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
        AddMarkers(tempPath, storageFolder, outcome, hook);
        outcome.mp3Path = Publish(tempPath, stopTime, wavPath, storageFolder, hook);
        if (!outcome.mp3Path.empty()) {
            outcome.converted = true;
            return outcome;
        }
        outcome.failure = conversion::ConversionFailure::CreateFailed;
        outcome.diagnostics +=
            "Could not create \"" + FreeRecordingPath(stopTime, storageFolder) + "\".\n";
    }
    KeepWav(outcome, FreeRecordingPath(stopTime, storageFolder), storageFolder);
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
            ConversionOutcome outcome;
            AddMarkers(live->Path(), storageFolder, outcome, hook);
            const std::string mp3Path =
                Publish(live->Path(), stopTime, wavPath, storageFolder, hook);
            if (!mp3Path.empty()) {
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
    // The note is two short lines; anything longer is not ours.
    std::array<std::byte, 1024> bytes{};
    const platform::Result<std::size_t> read =
        platform::ReadFileStart(SavedNotePath(storageFolder), bytes);
    if (!read || read.value() == bytes.size()) {
        return {};
    }
    const std::string text(reinterpret_cast<const char*>(bytes.data()), read.value());
    const std::size_t firstEnd = text.find('\n');
    const std::size_t secondEnd =
        firstEnd == std::string::npos ? std::string::npos : text.find('\n', firstEnd + 1);
    const std::string identity = text.substr(0, firstEnd);
    const std::string name = firstEnd == std::string::npos
                                 ? std::string()
                                 : text.substr(firstEnd + 1, secondEnd - firstEnd - 1);
    if (name.empty() || std::any_of(name.begin(), name.end(), platform::IsPathSeparator)) {
        return {};
    }
    const std::string wavIdentity = WavIdentity(TemporaryWavPath(storageFolder));
    const std::string mp3Path = std::string(storageFolder) + name;
    const platform::Result<platform::FileFacts> mp3 = platform::InspectPath(mp3Path);
    if (wavIdentity.empty() || identity != wavIdentity || !mp3 ||
        mp3.value().kind != platform::FileFacts::Kind::Regular) {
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
    const auto separator = std::find_if(shown.rbegin(), shown.rend(), platform::IsPathSeparator);
    if (separator == shown.rend()) {
        return {".", shown};
    }
    const std::size_t at = static_cast<std::size_t>(shown.rend() - separator) - 1;
    std::string folder = shown.substr(0, at);
    // The top of a file system keeps its separator ("/", "c:\").
    if (folder.empty() || (folder.back() == ':' && platform::PathSeparator() == '\\')) {
        folder += shown[at];
    }
    return {folder, shown.substr(at + 1)};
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
