#pragma once

#include "system/Files.h"
#include "system/Result.h"

#include <cstdint>
#include <span>
#include <string>

// File calls that only POSIX systems have, for the parts of the program that exist there alone
// (the desktop's Trash, the choice of input): folders and files for the user alone, owners, and
// paths resolved through their links. Paths are UTF-8, as everywhere. Errors as Files.h gives
// them. Any thread.
namespace corvane::platform {

// The numeric id of the user the program runs as.
std::uint32_t CurrentUserId();

// The absolute form of the path of an existing entry, every symbolic link, "." and ".."
// resolved (realpath).
Result<std::string> ResolvedPath(const std::string& path);

// The facts of what `path` leads to: a symbolic link is followed (stat), unlike InspectPath.
Result<FileFacts> InspectTarget(const std::string& path);

// Who owns the entry named exactly `path` (a link itself, not followed), and whether it is marked
// sticky (a folder in which only owners may remove or rename their entries).
struct Ownership {
    std::uint32_t owner = 0;
    bool sticky = false;
};
Result<Ownership> InspectOwnership(const std::string& path);

// Creates one folder that only its user may enter (rwx------): true when made, false when an
// entry of that name exists already (of whatever kind; the caller judges it).
Result<bool> CreatePrivateFolder(const std::string& path);

// Creates the file `path` for its user alone (rw-------) with `contents`, exclusively: false,
// and nothing touched, when an entry of that name exists already. When the contents cannot be
// written whole, the file is removed again and the error returned.
Result<bool> CreatePrivateFile(const std::string& path, std::span<const std::byte> contents);

} // namespace corvane::platform
