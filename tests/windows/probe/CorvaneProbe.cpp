// corvane-probe COMMAND ARGS...: runs one operation of the Windows backends and prints what came
// of it on standard output, one "key=value" line per fact, for the Windows tests to judge:
//   settings-save FOLDER KBPS STORAGE   writes FOLDER\Settings.dat for these values
//   settings-load FOLDER                loads FOLDER\Settings.dat (or the defaults)
//   settings-default                    loads from the program's own settings folder
//   search PATTERN                      lists a folder as the recordings list does
// Exit status 0 when the command ran (its outcome is in the output), 2 on wrong usage.
#include "platform/DirectorySearch.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "settings/SettingsStore.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace {

using corvane::SettingsRecord;
using corvane::SettingsStore;

void Print(const std::string& key, const std::string& value)
{
    const std::string line = key + "=" + value + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

void PrintRecord(const SettingsRecord& record)
{
    Print("bitrate", std::to_string(record.bitrateKbps));
    Print("folder", record.StorageFolderUtf8());
}

int Load(const std::string& folder)
{
    SettingsRecord record;
    SettingsStore store(folder, record);
    store.LoadSettings();
    Print("file", store.SettingsFilePath());
    PrintRecord(record);
    return 0;
}

int Save(const std::string& folder, const std::string& kbps, const std::string& storage)
{
    SettingsRecord record;
    record.bitrateKbps = static_cast<std::int32_t>(std::strtol(kbps.c_str(), nullptr, 10));
    record.SetStorageFolder(corvane::platform::Utf8ToUtf16(storage));
    SettingsStore store(folder, record);
    const corvane::SettingsSaveResult saved = store.SaveSettings();
    Print("saved", saved.saved ? "yes" : "no");
    if (!saved.saved) {
        Print("message", saved.message);
    }
    return 0;
}

int Search(const std::string& pattern)
{
    const corvane::platform::DirectorySearchResult found =
        corvane::platform::SearchDirectory(pattern);
    Print("status", std::to_string(static_cast<int>(found.status)));
    Print("folder", found.folder);
    for (const corvane::platform::DirectoryEntry& entry : found.entries) {
        Print(entry.isFolder ? "dir" : "file", entry.name + "|" + std::to_string(entry.size));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Byte for byte: no "\r" before each "\n".
    _setmode(_fileno(stdout), _O_BINARY);
    const std::vector<std::string> args = corvane::platform::CommandLineArguments(argc, argv);
    const std::string command = args.size() > 1 ? args[1] : std::string();
    int status = 2;
    if (command == "settings-save" && args.size() == 5) {
        status = Save(args[2], args[3], args[4]);
    } else if (command == "settings-load" && args.size() == 3) {
        status = Load(args[2]);
    } else if (command == "settings-default" && args.size() == 2) {
        status = Load(corvane::DefaultSettingsFolder());
    } else if (command == "search" && args.size() == 3) {
        status = Search(args[2]);
    } else {
        std::fprintf(
            stderr,
            "usage: corvane-probe settings-save|settings-load|settings-default|search ...\n");
    }
    Print("done", command);
    std::fflush(stdout);
    return status;
}
