#include "SettingsStore.h"

#include "platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace corvane::settings {

namespace {

constexpr std::int32_t kDefaultBitrateKbps = 32;
constexpr char kSettingsFileName[] = "Settings.dat";

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

// One component only: a missing parent is not made, so that a mistyped folder leaves no trail of
// new folders behind. An existing folder or any other failure is not an error here; what is
// written into the folder afterwards meets the failure and reports it.
void CreateFolder(const std::string& path)
{
    if (!path.empty()) {
        ::mkdir(path.c_str(), 0777);
    }
}

bool WriteAll(int fd, const std::byte* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

std::string DefaultSettingsFolder()
{
    std::string home = HomeFolder();
    while (!home.empty() && home.back() == '/') {
        home.pop_back();
    }
    return home + "/Corvane/";
}

SettingsStore::SettingsStore(std::string settingsFolder, SettingsRecord& record)
    : settingsFolder_(std::move(settingsFolder)), record_(record)
{
    if (!settingsFolder_.empty() && settingsFolder_.back() != '/') {
        settingsFolder_.push_back('/');
    }
    settingsFile_ = settingsFolder_ + kSettingsFileName;
}

void SettingsStore::LoadSettings()
{
    CreateFolder(settingsFolder_);
    record_ = SettingsRecord{};
    if (ReadSettingsFile()) {
        auto& folder = record_.storageFolder;
        if (std::find(folder.begin(), folder.end(), u'\0') == folder.end()) {
            folder.back() = u'\0';
        }
    } else {
        record_ = SettingsRecord{};
        record_.bitrateKbps = kDefaultBitrateKbps;
        record_.SetStorageFolder(platform::Utf8ToUtf16(settingsFolder_));
    }
    CreateStorageFolder();
}

platform::Result<> SettingsStore::SaveSettings()
{
    platform::Result<> result = WriteSettingsFile();
    CreateStorageFolder();
    return result;
}

bool SettingsStore::ReadSettingsFile()
{
    // O_NONBLOCK: a FIFO of that name must not hang the start-up; it is refused below.
    const int fd = ::open(settingsFile_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    std::array<std::byte, kSettingsFileSize> image{};
    std::size_t filled = 0;
    while (filled < image.size()) {
        const ssize_t got = ::read(fd, image.data() + filled, image.size() - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // A short file fills the record from its start; the rest stays zero.
    std::memcpy(&record_, image.data(), filled);
    return true;
}

platform::Result<> SettingsStore::WriteSettingsFile()
{
    // Replacing by rename would pass over a file the user made read-only; honour it instead.
    struct stat old {};
    const bool haveOld = ::stat(settingsFile_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (haveOld && ::faccessat(AT_FDCWD, settingsFile_.c_str(), W_OK, AT_EACCESS) != 0) {
        return platform::ErrnoError(errno, platform::ErrorCode::WriteFailed);
    }

    std::string temporary = settingsFile_ + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return platform::ErrnoError(errno, platform::ErrorCode::WriteFailed);
    }
    ::fchmod(fd, haveOld ? (old.st_mode & 07777) : 0644);

    std::array<std::byte, kSettingsFileSize> image{};
    std::memcpy(image.data(), &record_, image.size());
    int error = 0;
    if (!WriteAll(fd, image.data(), image.size()) || ::fsync(fd) != 0) {
        error = errno;
    }
    if (::close(fd) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && beforeReplace_) {
        beforeReplace_();
    }
    if (error == 0 && ::rename(temporary.c_str(), settingsFile_.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
        return platform::ErrnoError(error, platform::ErrorCode::WriteFailed);
    }

    // Make the rename itself durable. The new file is in place already, so a failure here is
    // not reported: there is nothing the user could do about it.
    const std::string folder = settingsFolder_.empty() ? "." : settingsFolder_;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return {};
}

void SettingsStore::CreateStorageFolder() const
{
    CreateFolder(record_.StorageFolderUtf8());
}

} // namespace corvane::settings
