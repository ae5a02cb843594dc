#pragma once

#ifdef _WIN32
// windows.h defines IDOK and IDCANCEL as macros (of the same values), which would turn the
// constants below into numbers. Included here first, its later inclusions change nothing, so
// the names stay ours in every order of includes.
#include <windows.h>
#undef IDOK
#undef IDCANCEL
#endif

// Numeric identifiers of the program's resources, controls, commands and timers. Every window
// finds its controls by these numbers, so they never change.
namespace corvane::res {

// Dialog templates.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_CORVANE_DIALOG = 102;
inline constexpr int IDD_OPTIONS = 131;

// Menu, icon and string.
inline constexpr int IDR_MENU = 130;
inline constexpr int IDR_MAINFRAME = 128;
inline constexpr int IDS_ABOUTBOX = 101;

// Standard commands: the accept step (Enter on a dialog without a default button) and the
// cancel step (Escape, the caption's close button).
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Controls of the main window.
inline constexpr int IDC_RECORD_BUTTON = 1000;
inline constexpr int IDC_RECORDINGS_LIST = 1001;
inline constexpr int IDC_STATUS_LABEL = 1005;
inline constexpr int IDC_PAUSE_BUTTON = 1010;

// Controls of the Options dialog.
inline constexpr int IDC_OPTIONS_SAVE = 1;
inline constexpr int IDC_OPTIONS_CANCEL = 1000;
inline constexpr int IDC_BITRATE_COMBO = 1007;
inline constexpr int IDC_FOLDER_EDIT = 1008;
inline constexpr int IDC_TIME_LIMIT_COMBO = 1009;
inline constexpr int IDC_FOLDER_BROWSE = 1011;

// Menu commands of the main window.
inline constexpr int ID_ITEMS_NEWRECORDING = 32771;
inline constexpr int ID_ITEMS_DELETEMP3 = 32772;
inline constexpr int ID_ABOUT_ABOUTCORVANE = 32773;
inline constexpr int ID_FILE_QUITPROGRAM = 32777;
inline constexpr int ID_OPTIONS_OPTIONS = 32779;
inline constexpr int ID_ITEMS_RENAMEMP3 = 32780;
inline constexpr int ID_ITEMS_UNDODELETE = 32781;
inline constexpr int ID_FILE_PAUSERECORDING = 32782;
// Beyond the original menu: a marker at the moment recorded or played.
inline constexpr int ID_ITEMS_ADDMARKER = 32783;
// The selected recording's file for other programs: the clipboard, the file manager.
inline constexpr int ID_ITEMS_COPY = 32784;
inline constexpr int ID_ITEMS_SHOWINFOLDER = 32785;

// System-menu command of the About item.
inline constexpr int IDM_ABOUTBOX = 16;

// Timers of the main window.
inline constexpr int TIMER_REFRESH_LIST = 1002;
inline constexpr int TIMER_REFRESH_STATUS = 1029;

} // namespace corvane::res
