#pragma once

#include "resources/Resources.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace corvane::ui {

class DialogWindow; // the window system's side of a dialog (see ui/qt and ui/win32)

// A dialog built from a template of the resources: its client area and controls are placed in
// dialog units converted with the template font's metrics, and its controls are found by their
// numeric ids. The window system behind it is chosen when the program is built (Qt Widgets on
// Linux, Win32 on Windows); nothing in this header depends on it, and the code above it is the
// same for both. What only one window system offers is reached through its own header
// (ui/qt/QtDialog.h, ui/win32/Win32Dialog.h). Everything here runs on the window thread.
//
// Routing: a click of push button N, a menu command N (or its shortcut) and the standard
// commands (res::IDOK accept, res::IDCANCEL cancel) all go through SendCommand(N), which calls
// the handler registered with OnCommand(N); with none registered, res::IDOK runs OnOK and
// res::IDCANCEL runs OnCancel. Enter clicks the push button that has the focus, otherwise the
// template's default button, otherwise sends res::IDOK. Escape and the caption's close button
// send res::IDCANCEL. A list box's selection change made by the user (never one made by the
// program) calls the OnSelChange handler, an edit field's text change the OnEditChange handler.
//
// Timers and posted tasks run on the window thread in whichever event loop runs: this dialog's,
// a nested dialog's or a message box's; never inside a handler unless that handler itself runs
// a modal loop.
//
// Size: the template's size (with the menu bar and any bottom strip) is the dialog's size, and
// for a resizable template its default and smallest size; enlarged, each control keeps its
// distances to the edges its anchors name. A dialog that would not fit the available area of
// its screen at the template font's size is built with the largest smaller size of that font
// that fits, so every control stays whole and on screen.
class Dialog {
public:
    using Handler = std::function<void()>;

    // The template is looked up in the resources; an unknown id gives an empty dialog. A parent
    // owns the dialog's window: the dialog stays above it and, while modal, blocks it.
    explicit Dialog(int templateId, Dialog* parent = nullptr);
    explicit Dialog(const res::DialogTemplate& dialogTemplate, Dialog* parent = nullptr);
    virtual ~Dialog();

    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs OnInitDialog, then the dialog's own modal loop until EndDialog; returns the code given
    // to EndDialog (res::IDOK after OnOK, res::IDCANCEL after OnCancel).
    int DoModal();
    // Runs OnInitDialog and shows the dialog without a modal loop of its own (tests use this and
    // drive it from their own loop). Closing hides it; Result() then holds the code.
    void Create();
    // Closes the dialog with `result`. The dialog object lives on.
    void EndDialog(int result);
    int Result() const;
    bool IsOpen() const; // shown and not yet closed

    virtual void OnOK();     // EndDialog(res::IDOK)
    virtual void OnCancel(); // EndDialog(res::IDCANCEL)

    void SendCommand(int id);
    void OnCommand(int id, Handler handler);
    void OnSelChange(int id, Handler handler);
    void OnEditChange(int id, Handler handler);

    bool HasControl(int id) const;
    // Control text. GetText with a maximum returns what WM_GETTEXT would write: at most
    // maxCount - 1 units (room for the terminator), nothing for maxCount <= 0; it never splits a
    // surrogate pair. For a combo box the text is that of its edit field; a list box has none.
    void SetText(int id, std::u16string_view text);
    std::u16string GetText(int id) const;
    std::u16string GetText(int id, int maxCount) const;
    // Visibility of a control as its own style says (true also while the dialog is hidden).
    void ShowControl(int id, bool show);
    bool IsControlShown(int id) const;
    // Whether the user can use a control: a disabled one is greyed and takes no input.
    void EnableControl(int id, bool enabled);
    bool IsControlEnabled(int id) const;

