// corvane-ui-probe COMMAND: drives the Win32 window services on the display given to Wine and
// prints what came of it on standard output, one "key=value" line per fact (UTF-8), for the
// Windows tests to judge. Keyboard input is real input (SendInput), which passes through the
// system's input queue, the dialog's message loop and IsDialogMessage as a key press would.
//   layout ID      builds dialog template ID: the font, each control's class, text and
//                  rectangle next to the one MapDialogRect gives for its template rectangle
//   menu           the main window's menu bar: items, commands, shortcuts and mnemonics
//   routing        Enter, Escape, the close button, clicks, user and program changes
//   lists          list and combo box operations, with text outside ASCII
//   timers         timers and posted tasks in the dialog's loops and a message box's
//   boxes          the message boxes: buttons, default button, icon, owner
//   layout-changes a notice, a bottom strip, a resized window, a dialog too large for the screen
//   busy           the busy cursor, nested
//   show SECONDS   shows the main window as the program fills it, for a screenshot
//   options FOLDER the Options dialog with its Input row and settings in FOLDER: the tab order,
//                  where the rows stand, Browse through a stand-in chooser and then the
//                  system's folder picker, cancelled
// Exit status 0 when the command ran (its outcome is in the output), 2 on wrong usage.
#include "system/Text.h"
#include "resources/ResourceIds.h"
#include "resources/Resources.h"
#include "settings/Options.h"
#include "sound/SoundInput.h"
#include "ui/BusyCursor.h"
#include "ui/Dialog.h"
#include "ui/win32/Win32Dialog.h"
#include "ui/win32/Win32MessageBoxes.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <io.h>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace res = corvane::res;
namespace ui = corvane::ui;
namespace win32 = corvane::ui::win32;

// Writes the line in one call and escapes nothing. The key must therefore hold no equals sign, and
// neither part a line break, if the output is to be split again line by line.
void Print(const std::string& key, const std::string& value)
{
    const std::string line = key + "=" + value + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
}

std::string U8(std::u16string_view text)
{
    return corvane::platform::Utf16ToUtf8(text);
}

// A wchar_t is 16 bits wide on Windows, so copying unit by unit gives the same UTF-16, surrogate
// pairs included.
std::string U8(const std::wstring& text)
{
    return U8(std::u16string(text.begin(), text.end()));
}

// Gives position and size, not the four edges: left 10, top 20, right 110, bottom 50 becomes
// "10,20,100,30". Equal strings mean equal rectangles, which LayoutChanges uses as its comparison.
std::string Rect(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right - r.left) + "," + std::to_string(r.bottom - r.top);
}

std::string YesNo(bool value)
{
    return value ? "yes" : "no";
}

// The buffer starts zeroed, so a call that fails, as for a null window, yields an empty string.
// FocusName depends on this when it asks for the class of a parent that may not exist.
std::wstring ClassName(HWND hwnd)
{
    wchar_t name[64] = {};
    ::GetClassNameW(hwnd, name, 64);
    return name;
}

// Holds 511 units and the terminator; a longer text comes back cut. LayoutChanges finds the notice
// by comparing whole texts, so the notice it shows must stay below that length.
std::wstring Text(HWND hwnd)
{
    wchar_t text[512] = {};
    ::GetWindowTextW(hwnd, text, 512);
    return text;
}

