#include "ui/win32/DialogWindow.h"

#include "resources/ResourceIds.h"
#include "ui/AnchorLayout.h"
#include "ui/ProgramChange.h"
#include "ui/win32/DialogTemplateEx.h"
#include "ui/win32/ListLineEdit.h"
#include "ui/win32/ListLineTip.h"
#include "ui/win32/MenuBar.h"
#include "ui/win32/WideString.h"
#include "ui/win32/Win32Dialog.h"

#include <algorithm>
// After windows.h (through the headers above), which it needs.
#include <commctrl.h>

namespace corvane::ui {
namespace {

// The message that runs the next posted task.
constexpr UINT kRunPostedTask = WM_APP + 1;

// Margins of the notice, in dialog units.
constexpr int kNoticeMarginX = 7;
constexpr int kNoticeMarginY = 3;
// The notice's button: no template control has this id.
constexpr int kNoticeActionId = 0x7FF0;
constexpr int kNoticeButtonHeight = 14; // dialog units

// A drop-down list shows at least this many lines, whatever height the template gives the combo
// box (its height there includes the list).
constexpr int kComboListLines = 8;

// The dialog windows alive on the window thread, to find a message's dialog.
std::vector<DialogWindow*>& LiveWindows()
{
    static std::vector<DialogWindow*> windows;
    return windows;
}

// a * b / c rounded half away from zero, as MapDialogRect rounds.
int MulDiv(int a, int b, int c)
{
    return ::MulDiv(a, b, c);
}

int Width(const RECT& r)
{
    return r.right - r.left;
}

int Height(const RECT& r)
{
    return r.bottom - r.top;
}

std::u16string WindowText(HWND hwnd)
{
    const int length = ::GetWindowTextLengthW(hwnd);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(hwnd, text.data(), length + 1)));
    return win32::FromWide(text);
}

// The list box and combo box messages share their shapes: add a line (its index, -1 on
// failure), count the lines, read a line (empty when out of range).
int AddLine(HWND control, UINT message, std::u16string_view line)
{
    const std::wstring wide = win32::ToWide(line);
    const LRESULT index =
        ::SendMessageW(control, message, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    return index < 0 ? -1 : static_cast<int>(index);
}

int CountLines(HWND control, UINT message)
{
    const LRESULT count = control != nullptr ? ::SendMessageW(control, message, 0, 0) : 0;
    return count < 0 ? 0 : static_cast<int>(count);
}

std::u16string LineText(HWND control, UINT lengthMessage, UINT textMessage, int index)
{
    if (control == nullptr || index < 0) {
        return {};
    }
    const LRESULT length = ::SendMessageW(control, lengthMessage, static_cast<WPARAM>(index), 0);
    if (length <= 0) {
        return {};
    }
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const LRESULT got = ::SendMessageW(control, textMessage, static_cast<WPARAM>(index),
                                       reinterpret_cast<LPARAM>(text.data()));
    text.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return win32::FromWide(text);
}

bool KeyDown(int key)
{
    return (::GetKeyState(key) & 0x8000) != 0;
}

bool IsClass(HWND hwnd, const wchar_t* name)
{
    wchar_t buffer[32] = {};
    return hwnd != nullptr && ::GetClassNameW(hwnd, buffer, 32) > 0 &&
           ::lstrcmpiW(buffer, name) == 0;
}

// The base units of a font: the width of the 52 letters A-Z a-z halved and rounded per pair,
// and the character height, as the dialog manager measures its font.
void MeasureFont(HWND hwnd, HFONT font, int& x, int& y)
{
    const HDC dc = ::GetDC(hwnd);
    const HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    SIZE size{};
    ::GetTextExtentPoint32W(dc, kLetters, 52, &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    x = (size.cx / 26 + 1) / 2;
    y = metrics.tmHeight;
}

HFONT MakeFont(HWND hwnd, const res::DialogTemplate& t, int halfPoints)
{
    const HDC dc = ::GetDC(hwnd);
    LOGFONTW font{};
    font.lfHeight = -MulDiv(halfPoints, ::GetDeviceCaps(dc, LOGPIXELSY), 144);
    ::ReleaseDC(hwnd, dc);
    font.lfWeight = t.bold ? FW_BOLD : FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    const std::wstring face = win32::ToWide(t.fontFace).substr(0, LF_FACESIZE - 1);
    std::copy(face.begin(), face.end(), font.lfFaceName);
    return ::CreateFontIndirectW(&font);
}

} // namespace

DialogWindow::DialogWindow(Dialog& owner, const res::DialogTemplate& dialogTemplate,
                           DialogWindow* parent)
    : owner_(owner), template_(dialogTemplate), halfPoints_(dialogTemplate.pointSize * 2)
{
    LiveWindows().push_back(this);
    ownerHwnd_ = parent != nullptr ? parent->Handle() : nullptr;
    const std::vector<std::uint16_t> blob = win32::BuildDialogTemplate(template_);
    // WM_INITDIALOG stores this object with the window and sets hwnd_.
    ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr),
                                 reinterpret_cast<LPCDLGTEMPLATEW>(blob.data()), ownerHwnd_,
                                 &DialogWindow::Procedure, reinterpret_cast<LPARAM>(this));
    if (hwnd_ == nullptr) {
        return;
    }
    for (const res::ControlTemplate& control : template_.controls) {
        entries_.push_back(Entry{control, nullptr});
    }
    // The dialog manager made the controls in the template's order, which is the order of the
    // window's children.
    HWND child = ::GetWindow(hwnd_, GW_CHILD);
    for (Entry& entry : entries_) {
        if (child != nullptr && ::GetDlgCtrlID(child) == entry.tmpl.id) {
            entry.hwnd = child;
            child = ::GetWindow(child, GW_HWNDNEXT);
        } else if (entry.tmpl.id != -1) {
            entry.hwnd = ::GetDlgItem(hwnd_, entry.tmpl.id);
        }
        if (entry.tmpl.id != -1 && entry.hwnd != nullptr) {
            byId_.emplace(entry.tmpl.id, entry.hwnd);
        }
    }
    templateFont_ = reinterpret_cast<HFONT>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0));
    font_ = templateFont_;
    RECT units{0, 0, 4, 8};
    ::MapDialogRect(hwnd_, &units);
    templateUnits_ = Units{units.right, units.bottom};
    units_ = templateUnits_;
    LayOut();
}

