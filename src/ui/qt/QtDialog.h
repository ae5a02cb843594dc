#pragma once

#include "ui/Dialog.h"
#include "ui/qt/DialogUnits.h"

#include <QDialog>

class QAction;
class QMenuBar;

namespace corvane::ui::qt {

// What only the Qt Widgets backend of a ui::Dialog offers, for Qt code (the player, the
// indicators, the Input row of Options) and for tests that drive the real widgets. Window thread
// only.

// The dialog's window.
QDialog* Widget(const Dialog& dialog);
// The dialog whose window `window` is, or nullptr (another window, or nullptr).
Dialog* DialogOf(const QWidget* window);

// The control with `id`, or nullptr.
QWidget* Control(const Dialog& dialog, int id);
template <class T> T* ControlAs(const Dialog& dialog, int id)
{
    return qobject_cast<T*>(Control(dialog, id));
}
int ControlId(const Dialog& dialog, const QWidget* widget); // -1 when it is none of its controls

QMenuBar* MenuBar(const Dialog& dialog);                 // nullptr without a menu
QAction* MenuCommand(const Dialog& dialog, int command); // the item that sends it, or nullptr

// The widget that holds the controls (the area below the menu bar).
QWidget* ClientArea(const Dialog& dialog);
const QFont& DialogFont(const Dialog& dialog);
const DialogBaseUnits& BaseUnits(const Dialog& dialog);

// Puts `strip` (a child of the dialog's window) along the bottom, below the controls and any
// notice, at the dialog's whole width and the strip's own height, and grows the dialog by that
// height, so that it hides no control. nullptr gives the space back. One strip at a time.
void SetBottomStrip(Dialog& dialog, QWidget* strip);

} // namespace corvane::ui::qt
