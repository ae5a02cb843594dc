#pragma once

class QComboBox;

namespace corvane::settings {

class Options;

// The Input choice's drop-down list of an Options dialog in the Qt Widgets build, or nullptr
// when the dialog has no Input choice. It belongs to the dialog's window; window thread only.
QComboBox* InputCombo(const Options& options);

} // namespace corvane::settings
