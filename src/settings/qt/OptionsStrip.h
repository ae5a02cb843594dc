#pragma once

class QWidget;

namespace corvane::settings {

class Options;

// Adds `row` (a widget of the dialog's window) to Options' strip of rows, above Save and Cancel
// (where the template's stripAt puts it), under the rows added before it, and grows the dialog
// to hold it. Window thread only.
void AddOptionsRow(Options& options, QWidget* row);

} // namespace corvane::settings
