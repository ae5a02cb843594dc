#include "recording/WavRecovery.h"

#include "platform/Clock.h"
#include "recording/RecordingPaths.h"
#include "recording/WavHeader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::recording {

namespace {

constexpr std::int64_t kHeaderBytes = 44;
constexpr std::int64_t kSecondBytes = 88200;

} // namespace

platform::Result<std::int32_t> RepairWavHeader(const std::string& wavPath)
{
    const int fd = ::open(wavPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return platform::ErrnoError(errno, platform::ErrorCode::ReadFailed);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return platform::MakeError(platform::ErrorCode::NotRegularFile, "it is not a regular file");
    }
    constexpr std::int64_t kMaxSeconds =
        (std::numeric_limits<std::uint32_t>::max() - 36) / kSecondBytes;
    std::int64_t seconds =
        info.st_size > kHeaderBytes ? (info.st_size - kHeaderBytes) / kSecondBytes : 0;
    if (seconds > kMaxSeconds) {
        seconds = kMaxSeconds;
    }
    const std::int64_t length = kHeaderBytes + seconds * kSecondBytes;
    const WavHeaderBytes header = MakeWavHeader(static_cast<std::uint32_t>(seconds * kSecondBytes));
    bool ok = true;
    if (seconds > 0) {
        ok = ::pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
             (info.st_size == length || ::ftruncate(fd, length) == 0) && ::fsync(fd) == 0;
    }
    const int error = ok ? 0 : errno;
    ::close(fd);
    if (!ok) {
        return platform::ErrnoError(error, platform::ErrorCode::WriteFailed);
    }
    return static_cast<std::int32_t>(seconds);
}

namespace {

// Removes a leftover of ours: a regular file, never a folder or a link's target.
void RemoveFile(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        ::unlink(path.c_str());
    }
}

} // namespace

RecoveryOutcome RecoverLeftoverRecording(std::string_view storageFolder, std::int32_t bitrateKbps,
                                         const SaveHook& hook)
{
    RecoveryOutcome outcome;
    const std::string wavPath = TemporaryWavPath(storageFolder);
    struct stat info {};
    if (::lstat(wavPath.c_str(), &info) != 0) {
        // The end of a recording got as far as deleting the WAV file: its MP3 file is complete.
        RemoveFile(TemporaryMp3Path(storageFolder));
        RemoveFile(SavedNotePath(storageFolder));
        return outcome;
    }
    if (!S_ISREG(info.st_mode)) {
        outcome.kind = RecoveryOutcome::Kind::Untouched;
        outcome.message = "\"" + DisplayPath(wavPath) +
                          "\" is in the way of new recordings and is not a file. Move it away or "
                          "remove it, then start a recording.";
        return outcome;
    }
    // Another running program that records into the file holds its lock: that is no leftover.
    const int lockFd = ::open(wavPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd);
        outcome.kind = RecoveryOutcome::Kind::Untouched;
        outcome.message = "\"" + DisplayPath(wavPath) +
                          "\" is being recorded into by another running Corvane. Stop that "
                          "recording first.";
        return outcome;
    }
    struct LockRelease {
        int fd;
        ~LockRelease()
        {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } release{lockFd};

    // A kill while the recording took its name: the MP3 file is complete, only the WAV file is
    // left to delete. A temporary MP3 file is never complete enough to keep: converted again.
    RemoveFile(TemporaryMp3Path(storageFolder));
    const std::string saved = SavedMp3OfWav(storageFolder);
    if (!saved.empty()) {
        outcome.seconds =
            info.st_size > kHeaderBytes
                ? static_cast<std::int32_t>((info.st_size - kHeaderBytes) / kSecondBytes)
                : 0;
        ::unlink(wavPath.c_str());
        RemoveFile(SavedNotePath(storageFolder));
        outcome.kind = RecoveryOutcome::Kind::Converted;
        outcome.conversion.converted = true;
        outcome.conversion.wavPath = wavPath;
        outcome.conversion.mp3Path = saved;
        return outcome;
    }
    RemoveFile(SavedNotePath(storageFolder));

    // Named by the moment the sound last reached the file, read before the repair touches it.
    const platform::SystemTime lastWrite = platform::LocalTimeOf(info.st_mtime);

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
        ::unlink(wavPath.c_str());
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
