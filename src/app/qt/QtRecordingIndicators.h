#pragma once

#include "app/RecordingIndicators.h"

class QLabel;

namespace corvane::app {

class LevelMeterBar;

// The widgets of the recording indicators in the Qt Widgets build: the input level beside the
// seconds counter and the line of notices below the controls. They belong to the window; window
// thread only.
LevelMeterBar* Meter(const RecordingIndicators& indicators);
QLabel* Notice(const RecordingIndicators& indicators);

} // namespace corvane::app
