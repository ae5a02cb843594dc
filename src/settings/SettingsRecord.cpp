#include "SettingsRecord.h"

#include "system/Files.h"
#include "system/Text.h"

#include <algorithm>

namespace corvane::settings {

namespace {

constexpr std::size_t kMaxFolderUnits = SettingsRecord::kStorageFolderUnits - 1;

bool IsHighSurrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

std::u16string SettingsRecord::StorageFolder() const
{
    const auto end = storageFolder.begin() + kMaxFolderUnits;
    return std::u16string(storageFolder.begin(), std::find(storageFolder.begin(), end, u'\0'));
}

std::string SettingsRecord::StorageFolderUtf8() const
{
    return platform::Utf16ToUtf8(StorageFolder());
}

void SettingsRecord::SetStorageFolder(std::u16string_view folder)
{
    folder = folder.substr(0, std::min(folder.find(u'\0'), folder.size()));
    std::size_t length = std::min(folder.size(), kMaxFolderUnits);
    // Half a pair would reach the file system as U+FFFD, naming another folder.
    if (length < folder.size() && length > 0 && IsHighSurrogate(folder[length - 1])) {
        --length;
    }
    std::copy_n(folder.begin(), length, storageFolder.begin());
    storageFolder[length] = u'\0';
}

std::string SettingsRecord::StorageFolderPath() const
{
    std::string folder = StorageFolderUtf8();
    if (folder.empty()) {
        return std::string(".") + platform::PathSeparator();
    }
    if (!platform::IsPathSeparator(folder.back()) && platform::IsFolder(folder)) {
        folder += platform::PathSeparator();
    }
    return folder;
}

} // namespace corvane::settings
