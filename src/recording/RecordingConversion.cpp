#include "recording/RecordingConversion.h"

#include "conversion/WavToMp3.h"
#include "markers/ChapterTag.h"
#include "markers/MarkerJournal.h"
#include "recording/LiveMp3Writer.h"
#include "recording/RecordingPaths.h"
#include "recording/StorageAdvice.h"
#include "system/Files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace corvane::recording {

namespace {

// The folder of one recording's files, held for the save, and the storage folder text that names
// them in the outcome: where the folder is now when it was moved during the recording.
struct Take {
    platform::FolderHandle folder;
    std::string storage;
    std::string wavName;
    bool moved = false;
    // What stood in the way of a working name and was moved aside (the new names), as found.
    mutable std::vector<std::string> movedAside = {};
};

// Makes the working file `name` anew in the held folder, noting what was moved aside for it.
platform::Result<int> CreateWorkingFile(const Take& take, std::string_view name)
{
    std::string aside;
    platform::Result<int> created = take.folder.CreateReplacing(name, &aside);
    if (!aside.empty()) {
        take.movedAside.push_back(aside);
    }
    return created;
}

Take TakeOf(const platform::FolderHandle& folder, std::string_view storageFolder,
            std::string wavName)
{
    Take take{folder, std::string(storageFolder), std::move(wavName)};
    if (folder.Moved()) {
        if (const std::optional<std::string> now = folder.CurrentPath()) {
            take.storage = *now;
            take.moved = true;
        }
    }
    return take;
}

std::string BaseName(const std::string& path)
{
    return platform::SplitFolderAndName(path).second;
}

// A free recording name in the held folder (its path as the outcome shows it).
std::string FreePath(const Take& take, const platform::SystemTime& stopTime)
{
    return FreeRecordingPath(stopTime, take.storage, [&](const std::string& path) {
        return take.folder.Inspect(BaseName(path)).ok();
    });
}

// A stream over a file of the held folder, or why it could not be opened.
platform::Result<platform::FileStream> StreamOf(const platform::Result<int>& opened,
                                                const char* mode)
{
    if (!opened) {
        return opened.error();
    }
    return platform::StreamOfDescriptor(opened.value(), mode);
}

// Runs the converter on the files of the held folder (the temporary MP3 file made anew, never
// through what stands at its name), with its diagnostics written to standard error and kept for
// the outcome.
conversion::ConversionResult Encode(const Take& take, std::int32_t bitrateKbps,
                                    std::string& diagnostics)
{
    const std::string mp3Name(kTemporaryMp3Name);
    conversion::ConversionOptions options{.diagnostics = stderr, .diagnosticsText = &diagnostics};
    options.openWav = [&] {
        return StreamOf(take.folder.OpenExisting(take.wavName, platform::OpenFor::Read), "rb");
    };
    options.createMp3 = [&] { return StreamOf(CreateWorkingFile(take, mp3Name), "wb"); };
    options.removeMp3 = [&] { (void)take.folder.Remove(mp3Name); };
    return conversion::ConvertWavToMp3(take.folder.PathOf(mp3Name), take.storage + take.wavName,
                                       bitrateKbps, options);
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
std::string WavIdentity(const platform::FolderHandle& folder, std::string_view wavName)
{
    const platform::Result<platform::FileFacts> info = folder.Inspect(wavName);
    if (!info) {
        return {};
    }
    const platform::FileFacts& facts = info.value();
    return std::to_string(facts.volume) + ' ' + std::to_string(facts.fileId) + ' ' +
           std::to_string(facts.size) + ' ' + std::to_string(facts.modifiedSeconds) + ' ' +
           std::to_string(facts.modifiedNanoseconds);
}

// Writes the note whole and makes it reach the disk; false (errno set) when it could not.
bool WriteNote(const Take& take, const std::string& text)
{
    platform::Result<platform::FileStream> note =
        StreamOf(CreateWorkingFile(take, kSavedNoteName), "wb");
    if (!note) {
        errno = note.error().systemError;
        return false;
    }
    std::FILE* stream = note.value().get();
    bool ok = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
    ok = std::fflush(stream) == 0 && ok;
    // On the disk before the name it explains (the folder's sync carries both), so a power cut
    // cannot leave two copies; a file system that cannot sync still holds it.
    (void)platform::SyncFile(stream);
    return platform::CloseStream(std::move(note.value())).ok() && ok;
}

// The last steps, once the complete MP3 file is on the disk under its temporary name: named
// after `stopTime` (never replacing a file), then the WAV file deleted. Returns the MP3 path, or
// empty (the temporary file removed, the WAV file untouched) when it cannot take a name.
std::string Publish(const Take& take, const std::string& tempName,
                    const platform::SystemTime& stopTime, const SaveHook& hook,
                    int* error = nullptr)
{
    std::string mp3Path;
    int failure = 0;
    // Another program may take the free name first; the next free one is tried then.
    for (int attempt = 0; attempt < 3 && mp3Path.empty(); ++attempt) {
        const std::string candidate = FreePath(take, stopTime);
        if (!WriteNote(take, WavIdentity(take.folder, take.wavName) + '\n' + BaseName(candidate) +
                                 '\n')) {
            failure = errno;
            break;
        }
        const platform::Result<> renamed =
            take.folder.RenameNoReplace(tempName, BaseName(candidate));
        if (renamed) {
            mp3Path = candidate;
        } else if (renamed.code() != platform::ErrorCode::AlreadyExists) {
            failure = renamed.error().systemError;
            break;
        }
    }
    if (mp3Path.empty()) {
        if (error != nullptr) {
            *error = failure;
        }
        (void)take.folder.Remove(kSavedNoteName);
        (void)take.folder.Remove(tempName);
        return {};
    }
    (void)take.folder.Sync();
    Step(hook, SaveStep::Mp3Renamed);
    Step(hook, SaveStep::WavDeleting);
    (void)take.folder.Remove(take.wavName);
    Step(hook, SaveStep::WavDeleted);
    (void)take.folder.Remove(kSavedNoteName);
    (void)take.folder.Remove(kMarkerJournalName);
    return mp3Path;
}

// The complete temporary MP3 file `tempName` with `marks` in its tag, made anew in the held
// folder as kTaggedMp3Name and synced; on failure nothing is left of it.
platform::Result<> WriteTaggedCopy(const Take& take, const std::string& tempName,
                                   const markers::MarkerList& marks)
{
    platform::Result<platform::FileStream> source =
        StreamOf(take.folder.OpenExisting(tempName, platform::OpenFor::Read), "rb");
    if (!source) {
        return source.error();
    }
    const platform::Result<std::uint64_t> size = platform::RegularFileSize(source.value().get());
    if (!size) {
        return size.error();
    }
    std::vector<std::byte> bytes(static_cast<std::size_t>(size.value()));
    const platform::Result<> read = platform::ReadAt(source.value().get(), bytes, 0);
    if (!read) {
        return read.error();
    }
    const platform::Result<std::vector<std::byte>> marked =
        markers::ComposeMarkedFile(bytes, marks);
    if (!marked) {
        return marked.error();
    }
    const platform::Result<int> created = CreateWorkingFile(take, kTaggedMp3Name);
    if (!created) {
        return created.error();
    }
    platform::Result<> written = platform::WriteAll(created.value(), marked.value());
    if (written) {
        written = platform::SyncDescriptor(created.value());
    }
    const platform::Result<> closed = platform::CloseDescriptor(created.value());
    if (written && !closed) {
        written = closed;
    }
    if (!written) {
        (void)take.folder.Remove(kTaggedMp3Name);
    }
    return written;
}

// Puts the markers of the journal into the complete temporary MP3 file `tempName`: its tagged
// copy takes over (the untagged file is removed). Returns the name that holds the recording now;
// without markers, or when the copy cannot be made (`problem` says why), `tempName`.
std::string AddMarkers(const Take& take, const std::string& tempName, std::string& problem,
                       const SaveHook& hook)
{
    const markers::MarkerList marks =
        markers::MarkerJournal::Read(take.folder.PathOf(kMarkerJournalName));
    if (marks.Empty()) {
        return tempName;
    }
    const platform::Result<> tagged = WriteTaggedCopy(take, tempName, marks);
    if (!tagged) {
        const std::size_t count = marks.Count();
        problem = "The recording is saved without its " +
                  (count == 1 ? std::string("marker") : std::to_string(count) + " markers") +
                  ": they could not be written into the MP3 file (" + tagged.message() + ").";
        return tempName;
    }
    Step(hook, SaveStep::Mp3Tagged);
    (void)take.folder.Remove(tempName);
    return std::string(kTaggedMp3Name);
}

// The sound stays in the WAV file, under the recording's name when it can be renamed. Its
// markers' journal then goes beside it under its name (KeptMarkersPath), untouched: the WAV
// file's bytes stay exactly what every reader of it expects. While the sound is still under the
// temporary name, the journal stays too (converted again before the next recording, with its
// markers).
void KeepWav(ConversionOutcome& outcome, const Take& take, const std::string& mp3Path)
{
    const std::string kept = KeptWavPath(mp3Path);
    if (take.folder.RenameNoReplace(take.wavName, BaseName(kept))) {
        outcome.keptWavPath = kept;
        const std::string markers = KeptMarkersPath(kept);
        if (!markers::MarkerJournal::Read(take.folder.PathOf(kMarkerJournalName)).Empty() &&
            take.folder.RenameNoReplace(kMarkerJournalName, BaseName(markers)).ok()) {
            outcome.keptMarkersPath = markers;
        } else {
            (void)take.folder.Remove(kMarkerJournalName);
        }
        (void)take.folder.Sync();
    } else if (take.folder.Inspect(take.wavName)) {
        outcome.keptWavPath = outcome.wavPath;
    }
}

ConversionOutcome StartOutcome(const Take& take, const std::string& wavPath)
{
    ConversionOutcome outcome;
    outcome.wavPath = take.moved ? take.storage + take.wavName : wavPath;
    if (take.moved) {
        outcome.folderMovedTo = take.storage;
    }
    return outcome;
}

ConversionOutcome Convert(const Take& take, const std::string& wavPath,
                          const platform::SystemTime& stopTime, std::int32_t bitrateKbps,
                          const SaveHook& hook)
{
    ConversionOutcome outcome = StartOutcome(take, wavPath);
    const conversion::ConversionResult result = Encode(take, bitrateKbps, outcome.diagnostics);
    outcome.failure = result.failure;
    outcome.systemError = result.systemError;
    if (result.code == conversion::kConversionDone) {
        Step(hook, SaveStep::Mp3Complete);
        const std::string name =
            AddMarkers(take, std::string(kTemporaryMp3Name), outcome.markersProblem, hook);
        outcome.mp3Path = Publish(take, name, stopTime, hook, &outcome.systemError);
        if (!outcome.mp3Path.empty()) {
            outcome.converted = true;
            outcome.movedAside = take.movedAside;
            return outcome;
        }
        outcome.failure = conversion::ConversionFailure::CreateFailed;
        outcome.diagnostics += "Could not create \"" + FreePath(take, stopTime) + "\".\n";
    }
    KeepWav(outcome, take, FreePath(take, stopTime));
    outcome.movedAside = take.movedAside;
    return outcome;
}

platform::FolderHandle FolderOf(const std::string& wavPath)
{
    const auto folder = platform::FolderHandle::Open(platform::SplitFolderAndName(wavPath).first);
    return folder ? folder.value() : platform::FolderHandle();
}

} // namespace

ConversionOutcome ConvertRecording(const std::string& wavPath, const platform::SystemTime& stopTime,
                                   std::string_view storageFolder, std::int32_t bitrateKbps,
                                   const SaveHook& hook)
{
    const Take take = TakeOf(FolderOf(wavPath), storageFolder, BaseName(wavPath));
    return Convert(take, wavPath, stopTime, bitrateKbps, hook);
}

namespace {

ConversionOutcome SaveTake(const Take& take, const std::string& wavPath, LiveMp3Writer* live,
                           bool liveComplete, const platform::SystemTime& stopTime,
                           std::int32_t bitrateKbps, const SaveHook& hook)
{
    if (live != nullptr && liveComplete) {
        Step(hook, SaveStep::Mp3HalfWritten);
        if (live->Finish()) {
            Step(hook, SaveStep::Mp3Complete);
            std::string markersProblem;
            const std::string name = AddMarkers(take, live->Name(), markersProblem, hook);
            const std::string mp3Path = Publish(take, name, stopTime, hook);
            if (!mp3Path.empty()) {
                ConversionOutcome outcome = StartOutcome(take, wavPath);
                outcome.markersProblem = markersProblem;
                outcome.converted = true;
                outcome.live = true;
                outcome.mp3Path = mp3Path;
                outcome.movedAside = take.movedAside;
                return outcome;
            }
        }
    }
    if (live != nullptr) {
        live->Discard();
    }
    return Convert(take, wavPath, stopTime, bitrateKbps, hook);
}

} // namespace

ConversionOutcome SaveRecording(const platform::FolderHandle& folder, LiveMp3Writer* live,
                                bool liveComplete, const platform::SystemTime& stopTime,
                                std::int32_t bitrateKbps, const SaveHook& hook)
{
    const Take take = TakeOf(folder, folder.Path(), std::string(kTemporaryWavName));
    return SaveTake(take, folder.PathOf(kTemporaryWavName), live, liveComplete, stopTime,
                    bitrateKbps, hook);
}

ConversionOutcome SaveRecording(const std::string& wavPath, LiveMp3Writer* live, bool liveComplete,
                                const platform::SystemTime& stopTime,
                                std::string_view storageFolder, std::int32_t bitrateKbps,
                                const SaveHook& hook)
{
    const Take take = TakeOf(FolderOf(wavPath), storageFolder, BaseName(wavPath));
    return SaveTake(take, wavPath, live, liveComplete, stopTime, bitrateKbps, hook);
}

std::string SavedMp3OfWav(const platform::FolderHandle& folder)
{
    // The note is two short lines; anything longer is not ours.
    std::array<char, 1024> bytes{};
    const platform::Result<platform::FileStream> note =
        StreamOf(folder.OpenExisting(kSavedNoteName, platform::OpenFor::Read), "rb");
    if (!note) {
        return {};
    }
    const std::size_t read = std::fread(bytes.data(), 1, bytes.size(), note.value().get());
    if (read == bytes.size()) {
        return {};
    }
    const std::string text(bytes.data(), read);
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
    const std::string wavIdentity = WavIdentity(folder, kTemporaryWavName);
    const platform::Result<platform::FileFacts> mp3 = folder.Inspect(name);
    if (wavIdentity.empty() || identity != wavIdentity || !mp3 ||
        mp3.value().kind != platform::FileFacts::Kind::Regular) {
        return {};
    }
    return folder.PathOf(name);
}

std::string SavedMp3OfWav(std::string_view storageFolder)
{
    const auto folder = platform::FolderHandle::Open(std::string(storageFolder));
    return folder ? SavedMp3OfWav(folder.value()) : std::string();
}

namespace {

// What went wrong, in words, to follow "could not be converted to MP3: ".
std::string FailureInWords(conversion::ConversionFailure failure, std::int32_t bitrateKbps,
                           int systemError)
{
    using Failure = conversion::ConversionFailure;
    switch (failure) {
    case Failure::BadBitrate:
        return "the encoder cannot make MP3 files at the bitrate set in Options, " +
               std::to_string(bitrateKbps) + " kbit/s";
    case Failure::CreateFailed:
        return "the MP3 file could not be created in the storage folder";
    case Failure::WriteFailed:
        return systemError != 0 ? "writing the MP3 file failed (" +
                                      platform::ErrnoError(systemError, {}).message + ")"
                                : "writing the MP3 file failed; the disk may be full";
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
                       FailureInWords(outcome.failure, bitrateKbps, outcome.systemError) + ".\n\n";
    if (outcome.keptWavPath.empty()) {
        const auto [folder, name] = FolderAndName(outcome.wavPath);
        return text + "The sound is lost: its file \"" + name + "\" is no longer in the folder \"" +
               folder +
               "\". The storage folder may have been removed or moved during the recording; "
               "check it in Options before the next recording.";
    }
    const auto [folder, name] = FolderAndName(outcome.keptWavPath);
    text += "The sound is kept in the WAV file \"" + name + "\" in the folder \"" + folder +
            "\"; sound programs can play it.";
    if (!outcome.keptMarkersPath.empty()) {
        text += " Its markers are kept beside it in \"" +
                FolderAndName(outcome.keptMarkersPath).second +
                "\", one time in milliseconds a line.";
    }
    text += "\n\n";
    using Failure = conversion::ConversionFailure;
    if (outcome.failure == Failure::BadBitrate) {
        text += "Choose one of the bitrates listed in Options before the next recording.";
    } else if (outcome.failure == Failure::CreateFailed ||
               outcome.failure == Failure::WriteFailed) {
        text += StorageAdvice(outcome.systemError) + ", before the next recording.";
    } else {
        text += "Check the storage folder in Options before the next recording.";
    }
    return text;
}

} // namespace corvane::recording