    // List box operations. Lines are kept in the order added unless the template sorts the list.
    // ListResetContent drops the lines and the selection without a notification.
    void ListResetContent(int id);
    int ListAddString(int id, std::u16string_view line); // index of the new line, -1 on no list
    // Replaces the lines with `count` lines at once, line i being lineAt(i), and drops the
    // selection as ListResetContent does. lineAt may be called whenever a line is shown or read,
    // up to the next ListResetContent or ListSetLines (or the dialog's end), and must give the
    // same line each time until then; so a list of thousands of lines is filled in one step
    // without a copy of them. A list that sorts its lines takes them as ListAddString would.
    using LineSource = std::function<std::u16string(int index)>;
    void ListSetLines(int id, int count, LineSource lineAt);
    int ListGetCount(int id) const;
    int ListGetCurSel(int id) const;                     // -1 when no line is selected
    std::u16string ListGetText(int id, int index) const; // empty when out of range
    // Selects a line as the program (no notification); -1 clears the selection.
    void ListSetCurSel(int id, int index);
    // Keeps the list from repainting while `frozen` (a rebuild shows no flicker); unfreezing
    // repaints it once.
    void ListFreeze(int id, bool frozen);
    // When the user rests the pointer on a line, `tip` is called with that line's index and what
    // it returns is shown as the line's tooltip (nothing for an empty text). Replaces the
    // previous source; an empty one shows none.
    using ToolTipSource = std::function<std::u16string(int index)>;
    void ListOnToolTip(int id, ToolTipSource tip);
    // Opens a one-line edit over line `index` holding `text`, all of it selected and with the
    // focus (an edit open before is closed first). Enter closes it and calls `done` with the
    // text as edited; Escape, the focus leaving it and a reset of the list close it without a
    // call. While it is open, Enter and Escape act on it alone, never on the dialog. False when
    // there is no such line.
    using EditDone = std::function<void(std::u16string text)>;
    bool ListEditLine(int id, int index, std::u16string_view text, EditDone done);
    bool ListIsEditing(int id) const;

    // Combo box: appends an item and returns its index; the edit field keeps its text, and no item
    // becomes selected by being added.
    int ComboAddString(int id, std::u16string_view item);
    int ComboGetCount(int id) const;
    std::u16string ComboGetItem(int id, int index) const;

    // Starts (or restarts) timer `timerId` with a period in milliseconds. A failure is ignored.
    void SetTimer(int timerId, int periodMs, Handler handler);
    void KillTimer(int timerId);
    bool HasTimer(int timerId) const;
    // Runs `task` once, on the window thread, as soon as the event loop that runs next gets to
    // it (after the current handler returns); never if the dialog is destroyed first.
    void Post(Handler task);

    // Makes menu `menuId` the dialog's menu bar, above the client area; the menu stays for the
    // dialog's life. Setting the same menu again changes nothing. False when there is no such menu.
    bool SetMenu(int menuId);
    int MenuId() const; // 0 without a menu
    // Gives the menu bar's item of `command` a new text ("&" marks the mnemonic; its shortcut
    // stays) and makes it available or not: a disabled item, and its shortcut, send nothing.
    void SetMenuItem(int command, std::u16string_view text, bool enabled);
    // The caption, and icon res id `iconId` as the window's icon (caption and task bar).
    void SetCaption(std::u16string_view caption);
    std::u16string Caption() const;
    void SetIcon(int iconId);
    int IconId() const; // 0 until SetIcon

    // Shows `text` as a notice along the bottom of the dialog, below the controls and above the
    // bottom strip, in the dialog's font, wrapped to the dialog's width, and grows the dialog to
    // hold it; an empty text removes it and gives the space back. For what the user should know
    // without being stopped by a message box.
    void ShowNotice(std::u16string_view text);
    // The same with a push button `actionText` at the notice's end ("&" marks its mnemonic) that
    // runs `action` when clicked, from the event loop; the button goes with the notice (any
    // ShowNotice replaces it).
    void ShowNotice(std::u16string_view text, std::u16string_view actionText, Handler action);
    std::u16string Notice() const; // empty when none is shown
    // Clicks the notice's button as the user would; false when the notice has none.
    bool ClickNoticeAction();

    // Calls `listener` after every layout of the controls (the first one and each resize), so
    // that what is added beside them can follow. Replaces the previous listener.
    void OnLayout(Handler listener);

    Dialog* Parent() const { return parent_; }
    // The window system's side; for the backend's own headers only.
    DialogWindow& Window() const { return *window_; }

protected:
    // The base runs DoDataExchange and returns true; true asks for the focus to be given to the
    // first visible control with a tab stop.
    virtual bool OnInitDialog();
    virtual void DoDataExchange() {}

private:
    friend class DialogWindow;

    // Called by the window system's side for a change the user made (never the program).
    void NotifySelChange(int id);
    void NotifyEditChange(int id);

    Dialog* parent_;
    std::unique_ptr<DialogWindow> window_;
    std::map<int, Handler> commandHandlers_;
    std::map<int, Handler> selChangeHandlers_;
    std::map<int, Handler> editChangeHandlers_;
};

} // namespace corvane::ui
