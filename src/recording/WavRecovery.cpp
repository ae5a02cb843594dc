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

platform::Result<std::int32_t> RepairWavHeader(const std::string& wavPath)
{
    const platform::Result<int> opened =
        platform::OpenDescriptor(wavPath, platform::OpenFor::Update);
    if (!opened) {
        return opened.error();
    }
    platform::Descriptor file(opened.value());
    const int fd = file.get();
    const platform::Result<platform::FileFacts> info = platform::InspectDescriptor(fd);
    if (!info || info.value().kind != platform::FileFacts::Kind::Regular) {
        return platform::MakeError(platform::ErrorCode::NotRegularFile, "it is not a regular file");
    }
    constexpr std::int64_t kMaxSeconds =
        (std::numeric_limits<std::uint32_t>::max() - 36) / kSecondBytes;
    const auto size = static_cast<std::int64_t>(info.value().size);
    std::int64_t seconds = size > kHeaderBytes ? (size - kHeaderBytes) / kSecondBytes : 0;
    if (seconds > kMaxSeconds) {
        seconds = kMaxSeconds;
    }
    const std::int64_t length = kHeaderBytes + seconds * kSecondBytes;
    const WavHeaderBytes header = MakeWavHeader(static_cast<std::uint32_t>(seconds * kSecondBytes));
    platform::Result<> repaired;
    if (seconds > 0) {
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
    return static_cast<std::int32_t>(seconds);
}

namespace {

// Removes a leftover of ours: a regular file, never a folder or a link's target.
void RemoveLeftover(const std::string& path)
{
    const platform::Result<platform::FileFacts> info = platform::InspectPath(path);
    if (info && info.value().kind == platform::FileFacts::Kind::Regular) {
        (void)platform::RemoveFile(path);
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
    const std::string wavPath = TemporaryWavPath(storageFolder);
    const platform::Result<platform::FileFacts> info = platform::InspectPath(wavPath);
    if (!info) {
        // The end of a recording got as far as deleting the WAV file: its MP3 file is complete.
        RemoveLeftover(TemporaryMp3Path(storageFolder));
        RemoveLeftover(TaggedMp3Path(storageFolder));
        RemoveLeftover(SavedNotePath(storageFolder));
        RemoveLeftover(MarkerJournalPath(storageFolder));
        return outcome;
    }
    if (info.value().kind != platform::FileFacts::Kind::Regular) {
        outcome.kind = RecoveryOutcome::Kind::Untouched;
        outcome.message = "\"" + DisplayPath(wavPath) +
                          "\" is in the way of new recordings and is not a file. Move it away or "
                          "remove it, then start a recording.";
        return outcome;
    }
    // Another running program that records into the file holds its lock: that is no leftover.
    const platform::Result<int> locking =
        platform::OpenDescriptor(wavPath, platform::OpenFor::Read);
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
    RemoveLeftover(TemporaryMp3Path(storageFolder));
    RemoveLeftover(TaggedMp3Path(storageFolder));
    const std::string saved = SavedMp3OfWav(storageFolder);
    if (!saved.empty()) {
        outcome.seconds = WholeSeconds(info.value().size);
        (void)platform::RemoveFile(wavPath);
        RemoveLeftover(SavedNotePath(storageFolder));
        RemoveLeftover(MarkerJournalPath(storageFolder));
        outcome.kind = RecoveryOutcome::Kind::Converted;
        outcome.conversion.converted = true;
        outcome.conversion.wavPath = wavPath;
        outcome.conversion.mp3Path = saved;
        return outcome;
    }
    RemoveLeftover(SavedNotePath(storageFolder));

    // Named by the moment the sound last reached the file, read before the repair touches it.
    const platform::SystemTime lastWrite =
        platform::LocalTimeOf(static_cast<std::time_t>(info.value().modifiedSeconds));

    const platform::Result<std::int32_t> repaired = RepairWavHeader(wavPath);
    if (!repaired) {
        outcome.kind = RecoveryOutcome::Kind::Untouched;
        outcome.message = "A recording that was interrupted could not be recovered from \"" +
                          DisplayPath(wavPath) + "\": " + repaired.message() +
                          ". The file is left as it is.";
        return outcome;
    }
    outcome.seconds = repaired.value();
    if (outcome.seconds == 0) {
        (void)platform::RemoveFile(wavPath);
        RemoveLeftover(MarkerJournalPath(storageFolder));
        outcome.kind = RecoveryOutcome::Kind::Removed;
        return outcome;
    }
    outcome.conversion = ConvertRecording(wavPath, lastWrite, storageFolder, bitrateKbps, hook);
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
