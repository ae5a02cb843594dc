#include "SettingsStore.h"

#include "platform/FileReplace.h"
#include "platform/Text.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

constexpr std::int32_t kDefaultBitrateKbps = 32;
constexpr char kSettingsFileName[] = "Settings.dat";

// One component only: a missing parent is not made, so that a mistyped folder leaves no trail of
// new folders behind. An existing folder or any other failure is not an error here; what is
// written into the folder afterwards meets the failure and reports it.
void CreateFolder(const std::string& path)
{
    if (!path.empty()) {
        ::mkdir(path.c_str(), 0777);
    }
}

SettingsSaveResult SaveFailure(const std::string& file, const std::string& reason)
{
    return {false, "Could not save the settings to \"" + file + "\": " + reason +
                       ". The new settings apply until the program ends. Check that the folder "
                       "exists, can be written to and has free space, then save again."};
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
    : m_settingsFolder(std::move(settingsFolder)), m_record(record)
{
    if (!m_settingsFolder.empty() && m_settingsFolder.back() != '/') {
        m_settingsFolder.push_back('/');
    }
    m_settingsFile = m_settingsFolder + kSettingsFileName;
}

void SettingsStore::LoadSettings()
{
    CreateFolder(m_settingsFolder);
    m_record = SettingsRecord{};
    if (ReadSettingsFile()) {
        auto& folder = m_record.storageFolder;
        if (std::find(folder.begin(), folder.end(), u'\0') == folder.end()) {
            folder.back() = u'\0';
        }
    } else {
        m_record = SettingsRecord{};
        m_record.bitrateKbps = kDefaultBitrateKbps;
        m_record.SetStorageFolder(platform::Utf8ToUtf16(m_settingsFolder));
    }
    CreateStorageFolder();
}

SettingsSaveResult SettingsStore::SaveSettings()
{
    SettingsSaveResult result = WriteSettingsFile();
    CreateStorageFolder();
    return result;
}

bool SettingsStore::ReadSettingsFile()
{
    // O_NONBLOCK: a FIFO of that name must not hang the start-up; it is refused below.
    const int fd = ::open(m_settingsFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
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
    std::memcpy(&m_record, image.data(), filled);
    return true;
}

SettingsSaveResult SettingsStore::WriteSettingsFile()
{
    std::array<std::byte, kSettingsFileSize> image{};
    std::memcpy(image.data(), &m_record, image.size());
    const platform::Result<> written =
        platform::ReplaceFile(m_settingsFile, image, m_beforeReplace);
    if (!written) {
        return SaveFailure(m_settingsFile, written.message());
    }
    return {true, {}};
}

void SettingsStore::CreateStorageFolder() const
{
    CreateFolder(m_record.StorageFolderUtf8());
}

} // namespace corvane
