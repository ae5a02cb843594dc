#pragma once

#include "markers/MarkerList.h"
#include "recording/InputRouting.h"
#include "recording/LiveMp3Writer.h"
#include "recording/Recorder.h"
#include "recording/StatusText.h"
#include "settings/SettingsRecord.h"
#include "system/Clock.h"
#include "system/FolderHandle.h"
#include "ui/Dialog.h"
#include "ui/MessageBoxes.h"
#include "ui/RefreshRequest.h"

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
class RecordingController {
public:
    RecordingController(ui::Dialog& window, ui::MessageBoxes& messages, Recorder& recorder,
                        StatusText& status, const settings::SettingsRecord& settings,
                        ui::RefreshRequest listRefresh, const platform::Clock& clock);

    // Where recordings take their input from; without it (nullptr) they take the capture
    // device as it is. When the chosen input cannot be used, Start says so in the window's
    // notice (no message box) for as long as that recording runs.
    void SetInputRouting(InputRouting* routing) { inputRouting_ = routing; }
    // What the sound of the next recordings goes through (voice start, noise suppression; see
    // Recorder::SetTakeFilter); nullptr: nothing. It must outlive them. A recording that waits
    // for speech shows 0 and, in the notice line, that it waits (RecordingIndicators); one that
    // ends before speech began (Stop, Quit, a signal, the session's end) leaves no file.
    void SetTakeFilter(TakeFilter* filter) { takeFilter_ = filter; }

    // res::IDC_RECORD_BUTTON and menu command New Recording: Start when idle, Stop when recording.
    void ToggleRecording();
    bool RecordingActive() const { return RecordingActive_; }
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
    // or whose file can no longer be written (a full disk), converting what it holds.
    void CheckCapture();
    // Before the program ends: a running recording is finished and converted, so nothing is lost.
    void FinishBeforeExit();
    // The same when the program is being ended with nobody to answer a box (a signal, the end
    // of the desktop session): whatever Stop would say goes to `report`, which must not wait
    // for the user, instead of a message box.
    void FinishUnattended(const std::function<void(const std::string&)>& report);
    // At start-up, before the list is first filled: recovers the recording that a crash left in
    // the storage folder.
    void RecoverLeftoverRecording();

private:
    void Start();
    bool SaveEarlierRecording(const std::string& folder, const std::string& wavPath);
    void Stop();
    void Tell(const std::string& text);

    ui::Dialog& window_;
    ui::MessageBoxes& messages_;
    Recorder& recorder_;
    StatusText& status_;
    const settings::SettingsRecord& settings_;
    const ui::RefreshRequest listRefresh_;
    const platform::Clock& clock_;
    InputRouting* inputRouting_ = nullptr;
    TakeFilter* takeFilter_ = nullptr;

    bool RecordingActive_ = false;
    // The folder the running recording started in, held open: the recording is finished there
    // even when the storage folder setting changes, or the folder is renamed, meanwhile.
    platform::FolderHandle recordingFolder_;
    std::int32_t recordingBitrate_ = 0; // the live encoder's, fixed at Start
    std::unique_ptr<LiveMp3Writer> live_;
    std::string savedMp3Path_;
    std::function<void(const std::string&)> unattendedReport_; // set while FinishUnattended runs
    markers::MarkerList markers_;
};

} // namespace corvane::recording
