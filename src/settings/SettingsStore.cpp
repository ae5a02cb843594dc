#include "SettingsStore.h"

#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {

constexpr std::int32_t kDefaultBitrateKbps = 32;
constexpr char kSettingsFileName[] = "Settings.dat";

SettingsSaveResult SaveFailure(const std::string& file, const std::string& reason)
{
    return {false, "Could not save the settings to \"" + file + "\": " + reason +
                       ". The new settings apply until the program ends. Check that the folder "
                       "exists, can be written to and has free space, then save again."};
}

} // namespace

std::string DefaultSettingsFolder()
{
    return platform::ProgramSettingsFolder();
}

SettingsStore::SettingsStore(std::string settingsFolder, SettingsRecord& record)
    : m_settingsFolder(std::move(settingsFolder)), m_record(record)
{
    if (!m_settingsFolder.empty() && !platform::IsPathSeparator(m_settingsFolder.back())) {
        m_settingsFolder.push_back(platform::PathSeparator());
    }
    m_settingsFile = m_settingsFolder + kSettingsFileName;
}

void SettingsStore::LoadSettings()
{
    platform::CreateFolder(m_settingsFolder);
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
    std::array<std::byte, kSettingsFileSize> image{};
    const platform::Result<std::size_t> filled = platform::ReadFileStart(m_settingsFile, image);
    if (!filled) {
        return false;
    }
    // A short file fills the record from its start; the rest stays zero.
    std::memcpy(&m_record, image.data(), filled.value());
    return true;
}

SettingsSaveResult SettingsStore::WriteSettingsFile()
{
    std::array<std::byte, kSettingsFileSize> image{};
    std::memcpy(image.data(), &m_record, image.size());
    const platform::Result<> replaced =
        platform::ReplaceFileWhole(m_settingsFile, image, m_beforeReplace);
    if (!replaced) {
        return SaveFailure(m_settingsFile, replaced.message());
    }
    return {true, {}};
}

void SettingsStore::CreateStorageFolder() const
{
    platform::CreateFolder(m_record.StorageFolderUtf8());
}

} // namespace corvane
