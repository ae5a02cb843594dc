#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace corvane::settings {

// The program's settings. Its byte image in memory is the settings file: no header, no version,
// no checksum. The program keeps one instance for its whole life; it is read and written on the
// window thread only.
struct SettingsRecord {
    static constexpr std::size_t kStorageFolderUnits = 200;

    // MP3 bitrate in kbit/s. Never checked here: the conversion judges it.
    std::int32_t bitrateKbps = 0;
    // The storage folder, UTF-16, terminated by a zero unit within the 200 units; units after the
    // first zero unit carry no meaning (they may hold the remains of an earlier, longer path).
    // Other code appends file names to it directly, so it normally ends with "/".
    std::array<char16_t, kStorageFolderUnits> storageFolder{};

    // The folder up to its terminator; at most 199 units even when the record holds none.
    std::u16string StorageFolder() const;
    std::string StorageFolderUtf8() const;
    // The folder as the program uses it for files (UTF-8): the text with the separator ("/", on
    // Windows "\") added when it names an existing folder without ending in one, and "./" (the
    // current folder) when it is empty; any other text is returned as it stands, a name prefix in
    // its parent folder. So a folder typed without its "/" holds, lists and plays its recordings
    // like one typed with it. Reads the file system.
    std::string StorageFolderPath() const;

    // Copies `folder` (up to its first zero unit), cut to 199 units, and terminates it. A cut
    // never splits a surrogate pair. The units behind the new terminator are left as they were.
    void SetStorageFolder(std::u16string_view folder);
};

// The file is the raw image of the record: prove that the layout is exactly the file's.
static_assert(std::endian::native == std::endian::little,
              "the settings file is little-endian and is read as the record's image");
static_assert(std::is_standard_layout_v<SettingsRecord>);
static_assert(std::is_trivially_copyable_v<SettingsRecord>);
static_assert(sizeof(char16_t) == 2);
static_assert(offsetof(SettingsRecord, bitrateKbps) == 0);
static_assert(offsetof(SettingsRecord, storageFolder) == 4);
static_assert(sizeof(SettingsRecord) == 404);

inline constexpr std::size_t kSettingsFileSize = sizeof(SettingsRecord);

} // namespace corvane::settings
