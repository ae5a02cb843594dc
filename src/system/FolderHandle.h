#pragma once

#include "system/Files.h"
#include "system/Result.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvane::platform {

// A folder held open for a piece of work (one recording from Start to its MP3 file, one
// recovery), so that every file of that work is made in that folder whatever happens to its
// path meanwhile, and so that no name in it is ever followed to somewhere else.
//
// Names are single entries of the folder (no separator). No call follows a symbolic link (or, on
// Windows, another reparse point) at the name, none opens a FIFO, device or socket, and none
// waits on one: such an entry is NotRegularFile. On Linux the folder is a descriptor and every
// call is relative to it (openat, renameat2, unlinkat), so a folder renamed or moved meanwhile
// still receives the files; on Windows the folder is held open without delete sharing, so it
// cannot be renamed or removed while it is held, and each call checks the entry for a reparse
// point before and after it opens it.
//
// Copies share the one system handle, which closes with the last copy. Every call is safe on any
// thread. Failures carry the system's reason (Error::systemError is its errno value).
class FolderHandle {
public:
    FolderHandle() = default; // holds no folder: every call fails with NotFound

    // Opens the folder named by `path` (UTF-8; "" for the current folder). A link to a folder is
    // followed here, once: what the user named is the folder.
    static Result<FolderHandle> Open(const std::string& path);

    bool Held() const { return state_ != nullptr; }
    // The text the folder was opened by, as given (normally ending with the separator).
    const std::string& Path() const;
    // Path() followed directly by `name`.
    std::string PathOf(std::string_view name) const { return Path() + std::string(name); }
    // Where the folder is now, ending with the separator, when the system can tell and the
    // folder still has a name; nothing when it was removed or the system cannot tell. Differs
    // from Path() when the folder was renamed or moved while it was held.
    std::optional<std::string> CurrentPath() const;
    // Whether Path() no longer names this folder (it was renamed, moved or removed meanwhile).
    bool Moved() const;

    // Creates the file `name` for writing (rw-r--r--); AlreadyExists when any entry has the name.
    Result<int> CreateNew(std::string_view name) const;
    // Makes `name` a new empty file for writing: a regular file of that name is removed first;
    // any other entry (a link, FIFO, device, socket or folder) is never opened or followed but
    // moved aside within the folder, under `name` + ".in-the-way" (or "-2", "-3", ... after it),
    // and `movedAsideAs` (when given) receives that name. AlreadyExists when the name is taken
    // again before the file could be made.
    Result<int> CreateReplacing(std::string_view name, std::string* movedAsideAs = nullptr) const;
    // Opens the existing regular file `name` for reading (Read) or for reading and writing
    // (Update); never creates it. NotRegularFile for any other entry.
    Result<int> OpenExisting(std::string_view name, OpenFor purpose) const;

    // The facts of the entry `name` itself (a link is described, not followed).
    Result<FileFacts> Inspect(std::string_view name) const;
    // Removes the entry `name` (a link itself, never what it points to); a folder is refused.
    Result<> Remove(std::string_view name) const;
    // Gives the entry `from` the name `to`, both in this folder, unless an entry has that name
    // already (AlreadyExists; `from` keeps its name). The new name reaches the disk with Sync().
    Result<> RenameNoReplace(std::string_view from, std::string_view to) const;
    // Makes the folder's entries durable on the disk; a file system that cannot sync a folder
    // is not a failure.
    Result<> Sync() const;

private:
    struct State;
    std::shared_ptr<const State> state_;
};

// `path` cut after its last separator: the folder text (with the separator; "" when there is
// none) and the entry's name.
std::pair<std::string, std::string> SplitFolderAndName(const std::string& path);

// A C stream over a descriptor that FolderHandle opened (mode as for fopen: "rb", "wb"); the
// stream owns the descriptor then, and on failure it is closed.
Result<FileStream> StreamOfDescriptor(int fd, const char* mode);

} // namespace corvane::platform