DialogWindow::~DialogWindow()
{
    auto& live = LiveWindows();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    lineEdit_.reset();
    listTips_.clear();
    if (hwnd_ != nullptr) {
        if (ownerDisabled_) {
            ::EnableWindow(ownerHwnd_, TRUE);
        }
        const HWND hwnd = hwnd_;
        ::SetMenu(hwnd, nullptr); // the menu bar is ours to destroy
        ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        hwnd_ = nullptr;
        ::DestroyWindow(hwnd);
    }
    if (bigIcon_ != nullptr) {
        ::DestroyIcon(bigIcon_);
    }
    if (smallIcon_ != nullptr) {
        ::DestroyIcon(smallIcon_);
    }
    if (ownedFont_ != nullptr) {
        ::DeleteObject(ownedFont_);
    }
}

DialogWindow* DialogWindow::FromHandle(HWND hwnd)
{
    for (DialogWindow* window : LiveWindows()) {
        if (window->hwnd_ == hwnd && hwnd != nullptr) {
            return window;
        }
    }
    return nullptr;
}

INT_PTR CALLBACK DialogWindow::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<DialogWindow*>(lParam);
        ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        self->hwnd_ = hwnd;
        return FALSE; // the focus is given when the dialog is shown
    }
    auto* self = reinterpret_cast<DialogWindow*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
    if (self == nullptr) {
        return FALSE;
    }
    if (message == WM_COMMAND) {
        // The handler may destroy the dialog: nothing of it is touched afterwards.
        self->HandleCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return TRUE;
    }
    LRESULT result = 0;
    if (!self->HandleMessage(message, wParam, lParam, result)) {
        return FALSE;
    }
    ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
    return TRUE;
}

bool DialogWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_TIMER:
        for (const auto& [timerId, timer] : timers_) {
            if (timer.win32Id == wParam) {
                // A copy: the handler may restart or kill its own timer.
                const Handler handler = timer.handler;
                if (handler) {
                    handler();
                }
                break;
            }
        }
        return true;
    case kRunPostedTask:
        if (!posted_.empty()) {
            const Handler task = std::move(posted_.front());
            posted_.pop_front();
            if (task) {
                task();
            }
        }
        return true;
    case WM_CLOSE:
        owner_.SendCommand(res::IDCANCEL);
        return true;
    case WM_SIZE:
        if (wParam != SIZE_MINIMIZED) {
            ArrangeChildren();
        }
        return false;
    case WM_GETMINMAXINFO:
        if (template_.resizable && sized_) {
            MinimumTrackSize(*reinterpret_cast<MINMAXINFO*>(lParam));
            return true;
        }
        return false;
    case WM_SETCURSOR:
        if (win32::BusyCursorShown()) {
            ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
            result = TRUE;
            return true;
        }
        return false;
    case WM_DESTROY:
        // Destroyed with its owner: the menu bar stays ours to destroy.
        ::SetMenu(hwnd_, nullptr);
        return false;
    case WM_NCDESTROY:
        hwnd_ = nullptr;
        entries_.clear();
        byId_.clear();
        noticeHwnd_ = nullptr;
        noticeButtonHwnd_ = nullptr;
        strip_ = nullptr;
        open_ = false;
        ended_ = true;
        return false;
    default:
        return false;
    }
}

void DialogWindow::HandleCommand(int id, int code, HWND control)
{
    if (control != nullptr && control == noticeButtonHwnd_) {
        if (code == BN_CLICKED && noticeAction_) {
            // A copy: the action may replace the notice, and with it itself.
            const Handler act = noticeAction_;
            act();
        }
        return;
    }
    if (control == nullptr) {
        // A menu item (code 0), a shortcut (code 1), or IDOK/IDCANCEL of the keyboard interface.
        if (code == 0 || code == 1) {
            owner_.SendCommand(id);
        }
        return;
    }
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [control](const Entry& e) { return e.hwnd == control; });
    if (it == entries_.end() || it->tmpl.id != id) {
        return;
    }
    switch (it->tmpl.kind) {
    case res::ControlKind::PushButton:
        if (code == BN_CLICKED) {
            owner_.SendCommand(id);
        }
        break;
    case res::ControlKind::ListBox:
        if (code == LBN_SELCHANGE && !programChange_) {
            owner_.NotifySelChange(id);
        }
        break;
    case res::ControlKind::ComboBox:
        if (code == CBN_SELCHANGE && !programChange_) {
            owner_.NotifySelChange(id);
        } else if (code == CBN_EDITCHANGE && !programChange_) {
            owner_.NotifyEditChange(id);
        }
        break;
    case res::ControlKind::Edit:
        // A change by the program is reported as well as one by the user, so that whatever
        // follows the field stays in step however its text was set.
        if (code == EN_CHANGE) {
            owner_.NotifyEditChange(id);
        }
        break;
    case res::ControlKind::StaticText:
    case res::ControlKind::StaticIcon:
        break;
    }
}

