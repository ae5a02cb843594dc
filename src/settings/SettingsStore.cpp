#include "SettingsStore.h"

#include "platform/FileReplace.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <algorithm>
#include <cstring>

namespace corvane::settings {

namespace {

constexpr std::int32_t kDefaultBitrateKbps = 32;
constexpr char kSettingsFileName[] = "Settings.dat";

} // namespace

std::string DefaultSettingsFolder()
{
    return platform::ProgramSettingsFolder();
}

SettingsStore::SettingsStore(std::string settingsFolder, SettingsRecord& record)
    : settingsFolder_(std::move(settingsFolder)), record_(record)
{
    if (!settingsFolder_.empty() && !platform::IsPathSeparator(settingsFolder_.back())) {
        settingsFolder_.push_back(platform::PathSeparator());
    }
    settingsFile_ = settingsFolder_ + kSettingsFileName;
}

void SettingsStore::LoadSettings()
{
    platform::CreateFolder(settingsFolder_);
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
    std::array<std::byte, kSettingsFileSize> image{};
    const platform::Result<std::size_t> filled = platform::ReadFileStart(settingsFile_, image);
    if (!filled) {
        return false;
    }
    // A short file fills the record from its start; the rest stays zero.
    std::memcpy(&record_, image.data(), filled.value());
    return true;
}

platform::Result<> SettingsStore::WriteSettingsFile()
{
    std::array<std::byte, kSettingsFileSize> image{};
    std::memcpy(image.data(), &record_, image.size());
    return platform::ReplaceFile(settingsFile_, image, beforeReplace_);
}

void SettingsStore::CreateStorageFolder() const
{
    platform::CreateFolder(record_.StorageFolderUtf8());
}

} // namespace corvane::settings
