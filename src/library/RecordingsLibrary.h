#pragma once

#include "library/FileShell.h"
#include "library/FolderWatch.h"
#include "library/Player.h"
#include "library/Trash.h"
#include "settings/SettingsRecord.h"
#include "system/Clock.h"
#include "ui/Dialog.h"
#include "ui/MessageBoxes.h"

#include <memory>
#include <optional>
#include <string>

namespace corvane::library {

// The recordings of the main window's list box res::IDC_RECORDINGS_LIST: the list's rebuild on its
// timer, playback of the selected line in the one player, and the deletion of the selected
// recording (into the desktop's Trash) after a question. The folder the list shows is watched:
// whatever changes its entries (another program included) asks for a rebuild, which the next tick
// makes. `listDirty` is the list's own flag (the main window's `ListDirty`): the rebuild runs when
// it is 1 and sets it to 0; a deletion and a change in the folder set it. Each player it creates
// runs against `players` and is its own until the next one or ClosePlayer. Through `shell` the
// selected recording is copied to the clipboard or shown in its folder, and any line dragged out
// to another program; without one the list offers none of that. Window thread only; the
// references and the shell must outlive it (the window may go first: its player then goes with
// it).
class RecordingsLibrary {
public:
    RecordingsLibrary(ui::Dialog& window, ui::MessageBoxes& messages,
                      const settings::SettingsRecord& settings, int& listDirty,
                      PlayerServices players, const platform::Clock& clock,
                      FileShell* shell = nullptr);
    ~RecordingsLibrary();
    RecordingsLibrary(const RecordingsLibrary&) = delete;
    RecordingsLibrary& operator=(const RecordingsLibrary&) = delete;

    // The list refresh timer: rebuilds the list from the storage folder when asked to, once no
    // rename's field is open over a line. Every tick also watches the folder of the current
    // setting (again, when it was not there before).
    void RefreshRecordingList();
    // A selection change of the list made by the user: plays the line's recording in a new
    // player (the previous one is closed first). Nothing happens without a selected line.
    void PlaySelected();
    // Delete Mp3: asks, with the whole line as the question; on Yes closes the player, moves the
    // line's own file to the Trash (deletes it where no Trash can take it), and asks for a
    // rebuild of the list. A notice below the list says where the file went, with an Undo button
    // when it can come back.
    void DeleteSelected();
    // Copy: puts the selected line's file on the clipboard (FileShell::CopyToClipboard).
    // Show in Folder: opens its folder with the file selected (FileShell::ShowInFolder). Both
    // are available (their menu items enabled) only while a line with a file is selected; a file
    // that has gone, and every failure, end in a notice below the list that says so.
    void CopySelected();
    void ShowSelectedInFolder();
    // Add Marker when no recording runs: a marker at the player's position (Player::AddMarker).
    void AddMarker();
    // Rename Mp3: opens an edit over the selected line holding the file's name without its
    // ".mp3"; Enter gives the file the name typed, its extension kept. Refused with a notice, the
    // file keeping its name: an empty name, "." and "..", a name with a separator or a control
    // character (on Windows also any of : * ? " < > |), the name of another entry of the folder
    // (never replaced), a name the folder cannot take. A recording being played goes on playing
    // from the same position under its new name. The renamed line is selected once the list is
    // rebuilt.
    void RenameSelected();
    // Undo Delete: brings the file of the last delete back from the Trash to its own name, once,
    // until the next delete. A name taken meanwhile is never replaced: a notice says so, and the
    // undo stays on offer. Nothing happens when there is nothing to undo.
    void UndoDelete();
    // The tooltip of line `index` of the list: the recording's duration (m:ss), size and time of
    // its last change, and how many markers its file holds when it holds any; empty for a line
    // whose file the list does not know or that has gone.
    std::u16string ToolTipOf(int index) const;
    // Stops the player and closes it, if there is one.
    void ClosePlayer();

    // The one player, or none (also once its window has gone).
    Player* PlayerWindow() const
    {
        return PlayerWindow_ != nullptr && PlayerWindow_->OnWindow() ? PlayerWindow_.get()
                                                                     : nullptr;
    }
    // The file last opened for playback (UTF-8).
    const std::string& PlaybackPath() const { return PlaybackPath_; }

private:
    // The selected line and its own file (none when the list does not know the line's file);
    // false when no line is selected.
    bool SelectedLine(std::u16string& line, std::optional<std::string>& path) const;
    void WatchStorageFolder();
    // The selected line's file, when it is still there; otherwise a notice says why not.
    std::optional<std::string> SelectedFileForShell();
    std::optional<std::string> FileOfLine(int index) const; // none for no recording's line
    void EnableFileCommands();
    void FinishRename(const std::string& path, std::size_t nameStart, const std::u16string& typed,
                      const std::string& extension);
    void SelectListedFile(const std::string& path);
    void OfferUndo(Removal removal, const TrashedFile& where, const std::u16string& name);

    ui::Dialog& window_;
    ui::MessageBoxes& messages_;
    const settings::SettingsRecord& settings_;
    int& listDirty_;
    const PlayerServices players_;
    const platform::Clock& clock_;
    FileShell* const shell_;
    std::optional<bool> fileCommandsEnabled_; // as the menu last showed Copy and Show in Folder
    // Shared with the shell's calls that end later, which do nothing once it is gone.
    std::shared_ptr<RecordingsLibrary*> self_;
    FolderWatch watch_;
    std::string watchedFolder_;      // the folder of the setting that watch_ was last given
    std::string selectAfterRebuild_; // the file whose line the next rebuild selects
    TrashedFile lastTrashed_;        // what Undo Delete brings back; empty for nothing
    std::unique_ptr<Player> PlayerWindow_;
    std::string PlaybackPath_;
};

} // namespace corvane::library
