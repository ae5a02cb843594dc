#include "recording/WavRecovery.h"

#include "recording/RecordingPaths.h"
#include "recording/WavHeader.h"
#include "system/Clock.h"
#include "system/Descriptor.h"
#include "system/Files.h"
#include "system/WavFormat.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace corvane::recording {

namespace {

constexpr std::int64_t kHeaderBytes = platform::wav::kHeaderBytes;
constexpr std::int64_t kSecondBytes = platform::wav::kBytesPerSecond;

} // namespace

platform::Result<std::uint32_t> RepairWavHeader(const platform::FolderHandle& folder,
                                                std::string_view wavName)
{
    const platform::Result<int> opened = folder.OpenExisting(wavName, platform::OpenFor::Update);
    if (!opened) {
        return opened.error();
    }
    platform::Descriptor file(opened.value());
    const int fd = file.get();
    const platform::Result<platform::FileFacts> facts = platform::InspectDescriptor(fd);
    if (!facts || facts.value().kind != platform::FileFacts::Kind::Regular) {
        return platform::MakeError(platform::ErrorCode::NotRegularFile, "it is not a regular file");
    }
    // Whole samples of 2 bytes, as many as a 32-bit RIFF size (data + 36) can count.
    constexpr std::int64_t kMaxBytes = (std::numeric_limits<std::uint32_t>::max() - 36) & ~1LL;
    const auto size = static_cast<std::int64_t>(facts.value().size);
    std::int64_t bytes = size > kHeaderBytes ? (size - kHeaderBytes) & ~std::int64_t{1} : 0;
    if (bytes > kMaxBytes) {
        bytes = kMaxBytes;
    }
    const std::int64_t length = kHeaderBytes + bytes;
    const WavHeaderBytes header = MakeWavHeader(static_cast<std::uint32_t>(bytes));
    platform::Result<> repaired;
    if (bytes > 0) {
        repaired = platform::WriteAt(fd, std::as_bytes(std::span(header)), 0);
        if (repaired && size != length) {
            repaired = platform::Truncate(fd, static_cast<std::uint64_t>(length));
        }
        if (repaired) {
            repaired = platform::SyncDescriptor(fd);
        }
    }
    (void)file.Close();
    if (!repaired) {
        return repaired.error();
    }
    return static_cast<std::uint32_t>(bytes);
}

namespace {

// Removes a leftover of ours: a regular file, never a folder; a link is never followed.
void RemoveLeftover(const platform::FolderHandle& folder, std::string_view name)
{
    const platform::Result<platform::FileFacts> info = folder.Inspect(name);
    if (info && info.value().kind == platform::FileFacts::Kind::Regular) {
        (void)folder.Remove(name);
    }
}

// The whole seconds of sound after the header of a WAV file of `size` bytes.
std::int32_t WholeSeconds(std::uint64_t size)
{
    return size > kHeaderBytes ? static_cast<std::int32_t>((size - kHeaderBytes) / kSecondBytes)
                               : 0;
}

} // namespace

RecoveryOutcome RecoverLeftoverRecording(std::string_view storageFolder, std::int32_t bitrateKbps,
                                         const SaveHook& hook)
{
    RecoveryOutcome outcome;
    const auto held = platform::FolderHandle::Open(std::string(storageFolder));
    if (!held) {
        return outcome; // no folder, no leftover
    }
    const platform::FolderHandle& folder = held.value();
    const std::string wavPath = TemporaryWavPath(storageFolder);
    const platform::Result<platform::FileFacts> found = folder.Inspect(kTemporaryWavName);
    if (!found) {
        // The end of a recording got as far as deleting the WAV file: its MP3 file is complete.
        RemoveLeftover(folder, kTemporaryMp3Name);
        RemoveLeftover(folder, kTaggedMp3Name);
        RemoveLeftover(folder, kSavedNoteName);
        RemoveLeftover(folder, kMarkerJournalName);
        return outcome;
    }
    const platform::FileFacts& info = found.value();
    if (info.kind != platform::FileFacts::Kind::Regular) {
        outcome.kind = RecoveryOutcome::Kind::Untouched;
        outcome.message = "\"" + DisplayPath(wavPath) +
                          "\" is in the way of new recordings and is not a file. Move it away or "
                          "remove it, then start a recording.";
        return outcome;
    }
    // Another running program that records into the file holds its lock: that is no leftover.
    const platform::Result<int> locking =
        folder.OpenExisting(kTemporaryWavName, platform::OpenFor::Read);
    // Held until the recovery ends.
    const platform::Descriptor lock(locking ? locking.value() : -1);
    if (lock.valid() && !platform::TryLockExclusive(lock.get())) {
        outcome.kind = RecoveryOutcome::Kind::Untouched;
        outcome.message = "\"" + DisplayPath(wavPath) +
                          "\" is being recorded into by another running Corvane. Stop that "
                          "recording first.";
        return outcome;
    }

    // A kill while the recording took its name: the MP3 file is complete, only the WAV file is
    // left to delete. A temporary MP3 file is never complete enough to keep: converted again.
    RemoveLeftover(folder, kTemporaryMp3Name);
    RemoveLeftover(folder, kTaggedMp3Name);
    const std::string saved = SavedMp3OfWav(folder);
    if (!saved.empty()) {
        outcome.seconds = WholeSeconds(info.size);
        outcome.soundBytes = info.size > kHeaderBytes
                                 ? static_cast<std::uint32_t>((info.size - kHeaderBytes) & ~1ULL)
                                 : 0;
        (void)folder.Remove(kTemporaryWavName);
        RemoveLeftover(folder, kSavedNoteName);
        RemoveLeftover(folder, kMarkerJournalName);
        outcome.kind = RecoveryOutcome::Kind::Converted;
        outcome.conversion.converted = true;
        outcome.conversion.wavPath = wavPath;
        outcome.conversion.mp3Path = saved;
        return outcome;
    }
    RemoveLeftover(folder, kSavedNoteName);

    // Named by the moment the sound last reached the file, read before the repair touches it.
    const platform::SystemTime lastWrite =
        platform::LocalTimeOf(static_cast<std::time_t>(info.modifiedSeconds));

    const platform::Result<std::uint32_t> repaired = RepairWavHeader(folder, kTemporaryWavName);
    if (!repaired) {
        outcome.kind = RecoveryOutcome::Kind::Untouched;
        outcome.message = "A recording that was interrupted could not be recovered from \"" +
                          DisplayPath(wavPath) + "\": " + repaired.message() +
                          ". The file is left as it is.";
        return outcome;
    }
    outcome.soundBytes = repaired.value();
    outcome.seconds = static_cast<std::int32_t>(outcome.soundBytes / kSecondBytes);
    if (outcome.soundBytes == 0) {
        (void)folder.Remove(kTemporaryWavName);
        RemoveLeftover(folder, kMarkerJournalName);
        outcome.kind = RecoveryOutcome::Kind::Removed;
        outcome.message = "A recording was interrupted before any of its sound reached the disk, "
                          "so nothing of it could be kept.";
        return outcome;
    }
    outcome.conversion = SaveRecording(folder, nullptr, false, lastWrite, bitrateKbps, hook);
    if (outcome.conversion.converted) {
        outcome.kind = RecoveryOutcome::Kind::Converted;
    } else {
        outcome.kind = RecoveryOutcome::Kind::Kept;
        outcome.message = "A recording that was interrupted has been recovered, but " +
                          DescribeFailedConversion(outcome.conversion, bitrateKbps);
    }
    return outcome;
}

} // namespace corvane::recording
