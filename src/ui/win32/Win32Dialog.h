#pragma once

#include <windows.h>

namespace corvane::ui {
class Dialog;
}

// What only the Win32 window services offer: the windows behind a ui::Dialog, the bottom strip,
// and the message loop of the program's own dialogs. Window thread only.
namespace corvane::ui::win32 {

// The dialog's window (it exists for the dialog object's whole life, hidden until shown).
HWND DialogHandle(const Dialog& dialog);
// The dialog whose window `hwnd` is, or nullptr (another window, or nullptr).
Dialog* DialogOf(HWND hwnd);
// The window of control `id`, or nullptr when the dialog has none with that id.
HWND ControlHandle(const Dialog& dialog, int id);

// The font of the dialog's controls: the template's, or the smaller size of it that the dialog
// was built with to fit its screen. The dialog owns it.
HFONT DialogFont(const Dialog& dialog);
// A rectangle in the dialog's units as pixels of its client area, as its controls are placed
// (MapDialogRect's rounding, at the dialog font's base units).
RECT DialogUnitsToPixels(const Dialog& dialog, int x, int y, int cx, int cy);

// Places `strip`, a child window of the dialog (WS_CHILD, made with DialogHandle as its parent),
// along the dialog's bottom: below the controls and any notice, across the whole width and
// `heightPixels` high. The dialog grows by that height (and a resizable one's smallest size with
// it); a strip that holds controls of its own should have WS_EX_CONTROLPARENT, so that Tab
// reaches them. nullptr takes the strip off and gives the height back; the window itself is
// left to its owner. A strip that `takesSpace` (the player's) is sent the Space key pressed
// anywhere in the dialog, as WM_KEYDOWN of VK_SPACE, except when the focus is in a text field
// (an edit control, an editable combo box's field) or Ctrl, Alt or Shift is held; the control
// that has the focus then sees neither the press nor the release.
void SetBottomStrip(Dialog& dialog, HWND strip, int heightPixels, bool takesSpace = false);

// Gives a message to the dialog it is meant for (its window or a control in it): its menu's
// shortcuts, Enter and the dialog keyboard interface (Tab, Escape, arrows). True when it was
// handled there and must not be dispatched. DoModal's loop does this itself; a message loop of
// the program's own (a test's) calls it for every message.
bool PreTranslateMessage(MSG& message);

// Runs the messages already waiting on this thread (through PreTranslateMessage) and returns
// when none is left. For tests that drive dialogs from their own loop.
void ProcessMessages();

// True while a ui::BusyCursor lives: the program's windows then show the wait cursor.
bool BusyCursorShown();

// Icon resource `iconId` of the program's .rc file at `sizePixels` (the nearest image the
// resource holds, scaled), or nullptr when there is none; the caller destroys it (DestroyIcon).
HICON LoadIconImage(int iconId, int sizePixels);

} // namespace corvane::ui::win32