// A control's rectangle in its dialog's client coordinates.
RECT ClientRect(HWND control)
{
    // A RECT is laid out as two POINTs, hence the count of 2 in the mapping from the screen (the
    // null window) to the parent. The parent is taken from the control itself, so for a control
    // inside a strip the result would be relative to the strip, not to the dialog.
    RECT r;
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, ::GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Screen coordinates of the whole window, with its frame, caption and menu bar. Compare it with
// other screen rectangles, not with those of ClientRect.
RECT WindowRect(HWND hwnd)
{
    RECT r;
    ::GetWindowRect(hwnd, &r);
    return r;
}

// Left and top are 0 here, so right and bottom are the width and height; LayoutChanges subtracts
// the bottoms of two such rectangles to get the growth in height.
RECT Client(HWND hwnd)
{
    RECT r;
    ::GetClientRect(hwnd, &r);
    return r;
}

// Runs the thread's messages for `ms` milliseconds, or until `done` says so (bounded either way).
void Pump(DWORD ms, const std::function<bool()>& done = {})
{
    const DWORD start = ::GetTickCount();
    while (true) {
        // Messages are taken in before the time is looked at, so even a wait of 0 ms handles what
        // is queued. Time is checked between these calls only: a handler that runs a loop of its
        // own, such as a menu or a modal dialog, holds Pump until that loop ends.
        win32::ProcessMessages();
        if (done && done()) {
            return;
        }
        // Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFFF0 and
        // a current count of 0x10 give 0x20, that is 32 ms.
        const DWORD spent = ::GetTickCount() - start;
        // Tested before the wait below, so that ms - spent cannot go below zero and turn into a
        // wait of many days. The wait ends early when input, a timer or a posted message arrives.
        if (spent >= ms) {
            return;
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent, QS_ALLINPUT);
    }
}

INPUT Key(WORD vk, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    // The system acts on the virtual key, as KEYEVENTF_SCANCODE is not set; the scan code is
    // filled in so that the resulting messages carry one, as those of a keyboard do.
    input.ki.wScan = static_cast<WORD>(::MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Presses `vk` with `modifiers` held, through the system's input queue.
void SendKey(WORD vk, const std::vector<WORD>& modifiers = {})
{
    // Builds the whole stroke and hands it over in one SendInput call, so no other input can fall
    // between its parts. Ctrl+R becomes Ctrl down, R down, R up, Ctrl up. The keys go to whatever
    // window has the foreground, so FocusOn or an equivalent must come first.
    std::vector<INPUT> inputs;
    for (const WORD m : modifiers) {
        inputs.push_back(Key(m, false));
    }
    inputs.push_back(Key(vk, false));
    inputs.push_back(Key(vk, true));
    // Modifiers are let go in reverse order, as nested keys are. Each one pressed must be released
    // here, or it would still count as held during the following steps.
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        inputs.push_back(Key(*it, true));
    }
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// The same, and lets this thread's loop take the keys in.
void Press(WORD vk, const std::vector<WORD>& modifiers = {})
{
    // The 150 ms give the input time to arrive and its handlers time to run before the caller
    // reads the log. A key that opens a modal window keeps this call from returning until that
    // window is closed.
    SendKey(vk, modifiers);
    Pump(150);
}

void TypeText(const std::wstring& text)
{
    std::vector<INPUT> inputs;
    for (const wchar_t c : text) {
        // With KEYEVENTF_UNICODE the virtual key must be 0, which the zeroed structure provides,
        // and wScan carries the UTF-16 unit itself. The text thus does not depend on the keyboard
        // layout, which may have no key for a letter such as ü. Each unit gives a press and a
        // release, so "Müller" makes 12 inputs.
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wScan = static_cast<WORD>(c);
        input.ki.dwFlags = KEYEVENTF_UNICODE;
        inputs.push_back(input);
        input.ki.dwFlags |= KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Pump(150);
}

// The dialog's window activated with the focus on one of its controls, as a user's click would.
void FocusOn(const ui::Dialog& dialog, int controlId)
{
    // The foreground is needed because SendInput feeds the foreground window. The focus is moved
    // with WM_NEXTDLGCTL (TRUE says that wParam is a window handle) rather than SetFocus, because
    // the dialog manager then also updates the default button, which decides what Enter does.
    const HWND hwnd = win32::DialogHandle(dialog);
    ::SetForegroundWindow(hwnd);
    ::SetActiveWindow(hwnd);
    ::SendMessageW(hwnd, WM_NEXTDLGCTL,
                   reinterpret_cast<WPARAM>(win32::ControlHandle(dialog, controlId)), TRUE);
    Pump(100);
}

// A dialog that tells what happened to it, for the routing steps.
class LoggingDialog : public ui::Dialog {
public:
    // The log is kept by reference and must outlive the dialog; callers declare it first. Handlers
    // registered by the steps write to the same list, so it shows the order in which handlers,
    // OnOK and OnCancel ran.
    LoggingDialog(int templateId, std::vector<std::string>& log, ui::Dialog* parent = nullptr)
        : Dialog(templateId, parent), log_(log)
    {
    }
    void OnOK() override
    {
        // Logged before the base class acts, so that the entry precedes whatever closing the
        // dialog sets off.
        log_.push_back("ok");
        Dialog::OnOK();
    }
    void OnCancel() override
    {
        log_.push_back("cancel");
        Dialog::OnCancel();
    }

private:
    std::vector<std::string>& log_;
};

// Empties the log as it reads it, so each printed value covers just what happened since the
// previous Join. Entries "edit" and "ok" give "edit,ok"; "none" stands for an empty log, so that
// silence is visible in the output.
std::string Join(std::vector<std::string>& log)
{
    std::string joined;
    for (const std::string& entry : log) {
        joined += (joined.empty() ? "" : ",") + entry;
    }
    log.clear();
    return joined.empty() ? "none" : joined;
}

int Layout(int templateId)
{
    const res::DialogTemplate* t = res::FindDialogTemplate(templateId);
    // A template that does not exist is an outcome to report, not wrong usage, hence status 0. The
    // check must come before the dialog is built and before t is read further down.
    if (t == nullptr) {
        Print("template", "none");
        return 0;
    }
    ui::Dialog dialog(templateId);
    dialog.Create();
    Pump(200);
    const HWND hwnd = win32::DialogHandle(dialog);
    const auto style = static_cast<DWORD>(::GetWindowLongW(hwnd, GWL_STYLE));
    Print("caption", U8(dialog.Caption()));
    Print("resizable",
          YesNo((style & WS_THICKFRAME) && (style & WS_MAXIMIZEBOX) && (style & WS_MINIMIZEBOX)));
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. Testing for nonzero would also
    // accept a window with a plain border and no caption, so the whole mask is compared.
    Print("system-menu", YesNo((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU)));
    // The font the dialog manager made from the template.
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    ::GetObjectW(font, sizeof logFont, &logFont);
    const HDC dc = ::GetDC(hwnd);
    // LOGFONT holds the face that was asked for; the one the system really chose can be learnt
    // only by selecting the font into a device context. The former object is selected back before
    // the context is released.
    const HGDIOBJ old = ::SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    // A negative lfHeight is the character height without internal leading, so the sign is turned
    // to print pixels: -15 is printed as 15.
    Print("font", U8(std::wstring(logFont.lfFaceName)) + "|" + std::to_string(-logFont.lfHeight) +
                      "|" + (logFont.lfWeight >= FW_BOLD ? "bold" : "normal"));
    Print("font-used", U8(std::wstring(face)));
    // Template sizes are in dialog units, which depend on the dialog's font: a quarter of its
    // average character width across and an eighth of its height down. With base units of 8 by 16
    // pixels, 100 by 60 units become 200 by 120 pixels.
    RECT size{0, 0, t->cx, t->cy};
    ::MapDialogRect(hwnd, &size);
    Print("client", Rect(Client(hwnd)));
    Print("template-client", Rect(size));
    // Child windows are walked in step with the template's controls, since a lookup by id would
    // find just the first of several controls that share one. The pairing holds as long as the
    // windows stand in template order with no other child before them.
    HWND child = ::GetWindow(hwnd, GW_CHILD);
    for (const res::ControlTemplate& c : t->controls) {
        // Edges, not sizes, go into the mapping, and each edge is rounded by itself. With a base
        // width of 6, x 1 and width 1 map to the edges 2 and 3, a width of 1 pixel, where scaling
        // the width alone would round 1.5 up to 2.
        RECT expected{c.x, c.y, c.x + c.cx, c.y + c.cy};
        ::MapDialogRect(hwnd, &expected);
        const auto childStyle = static_cast<DWORD>(::GetWindowLongW(child, GWL_STYLE));
        const auto exStyle = static_cast<DWORD>(::GetWindowLongW(child, GWL_EXSTYLE));
        std::string styles;
        const auto flag = [&](bool on, const char* name) {
            if (on) {
                styles += std::string(styles.empty() ? "" : " ") + name;
            }
        };
        flag(childStyle & WS_TABSTOP, "tabstop");
        flag(childStyle & WS_GROUP, "group");
        flag(!(childStyle & WS_VISIBLE), "hidden");
        flag(childStyle & WS_VSCROLL, "vscroll");
        flag(exStyle & WS_EX_CLIENTEDGE, "clientedge");
        flag(exStyle & WS_EX_STATICEDGE, "staticedge");
        const std::wstring kind = ClassName(child);
        if (kind == L"Button") {
            // The low four bits are a button type, a number and not separate flags.
            // BS_DEFPUSHBUTTON is 1 and BS_AUTOCHECKBOX is 3, so a plain bit test would take the
            // check box for a default button.
            flag((childStyle & 0x0F) == BS_DEFPUSHBUTTON, "default");
        } else if (kind == L"ListBox") {
            flag(childStyle & LBS_NOTIFY, "notify");
            flag(childStyle & LBS_DISABLENOSCROLL, "disablenoscroll");
            flag(childStyle & LBS_NOINTEGRALHEIGHT, "nointegralheight");
        } else if (kind == L"Static") {
            // Static types are numbers too, and SS_LEFT is 0: no bit test could find it, only the
            // comparison under the mask.
            flag((childStyle & SS_TYPEMASK) == SS_ICON, "icon");
            flag((childStyle & SS_TYPEMASK) == SS_LEFT, "left");
        } else if (kind == L"ComboBox") {
            // CBS_DROPDOWN is 2 and CBS_DROPDOWNLIST is 3, so the two bits are compared as a
            // whole; testing for the bit of the first would report both for a drop-down list.
            flag((childStyle & 3) == CBS_DROPDOWN, "dropdown");
            flag((childStyle & 3) == CBS_DROPDOWNLIST, "droplist");
        } else if (kind == L"Edit") {
            flag(childStyle & ES_AUTOHSCROLL, "autohscroll");
        }
        std::string text = U8(Text(child));
        // An icon control's picture does not show in its window text, so the control is asked
        // whether it holds an icon at all.
        if ((childStyle & SS_TYPEMASK) == SS_ICON && kind == L"Static") {
            text = ::SendMessageW(child, STM_GETICON, 0, 0) != 0 ? "<icon>" : "<no icon>";
        }
        // The fields are id, class, text, actual rectangle, expected rectangle and styles. The two
        // rectangles stand side by side so that the tests can compare them without knowing the
        // font.
        Print("control", std::to_string(::GetDlgCtrlID(child)) + "|" + U8(kind) + "|" + text + "|" +
                             Rect(ClientRect(child)) + "|" + Rect(expected) + "|" + styles);
        child = ::GetWindow(child, GW_HWNDNEXT);
    }
    return 0;
}

int Menu()
{
    std::vector<std::string> log;
    LoggingDialog dialog(res::IDD_CORVANE_DIALOG, log);
    for (const int command :
         {res::ID_FILE_QUITPROGRAM, res::ID_ITEMS_NEWRECORDING, res::ID_ITEMS_DELETEMP3,
          res::ID_OPTIONS_OPTIONS, res::ID_ABOUT_ABOUTCORVANE}) {
        // The command is captured by value because the loop variable is gone when the handler
        // runs; the log is captured by reference because the handlers share it.
        dialog.OnCommand(command, [&log, command] { log.push_back(std::to_string(command)); });
    }
    // Measured before the menu is set, as the height to compare with once the bar is there.
    const RECT before = WindowRect(win32::DialogHandle(dialog));
    Print("set-menu", YesNo(dialog.SetMenu(res::IDR_MENU)));
    const HMENU menu = ::GetMenu(win32::DialogHandle(dialog));
    // Setting the same menu again counts as "yes" only if the call succeeds and the window still
    // has the very same handle; the loops further down go on using that handle.
    Print("set-same-menu",
          YesNo(dialog.SetMenu(res::IDR_MENU) && ::GetMenu(win32::DialogHandle(dialog)) == menu));
    // Asks for an id outside the program's menus. The id printed next tells which menu the dialog
    // holds after that request.
    Print("unknown-menu", YesNo(dialog.SetMenu(999)));
    Print("menu-id", std::to_string(dialog.MenuId()));
    dialog.Create();
    Pump(200);
    const HWND hwnd = win32::DialogHandle(dialog);
    // The menu bar adds to the window; the client area keeps the template's size.
    Print("client", Rect(Client(hwnd)));
    RECT templateClient{0, 0, res::FindDialogTemplate(res::IDD_CORVANE_DIALOG)->cx,
                        res::FindDialogTemplate(res::IDD_CORVANE_DIALOG)->cy};
    ::MapDialogRect(hwnd, &templateClient);
    Print("template-client", Rect(templateClient));
    Print("grown-by-menu",
          YesNo(WindowRect(hwnd).bottom - WindowRect(hwnd).top > before.bottom - before.top));
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        Print("popup", U8(std::wstring(text)));
        const HMENU popup = ::GetSubMenu(menu, i);
        // Goes one level deep: an entry that opens a further popup would show the id 4294967295,
        // which is what GetMenuItemID returns for a submenu.
        for (int j = 0; j < ::GetMenuItemCount(popup); ++j) {
            ::GetMenuStringW(popup, static_cast<UINT>(j), text, 128, MF_BYPOSITION);
            Print("item", U8(std::wstring(text)) + "|" + std::to_string(::GetMenuItemID(popup, j)));
        }
    }
    // The program's icon, resource 128, as the caption's (small) and the task bar's (large).
    dialog.SetIcon(res::IDR_MAINFRAME);
    std::string icons = std::to_string(dialog.IconId());
    for (const WPARAM which : {ICON_BIG, ICON_SMALL}) {
        const auto icon = reinterpret_cast<HICON>(::SendMessageW(hwnd, WM_GETICON, which, 0));
        ICONINFO info{};
        // Zeroed for each of the two sizes, so that a missing icon is printed with the width 0
        // instead of the width of the icon before it.
        BITMAP bitmap{};
        // GetIconInfo makes new bitmaps for the caller, so both are deleted here. The icon itself
        // comes from WM_GETICON and still belongs to the window, so it is not destroyed.
        if (icon != nullptr && ::GetIconInfo(icon, &info)) {
            ::GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
            ::DeleteObject(info.hbmColor);
            ::DeleteObject(info.hbmMask);
        }
        icons += "|" + std::to_string(bitmap.bmWidth);
    }
    Print("icon", icons);
    Print("icon-sizes", std::to_string(::GetSystemMetrics(SM_CXICON)) + "|" +
                            std::to_string(::GetSystemMetrics(SM_CXSMICON)));

    FocusOn(dialog, res::IDC_RECORDINGS_LIST);
    Press('R', {VK_CONTROL});
    Print("key-ctrl-r", Join(log));
    Press(VK_DELETE);
    Print("key-delete", Join(log));
    Press(VK_F1);
    Print("key-f1", Join(log));
    Press('Q', {VK_CONTROL});
    Print("key-ctrl-q", Join(log));
    // The bare letter, without Ctrl, to compare with the shortcut above: the log tells whether the
    // modifier is required.
    Press('R');
    Print("key-r", Join(log));
    // The mnemonics: Alt+I opens Items, D picks Delete Mp3. Both keys are queued at once, as the
    // menu takes the second one in a loop of its own.
    SendKey('I', {VK_MENU});
    Press('D');
    Print("key-alt-i-d", Join(log));
    SendKey('F', {VK_MENU});
    Press('Q');
    Print("key-alt-f-q", Join(log));
    return 0;
}

// The bottom strip of the routing steps, a window of its own class holding a push button, as the
// player's will: it tells which of its buttons were clicked.
std::vector<std::string>* stripLog = nullptr;

// A window procedure gets no context of its own, so the log is reached through stripLog. While
// that is null, clicks go to the default procedure like other messages.
LRESULT CALLBACK StripProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // In WM_COMMAND from a control the high word is the notification and the low word the
    // control's id, so a click on the button made by MakeStrip is logged as "strip:77".
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && stripLog != nullptr) {
        stripLog->push_back("strip:" + std::to_string(LOWORD(wParam)));
        return 0;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND MakeStrip(HWND dialog, HWND& button)
{
    WNDCLASSW strip{};
    strip.lpfnWndProc = &StripProcedure;
    strip.hInstance = ::GetModuleHandleW(nullptr);
    strip.lpszClassName = L"CorvaneProbeStrip";
    // A system colour given in place of a brush must be raised by 1, because 0 in this field means
    // no background brush.
    strip.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    ::RegisterClassW(&strip);
    // WS_EX_CONTROLPARENT makes the dialog manager look for tab stops inside the strip; without it
    // Tab would pass the button by. The strip starts with no size and gets its place from
    // SetBottomStrip. As a child of the dialog's window it is destroyed together with it.
    const HWND hwnd =
        ::CreateWindowExW(WS_EX_CONTROLPARENT, L"CorvaneProbeStrip", L"", WS_CHILD | WS_VISIBLE, 0,
                          0, 0, 0, dialog, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // For a child window the menu parameter is the control's id, here 77, which comes back in the
    // WM_COMMAND that StripProcedure handles.
    button =
        ::CreateWindowExW(0, L"BUTTON", L"Play", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 4, 4, 60, 24,
                          hwnd, reinterpret_cast<HMENU>(77), ::GetModuleHandleW(nullptr), nullptr);
    return hwnd;
}

int Routing()
{
    std::vector<std::string> log;
    {
        LoggingDialog options(res::IDD_OPTIONS, log);
        // The entry "1000" is a fixed label saying that this handler ran; it is not read from the
        // message.
        options.OnCommand(res::IDC_OPTIONS_CANCEL, [&log] { log.push_back("1000"); });
        options.OnEditChange(res::IDC_FOLDER_EDIT, [&log] { log.push_back("edit"); });
        options.OnEditChange(res::IDC_BITRATE_COMBO, [&log] { log.push_back("combo-edit"); });
        options.OnSelChange(res::IDC_BITRATE_COMBO, [&log] { log.push_back("combo-sel"); });

        options.Create();
        Pump(200);
        FocusOn(options, res::IDC_FOLDER_EDIT);
        Press(VK_RETURN);
        Print("options-enter-in-edit", Join(log));
        Print("options-result", std::to_string(options.Result()));
        Print("options-open", YesNo(options.IsOpen()));

        // The same dialog object is opened again, since the step before may have closed it. Its
        // handlers were registered once, above, and the later steps count on them still being
        // there.
        options.Create();
        FocusOn(options, res::IDC_FOLDER_EDIT);
        Press(VK_ESCAPE);
        Print("options-escape", Join(log));
        Print("options-result", std::to_string(options.Result()));

        options.Create();
        // Here the focus is on a push button that is not the template's default. The log separates
        // its own handler, "1000", from the default route, "ok".
        FocusOn(options, res::IDC_OPTIONS_CANCEL);
        Press(VK_RETURN);
        Print("options-enter-on-button", Join(log));
        ::SendMessageW(win32::ControlHandle(options, res::IDC_OPTIONS_CANCEL), BM_CLICK, 0, 0);
        Pump(100);
        Print("options-click", Join(log));
        ::PostMessageW(win32::DialogHandle(options), WM_SYSCOMMAND, SC_CLOSE, 0);
        Pump(200);
        Print("options-close-button", Join(log));

        // With the default button disabled, Enter has no enabled button to press. The log tells
        // whether OnOK is reached all the same, and the button is enabled again for the steps that
        // follow.
        options.Create();
        ::EnableWindow(win32::ControlHandle(options, res::IDC_OPTIONS_SAVE), FALSE);
        FocusOn(options, res::IDC_FOLDER_EDIT);
        Press(VK_RETURN);
        Print("options-enter-disabled-default", Join(log));
        ::EnableWindow(win32::ControlHandle(options, res::IDC_OPTIONS_SAVE), TRUE);

        TypeText(L"Müller");
        Print("options-typed", Join(log));
        Print("options-folder", U8(options.GetText(res::IDC_FOLDER_EDIT)));
        // A change made by the program, right after one made by typing. Setting an edit field's
        // text raises the same system notification as a key press, so the log shows whether the
        // handler is kept out of it.
        options.SetText(res::IDC_FOLDER_EDIT, u"c:\\Corvane\\");
        Print("options-program-edit", Join(log));
        FocusOn(options, res::IDC_BITRATE_COMBO);
        TypeText(L"64");
        Print("options-combo-typed", Join(log));
        options.SetText(res::IDC_BITRATE_COMBO, u"128");
        Print("options-combo-program", Join(log));
        options.ComboAddString(res::IDC_BITRATE_COMBO, u"32");
        options.ComboAddString(res::IDC_BITRATE_COMBO, u"48");
        Press(VK_DOWN, {VK_MENU}); // opens the list
        Press(VK_DOWN);
        Press(VK_RETURN); // picks the line and closes the list, not the dialog
        Print("options-combo-picked", Join(log));
        Print("options-combo-text", U8(options.GetText(res::IDC_BITRATE_COMBO)));
        Print("options-open", YesNo(options.IsOpen()));
    }
    {
        LoggingDialog main(res::IDD_CORVANE_DIALOG, log);
        main.OnCommand(res::IDC_RECORD_BUTTON, [&log] { log.push_back("1000"); });
        // The handler reads the selection at the moment it is called, so the entry also tells
        // whether the new selection is already in place by then.
        main.OnSelChange(res::IDC_RECORDINGS_LIST, [&log, &main] {
            log.push_back("sel:" + std::to_string(main.ListGetCurSel(res::IDC_RECORDINGS_LIST)));
        });
        for (const char16_t* line : {u"a.mp3", u"b.mp3", u"c.mp3"}) {
            main.ListAddString(res::IDC_RECORDINGS_LIST, line);
        }
        main.Create();
        Pump(200);
        // Two selections by the program, with messages run afterwards so that a late notification
        // would still land in this log and not in that of the next step.
        main.ListSetCurSel(res::IDC_RECORDINGS_LIST, 0);
        main.ListSetCurSel(res::IDC_RECORDINGS_LIST, 2);
        Pump(100);
        Print("main-program-selection", Join(log));
        FocusOn(main, res::IDC_RECORDINGS_LIST);
        Press(VK_UP);
        Print("main-user-selection", Join(log));
        main.ListResetContent(res::IDC_RECORDINGS_LIST);
        Pump(100);
        Print("main-program-reset", Join(log));
        ::SendMessageW(win32::ControlHandle(main, res::IDC_RECORD_BUTTON), BM_CLICK, 0, 0);
        Pump(100);
        Print("main-click", Join(log));
        FocusOn(main, res::IDC_RECORDINGS_LIST);
        Press(VK_RETURN);
        Print("main-enter-no-default-button", Join(log));
        main.Create();
        FocusOn(main, res::IDC_RECORD_BUTTON);
        Press(VK_RETURN);
        Print("main-enter-on-button", Join(log));
        // The focus moved away by a click, not by the dialog manager: Enter is not the button's.
        ::SetFocus(win32::ControlHandle(main, res::IDC_RECORDINGS_LIST));
        Press(VK_RETURN);
        Print("main-enter-after-click-away", Join(log));
        main.Create();
        // The handler logs "cancel-handler" and OnCancel logs "cancel", so the entry tells which
        // of the two Escape reached; main-open then tells whether the dialog was closed.
        main.OnCommand(res::IDCANCEL, [&log] { log.push_back("cancel-handler"); });
        FocusOn(main, res::IDC_RECORDINGS_LIST);
        Press(VK_ESCAPE);
        Print("main-escape-with-handler", Join(log));
        Print("main-open", YesNo(main.IsOpen()));

        // Tab reaches the controls of the bottom strip, and Enter clicks its focused button.
        stripLog = &log;
        HWND play = nullptr;
        const HWND strip = MakeStrip(win32::DialogHandle(main), play);
        win32::SetBottomStrip(main, strip, 32);
        FocusOn(main, res::IDC_RECORD_BUTTON);
        Press(VK_TAB);
        Print("main-tab-into-strip", YesNo(::GetFocus() == play));
        Press(VK_RETURN);
        Print("main-enter-on-strip-button", Join(log));
        // The pointer refers to this function's local log, so it is cleared while that still
        // exists; the strip's window goes later, with the dialog.
        stripLog = nullptr;
    }
    return 0;
}

int Lists()
{
    // The dialog is not opened in this command: the list and combo box operations are tried before
    // any Create and without a message loop.
    ui::Dialog main(res::IDD_CORVANE_DIALOG);
    const int list = res::IDC_RECORDINGS_LIST;
    Print("has-list", YesNo(main.HasControl(list)));
    Print("has-static", YesNo(main.HasControl(-1)));
    Print("has-unknown", YesNo(main.HasControl(4711)));
    std::string indexes;
    // The lines cover an ASCII line, letters and a dash outside ASCII, a character that takes two
    // UTF-16 units, and an empty line, which must still count as a line.
    for (const char16_t* line :
         {u"2016-05-17 14.05.09.mp3  1 KB", u"Müller – Ärger.mp3", u"\U0001D11E clef.mp3", u""}) {
        indexes += std::to_string(main.ListAddString(list, line)) + " ";
    }
    Print("add-indexes", indexes);
    Print("count", std::to_string(main.ListGetCount(list)));
    // Starts one before the first line and ends one past the last, so that both out-of-range
    // indexes are asked for as well: four lines give the indexes -1 to 4.
    for (int i = -1; i <= main.ListGetCount(list); ++i) {
        Print("line", std::to_string(i) + "|" + U8(main.ListGetText(list, i)));
    }
    Print("cursel-none", std::to_string(main.ListGetCurSel(list)));
    main.ListSetCurSel(list, 1);
    Print("cursel-set", std::to_string(main.ListGetCurSel(list)));
    main.ListSetCurSel(list, 99);
    Print("cursel-out-of-range", std::to_string(main.ListGetCurSel(list)));
    // A real selection is made first, so that the value printed after -1 shows a selection being
    // cleared and not one that was missing already.
    main.ListSetCurSel(list, 2);
    main.ListSetCurSel(list, -1);
    Print("cursel-cleared", std::to_string(main.ListGetCurSel(list)));
    main.ListFreeze(list, true);
    main.ListResetContent(list);
    main.ListAddString(list, u"again");
    main.ListFreeze(list, false);
    Print("after-reset",
          std::to_string(main.ListGetCount(list)) + "|" + U8(main.ListGetText(list, 0)));
    Print("add-to-button", std::to_string(main.ListAddString(res::IDC_RECORD_BUTTON, u"x")));
    Print("count-of-button", std::to_string(main.ListGetCount(res::IDC_RECORD_BUTTON)));
    // The closing bar marks the end of the value, so that an empty text can be told from a cut
    // line.
    Print("list-text", U8(main.GetText(list)) + "|");

    // Texts: the UTF-16 units as they are, cut whole.
    main.SetText(res::IDC_RECORD_BUTTON, u"Stop \U0001D11E Müller");
    // The clef takes units 5 and 6, counted from 0, so seven units end right behind it and six
    // would split it. The limits 7 and 8 lie around that edge: if a limit includes a terminator, 7
    // leaves six units and 8 leaves seven.
    Print("button-text", U8(main.GetText(res::IDC_RECORD_BUTTON)));
    Print("button-text-7", U8(main.GetText(res::IDC_RECORD_BUTTON, 7)));
    Print("button-text-8", U8(main.GetText(res::IDC_RECORD_BUTTON, 8)));
    Print("button-text-0", U8(main.GetText(res::IDC_RECORD_BUTTON, 0)) + "|");
    main.SetCaption(u"Corvane – Müller");
    Print("caption", U8(main.Caption()));
    Print("label-shown", YesNo(main.IsControlShown(res::IDC_STATUS_LABEL)));
    main.ShowControl(res::IDC_STATUS_LABEL, true);
    Print("label-shown-after", YesNo(main.IsControlShown(res::IDC_STATUS_LABEL)));

    // A sorted list, from a template of the test's own.
    res::DialogTemplate sorted;
    sorted.fontFace = u"Courier New";
    sorted.cx = 100;
    sorted.cy = 60;
    sorted.controls.push_back(
        {7, res::ControlKind::ListBox, u"", 5, 5, 90, 50, res::style::Sort | res::style::Border});
    ui::Dialog sortedDialog(sorted);
    std::string sortedIndexes;
    // In a sorted list box the returned index is the place the line got: b goes to 0, a goes
    // before it to 0, and c goes to 2. The position is not the order of adding.
    for (const char16_t* line : {u"b", u"a", u"c"}) {
        sortedIndexes += std::to_string(sortedDialog.ListAddString(7, line)) + " ";
    }
    Print("sorted-indexes", sortedIndexes);
    Print("sorted-first", U8(sortedDialog.ListGetText(7, 0)));

    ui::Dialog options(res::IDD_OPTIONS);
    const int combo = res::IDC_BITRATE_COMBO;
    // The field's text is set before the items are added and read again afterwards, so the output
    // shows whether filling the list disturbs it. CB_GETCURSEL gives -1 when no item is selected.
    options.SetText(combo, u"128");
    std::string comboIndexes;
    for (const char16_t* item : {u"32", u"64", u"Müller"}) {
        comboIndexes += std::to_string(options.ComboAddString(combo, item)) + " ";
    }
    Print("combo-indexes", comboIndexes);
    Print("combo-count", std::to_string(options.ComboGetCount(combo)));
    Print("combo-item-2", U8(options.ComboGetItem(combo, 2)));
    Print("combo-item-3", U8(options.ComboGetItem(combo, 3)) + "|");
    Print("combo-text", U8(options.GetText(combo)));
    Print("combo-selected",
          std::to_string(::SendMessageW(win32::ControlHandle(options, combo), CB_GETCURSEL, 0, 0)));
    return 0;
}

int Timers()
{
    ui::Win32MessageBoxes boxes;
    ui::Dialog main(res::IDD_CORVANE_DIALOG);
    main.Create();
    Pump(100);
    const HWND mainHwnd = win32::DialogHandle(main);
    int ticks = 0;
    int ticksInBox = 0;
    bool boxOpen = false;
    bool ownerDisabledInBox = false;
    std::vector<std::string> posted;
    std::string postedWhere;
    // The handler holds references to this function's locals, several of which are declared after
    // the dialog and so end before it. The timer therefore has to be stopped before the function
    // returns, as it is further down.
    main.SetTimer(res::TIMER_REFRESH_LIST, 30, [&] {
        ++ticks;
        if (!boxOpen) {
            return;
        }
        ++ticksInBox;
        ownerDisabledInBox = !::IsWindowEnabled(mainHwnd);
        // The box is answered once the posted tasks ran in its loop and the timer ticked there.
        if (ticksInBox >= 3 && posted.size() == 2) {
            // The box is found by the system's dialog class and its caption. The answer is posted,
            // not sent, so that the box ends after this handler has returned.
            if (const HWND box = ::FindWindowW(L"#32770", L"Timer box")) {
                ::PostMessageW(box, WM_COMMAND, res::IDOK, 0);
            }
        }
    });
    Print("has-timer", YesNo(main.HasTimer(res::TIMER_REFRESH_LIST)));
    main.Post([&] {
        posted.push_back("first");
        postedWhere = boxOpen ? "box" : "outside";
    });
    main.Post([&] { posted.push_back("second"); });
    // Printed before any loop has run: 0 means that Post puts a task off, and 2 that it ran the
    // tasks at once.
    Print("posted-before-loop", std::to_string(posted.size()));
    // Set before the call because Inform returns only once the box is answered; what the timer and
    // the tasks see in between is what this step measures.
    boxOpen = true;
    boxes.Inform(&main, u"Timers tick here.", u"Timer box");
    boxOpen = false;
    Print("posted", posted.empty() ? "none" : posted[0] + "," + posted.back());
    Print("posted-ran-in", postedWhere);
    Print("ticks-in-box-at-least-3", YesNo(ticksInBox >= 3));
    Print("owner-disabled-in-box", YesNo(ownerDisabledInBox));
    Print("owner-enabled-after-box", YesNo(::IsWindowEnabled(mainHwnd) != FALSE));

    // A restarted timer runs its new handler only.
    int oldTicks = 0;
    int newTicks = 0;
    main.SetTimer(7, 20, [&] { ++oldTicks; });
    // The same timer id again with another handler. The first number printed by "restarted" counts
    // the ticks of the old handler, so 0 means that it was replaced.
    main.SetTimer(7, 20, [&] { ++newTicks; });
    Pump(5000, [&] { return newTicks >= 3; });
    Print("restarted", std::to_string(oldTicks) + "|" + YesNo(newTicks >= 3));
    main.KillTimer(7);
    main.KillTimer(res::TIMER_REFRESH_LIST);
    // Both counters are added up and compared after 200 ms, about ten periods of the faster timer,
    // so a timer still running would show.
    const int stoppedAt = ticks + newTicks;
    Pump(200);
    Print("killed", YesNo(ticks + newTicks == stoppedAt && !main.HasTimer(7) &&
                          !main.HasTimer(res::TIMER_REFRESH_LIST)));

    // A modal dialog over the main window: the owner is disabled, tasks and timers run in its loop.
    {
        ui::Dialog about(res::IDD_ABOUTBOX, &main);
        int mainTicks = 0;
        bool mainDisabled = false;
        // This timer belongs to the main window but has to tick in the modal dialog's loop. It
        // ends that dialog on exactly the third tick, so the request is made once, and through
        // Post, so that the dialog ends outside the timer's handler.
        main.SetTimer(9, 20, [&] {
            ++mainTicks;
            mainDisabled = !::IsWindowEnabled(mainHwnd);
            if (mainTicks == 3) {
                about.Post([&about] { about.EndDialog(77); });
            }
        });
        const int result = about.DoModal();
        // The main window outlives this block, while the handler refers to variables inside it, so
        // the timer is stopped before they go.
        main.KillTimer(9);
        Print("modal-result", std::to_string(result));
        Print("modal-owner-disabled", YesNo(mainDisabled));
        Print("modal-owner-enabled-after", YesNo(::IsWindowEnabled(mainHwnd) != FALSE));
        Print("modal-main-ticks", YesNo(mainTicks >= 3));
    }

    // A task posted to a dialog that is then destroyed never runs.
    bool ranAfterDestroy = false;
    {
        auto gone = std::make_unique<ui::Dialog>(res::IDD_ABOUTBOX);
        // No messages are run between posting and destroying, so the task is still waiting when
        // its dialog goes; the Pump afterwards gives it the chance to run.
        gone->Post([&] { ranAfterDestroy = true; });
        gone.reset();
    }
    Pump(200);
    Print("posted-after-destroy-ran", YesNo(ranAfterDestroy));
    return 0;
}

// The message box's visible buttons (text|id, the default one marked) and whether it shows an
// icon; then answers it with Enter.
std::string DescribeBoxAndPressEnter(const wchar_t* caption, HWND owner)
{
    // Looks up to 100 times, 20 ms apart, so for about two seconds. Sleep runs no messages: on the
    // box's own thread this works because the function is called from the box's loop, when the
    // window already exists.
    HWND box = nullptr;
    for (int i = 0; i < 100 && box == nullptr; ++i) {
        box = ::FindWindowW(L"#32770", caption);
        if (box == nullptr) {
            ::Sleep(20);
        }
    }
    if (box == nullptr) {
        return "no box";
    }
    std::string description = "owner:" + YesNo(::GetWindow(box, GW_OWNER) == owner);
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        const auto style = static_cast<DWORD>(::GetWindowLongW(child, GWL_STYLE));
        // Hidden children are passed over, so the description names just what a user would see.
        if (!(style & WS_VISIBLE)) {
            continue;
        }
        if (ClassName(child) == L"Button") {
            description +=
                " button:" + U8(Text(child)) + ((style & 0x0F) == BS_DEFPUSHBUTTON ? "*" : "");
        } else if (ClassName(child) == L"Static" && (style & SS_TYPEMASK) == SS_ICON) {
            const auto icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
            // The system's stock icons are shared: LoadIcon gives the same handle each time, so
            // comparing handles is enough to recognise them, and they must not be destroyed.
            if (icon == ::LoadIconW(nullptr, IDI_INFORMATION)) {
                description += " icon:information";
            } else if (icon == ::LoadIconW(nullptr, IDI_WARNING)) {
                description += " icon:warning";
            } else if (icon != nullptr) {
                description += " icon:other";
            }
        }
    }
    // The box's own loop takes the key.
    ::SetForegroundWindow(box);
    // The key is merely queued here. The box takes it after this function has returned to its
    // loop, so the description is complete before the box closes. Enter picks the default button,
    // which makes the answer a second check of the default.
    SendKey(VK_RETURN);
    return description;
}

int Boxes()
{
    ui::Win32MessageBoxes boxes;
    ui::Dialog main(res::IDD_CORVANE_DIALOG);
    main.Create();
    Pump(100);
    const HWND owner = win32::DialogHandle(main);
    std::string seen;
    const auto describeSoon = [&](const wchar_t* caption) {
        // Posted before the box opens and run in the box's own loop, while the caller is blocked.
        // The caption and owner are copied because the parameter is gone by then; the caption is a
        // bare pointer, so it must be text that lasts, such as a literal.
        main.Post([&seen, caption, owner] { seen = DescribeBoxAndPressEnter(caption, owner); });
    };
    describeSoon(L"Ask yes");
    const ui::Answer yes = boxes.AskYesNo(&main, u"Quit?", u"Ask yes", ui::Answer::Yes);
    Print("ask-default-yes", seen + " answer:" + (yes == ui::Answer::Yes ? "yes" : "no"));
    describeSoon(L"Ask no");
    const ui::Answer no = boxes.AskYesNo(&main, u"Quit?", u"Ask no", ui::Answer::No);
    Print("ask-default-no", seen + " answer:" + (no == ui::Answer::Yes ? "yes" : "no"));
    describeSoon(L"Info Müller");
    boxes.Inform(&main, u"Saved in Müller.", u"Info Müller");
    Print("inform", seen);
    describeSoon(L"Warning");
    boxes.Warn(&main, u"Careful.", u"Warning");
    Print("warn", seen);
    return 0;
}

int LayoutChanges()
{
    ui::Dialog main(res::IDD_CORVANE_DIALOG);
    main.SetMenu(res::IDR_MENU);
    int layouts = 0;
    main.OnLayout([&layouts] { ++layouts; });
    main.Create();
    Pump(200);
    const HWND hwnd = win32::DialogHandle(main);
    const HWND list = win32::ControlHandle(main, res::IDC_RECORDINGS_LIST);
    const HWND button = win32::ControlHandle(main, res::IDC_RECORD_BUTTON);
    // The numbered rectangles are successive states: 0 as opened, 1 with the notice or after
    // enlarging, 2 with the strip. Later differences are taken against 0 or the state just before.
    const RECT window0 = WindowRect(hwnd);
    const RECT client0 = Client(hwnd);
    const RECT list0 = ClientRect(list);
    Print("client", Rect(client0));
    Print("list", Rect(list0));
    // The template's position of the list in dialog units, converted and compared with where the
    // list really stands.
    Print("list-at-its-units",
          YesNo(Rect(list0) == Rect(win32::DialogUnitsToPixels(main, 7, 15, 163, 171))));

    // A notice below the controls, wrapped to the width; the dialog grows to hold it.
    const std::u16string notice =
        u"The input \"Müller\" is not available; recording uses the default input instead. "
        u"Choose another one in Options.";
    main.ShowNotice(notice);
    Pump(100);
    HWND noticeHwnd = nullptr;
    for (HWND child = ::GetWindow(hwnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        // The notice's window has no id known here, so it is found by its text, converted to UTF-8
        // on both sides because the string types differ.
        if (U8(Text(child)) == U8(notice)) {
            noticeHwnd = child;
        }
    }
    const RECT client1 = Client(hwnd);
    Print("notice", U8(main.Notice()));
    Print("notice-window", YesNo(noticeHwnd != nullptr && ::IsWindowVisible(noticeHwnd)));
    const RECT noticeRect = noticeHwnd != nullptr ? ClientRect(noticeHwnd) : RECT{};
    Print("notice-rect", Rect(noticeRect));
    Print("notice-grown-by", std::to_string((client1.bottom - client0.bottom)));
    Print("notice-below-controls",
          YesNo(noticeRect.top >= list0.bottom && noticeRect.bottom <= client1.bottom));
    const HDC dc = ::GetDC(hwnd);
    TEXTMETRICW metrics{};
    // The dialog's font must be selected, or the metrics would be those of the context's default
    // font. Dividing the notice's height by the line height gives whole lines: 32 pixels at 16 a
    // line are 2.
    const HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    Print("notice-lines", std::to_string((noticeRect.bottom - noticeRect.top) / metrics.tmHeight));
    Print("list-unmoved", YesNo(Rect(ClientRect(list)) == Rect(list0)));

    // The bottom strip below the notice, across the width.
    const HWND strip = ::CreateWindowExW(0, L"STATIC", L"strip", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                         hwnd, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    win32::SetBottomStrip(main, strip, 40);
    Pump(100);
    const RECT client2 = Client(hwnd);
    Print("strip-grown-by", std::to_string(client2.bottom - client1.bottom));
    Print("strip-rect", Rect(ClientRect(strip)));
    Print("strip-below-notice", YesNo(ClientRect(strip).top >= ClientRect(noticeHwnd).bottom));
    main.ShowNotice(u"");
    // The strip is detached before its window is destroyed below, so that the dialog no longer
    // lays out a window that is gone. With the notice removed too, the window and client area are
    // compared with their first state.
    win32::SetBottomStrip(main, nullptr, 0);
    Pump(100);
    Print("notice-after-removal", U8(main.Notice()) + "|");
    Print("back-to-start",
          YesNo(Rect(WindowRect(hwnd)) == Rect(window0) && Rect(Client(hwnd)) == Rect(client0)));
    ::DestroyWindow(strip);

    // Enlarged by the user: the list takes the room, the button and the label keep to the right.
    layouts = 0;
    const RECT button0 = ClientRect(button);
    ::SetWindowPos(hwnd, nullptr, 0, 0, window0.right - window0.left + 100,
                   window0.bottom - window0.top + 80, SWP_NOMOVE | SWP_NOZORDER);
    Pump(100);
    const RECT list1 = ClientRect(list);
    const RECT button1 = ClientRect(button);
    // The window grows by 100 and 80 pixels, so a list that takes the whole gain prints "100,80".
    Print("resized-list",
          std::to_string(list1.right - list1.left - (list0.right - list0.left)) + "," +
              std::to_string(list1.bottom - list1.top - (list0.bottom - list0.top)));
    // Prints the change of left, top and width: a button that keeps to the right edge without
    // growing gives "100,0,0".
    Print("resized-button",
          std::to_string(button1.left - button0.left) + "," +
              std::to_string(button1.top - button0.top) + "," +
              std::to_string(button1.right - button1.left - (button0.right - button0.left)));
    Print("layout-listener", YesNo(layouts > 0));
    // An enlarged window keeps its size when a notice comes and goes.
    const RECT enlarged = WindowRect(hwnd);
    main.ShowNotice(u"A notice.");
    main.ShowNotice(u"");
    Pump(100);
    Print("enlarged-kept", YesNo(Rect(WindowRect(hwnd)) == Rect(enlarged)));
    // Never smaller than the template.
    MINMAXINFO info{};
    ::SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The message was sent by hand with a zeroed structure, so a minimum other than 0 was put
    // there by the dialog itself.
    Print("minimum-is-start", YesNo(info.ptMinTrackSize.x == window0.right - window0.left &&
                                    info.ptMinTrackSize.y == window0.bottom - window0.top));
    ::SetWindowPos(hwnd, nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
    Pump(100);
    // A size of 100 by 100 was asked for, and the size reached is printed beside the starting one,
    // so the output shows the limit at work and not merely announced.
    Print("shrunk-to", std::to_string(WindowRect(hwnd).right - WindowRect(hwnd).left) + "," +
                           std::to_string(WindowRect(hwnd).bottom - WindowRect(hwnd).top) + " of " +
                           std::to_string(window0.right - window0.left) + "," +
                           std::to_string(window0.bottom - window0.top));

    // A notice in a dialog of fixed size grows it as well.
    ui::Dialog options(res::IDD_OPTIONS);
    options.Create();
    const RECT optionsClient = Client(win32::DialogHandle(options));
    options.ShowNotice(u"Saved.");
    Pump(100);
    Print("fixed-dialog-grown",
          YesNo(Client(win32::DialogHandle(options)).bottom > optionsClient.bottom));

    // Too large for the screen at its font's size: built with a smaller size of it that fits.
    res::DialogTemplate large;
    large.fontFace = u"Courier New";
    large.pointSize = 11;
    large.bold = true;
    // With base units of 8 by 16 pixels, 600 by 600 units alone would take a client area of 1200
    // by 1200 pixels, before the frame and caption.
    large.cx = 600;
    large.cy = 600;
    // The button ends at unit 596 of 600 in both directions. If the window were shrunk but the
    // controls were not, it would fall outside the client area, which is what the corner check
    // looks for.
    large.controls.push_back(
        {5, res::ControlKind::PushButton, u"Corner", 540, 580, 56, 16, res::style::TabStop});
    ui::Dialog big(large);
    big.Create();
    Pump(100);
    const HWND bigHwnd = win32::DialogHandle(big);
    // The work area is the screen without the task bar, so a window that fits here is not partly
    // hidden behind it.
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT bigWindow = WindowRect(bigHwnd);
    Print("large-fits", YesNo(bigWindow.left >= work.left && bigWindow.top >= work.top &&
                              bigWindow.right <= work.right && bigWindow.bottom <= work.bottom));
    const RECT corner = ClientRect(win32::ControlHandle(big, 5));
    const RECT bigClient = Client(bigHwnd);
    Print("large-corner-inside", YesNo(corner.right <= bigClient.right &&
                                       corner.bottom <= bigClient.bottom && corner.right > 0));
    const auto bigFont =
        reinterpret_cast<HFONT>(::SendMessageW(win32::ControlHandle(big, 5), WM_GETFONT, 0, 0));
    LOGFONTW bigLogFont{};
    ::GetObjectW(bigFont, sizeof bigLogFont, &bigLogFont);
    const HDC screen = ::GetDC(nullptr);
    // The pixel height that 11 points would have on this screen: at 96 dots per inch, 11 * 96 / 72
    // is 14.67, rounded to 15. The font really used has to be below that.
    const int templateHeight = ::MulDiv(11, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
    ::ReleaseDC(nullptr, screen);
    Print("large-font-smaller", YesNo(-bigLogFont.lfHeight < templateHeight));
    Print("large-font-is-dialog-font", YesNo(bigFont == win32::DialogFont(big)));
    Print("large-corner-at-its-units",
          YesNo(Rect(corner) == Rect(win32::DialogUnitsToPixels(big, 540, 580, 56, 16))));
    return 0;
}

int Busy()
{
    ui::Dialog main(res::IDD_CORVANE_DIALOG);
    main.Create();
    Pump(100);
    const HCURSOR wait = ::LoadCursorW(nullptr, IDC_WAIT);
    // Collects five answers: within the outer scope, within the inner one, after the inner has
    // ended, after the window was asked for its cursor, and after the outer has ended. The third
    // shows whether the inner scope's end takes the cursor away too early.
    std::string states;
    {
        ui::BusyCursor outer;
        states += YesNo(::GetCursor() == wait);
        {
            ui::BusyCursor inner;
            states += "," + YesNo(::GetCursor() == wait);
        }
        states += "," + YesNo(::GetCursor() == wait);
        // The window asked for its cursor (the mouse moved over it) keeps the wait cursor.
        ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
        // The arrow was set by hand just before, so a "yes" after this message can come only from
        // the way the window answers it.
        const HWND list = win32::ControlHandle(main, res::IDC_RECORDINGS_LIST);
        ::SendMessageW(list, WM_SETCURSOR, reinterpret_cast<WPARAM>(list),
                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        states += "," + YesNo(::GetCursor() == wait);
    }
    states += "," + YesNo(::GetCursor() == wait);
    Print("wait-cursor", states);
    return 0;
}

int Show(int seconds)
{
    ui::Dialog main(res::IDD_CORVANE_DIALOG);
    main.SetMenu(res::IDR_MENU);
    main.SetIcon(res::IDR_MAINFRAME);
    for (const char16_t* line :
         {u"2016-05-17 14.05.09.mp3  372 KB", u"2016-05-17 14.01.44.mp3  1,204 KB",
          u"Müller – Interview.mp3  88 KB"}) {
        main.ListAddString(res::IDC_RECORDINGS_LIST, line);
    }
    main.ListSetCurSel(res::IDC_RECORDINGS_LIST, 1);
    main.ShowControl(res::IDC_STATUS_LABEL, true);
    main.SetText(res::IDC_STATUS_LABEL, u"12");
    main.ShowNotice(u"Recording to c:\\Corvane\\ (the storage folder).");
    main.Create();
    const HWND hwnd = win32::DialogHandle(main);
    Print("icon", YesNo(::SendMessageW(hwnd, WM_GETICON, ICON_BIG, 0) != 0 &&
                        ::SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0) != 0));
    Print("icon-id", std::to_string(main.IconId()));
    Print("window", Rect(WindowRect(hwnd)));
    // Printed and flushed once the window has been created, so that a reader of the output can
    // tell when to take the picture while this process goes on waiting.
    Print("shown", "yes");
    std::fflush(stdout);
    // Ends after the given seconds, or earlier if the window is closed.
    Pump(static_cast<DWORD>(seconds) * 1000, [&main] { return !main.IsOpen(); });
    return 0;
}

// Answers as scripted and notes where it was asked to open.
class ScriptedFolderChooser final : public ui::FolderChooser {
public:
    std::optional<std::u16string> ChooseFolder(ui::Dialog* owner, std::u16string_view start,
                                               std::u16string_view caption) override
    {
        (void)owner;
        (void)caption;
        // Stored as a string of its own, because the view passed in need not stay valid after the
        // call.
        starts.emplace_back(start);
        return answer;
    }
    std::optional<std::u16string> answer;
    std::vector<std::u16string> starts;
};

// Message boxes that print what they would have said.
class PrintedMessageBoxes final : public ui::MessageBoxes {
public:
    ui::Answer AskYesNo(ui::Dialog*, std::u16string_view text, std::u16string_view,
                        ui::Answer) override
    {
        Print("question", U8(text));
        // Answers at once, without opening a window, so that no question can hold up the run; the
        // choice passed as default is ignored.
        return ui::Answer::No;
    }
    void Inform(ui::Dialog*, std::u16string_view text, std::u16string_view) override
    {
        Print("information", U8(text));
    }
    void Warn(ui::Dialog*, std::u16string_view text, std::u16string_view) override
    {
        Print("warning", U8(text));
    }
};

// The focused control by its id (a combo box's for its field), "input" for the Input row's list.
std::string FocusName(const ui::Dialog& dialog)
{
    HWND focus = ::GetFocus();
    // The field of an editable combo box is an Edit window inside it and takes the focus itself,
    // so the focus is moved up to the combo box, whose id the caller knows.
    if (focus != nullptr && ClassName(::GetParent(focus)) == L"ComboBox") {
        focus = ::GetParent(focus);
    }
    if (focus == nullptr) {
        return "none";
    }
    // A control of the dialog proper has the dialog as its parent. A combo box with another parent
    // sits in a row's own container, which here is the Input row; other windows are named by their
    // class.
    if (::GetParent(focus) != win32::DialogHandle(dialog)) {
        return ClassName(focus) == L"ComboBox" ? "input" : U8(ClassName(focus));
    }
    return std::to_string(::GetDlgCtrlID(focus));
}

// A visible window of this thread that `owner` owns: a modal dialog opened over it.
HWND OwnedWindow(HWND owner)
{
    // The enumeration callback is a plain function and cannot capture, so the owner and the result
    // travel through its data parameter. Returning FALSE stops at the first match. Only this
    // thread's windows are searched, and null means that none was found.
    struct Search {
        HWND owner;
        HWND found = nullptr;
    } search{owner};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (hwnd != s->owner && ::IsWindowVisible(hwnd) &&
                ::GetWindow(hwnd, GW_OWNER) == s->owner) {
                s->found = hwnd;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int OptionsDialog(const std::string& folder)
{
    namespace settings = corvane::settings;
    const std::u16string root = corvane::platform::Utf8ToUtf16(folder);
    settings::SettingsRecord record;
    settings::SettingsStore store(folder + "\\Corvane\\", record);
    store.LoadSettings();
    settings::InputChoiceStore choice(folder + "\\input");
    corvane::platform::NoInputList inputs;
    PrintedMessageBoxes messages;
    int dirty = 0;
    ScriptedFolderChooser chooser;
    chooser.answer = root + u"\\Chosen";
    ::CreateDirectoryW(std::wstring(chooser.answer->begin(), chooser.answer->end()).c_str(),
                       nullptr);
    {
        settings::Options options(record, store, ui::RefreshRequest(dirty), messages, choice,
                                  inputs);
        options.SetFolderChooser(chooser);
        options.Create();
        Pump(300);
        const HWND dialog = win32::DialogHandle(options);
        // Where the rows stand: the Input row's list between the Time limit and Save.
        HWND input = nullptr;
        for (HWND child = ::GetWindow(dialog, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT)) {
            // Looks for a combo box inside each child, one level down. The dialog's own combo
            // boxes are its direct children and hold no other combo box, so this finds the one in
            // the Input row's container.
            if (const HWND combo = ::FindWindowExW(child, nullptr, L"ComboBox", nullptr)) {
                input = combo;
            }
        }
        const RECT limit = WindowRect(win32::ControlHandle(options, res::IDC_TIME_LIMIT_COMBO));
        const RECT save = WindowRect(win32::ControlHandle(options, res::IDC_OPTIONS_SAVE));
        Print("input-found", YesNo(input != nullptr));
        if (input != nullptr) {
            // A combo box's window rectangle is its closed field's.
            const RECT field = WindowRect(input);
            Print("input-between", YesNo(field.top >= limit.bottom && field.bottom <= save.top));
        }
        // The client rectangle is converted to screen coordinates, because the Save button's
        // rectangle is in those as well.
        RECT client;
        ::GetClientRect(dialog, &client);
        ::MapWindowPoints(dialog, nullptr, reinterpret_cast<POINT*>(&client), 2);
        Print("save-inside", YesNo(save.bottom <= client.bottom));

        // Tab walks the controls in the order they are seen, and comes round.
        FocusOn(options, res::IDC_BITRATE_COMBO);
        std::vector<std::string> order{FocusName(options)};
        // The starting control and seven steps give eight names; with seven tab stops the last
        // name is the same as the first.
        for (int step = 0; step < 7; ++step) {
            Press(VK_TAB);
            order.push_back(FocusName(options));
        }
        Print("tab-order", Join(order));
        Press('I', {VK_MENU});
        Print("mnemonic-input", FocusName(options));

        // Browse through the stand-in: it opens at the folder typed, and its choice goes into
        // the field, which Save stores.
        options.SetText(res::IDC_FOLDER_EDIT, root + u"\\Chosen\\not yet\\");
        FocusOn(options, res::IDC_FOLDER_BROWSE);
        Press(VK_SPACE);
        Print("browse-asked", std::to_string(chooser.starts.size()));
        Print("browse-start", chooser.starts.empty() ? "" : U8(chooser.starts.front()));
        Print("browse-field", U8(options.GetText(res::IDC_FOLDER_EDIT)));
        FocusOn(options, res::IDC_OPTIONS_SAVE);
        Press(VK_RETURN);
        Print("saved-open", YesNo(options.IsOpen()));
    }
    {
        // A fresh record and store read the folder back, so the value must have gone through the
        // stored settings and cannot come from the record still held in memory.
        settings::SettingsRecord loaded;
        settings::SettingsStore reloaded(folder + "\\Corvane\\", loaded);
        reloaded.LoadSettings();
        Print("stored-folder", U8(loaded.StorageFolder()));
    }
    {
        // The system's folder picker, over Options and with its caption; cancelled, it leaves
        // the field as it was.
        settings::Options options(record, store, ui::RefreshRequest(dirty), messages);
        options.Create();
        Pump(300);
        const HWND dialog = win32::DialogHandle(options);
        std::string caption = "none";
        int looks = 0;
        // The picker runs its own loop inside the key press below, so the timer has to be set
        // before. It looks every 100 ms, notes the caption and cancels the picker; after about ten
        // seconds without one it gives up and stops itself.
        options.SetTimer(7, 100, [&] {
            if (const HWND picker = OwnedWindow(dialog)) {
                caption = U8(Text(picker));
                ::PostMessageW(picker, WM_COMMAND, res::IDCANCEL, 0);
                options.KillTimer(7);
            } else if (++looks > 100) {
                options.KillTimer(7);
            }
        });
        options.SetText(res::IDC_FOLDER_EDIT, root);
        FocusOn(options, res::IDC_FOLDER_BROWSE);
        Press(VK_SPACE);
        // The word "none" doubles as the mark that no picker was seen yet, so this wait ends as
        // soon as a caption has been noted.
        Pump(2000, [&] { return caption != "none"; });
        Pump(300);
        Print("picker-caption", caption);
        Print("picker-field", U8(options.GetText(res::IDC_FOLDER_EDIT)));
        // Looks again for an owned window after the waiting time, since the field's text alone
        // would not show whether the picker went away.
        Print("picker-closed", YesNo(OwnedWindow(dialog) == nullptr));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Byte for byte and unbuffered, so that every fact printed is there even if Wine crashes at
    // exit.
    _setmode(_fileno(stdout), _O_BINARY);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const std::string command = argc > 1 ? argv[1] : "";
    // Stays 2 unless a command is run. Each branch also checks the number of arguments, so a known
    // command with too many or too few falls through to the usage text.
    int status = 2;
    if (command == "layout" && argc == 3) {
        status = Layout(std::atoi(argv[2]));
    } else if (command == "menu" && argc == 2) {
        status = Menu();
    } else if (command == "routing" && argc == 2) {
        status = Routing();
    } else if (command == "lists" && argc == 2) {
        status = Lists();
    } else if (command == "timers" && argc == 2) {
        status = Timers();
    } else if (command == "boxes" && argc == 2) {
        status = Boxes();
    } else if (command == "layout-changes" && argc == 2) {
        status = LayoutChanges();
    } else if (command == "busy" && argc == 2) {
        status = Busy();
    } else if (command == "show" && argc == 3) {
        status = Show(std::atoi(argv[2]));
    } else if (command == "options" && argc == 3) {
        status = OptionsDialog(argv[2]);
    } else {
        std::fprintf(stderr, "usage: corvane-ui-probe "
                             "layout ID|menu|routing|lists|timers|boxes|layout-changes|busy|"
                             "show SECONDS|options FOLDER\n");
    }
    // Printed last, also after wrong usage. If it is absent, the program ended before its command
    // had finished.
    Print("done", command);
    return status;
}
