#pragma once

#include "SettingsRecord.h"
#include "system/Result.h"

#include <functional>
#include <optional>
#include <string>

namespace corvane::settings {

// The settings folder of the program (platform::ProgramSettingsFolder): "$HOME/Corvane/" on
// Linux, "c:\Corvane\" on Windows. Always ends with the separator.
std::string DefaultSettingsFolder();

// The settings file "Settings.dat" in a fixed settings folder, and the two folders the program
// creates. Works on a record the caller owns and keeps alive as long as the store. All calls come
// from one thread (the window thread); nothing here shows a message itself.
class SettingsStore {
public:
    // `settingsFolder` is a UTF-8 path; a missing trailing separator is added. `record` is the
    // program's one record.
    SettingsStore(std::string settingsFolder, SettingsRecord& record);

    const std::string& SettingsFolder() const { return settingsFolder_; }
    // The settings folder followed by "Settings.dat".
    const std::string& SettingsFilePath() const { return settingsFile_; }

    // Called once at start-up. Creates the settings folder (its last component only), then fills
    // the record: from the first 404 bytes of Settings.dat when it can be read (a folder without
    // a terminator is cut at 199 units), or with the defaults (32 kbit/s, the settings folder)
    // when the file is absent or cannot be read. A file shorter than 404 bytes gives each field
    // that it holds whole: the bitrate from 4 bytes on, the folder when its terminating zero unit
    // is in the file (the rest of the record stays zero); a field it cuts short takes its
    // default. Finally creates the storage folder (its last component only). Writes no file,
    // whatever it read; reports nothing.
    void LoadSettings();

    // Writes the record's 404 bytes to Settings.dat and creates the storage folder (the latter
    // whatever became of the file). The file is replaced whole: a new file in the same folder is
    // written, flushed to disk and renamed over the old one, so a crash or a full disk leaves
    // either the old file or the new one, never a part. On failure the old file is untouched,
    // no temporary file is left, and the Error gives the system's reason (the caller names the
    // file in its sentence). The record is never changed.
    platform::Result<> SaveSettings();

    // Test seam: called after the new file is written and flushed, before it replaces the old.
    void SetBeforeReplaceHook(std::function<void()> hook) { beforeReplace_ = std::move(hook); }

private:
    // The number of bytes read into the record, or nothing when the file cannot be read.
    std::optional<std::size_t> ReadSettingsFile();
    platform::Result<> WriteSettingsFile();
    void CreateStorageFolder() const;

    std::string settingsFolder_;
    std::string settingsFile_;
    SettingsRecord& record_;
    std::function<void()> beforeReplace_;
};

} // namespace corvane::settings
