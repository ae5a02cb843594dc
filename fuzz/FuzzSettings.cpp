// Loads arbitrary bytes as Settings.dat: the loader must not crash, and the record must come
// out terminated within its 200 units whatever the file held.
#include "TestFiles.h"
#include "settings/SettingsRecord.h"
#include "settings/SettingsStore.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// The folder the loaded record would create, read straight from the bytes, so that a folder the
// load creates outside the fuzzer's own folder can be removed again.
std::string FolderNamedBy(const std::uint8_t* data, std::size_t size)
{
    corvane::settings::SettingsRecord record;
    std::memcpy(&record, data, std::min(size, sizeof record));
    record.storageFolder[199] = 0;
    return record.StorageFolderUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const corvane::test::TempFolder fuzzFolder;
    const std::string folder = fuzzFolder.Path() + "/";
    corvane::test::WriteBytes(folder + "Settings.dat", data, size);
    const std::string named = FolderNamedBy(data, size);
    std::error_code error;
    const bool existed = named.empty() || std::filesystem::exists(named, error);

    corvane::settings::SettingsRecord record;
    corvane::settings::SettingsStore store(folder, record);
    store.LoadSettings();

    if (std::find(record.storageFolder.begin(), record.storageFolder.end(), u'\0') ==
        record.storageFolder.end()) {
        std::fprintf(stderr, "storage folder not terminated within 200 units\n");
        std::abort();
    }
    if (size >= 4 && record.bitrateKbps !=
                         static_cast<std::int32_t>(data[0] | data[1] << 8 | data[2] << 16 |
                                                   static_cast<std::uint32_t>(data[3]) << 24)) {
        std::fprintf(stderr, "bitrate not taken from the file\n");
        std::abort();
    }
    if (!existed) {
        std::filesystem::remove(named, error); // only an empty folder the load just made
    }
    return 0;
}
