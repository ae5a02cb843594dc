#pragma once

#include "system/Result.h"

#include <string>
#include <string_view>

namespace corvane::settings {

// What Save in Options makes of the storage folder as typed, before anything is stored:
// a leading "~" or "~/" (on Windows also "~\") stands for `home`; every missing level of the
// folder is made (as mkdir -p does); the folder must then take a new file. An empty text (the
// current folder) is taken as it is. Returns the text to store: the typed one with the home
// folder in place of "~". Errors, each with a message that says what happened and what to do,
// and with nothing stored:
// - Unsupported: the text is longer than Settings.dat holds (199 UTF-16 units); never cut.
// - NotRegularFile: a file (not a folder) stands where a level of the folder should be.
// - NotFound: "~" with no home folder known.
// - otherwise the system's reason why a level could not be made or the folder not written.
// Window thread (reads and writes the file system).
platform::Result<std::u16string> PrepareStorageFolder(std::u16string_view typed,
                                                      const std::string& home);

// Where the folder chooser of Options opens for the folder as typed: "~" as above for `home`,
// then the folder itself or, when it does not exist (yet), the nearest one above it that does;
// `home` when none does, empty for an empty text (the current folder). Reads the file system.
std::u16string FolderToBrowseFrom(std::u16string_view typed, const std::string& home);

} // namespace corvane::settings
