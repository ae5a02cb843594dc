#pragma once

#include "markers/MarkerList.h"
#include "recording/InputRouting.h"
#include "recording/LiveMp3Writer.h"
#include "recording/Recorder.h"
#include "recording/StatusText.h"
#include "settings/Preferences.h"
#include "settings/SettingsRecord.h"
#include "system/Clock.h"
#include "system/FolderHandle.h"
#include "ui/Dialog.h"
#include "ui/MessageBoxes.h"
#include "ui/RefreshRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane::recording {

// The Start Record / Stop Record command of the main window: the button res::IDC_RECORD_BUTTON and
// the status label res::IDC_STATUS_LABEL of `window`. Start hands the temporary WAV file of the
// storage folder to the recorder; Stop finishes it, converts it into the MP3 file named by the
// local time of the stop, deletes it, and asks for a rebuild of the list. Everything runs on the
// window thread. While recording, the live encoder (LiveMp3Writer) encodes each second into the
// temporary MP3 file, so that Stop only finishes that file and gives it the recording's name;
// where it cannot (a bitrate the encoder refuses, a file that cannot be made, a live encoder that
// failed or fell behind) Stop converts the WAV file as before, inside Stop. The references must
// outlive the controller.
//
// What the user is told, in a message box owned by the window: a recording that cannot start
// (no storage folder, the WAV file cannot be created, the sound input cannot be opened: the
// controller stays idle), a bitrate the conversion will refuse (before recording, which goes
// on), a capture that ended because the device failed or a write that failed (a full disk: the
// recording is stopped and converted at once), a conversion that failed (the sound is
// kept as a WAV file named like the recording, or lost with a removed folder), and an earlier
// recording still in the temporary WAV file at Start (converted first; if it cannot be moved, the
// new recording does not start).
//
// Each recording runs up to the time limit stored in the preferences (SetPreferences; 300
// seconds without them), as the recorder keeps it: the status reads "Time Limit" and Stop saves
// what it holds. With "No limit" a recording is bounded by what can be kept: CheckCapture
// stops and saves it, and says why, once it holds the most a WAV file can (about 13.5 hours),
// or once the storage folder's disk has room for less than a minute more of it (its WAV file and
// its MP3 file at the recording's bitrate, and the whole MP3 file where it will be converted at
// Stop).
class RecordingController {
public:
    RecordingController(ui::Dialog& window, ui::MessageBoxes& messages, Recorder& recorder,
                        StatusText& status, const settings::SettingsRecord& settings,
                        ui::RefreshRequest listRefresh, const platform::Clock& clock);

    // Where recordings take their input from; without it (nullptr) they take the capture
    // device as it is. When the chosen input cannot be used, Start says so in the window's
    // notice (no message box) for as long as that recording runs.
    void SetInputRouting(InputRouting* routing) { inputRouting_ = routing; }
    // Where the time limit of the recordings is stored; it must outlive the controller.
    void SetPreferences(const settings::Preferences* preferences) { preferences_ = preferences; }
    // The room left on the disk of a folder (UTF-8), in bytes; platform::FreeSpace unless a
    // test sets its own. A query that fails stops nothing.
    using RoomQuery = std::function<platform::Result<std::uint64_t>(const std::string& folder)>;
    void SetRoomQuery(RoomQuery query) { roomQuery_ = std::move(query); }
    // What the sound of the next recordings goes through (voice start, noise suppression; see
    // Recorder::SetTakeFilter); nullptr: nothing. It must outlive them. A recording that waits
    // for speech shows 0 and, in the notice line, that it waits (RecordingIndicators); one that
    // ends before speech began (Stop, Quit, a signal, the session's end) leaves no file.
    void SetTakeFilter(TakeFilter* filter) { takeFilter_ = filter; }

    // res::IDC_RECORD_BUTTON and menu command New Recording: Start when idle, Stop when recording.
    void ToggleRecording();
    bool RecordingActive() const { return RecordingActive_; }
    // res::IDC_PAUSE_BUTTON, menu command Pause Recording and its shortcut: pauses the running
    // recording (the seconds counter stands still, nothing is kept) or resumes the paused one,
    // whose sound then follows what was kept before sample to sample (Recorder::Pause). Nothing
    // while idle or once the recording holds its limit. A device that cannot start again stops
    // the recording, which is saved, and the window says why.
    void TogglePause();
    bool RecordingPaused() const { return RecordingActive_ && recorder_.Paused(); }
    // Brings the pause button (shown while recording, "Pause" or "Resume") and the menu item
    // ("&Pause Recording" or "&Resume Recording", disabled while nothing is recorded) in line;
    // after the window's menu is set, and whenever the recording changes.
    void ShowPauseState();
    // The MP3 file (UTF-8) that the last Stop saved the recording as; empty when it kept none
    // (a WAV file kept instead, or nothing) and from each Start on.
    const std::string& SavedMp3Path() const { return savedMp3Path_; }

    // Ctrl+M while recording: a marker at the moment the recording has got to (Recorder::
    // RecordedMilliseconds), kept in the journal beside the WAV file so that a crash does not
    // lose it, and written into the MP3 file at Stop. The index of the marker in time order, or
    // nothing when no recording runs. When the journal cannot be written, the window says that
    // the marker will not be kept.
    std::optional<std::size_t> AddMarker();
    // The markers of the running recording (or of the last one, until the next Start).
    const markers::MarkerList& Markers() const { return markers_; }

    // Once a second (with the status label): stops a recording whose capture device has failed
    // or whose file can no longer be written (a full disk), and one without a time limit that is
    // full or short of room, converting what it holds.
    void CheckCapture();
    // Before the program ends: a running recording is finished and converted, so nothing is lost.
    void FinishBeforeExit();
    // The same when the program is being ended with nobody to answer a box (a signal, the end
    // of the desktop session): whatever Stop would say goes to `report`, which must not wait
    // for the user, instead of a message box.
    void FinishUnattended(const std::function<void(const std::string&)>& report);
    // At start-up, before the list is first filled: recovers the recording that a crash left in
    // the storage folder, and removes the new file of a player's rewrite of a recording's tag
    // that a crash left beside it (platform::RemoveLeftoverReplacements).
    void RecoverLeftoverRecording();

private:
    void Start();
    bool SaveEarlierRecording(const std::string& folder, const std::string& wavPath);
    // `reason`: why the recording stopped by itself, told first; empty for the user's Stop.
    void Stop(const std::string& reason = {});
    // Why a recording without a time limit must stop now, or empty.
    std::string UnlimitedStopReason() const;
    void Tell(const std::string& text);

    ui::Dialog& window_;
    ui::MessageBoxes& messages_;
    Recorder& recorder_;
    StatusText& status_;
    const settings::SettingsRecord& settings_;
    const ui::RefreshRequest listRefresh_;
    const platform::Clock& clock_;
    InputRouting* inputRouting_ = nullptr;
    const settings::Preferences* preferences_ = nullptr;
    RoomQuery roomQuery_;
    TakeFilter* takeFilter_ = nullptr;

    bool RecordingActive_ = false;
    // The folder the running recording started in, held open: the recording is finished there
    // even when the storage folder setting changes, or the folder is renamed, meanwhile.
    platform::FolderHandle recordingFolder_;
    std::int32_t recordingBitrate_ = 0; // the live encoder's, fixed at Start
    bool unlimited_ = false;            // the running recording has no time limit
    std::unique_ptr<LiveMp3Writer> live_;
    std::string savedMp3Path_;
    std::function<void(const std::string&)> unattendedReport_; // set while FinishUnattended runs
    markers::MarkerList markers_;
};

} // namespace corvane::recording
