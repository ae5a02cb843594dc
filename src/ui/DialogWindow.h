#pragma once

// The window system's side of ui::Dialog, as the program is built: Win32 on Windows, Qt Widgets
// elsewhere. Both offer the members that ui::Dialog forwards to.
#ifdef _WIN32
#include "ui/win32/DialogWindow.h"
#else
#include "ui/qt/DialogWindow.h"
#endif
