#pragma once

class QWidget;

namespace corvane::settings {

class Options;

// Adds `row` (a widget of the dialog's window) below Options' template controls, under the rows
// added before it, and grows the dialog to hold it. Window thread only.
void AddOptionsRow(Options& options, QWidget* row);

} // namespace corvane::settings