bool DialogWindow::PreTranslate(MSG& message)
{
    if (hwnd_ == nullptr) {
        return false;
    }
    const bool keyDown = message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN;
    const bool inTextField = IsClass(::GetFocus(), L"Edit");
    const bool modified = KeyDown(VK_CONTROL) || KeyDown(VK_MENU) || KeyDown(VK_SHIFT);
    if (stripTakesSpace_ && message.wParam == VK_SPACE && !inTextField && !modified &&
        (message.message == WM_KEYDOWN || message.message == WM_KEYUP ||
         message.message == WM_CHAR) &&
        ::IsWindow(strip_)) {
        // The release too, or a button with the focus would click on it.
        if (message.message == WM_KEYDOWN) {
            ::SendMessageW(strip_, WM_KEYDOWN, VK_SPACE, message.lParam);
        }
        return true;
    }
    if (keyDown && menu_ != nullptr && menu_->Accelerators() != nullptr) {
        // A key without Ctrl or Alt (Delete, say) is the edit field's own while it has the focus,
        // and so are its Ctrl keys of the clipboard and of undo (Ctrl+C copies its text).
        const bool plain = !KeyDown(VK_CONTROL) && !KeyDown(VK_MENU);
        const WPARAM key = message.wParam;
        const bool editKey = KeyDown(VK_CONTROL) && !KeyDown(VK_MENU) &&
                             (key == 'C' || key == 'X' || key == 'V' || key == 'Z' || key == 'A' ||
                              key == VK_INSERT);
        if (!((plain || editKey) && inTextField) &&
            ::TranslateAcceleratorW(hwnd_, menu_->Accelerators(), &message) != 0) {
            return true;
        }
    }
    const bool lineEditing = lineEdit_ != nullptr && ::GetFocus() == lineEdit_->Field();
    // The field over a list line takes Enter itself, through the dialog manager.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && !lineEditing &&
        !KeyDown(VK_CONTROL) && !KeyDown(VK_MENU) && !KeyDown(VK_SHIFT)) {
        const HWND focus = ::GetFocus();
        const HWND combo = IsClass(::GetParent(focus), L"ComboBox") ? ::GetParent(focus) : focus;
        // An open drop-down list takes Enter itself (it picks the line).
        if (!(IsClass(combo, L"ComboBox") && ::SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0))) {
            const auto button =
                std::find_if(entries_.begin(), entries_.end(), [focus](const Entry& e) {
                    return e.hwnd == focus && e.tmpl.kind == res::ControlKind::PushButton &&
                           e.tmpl.id != -1;
                });
            const auto style = static_cast<DWORD>(::GetWindowLongW(focus, GWL_STYLE)) & 0x0F;
            if (button != entries_.end()) {
                if (::IsWindowEnabled(focus)) {
                    owner_.SendCommand(button->tmpl.id);
                }
            } else if (::IsChild(hwnd_, focus) && IsClass(focus, L"Button") &&
                       (style == BS_PUSHBUTTON || style == BS_DEFPUSHBUTTON)) {
                // A push button of the bottom strip's: its own handler takes the click.
                ::SendMessageW(focus, BM_CLICK, 0, 0);
            } else {
                const int id = DefaultButtonId();
                const HWND def = Control(id);
                // A disabled default button takes no Enter.
                if (def == nullptr || ::IsWindowEnabled(def)) {
                    owner_.SendCommand(id);
                }
            }
            return true;
        }
    }
    return ::IsDialogMessageW(hwnd_, &message) != FALSE;
}

int DialogWindow::DefaultButtonId() const
{
    for (const Entry& e : entries_) {
        if (e.tmpl.kind == res::ControlKind::PushButton &&
            (e.tmpl.styles & res::style::DefaultButton)) {
            return e.tmpl.id;
        }
    }
    return res::IDOK;
}

void DialogWindow::Initialise()
{
    if (owner_.OnInitDialog()) {
        focusFirst_ = true;
    }
}

void DialogWindow::ShowWindowFirstTime()
{
    if (hwnd_ == nullptr) {
        return;
    }
    if (!shownOnce_) {
        shownOnce_ = true;
        LayOut();
        // Centred over the owner, or on the screen.
        RECT window;
        ::GetWindowRect(hwnd_, &window);
        RECT over = WorkArea();
        if (ownerHwnd_ != nullptr && ::IsWindowVisible(ownerHwnd_) && !::IsIconic(ownerHwnd_)) {
            ::GetWindowRect(ownerHwnd_, &over);
        }
        const int x = over.left + (Width(over) - Width(window)) / 2;
        const int y = over.top + (Height(over) - Height(window)) / 2;
        ::SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetForegroundWindow(hwnd_);
    KeepOnScreen();
    open_ = true;
    if (focusFirst_) {
        focusFirst_ = false;
        for (const Entry& e : entries_) {
            if ((e.tmpl.styles & res::style::TabStop) &&
                (::GetWindowLongW(e.hwnd, GWL_STYLE) & WS_VISIBLE) && ::IsWindowEnabled(e.hwnd)) {
                ::SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(e.hwnd), TRUE);
                break;
            }
        }
    }
}

