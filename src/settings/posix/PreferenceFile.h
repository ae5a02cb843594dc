#pragma once

#include "system/Result.h"

#include <optional>
#include <string>
#include <vector>

namespace corvane::settings {

// The small files of the program's own preferences under the user's configuration folder
// (the choice of input, the voice options): a header line that names the file's purpose, then
// lines of text. Any thread; one writer of a file at a time.

// The lines after `header` of the file at `path`; nothing when the file is missing, unreadable,
// larger than a preference file can be, not headed `header`, or holds anything but text.
std::optional<std::vector<std::string>> ReadPreferenceLines(const std::string& path,
                                                            const std::string& header);

// Replaces the file at `path` with `text` atomically (the old file stays whole until the new one
// replaces it), creating the folder "corvane" and its parent if they are missing. On failure the
// old file is untouched and the error says why in the system's words.
platform::Result<> WritePreferenceFile(const std::string& path, const std::string& text);

// A value on one line: line breaks and other controls become blanks.
std::string OneLine(std::string value);

} // namespace corvane::settings
