#include "SettingsStore.h"

#include "platform/FileReplace.h"
#include "platform/Text.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::settings {

namespace {

constexpr std::int32_t kDefaultBitrateKbps = 32;
constexpr char kSettingsFileName[] = "Settings.dat";
constexpr std::size_t kFolderOffset = offsetof(SettingsRecord, storageFolder);

// One component only: a missing parent is not made, so that a mistyped folder leaves no trail of
// new folders behind. An existing folder or any other failure is not an error here; what is
// written into the folder afterwards meets the failure and reports it.
void CreateFolder(const std::string& path)
{
    if (!path.empty()) {
        ::mkdir(path.c_str(), 0777);
    }
}

} // namespace

std::string DefaultSettingsFolder()
{
    std::string home = platform::HomeFolder();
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
    const std::optional<std::size_t> filled = ReadSettingsFile();
    auto& folder = record_.storageFolder;
    // A short file is a cut one (a full disk, a crash): what it holds whole is kept, and a field
    // it cuts takes its default, since a cut folder text would name another folder.
    const std::size_t folderUnits =
        filled && *filled > kFolderOffset ? (*filled - kFolderOffset) / sizeof(char16_t) : 0;
    const bool folderWhole = filled && (*filled == kSettingsFileSize ||
                                        std::find(folder.begin(), folder.begin() + folderUnits,
                                                  u'\0') != folder.begin() + folderUnits);
    if (!filled || *filled < kFolderOffset) {
        record_.bitrateKbps = kDefaultBitrateKbps;
    }
    if (!folderWhole) {
        record_.storageFolder.fill(u'\0');
        record_.SetStorageFolder(platform::Utf8ToUtf16(settingsFolder_));
    } else if (std::find(folder.begin(), folder.end(), u'\0') == folder.end()) {
        folder.back() = u'\0';
    }
    CreateStorageFolder();
}

platform::Result<> SettingsStore::SaveSettings()
{
    platform::Result<> result = WriteSettingsFile();
    CreateStorageFolder();
    return result;
}

std::optional<std::size_t> SettingsStore::ReadSettingsFile()
{
    // O_NONBLOCK: a FIFO of that name must not hang the start-up; it is refused below.
    const int fd = ::open(settingsFile_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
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
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    // A short file fills the record from its start; the rest stays zero.
    std::memcpy(&record_, image.data(), filled);
    return filled;
}

platform::Result<> SettingsStore::WriteSettingsFile()
{
    std::array<std::byte, kSettingsFileSize> image{};
    std::memcpy(image.data(), &record_, image.size());
    return platform::ReplaceFile(settingsFile_, image, beforeReplace_);
}

void SettingsStore::CreateStorageFolder() const
{
    CreateFolder(record_.StorageFolderUtf8());
}

} // namespace corvane::settings