int DialogWindow::DoModal()
{
    if (hwnd_ == nullptr) {
        return -1;
    }
    ended_ = false;
    modal_ = true;
    Initialise();
    if (!ended_ && hwnd_ != nullptr) {
        if (ownerHwnd_ != nullptr && ::IsWindowEnabled(ownerHwnd_)) {
            ::EnableWindow(ownerHwnd_, FALSE);
            ownerDisabled_ = true;
        }
        ShowWindowFirstTime();
        MSG message;
        while (!ended_ && hwnd_ != nullptr) {
            const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
            if (got == -1) {
                break;
            }
            if (got == 0) {
                // The program quits: the loop that owns the thread sees the quit too.
                ::PostQuitMessage(static_cast<int>(message.wParam));
                if (!ended_) {
                    EndDialog(res::IDCANCEL);
                }
                break;
            }
            if (!win32::PreTranslateMessage(message)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
        }
    }
    modal_ = false;
    if (ownerDisabled_) {
        ::EnableWindow(ownerHwnd_, TRUE);
        ownerDisabled_ = false;
    }
    return result_;
}

void DialogWindow::Create()
{
    ended_ = false;
    Initialise();
    if (!ended_) {
        ShowWindowFirstTime();
    }
}

void DialogWindow::EndDialog(int result)
{
    result_ = result;
    open_ = false;
    ended_ = true;
    if (hwnd_ == nullptr) {
        return;
    }
    // The owner is enabled before this one hides, so that it is the window activated next.
    if (ownerDisabled_) {
        ::EnableWindow(ownerHwnd_, TRUE);
        ownerDisabled_ = false;
    }
    ::ShowWindow(hwnd_, SW_HIDE);
    // Wakes a modal loop that waits for a message.
    ::PostMessageW(hwnd_, WM_NULL, 0, 0);
}

HWND DialogWindow::Control(int id) const
{
    const auto it = byId_.find(id);
    return it != byId_.end() ? it->second : nullptr;
}

const DialogWindow::Entry* DialogWindow::Find(int id) const
{
    const HWND hwnd = Control(id);
    for (const Entry& e : entries_) {
        if (e.hwnd == hwnd && hwnd != nullptr) {
            return &e;
        }
    }
    return nullptr;
}

HWND DialogWindow::ControlOfKind(int id, res::ControlKind kind) const
{
    const Entry* e = Find(id);
    return e != nullptr && e->tmpl.kind == kind ? e->hwnd : nullptr;
}

bool DialogWindow::HasControl(int id) const
{
    return Control(id) != nullptr;
}

void DialogWindow::SetText(int id, std::u16string_view text)
{
    const Entry* e = Find(id);
    if (e == nullptr || e->tmpl.kind == res::ControlKind::ListBox ||
        e->tmpl.kind == res::ControlKind::StaticIcon) {
        return;
    }
    const std::wstring wide = win32::ToWide(text);
    if (e->tmpl.kind == res::ControlKind::ComboBox) {
        ProgramChange change(programChange_);
        if ((e->tmpl.styles & res::style::DropList) != 0) {
            // A field that cannot be typed in shows the item chosen, or none.
            const LRESULT index =
                ::SendMessageW(e->hwnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>(wide.c_str()));
            ::SendMessageW(e->hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
        } else {
            ::SetWindowTextW(e->hwnd, wide.c_str());
        }
    } else {
        ::SetWindowTextW(e->hwnd, wide.c_str());
    }
}

std::u16string DialogWindow::GetText(int id) const
{
    const Entry* e = Find(id);
    if (e == nullptr || e->tmpl.kind == res::ControlKind::ListBox ||
        e->tmpl.kind == res::ControlKind::StaticIcon) {
        return {};
    }
    return WindowText(e->hwnd);
}

void DialogWindow::ShowControl(int id, bool show)
{
    if (const HWND c = Control(id)) {
        ::ShowWindow(c, show ? SW_SHOWNA : SW_HIDE);
    }
}

bool DialogWindow::IsControlShown(int id) const
{
    const HWND c = Control(id);
    return c != nullptr && (::GetWindowLongW(c, GWL_STYLE) & WS_VISIBLE) != 0;
}

void DialogWindow::ListResetContent(int id)
{
    if (ListIsEditing(id)) {
        lineEdit_.reset();
    }
    if (const HWND list = ControlOfKind(id, res::ControlKind::ListBox)) {
        ProgramChange change(programChange_);
        ::SendMessageW(list, LB_RESETCONTENT, 0, 0);
    }
}

int DialogWindow::ListAddString(int id, std::u16string_view line)
{
    const HWND list = ControlOfKind(id, res::ControlKind::ListBox);
    if (list == nullptr) {
        return -1;
    }
    ProgramChange change(programChange_);
    return AddLine(list, LB_ADDSTRING, line);
}

int DialogWindow::ListGetCount(int id) const
{
    return CountLines(ControlOfKind(id, res::ControlKind::ListBox), LB_GETCOUNT);
}

int DialogWindow::ListGetCurSel(int id) const
{
    const HWND list = ControlOfKind(id, res::ControlKind::ListBox);
    const LRESULT index = list != nullptr ? ::SendMessageW(list, LB_GETCURSEL, 0, 0) : LB_ERR;
    return index < 0 ? -1 : static_cast<int>(index);
}

std::u16string DialogWindow::ListGetText(int id, int index) const
{
    return LineText(ControlOfKind(id, res::ControlKind::ListBox), LB_GETTEXTLEN, LB_GETTEXT, index);
}

void DialogWindow::ListSetCurSel(int id, int index)
{
    const HWND list = ControlOfKind(id, res::ControlKind::ListBox);
    if (list == nullptr) {
        return;
    }
    ProgramChange change(programChange_);
    const bool inRange = index >= 0 && index < ListGetCount(id);
    ::SendMessageW(list, LB_SETCURSEL,
                   inRange ? static_cast<WPARAM>(index) : static_cast<WPARAM>(-1), 0);
}

void DialogWindow::ListOnToolTip(int id, std::function<std::u16string(int)> tip)
{
    const HWND list = ControlOfKind(id, res::ControlKind::ListBox);
    if (list == nullptr) {
        return;
    }
    const auto it = std::find_if(listTips_.begin(), listTips_.end(),
                                 [list](const auto& t) { return t->List() == list; });
    if (!tip) {
        if (it != listTips_.end()) {
            listTips_.erase(it);
        }
    } else if (it != listTips_.end()) {
        (*it)->SetSource(std::move(tip));
    } else {
        listTips_.push_back(std::make_unique<win32::ListLineTip>(list, std::move(tip)));
    }
}

bool DialogWindow::ListEditLine(int id, int index, std::u16string_view text,
                                std::function<void(std::u16string)> done)
{
    const HWND list = ControlOfKind(id, res::ControlKind::ListBox);
    if (list == nullptr || index < 0 || index >= ListGetCount(id)) {
        return false;
    }
    lineEdit_.reset();
    // Closing lets go of the field before `done` runs, which may open another.
    lineEdit_ = win32::ListLineEdit::Open(list, index, text, std::move(done),
                                          [this] { lineEdit_.reset(); });
    return lineEdit_ != nullptr;
}

bool DialogWindow::ListIsEditing(int id) const
{
    const HWND list = ControlOfKind(id, res::ControlKind::ListBox);
    return lineEdit_ != nullptr && list != nullptr && lineEdit_->List() == list &&
           lineEdit_->Field() != nullptr;
}

void DialogWindow::ListFreeze(int id, bool frozen)
{
    const HWND list = ControlOfKind(id, res::ControlKind::ListBox);
    if (list == nullptr) {
        return;
    }
    ::SendMessageW(list, WM_SETREDRAW, frozen ? FALSE : TRUE, 0);
    if (!frozen) {
        ::RedrawWindow(list, nullptr, nullptr,
                       RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

int DialogWindow::ComboAddString(int id, std::u16string_view item)
{
    const HWND combo = ControlOfKind(id, res::ControlKind::ComboBox);
    if (combo == nullptr) {
        return -1;
    }
    ProgramChange change(programChange_);
    return AddLine(combo, CB_ADDSTRING, item);
}

int DialogWindow::ComboGetCount(int id) const
{
    return CountLines(ControlOfKind(id, res::ControlKind::ComboBox), CB_GETCOUNT);
}

std::u16string DialogWindow::ComboGetItem(int id, int index) const
{
    return LineText(ControlOfKind(id, res::ControlKind::ComboBox), CB_GETLBTEXTLEN, CB_GETLBTEXT,
                    index);
}

void DialogWindow::SetTimer(int timerId, int periodMs, Handler handler)
{
    if (hwnd_ == nullptr) {
        return;
    }
    // The system's timer ids are our own, one per timer id of the program's for the window's life.
    auto it = timers_.find(timerId);
    if (it == timers_.end()) {
        it = timers_.emplace(timerId, Timer{nextTimerId_++, nullptr}).first;
    }
    it->second.handler = std::move(handler);
    const UINT period = static_cast<UINT>(std::max(periodMs, 0));
    if (::SetTimer(hwnd_, it->second.win32Id, std::max<UINT>(period, USER_TIMER_MINIMUM),
                   nullptr) == 0) {
        timers_.erase(it);
    }
}

void DialogWindow::KillTimer(int timerId)
{
    const auto it = timers_.find(timerId);
    if (it == timers_.end()) {
        return;
    }
    if (hwnd_ != nullptr) {
        ::KillTimer(hwnd_, it->second.win32Id);
    }
    timers_.erase(it);
}

bool DialogWindow::HasTimer(int timerId) const
{
    return hwnd_ != nullptr && timers_.count(timerId) != 0;
}

void DialogWindow::Post(Handler task)
{
    if (hwnd_ == nullptr) {
        return;
    }
    posted_.push_back(std::move(task));
    if (!::PostMessageW(hwnd_, kRunPostedTask, 0, 0)) {
        posted_.pop_back();
    }
}

bool DialogWindow::SetMenu(int menuId)
{
    if (menu_ != nullptr && menuId == menuId_) {
        return true;
    }
    const res::MenuTemplate* menu = res::FindMenuTemplate(menuId);
    if (menu == nullptr || hwnd_ == nullptr) {
        return false;
    }
    auto bar = std::make_unique<win32::MenuBar>(*menu);
    ::SetMenu(hwnd_, bar->Menu());
    menu_ = std::move(bar); // the one before, now detached, is destroyed
    menuId_ = menuId;
    ::DrawMenuBar(hwnd_);
    LayOut();
    return true;
}

void DialogWindow::SetMenuItem(int command, std::u16string_view text, bool enabled)
{
    const res::MenuTemplate* menu = res::FindMenuTemplate(menuId_);
    if (menu_ == nullptr || menu == nullptr) {
        return;
    }
    // The shortcut is shown after a tab, as the menu bar was made.
    std::u16string shown(text);
    for (const res::PopupTemplate& popup : menu->popups) {
        for (const res::MenuItemTemplate& item : popup.items) {
            if (item.command == command && !item.shortcut.empty()) {
                shown += u"\t" + item.shortcut;
            }
        }
    }
    std::wstring wide = win32::ToWide(shown);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING | MIIM_STATE;
    info.fState = enabled ? MFS_ENABLED : MFS_DISABLED;
    info.dwTypeData = wide.data();
    ::SetMenuItemInfoW(menu_->Menu(), static_cast<UINT>(command), FALSE, &info);
    ::DrawMenuBar(hwnd_);
}

void DialogWindow::EnableControl(int id, bool enabled)
{
    if (const HWND c = Control(id)) {
        ::EnableWindow(c, enabled ? TRUE : FALSE);
    }
}

bool DialogWindow::IsControlEnabled(int id) const
{
    const HWND c = Control(id);
    return c != nullptr && ::IsWindowEnabled(c) != FALSE;
}

void DialogWindow::SetCaption(std::u16string_view caption)
{
    if (hwnd_ != nullptr) {
        ::SetWindowTextW(hwnd_, win32::ToWide(caption).c_str());
    }
}

std::u16string DialogWindow::Caption() const
{
    return hwnd_ != nullptr ? WindowText(hwnd_) : std::u16string();
}

void DialogWindow::SetIcon(int iconId)
{
    iconId_ = iconId;
    if (hwnd_ == nullptr) {
        return;
    }
    const HICON big = win32::LoadIconImage(iconId, ::GetSystemMetrics(SM_CXICON));
    const HICON smallIcon = win32::LoadIconImage(iconId, ::GetSystemMetrics(SM_CXSMICON));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    if (bigIcon_ != nullptr) {
        ::DestroyIcon(bigIcon_);
    }
    if (smallIcon_ != nullptr) {
        ::DestroyIcon(smallIcon_);
    }
    bigIcon_ = big;
    smallIcon_ = smallIcon;
}

void DialogWindow::ShowNotice(std::u16string_view text, std::u16string_view actionText,
                              Handler action)
{
    if (hwnd_ == nullptr) {
        return;
    }
    notice_ = std::u16string(text);
    noticeAction_ = std::move(action);
    noticeActionText_ = noticeAction_ ? std::u16string(actionText) : std::u16string();
    if (noticeHwnd_ == nullptr && !notice_.empty()) {
        // Plain text: a path with "&" in it shows as it is.
        noticeHwnd_ =
            ::CreateWindowExW(WS_EX_STATICEDGE, L"STATIC", L"", WS_CHILD | SS_LEFT | SS_NOPREFIX, 0,
                              0, 0, 0, hwnd_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(noticeHwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    if (noticeButtonHwnd_ == nullptr && !noticeActionText_.empty()) {
        noticeButtonHwnd_ =
            ::CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
                              hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNoticeActionId)),
                              ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(noticeButtonHwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    if (noticeHwnd_ != nullptr) {
        ::SetWindowTextW(noticeHwnd_, win32::ToWide(notice_).c_str());
        ::ShowWindow(noticeHwnd_, notice_.empty() ? SW_HIDE : SW_SHOWNA);
    }
    if (noticeButtonHwnd_ != nullptr) {
        ::SetWindowTextW(noticeButtonHwnd_, win32::ToWide(noticeActionText_).c_str());
        ::ShowWindow(noticeButtonHwnd_,
                     notice_.empty() || noticeActionText_.empty() ? SW_HIDE : SW_SHOWNA);
    }
    LayOut();
}

bool DialogWindow::ClickNoticeAction()
{
    if (notice_.empty() || noticeActionText_.empty() || noticeButtonHwnd_ == nullptr) {
        return false;
    }
    HandleCommand(kNoticeActionId, BN_CLICKED, noticeButtonHwnd_);
    return true;
}

int DialogWindow::NoticeButtonWidth() const
{
    if (notice_.empty() || noticeActionText_.empty() || noticeButtonHwnd_ == nullptr) {
        return 0;
    }
    SIZE ideal{};
    if (::SendMessageW(noticeButtonHwnd_, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)) ==
            FALSE ||
        ideal.cx <= 0) {
        ideal.cx = MulDiv(40, units_.x, 4);
    }
    return std::max<int>(ideal.cx + MulDiv(8, units_.x, 4), MulDiv(40, units_.x, 4));
}

void DialogWindow::OnLayout(Handler listener)
{
    layoutListener_ = std::move(listener);
}

void DialogWindow::SetBottomStrip(HWND strip, int heightPixels, bool takesSpace)
{
    strip_ = strip;
    stripTakesSpace_ = strip != nullptr && takesSpace;
    stripHeight_ = strip != nullptr ? std::max(heightPixels, 0) : 0;
    if (StripAmongControls()) {
        // The dialog manager's Tab follows the windows' z order: the strip goes after the last
        // control above it, before those it stands above.
        HWND after = HWND_TOP;
        for (const Entry& e : entries_) {
            if (e.tmpl.y < template_.stripAt) {
                after = e.hwnd;
            }
        }
        ::SetWindowPos(strip_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    LayOut();
}

bool DialogWindow::StripAmongControls() const
{
    return strip_ != nullptr && template_.stripAt > 0;
}

SIZE DialogWindow::TemplateClientSize() const
{
    return SIZE{MulDiv(template_.cx, units_.x, 4), MulDiv(template_.cy, units_.y, 8)};
}

// As MapDialogRect maps it: each edge on its own, so that controls that meet in dialog units
// meet in pixels.
RECT DialogWindow::DialogUnitsToPixels(int x, int y, int cx, int cy) const
{
    return RECT{MulDiv(x, units_.x, 4), MulDiv(y, units_.y, 8), MulDiv(x + cx, units_.x, 4),
                MulDiv(y + cy, units_.y, 8)};
}

RECT DialogWindow::TemplateRect(const res::ControlTemplate& c) const
{
    return DialogUnitsToPixels(c.x, c.y, c.cx, c.cy);
}

int DialogWindow::NoticeHeight(int clientWidth) const
{
    if (notice_.empty() || noticeHwnd_ == nullptr) {
        return 0;
    }
    const int marginX = MulDiv(kNoticeMarginX, units_.x, 4);
    const int marginY = MulDiv(kNoticeMarginY, units_.y, 8);
    const int edge = ::GetSystemMetrics(SM_CXBORDER);
    const int button = NoticeButtonWidth();
    RECT text{
        0, 0,
        std::max(1, clientWidth - 2 * marginX - 2 * edge - (button > 0 ? button + marginX : 0)), 0};
    const HDC dc = ::GetDC(noticeHwnd_);
    const HGDIOBJ old = ::SelectObject(dc, font_);
    const std::wstring wide = win32::ToWide(notice_);
    // As the static control draws it: wrapped at word breaks, tabs expanded, "&" as it is.
    ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &text,
                DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(noticeHwnd_, dc);
    const int buttonHeight = button > 0 ? MulDiv(kNoticeButtonHeight, units_.y, 8) : 0;
    return std::max<int>(Height(text) + 2 * edge, buttonHeight) + 2 * marginY;
}

SIZE DialogWindow::FrameSize() const
{
    RECT window;
    RECT client;
    ::GetWindowRect(hwnd_, &window);
    ::GetClientRect(hwnd_, &client);
    return SIZE{Width(window) - Width(client), Height(window) - Height(client)};
}

void DialogWindow::SetClientSize(SIZE client)
{
    if (::IsIconic(hwnd_) || ::IsZoomed(hwnd_)) {
        return;
    }
    // A second pass when the menu bar wrapped to another number of lines at the new width.
    for (int pass = 0; pass < 2; ++pass) {
        const SIZE frame = FrameSize();
        ::SetWindowPos(hwnd_, nullptr, 0, 0, client.cx + frame.cx, client.cy + frame.cy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT now;
        ::GetClientRect(hwnd_, &now);
        if (now.right == client.cx && now.bottom == client.cy) {
            break;
        }
    }
}

RECT DialogWindow::WorkArea() const
{
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HWND nearest = ownerHwnd_ != nullptr ? ownerHwnd_ : hwnd_;
    if (::GetMonitorInfoW(::MonitorFromWindow(nearest, MONITOR_DEFAULTTOPRIMARY), &info)) {
        return info.rcWork;
    }
    RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Uses the largest size of the template font, in half points, at which the dialog fits its
// screen's work area: the template's own size whenever that fits. True when the font changed.
bool DialogWindow::FitToScreen(SIZE frame, int extraHeight)
{
    const RECT work = WorkArea();
    const int availableX = Width(work) - frame.cx;
    const int availableY = Height(work) - frame.cy;
    constexpr int kSmallestHalfPoints = 12; // 6 points: smaller would not be legible
    const int templateHalfPoints = template_.pointSize * 2;
    int chosen = templateHalfPoints;
    HFONT chosenFont = nullptr;
    for (int halfPoints = templateHalfPoints; halfPoints >= kSmallestHalfPoints; --halfPoints) {
        Units units = templateUnits_;
        HFONT font = nullptr;
        if (halfPoints != templateHalfPoints) {
            font = MakeFont(hwnd_, template_, halfPoints);
            MeasureFont(hwnd_, font, units.x, units.y);
        }
        if (chosenFont != nullptr) {
            ::DeleteObject(chosenFont);
        }
        chosen = halfPoints;
        chosenFont = font;
        if (MulDiv(template_.cx, units.x, 4) <= availableX &&
            MulDiv(template_.cy, units.y, 8) + extraHeight <= availableY) {
            break;
        }
    }
    if (chosen == halfPoints_) {
        if (chosenFont != nullptr) {
            ::DeleteObject(chosenFont);
        }
        return false;
    }
    halfPoints_ = chosen;
    UseFont(chosenFont);
    return true;
}

void DialogWindow::UseFont(HFONT ownFont)
{
    const HFONT previous = ownedFont_;
    ownedFont_ = ownFont;
    font_ = ownFont != nullptr ? ownFont : templateFont_;
    units_ = templateUnits_;
    if (ownFont != nullptr) {
        MeasureFont(hwnd_, ownFont, units_.x, units_.y);
    }
    for (const Entry& e : entries_) {
        ::SendMessageW(e.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    if (noticeHwnd_ != nullptr) {
        ::SendMessageW(noticeHwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    if (noticeButtonHwnd_ != nullptr) {
        ::SendMessageW(noticeButtonHwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    if (lineEdit_ != nullptr && lineEdit_->Field() != nullptr) {
        ::SendMessageW(lineEdit_->Field(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    }
    if (previous != nullptr) {
        ::DeleteObject(previous);
    }
}

void DialogWindow::LayOut()
{
    if (hwnd_ == nullptr) {
        return;
    }
    const SIZE frame = FrameSize();
    const bool enlarged = template_.resizable && sized_;
    const bool refitted = FitToScreen(frame, NoticeHeight(TemplateClientSize().cx) + stripHeight_);
    const SIZE base = TemplateClientSize();
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const SIZE smallest{base.cx, base.cy + NoticeHeight(base.cx) + stripHeight_};
    SIZE wanted = smallest;
    int below = smallest.cy - base.cy;
    if (enlarged && !refitted) {
        // An enlarged dialog keeps its size; the notice and the strip add (or give back) their
        // own heights.
        below = NoticeHeight(client.right) + stripHeight_;
        wanted = SIZE{std::max(client.right, smallest.cx),
                      std::max(client.bottom + below - belowHeight_, smallest.cy)};
        const RECT work = WorkArea();
        wanted.cx = std::max(std::min<LONG>(wanted.cx, Width(work) - frame.cx), smallest.cx);
        wanted.cy = std::max(std::min<LONG>(wanted.cy, Height(work) - frame.cy), smallest.cy);
    }
    belowHeight_ = below;
    sized_ = true;
    SetClientSize(wanted);
    ArrangeChildren();
    KeepOnScreen();
}

void DialogWindow::ArrangeChildren()
{
    if (hwnd_ == nullptr) {
        return;
    }
    RECT client;
    ::GetClientRect(hwnd_, &client);
    const SIZE base = TemplateClientSize();
    const int noticeHeight = NoticeHeight(client.right);
    // A strip among the controls takes its height out of their area; one along the bottom lies
    // below them and the notice.
    const int inner = StripAmongControls() ? stripHeight_ : 0;
    const int controlsHeight =
        std::max<int>(base.cy + inner, client.bottom - noticeHeight - stripHeight_ + inner);
    const int dx = std::max<int>(0, client.right - base.cx);
    const int dy = std::max<int>(0, controlsHeight - inner - base.cy);
    HDWP positions = ::BeginDeferWindowPos(static_cast<int>(entries_.size()) + 2);
    const auto place = [&positions](HWND hwnd, int x, int y, int cx, int cy, UINT flags) {
        if (positions != nullptr) {
            positions = ::DeferWindowPos(positions, hwnd, nullptr, x, y, cx, cy,
                                         flags | SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            ::SetWindowPos(hwnd, nullptr, x, y, cx, cy, flags | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    };
    for (const Entry& e : entries_) {
        const RECT t = TemplateRect(e.tmpl);
        PixelRect r = Anchored({t.left, t.top, Width(t), Height(t)}, e.tmpl.anchors, dx, dy);
        if (inner > 0 && e.tmpl.y >= template_.stripAt) {
            r.y += inner;
        }
        UINT flags = 0;
        int height = r.height;
        if (e.tmpl.kind == res::ControlKind::StaticIcon) {
            flags = SWP_NOSIZE; // as large as its icon
        } else if (e.tmpl.kind == res::ControlKind::ComboBox) {
            const auto field = static_cast<int>(::SendMessageW(e.hwnd, CB_GETITEMHEIGHT, -1, 0));
            const auto line = static_cast<int>(::SendMessageW(e.hwnd, CB_GETITEMHEIGHT, 0, 0));
            height = std::max(height, field + 2 * ::GetSystemMetrics(SM_CYEDGE) +
                                          kComboListLines * line + 2);
        }
        place(e.hwnd, r.x, r.y, r.width, height, flags);
    }
    if (noticeHwnd_ != nullptr && noticeHeight > 0) {
        const int marginX = MulDiv(kNoticeMarginX, units_.x, 4);
        const int marginY = MulDiv(kNoticeMarginY, units_.y, 8);
        const int button = NoticeButtonWidth();
        const int textWidth = client.right - 2 * marginX - (button > 0 ? button + marginX : 0);
        place(noticeHwnd_, marginX, controlsHeight + marginY, textWidth, noticeHeight - 2 * marginY,
              0);
        if (button > 0) {
            place(noticeButtonHwnd_, client.right - marginX - button, controlsHeight + marginY,
                  button, noticeHeight - 2 * marginY, 0);
        }
    }
    if (strip_ != nullptr && stripHeight_ > 0) {
        const int top =
            inner > 0 ? MulDiv(template_.stripAt, units_.y, 8) : controlsHeight + noticeHeight;
        place(strip_, 0, top, client.right, stripHeight_, 0);
    }
    if (positions != nullptr) {
        ::EndDeferWindowPos(positions);
    }
    if (layoutListener_) {
        const Handler listener = layoutListener_;
        listener();
    }
}

// A dialog that has grown (a notice, a strip) is moved back inside its screen's work area, as
// far as it fits.
void DialogWindow::KeepOnScreen()
{
    if (!::IsWindowVisible(hwnd_) || ::IsIconic(hwnd_) || ::IsZoomed(hwnd_)) {
        return;
    }
    const RECT work = WorkArea();
    RECT frame;
    ::GetWindowRect(hwnd_, &frame);
    int dx = std::min<int>(0, work.right - frame.right);
    int dy = std::min<int>(0, work.bottom - frame.bottom);
    dx = std::max<int>(dx, work.left - frame.left);
    dy = std::max<int>(dy, work.top - frame.top);
    if (dx != 0 || dy != 0) {
        ::SetWindowPos(hwnd_, nullptr, frame.left + dx, frame.top + dy, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void DialogWindow::MinimumTrackSize(MINMAXINFO& info) const
{
    const SIZE base = TemplateClientSize();
    const SIZE frame = FrameSize();
    info.ptMinTrackSize.x = base.cx + frame.cx;
    info.ptMinTrackSize.y = base.cy + NoticeHeight(base.cx) + stripHeight_ + frame.cy;
}

} // namespace corvane::ui
