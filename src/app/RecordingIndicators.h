#pragma once

#include "recording/Recorder.h"
#include "recording/RecordingController.h"
#include "ui/Dialog.h"

#include <memory>

namespace corvane::app {

// What the main window shows of a recording besides the seconds counter (res::IDC_STATUS_LABEL),
// in room that the template's controls leave free:
// - beside the counter, the input level ("Input level", a LevelMeterBar): the peak of the last
//   tenth of a second, shown only while a recording runs, like the counter, and hidden once the
//   recording is full (it takes no more sound); its bar draws the last seconds of the input as
//   a scrolling waveform (empty while paused), its value and name staying the level's;
// - below the controls, a line of notices in plain words: that no sound is arriving (while the
//   recorder's level says so, gone within a refresh of sound arriving), how many seconds remain
//   from kCountdownSeconds before the time limit, that the limit is reached and Stop Record
//   saves the recording, and after a Stop that the MP3 file just saved is silent, no second it
//   holds having sound (until the next recording starts). Nothing here is a message box: the
//   recording goes on.
// Both follow the controls they sit beside wherever the window lays those out, in a smaller size
// of the window's font. A timer refreshes both every kRefreshMs while a recording runs; it ticks
// in whichever event loop runs on the window thread, modal ones included. The notices that need
// attention (no sound, the limit, a silent recording) are announced to screen readers as alerts.
//
// Threads: window thread only; the recorder is read through its any-thread readers. The
// references must outlive this object; the widgets belong to the window. Implemented by the
// window system (qt/, win32/); the Qt Widgets build's widgets are reached through
// app/qt/QtRecordingIndicators.h.
class RecordingIndicators {
public:
    static constexpr int kRefreshMs = 100;
    static constexpr int kCountdownSeconds = 30;

    RecordingIndicators(ui::Dialog& window, const recording::Recorder& recorder,
                        const recording::RecordingController& controller);
    ~RecordingIndicators();
    RecordingIndicators(const RecordingIndicators&) = delete;
    RecordingIndicators& operator=(const RecordingIndicators&) = delete;

    // Brings the widgets in line with the recording; call it after every Start and Stop (the
    // timer calls it while recording).
    void Refresh();

    // The window system's side; for its own headers only.
    class State;
    State& Backend() const { return *state_; }

private:
    std::unique_ptr<State> state_;
};

} // namespace corvane::app
