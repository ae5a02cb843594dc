#include "SettingsStore.h"

#include "system/FileReplace.h"
#include "system/Files.h"
#include "system/Text.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace corvane::settings {

namespace {

constexpr std::int32_t kDefaultBitrateKbps = 32;
constexpr char kSettingsFileName[] = "Settings.dat";
constexpr std::size_t kFolderOffset = offsetof(SettingsRecord, storageFolder);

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
    (void)platform::CreateFolder(settingsFolder_);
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
    std::array<std::byte, kSettingsFileSize> image{};
    const platform::Result<std::size_t> filled = platform::ReadFileStart(settingsFile_, image);
    if (!filled) {
        return std::nullopt;
    }
    // A short file fills the record from its start; the rest stays zero.
    std::memcpy(&record_, image.data(), filled.value());
    return filled.value();
}

platform::Result<> SettingsStore::WriteSettingsFile()
{
    std::array<std::byte, kSettingsFileSize> image{};
    std::memcpy(image.data(), &record_, image.size());
    return platform::ReplaceFile(settingsFile_, image, beforeReplace_);
}

void SettingsStore::CreateStorageFolder() const
{
    (void)platform::CreateFolder(record_.StorageFolderUtf8());
}

} // namespace corvane::settings
