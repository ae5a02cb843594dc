#pragma once

#include "system/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::platform {

// One entry found by SearchDirectory.
struct DirectoryEntry {
    std::string name;       // the exact bytes of the name (no folder part); may be invalid UTF-8
    std::uint64_t size = 0; // bytes; 0 for folders and for anything that is not a file
    bool isFolder = false;
};

// What SearchDirectory found in a folder that could be read (it may hold no matching entry).
struct DirectoryListing {
    // The folder that was searched, as a prefix to put directly before an entry's name to reach
    // the entry: the pattern up to and including its last "/" (on Windows its last "\" or "/"),
    // or "" for the current directory.
    std::string folder;
    // Every matching entry, in ascending order of NameLess.
    std::vector<DirectoryEntry> entries;
};

// Searches one folder with a pattern, so that a storage folder text followed directly by "*.Mp3"
// lists its recordings whether it was typed with its final "/" or without:
// - the part of the pattern after its last "/" is matched against the names of the folder given
//   by the part up to that "/" (no "/" at all: the current directory); so a folder text without
//   a trailing "/", such as "/tmp/rec", is a name prefix in its parent folder ("/tmp/rec*.Mp3");
// - the name part is matched as by MatchesNamePattern ("*", "?", letters without regard to case);
// - "." and ".." never match; sub-folders, hidden files and other entries are listed like files;
// - an entry that vanishes while the folder is read is left out.
// For a folder of thousands of entries the sizes are read by a few short-lived helper threads,
// all joined before the search returns. The search holds no descriptor once it returns. A folder
// that does not exist or is not a folder gives NotFound; one that cannot be read, AccessDenied
// or ReadFailed, with the system's reason. Safe on any thread.
Result<DirectoryListing> SearchDirectory(std::string_view pattern);

// Whether a name matches the name part of a pattern: "*" matches any run of characters
// (also none), "?" exactly one character (one UTF-8 sequence, or one stray byte), and every other
// character itself, ASCII letters without regard to case.
bool MatchesNamePattern(std::string_view name, std::string_view pattern);

// The order in which SearchDirectory returns names: bytes compared with ASCII letters folded to
// upper case, so that a name's case does not move it about the list (the list matches names
// without regard to case too); names equal but for case in byte order, so that the order is
// total and the same on every search.
bool NameLess(std::string_view a, std::string_view b);

} // namespace corvane::platform
