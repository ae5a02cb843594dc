#pragma once

#include "resources/Resources.h"
#include "ui/Dialog.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace corvane::ui {

namespace win32 {
class ListLineEdit;
class ListLineTip;
class MenuBar;
} // namespace win32

// The Win32 side of a ui::Dialog: a dialog window made by the system's dialog manager from an
// in-memory DLGTEMPLATEEX of the resource template, so that the dialog font, its base units
// (MapDialogRect), the tab order and the keyboard interface (IsDialogMessage) are the system's
// own. The window exists from construction to destruction (hidden until DoModal or Create), so
// every control operation works at any time. The operations are those of ui::Dialog, which
// forwards to them; what only Win32 offers is reached through ui/win32/Win32Dialog.h.
//
// Modal loops: DoModal runs a loop of its own that gives each message to the program's dialogs
// first (shortcuts, then IsDialogMessage); the owner is disabled meanwhile. Any other loop on the
// window thread (a message box's, a nested dialog's) dispatches the timers and posted tasks.
//
// Threads: the window thread only (the thread that made the window).
class DialogWindow {
public:
    using Handler = Dialog::Handler;

    // `parent` is the window of the owner's parent dialog, or nullptr; it owns this window.
    DialogWindow(Dialog& owner, const res::DialogTemplate& dialogTemplate, DialogWindow* parent);
    ~DialogWindow();
    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    Dialog& Owner() const { return owner_; }

    int DoModal();
    void Create();
    void EndDialog(int result);
    int Result() const { return result_; }
    bool IsOpen() const { return open_; }

    bool HasControl(int id) const;
    void SetText(int id, std::u16string_view text);
    std::u16string GetText(int id) const;
    void ShowControl(int id, bool show);
    bool IsControlShown(int id) const;
    void EnableControl(int id, bool enabled);
    bool IsControlEnabled(int id) const;

    void ListResetContent(int id);
    int ListAddString(int id, std::u16string_view line);
    int ListGetCount(int id) const;
    int ListGetCurSel(int id) const;
    std::u16string ListGetText(int id, int index) const;
    void ListSetCurSel(int id, int index);
    void ListFreeze(int id, bool frozen);
    void ListOnToolTip(int id, std::function<std::u16string(int)> tip);
    bool ListEditLine(int id, int index, std::u16string_view text,
                      std::function<void(std::u16string)> done);
    bool ListIsEditing(int id) const;

    int ComboAddString(int id, std::u16string_view item);
    int ComboGetCount(int id) const;
    std::u16string ComboGetItem(int id, int index) const;

    void SetTimer(int timerId, int periodMs, Handler handler);
    void KillTimer(int timerId);
    bool HasTimer(int timerId) const;
    void Post(Handler task);

    bool SetMenu(int menuId);
    void SetMenuItem(int command, std::u16string_view text, bool enabled);
    int MenuId() const { return menuId_; }
    void SetCaption(std::u16string_view caption);
    std::u16string Caption() const;
    void SetIcon(int iconId);
    int IconId() const { return iconId_; }

    void ShowNotice(std::u16string_view text, std::u16string_view actionText, Handler action);
    bool ClickNoticeAction();
    std::u16string Notice() const { return notice_; }
    void OnLayout(Handler listener);

    // Backend access (ui/win32/Win32Dialog.h).
    HWND Handle() const { return hwnd_; }
    HWND Control(int id) const; // nullptr for an unknown id
    HFONT Font() const { return font_; }
    RECT DialogUnitsToPixels(int x, int y, int cx, int cy) const;
    void SetBottomStrip(HWND strip, int heightPixels, bool takesSpace);
    // Shortcuts and the keyboard interface for a message meant for this dialog or a control in it;
    // true when the message was handled and must not be dispatched.
    bool PreTranslate(MSG& message);
    // The dialog of the program whose window is `hwnd` (nullptr for any other window).
    static DialogWindow* FromHandle(HWND hwnd);

private:
    struct Entry {
        res::ControlTemplate tmpl;
        HWND hwnd = nullptr;
    };
    // The base units of the dialog's font: x and y of MapDialogRect(0, 0, 4, 8).
    struct Units {
        int x = 0;
        int y = 0;
    };

    static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    void HandleCommand(int id, int code, HWND control);

    void Initialise();
    void ShowWindowFirstTime();
    void Finish();
    int DefaultButtonId() const;

    // Layout: the controls at their template rectangles (moved and grown by their anchors), then
    // the notice, then the bottom strip; the window sized to hold them.
    void LayOut();
    void ArrangeChildren();
    bool StripAmongControls() const; // a strip stands at the template's stripAt
    SIZE TemplateClientSize() const;
    RECT TemplateRect(const res::ControlTemplate& control) const;
    int NoticeHeight(int clientWidth) const;
    SIZE FrameSize() const; // the window's size less its client area (caption, borders, menu)
    void SetClientSize(SIZE client);
    bool FitToScreen(SIZE frame, int extraHeight);
    void UseFont(HFONT ownFont); // nullptr: the template's font
    RECT WorkArea() const;
    void KeepOnScreen();
    void MinimumTrackSize(MINMAXINFO& info) const;

    const Entry* Find(int id) const;
    HWND ControlOfKind(int id, res::ControlKind kind) const;

    Dialog& owner_;
    res::DialogTemplate template_;
    HWND hwnd_ = nullptr;
    HWND ownerHwnd_ = nullptr;
    std::vector<Entry> entries_;
    std::map<int, HWND> byId_;

    struct Timer {
        UINT_PTR win32Id = 0;
        Handler handler;
    };
    std::map<int, Timer> timers_;
    UINT_PTR nextTimerId_ = 1;
    std::deque<Handler> posted_;
    Handler layoutListener_;
    // Set while the program itself changes a control, whose notification then reaches no handler.
    bool programChange_ = false;

    int result_ = 0;
    bool open_ = false;
    bool ended_ = false;
    bool modal_ = false;
    bool ownerDisabled_ = false;
    bool shownOnce_ = false;
    bool sized_ = false;
    bool focusFirst_ = false; // OnInitDialog asked for the focus on the first tab stop

    // The dialog's font and its base units: the template's (made by the dialog manager), or a
    // smaller size of it that fits the screen (ownedFont_).
    HFONT templateFont_ = nullptr;
    Units templateUnits_;
    HFONT font_ = nullptr;
    HFONT ownedFont_ = nullptr;
    int halfPoints_ = 0;
    Units units_;
    std::unique_ptr<win32::MenuBar> menu_;
    int menuId_ = 0;
    int iconId_ = 0;
    HICON bigIcon_ = nullptr;
    HICON smallIcon_ = nullptr;
    std::u16string notice_;
    HWND noticeHwnd_ = nullptr;
    HWND noticeButtonHwnd_ = nullptr; // the notice's action, at its right end
    std::u16string noticeActionText_;
    Handler noticeAction_;
    int NoticeButtonWidth() const; // 0 without a button
    HWND strip_ = nullptr;
    int stripHeight_ = 0;
    bool stripTakesSpace_ = false; // Space anywhere but in a text field goes to the strip
    std::vector<std::unique_ptr<win32::ListLineTip>> listTips_;
    std::unique_ptr<win32::ListLineEdit> lineEdit_;
    int belowHeight_ = 0; // notice and strip at the last layout
};

} // namespace corvane::ui
