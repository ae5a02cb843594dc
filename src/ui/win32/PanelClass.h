#pragma once

#include <windows.h>

namespace corvane::ui::win32 {

// Registers the window class `name` for a strip of controls inside a dialog (the player strip,
// Options' Input row): the button face's background, the arrow cursor and the default window
// procedure, which a window may replace with its own. Once per name; false when the system
// refused it. Window thread only.
bool RegisterPanelClass(const wchar_t* name);

} // namespace corvane::ui::win32
