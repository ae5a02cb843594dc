#pragma once

#include "system/Result.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::settings {

// "<configuration folder>/corvane/preferences": XDG_CONFIG_HOME or ~/.config on Linux, the
// user's application-data folder (%APPDATA%) on Windows.
std::string DefaultPreferencesPath();

// The program's preferences that Settings.dat does not hold (Settings.dat keeps its layout), as
// "key=value" lines in one small file per user, under a header line. Each feature names its own
// keys and reads its own values (the time limit: TimeLimit.h), so one store serves them all.
// Keys this program does not know are kept when the file is written again. A file that is
// missing, unreadable or damaged (not the program's, not text, too large) holds no values, and
// every preference then takes its default; nothing is reported, since that is what a user gets
// without a choice. Window thread only.
class Preferences {
public:
    explicit Preferences(std::string path = DefaultPreferencesPath());

    // At start-up: the values of the file, or none.
    void Load();
    const std::string& Path() const { return path_; }

    // The value stored for `key`, or nothing.
    std::optional<std::string> Value(std::string_view key) const;

    // Takes `value` (one line: line breaks become blanks) for `key` (letters, digits and "-")
    // for the rest of the run and writes the file atomically, creating the folder "corvane" and
    // the configuration folder above it when they are missing. On failure the old file stays
    // whole and the error gives the system's reason (the caller names the file in its
    // sentence); the value holds for the run all the same.
    platform::Result<> Save(std::string_view key, std::string_view value);

private:
    std::string path_;
    std::vector<std::pair<std::string, std::string>> values_;
};

} // namespace corvane::settings
