#pragma once

#include "system/Result.h"
#include "ui/Dialog.h"

#include <functional>
#include <optional>
#include <string>

namespace corvane::library {

// The desktop's handling of a recording's file outside the program: the clipboard, a drag to
// another program, the file manager. Paths are UTF-8 (on Linux the file's own bytes), relative
// ones taken from the current folder. The Qt one (library/qt/QtFileShell.h) speaks the
// freedesktop conventions, the Win32 one (library/win32/Win32FileShell.h) those of Explorer;
// tests give their own. Window thread only; the windows given must outlive the calls that name
// them.
class FileShell {
public:
    virtual ~FileShell() = default;

    // Puts the file on the clipboard as the desktop's file manager puts a copied file there: a
    // paste in a file manager copies it, a mail or chat window attaches it. `owner` is the window
    // the user copied from. Errors: the system's reason (the clipboard may then be empty).
    virtual platform::Result<> CopyToClipboard(ui::Dialog& owner, const std::string& path) = 0;

    // Opens the file's folder in the desktop's file manager with the file selected; where that
    // cannot be asked for, opens the folder. `done` is called once with the outcome, on the window
    // thread, during this call or later (the file manager may take a while to start); an error
    // means nothing was opened. Never called after the shell is destroyed.
    using Done = std::function<void(platform::Result<>)>;
    virtual void ShowInFolder(ui::Dialog& owner, const std::string& path, Done done) = 0;

    // Lets the user drag a line of list box `listId` of `window` out to another program (a file
    // manager, a mail or chat window), which receives the file `fileOf` names for the line's
    // index as a copy; a line it gives no file for is not dragged. Replaces an earlier call's
    // `fileOf` for that list.
    using FileOfLine = std::function<std::optional<std::string>(int index)>;
    virtual void DragLinesOut(ui::Dialog& window, int listId, FileOfLine fileOf) = 0;
};

} // namespace corvane::library
