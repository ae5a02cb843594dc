#pragma once

#include "system/Clock.h"
#include "system/Result.h"
#include "system/SystemTime.h"

#include <string>
#include <string_view>

namespace corvane::library {

// How a file left its folder.
enum class Removal {
    Trashed, // moved into a trash (on Windows the Recycle Bin), from which it can be restored
    Deleted, // no trash could take it, so it was deleted
};

// Where a trashed file went, so that it can be put back: the file in the trash and its
// description (Linux: files/<name> and info/<name>.trashinfo of one trash; Windows: in
// `trashedPath`, what tells the Recycle Bin's entry of it from the others, and no `infoPath`).
// Empty when the file was not trashed, or when its entry could not be told.
struct TrashedFile {
    std::string originalPath; // the path it was removed from, as given
    std::string trashedPath;
    std::string infoPath;

    bool CanRestore() const { return !trashedPath.empty(); }
};

// Removes the file at `path` (UTF-8) the way the desktop lets the user undo: on Linux into the
// desktop's Trash (MoveToTrash below, with the home trash and `clock`'s local time); on Windows
// into the Recycle Bin, silently, with no question and no progress window; Windows does not
// tell whether the bin took the file or removed it for good (too large for the bin, or on a
// drive without one), so the bin is read before and after: Deleted when it took nothing or
// cannot be read at all. Errors as MoveToTrash's: NotFound when there is no
// such file, NotRegularFile for a folder, otherwise the system's reason, with the file still
// where it was. When `where` is given and the file went to a trash it can be restored from, it
// says where (otherwise it is left empty). Any thread (one call at a time per file).
platform::Result<Removal> Discard(const std::string& path, const platform::Clock& clock,
                                  TrashedFile* where = nullptr);

// Puts a file that Discard trashed back at its original path, under its own name, and removes its
// description from the trash (on Windows by the bin's own command for its entry). An entry that
// has taken that name meanwhile is never replaced: false then, and the file stays in the trash
// (on Windows the name is checked just before the bin puts the file back). NotFound when the file has left the trash (emptied,
// or restored by a file manager). Any thread (one call at a time per file).
platform::Result<bool> Restore(const TrashedFile& file);

// Linux: the desktop's Trash as the freedesktop.org Trash standard lays it out, so that a file
// manager lists what went there and can restore it: each trashed file sits in `files/` of a trash
// folder, beside its description `info/<name>.trashinfo` (the original path, URL-encoded, and the
// time of deletion).

// The home trash, "$XDG_DATA_HOME/Trash" ("$HOME/.local/share/Trash" when XDG_DATA_HOME is unset,
// empty or not an absolute path); empty when neither names a folder. Reads the environment.
std::string HomeTrashFolder();

// Moves the file (or symbolic link) at `path`, exactly that name, into a trash: the home trash
// `homeTrash` when the file is on the same file system as it; otherwise the trash of the file's
// own file system at its top folder ("$topdir/.Trash/$uid" when an administrator has made
// "$topdir/.Trash", else "$topdir/.Trash-$uid"), made when missing. Only when no trash can take
// the file is it deleted. A name already in the trash is not replaced: the file gets a free
// variant of its name. `deletionTime` is the local time written to the description.
// Errors: NotFound when there is no such file, NotRegularFile for a folder (left alone), and
// the failure of the deletion itself when even that fails; the file is then where it was.
// `where`, when given, says where a trashed file went (see Discard).
// Safe on any thread (one call at a time per file).
platform::Result<Removal> MoveToTrash(const std::string& path, const std::string& homeTrash,
                                      const platform::SystemTime& deletionTime,
                                      TrashedFile* where = nullptr);

// The path as the description's Path key holds it: every byte but the unreserved characters of a
// URL (letters, digits, "-._~") and "/" written as %XX.
std::string UrlEncodePath(std::string_view path);

} // namespace corvane::library
