#pragma once

#include "resources/Resources.h"
#include "ui/DialogUnits.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QLabel;
class QIcon;
class QMenuBar;
class QTimer;

namespace corvane::ui {

// A dialog built from a template of the resources: its client area and controls are placed in
// dialog units converted with the template font's metrics, and its controls are found by their
// numeric ids. Everything here runs on the window thread.
//
// Routing: a click of push button N, a menu command N and the standard commands (res::IDOK
// accept, res::IDCANCEL cancel) all go through SendCommand(N), which calls the handler registered
// with OnCommand(N); with none registered, res::IDOK runs OnOK and res::IDCANCEL runs OnCancel.
// Enter clicks the push button that has the focus, otherwise the template's default button,
// otherwise sends res::IDOK. Escape and the caption's close button send res::IDCANCEL. A list
// box's selection change made by the user (never one made by the program) calls the OnSelChange
// handler, an edit field's text change the OnEditChange handler.
//
// Timers tick on the window thread in whichever event loop runs: this dialog's, a nested dialog's
// or a message box's; never inside a handler unless that handler itself runs a modal loop.
//
// Size: the template's size (with the menu bar and any bottom strip) is the dialog's size, and
// for a resizable template its default and smallest size; enlarged, each control keeps its
// distances to the edges its anchors name. A dialog that would not fit the available area of
// its screen at the template font's size (a high scale factor on a small screen) is built with
// the largest smaller size of that font that fits, so every control stays whole and on screen.
class Dialog : public QDialog {
public:
    using Handler = std::function<void()>;

    // The template is looked up in the resources; an unknown id gives an empty dialog.
    explicit Dialog(int templateId, QWidget* parent = nullptr);
    explicit Dialog(const res::DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~Dialog() override;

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
    int Result() const { return result(); }
    bool IsOpen() const { return isVisible(); }

    virtual void OnOK();     // EndDialog(res::IDOK)
    virtual void OnCancel(); // EndDialog(res::IDCANCEL)

    void SendCommand(int id);
    void OnCommand(int id, Handler handler);
    void OnSelChange(int id, Handler handler);
    void OnEditChange(int id, Handler handler);

    // The control with `id`, or nullptr.
    QWidget* Control(int id) const;
    template <class T> T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }
    int ControlId(const QWidget* widget) const; // -1 when it is none of ours

    // Control text. GetText with a maximum returns what WM_GETTEXT would write: at most
    // maxCount - 1 units (room for the terminator), nothing for maxCount <= 0; it never splits a
    // surrogate pair. For a combo box the text is that of its edit field; a list box has none.
    void SetText(int id, std::u16string_view text);
    std::u16string GetText(int id) const;
    std::u16string GetText(int id, int maxCount) const;
    // Visibility of a control as its own style says (true also while the dialog is hidden).
    void ShowControl(int id, bool show);
    bool IsControlShown(int id) const;

    // List box operations. Lines are kept in the order added unless the template sorts the list.
    // ListResetContent drops the lines and the selection without a notification.
    void ListResetContent(int id);
    int ListAddString(int id, std::u16string_view line); // index of the new line, -1 on no list
    int ListGetCount(int id) const;
    int ListGetCurSel(int id) const;                     // -1 when no line is selected
    std::u16string ListGetText(int id, int index) const; // empty when out of range
    // Selects a line as the program (no notification); -1 clears the selection.
    void ListSetCurSel(int id, int index);

    // Combo box: appends an item and returns its index; the edit field keeps its text, and no item
    // becomes selected by being added.
    int ComboAddString(int id, std::u16string_view item);
    int ComboGetCount(int id) const;
    std::u16string ComboGetItem(int id, int index) const;

    // Starts (or restarts) timer `timerId` with a period in milliseconds. A failure is ignored.
    void SetTimer(int timerId, int periodMs, Handler handler);
    void KillTimer(int timerId);
    bool HasTimer(int timerId) const;

    // Makes menu `menuId` the dialog's menu bar, above the client area; the menu stays for the
    // dialog's life. Setting the same menu again changes nothing. False when there is no such menu.
    bool SetMenu(int menuId);
    QMenuBar* MenuBar() const { return menuBar_; }
    QAction* MenuCommand(int command) const; // the menu item that sends `command`, or nullptr

    // The widget that holds the controls (the area below the menu bar).
    QWidget* ClientArea() const { return client_; }
    // Puts `strip` (a child of this dialog) along the bottom, below the controls, at the
    // dialog's whole width and the strip's own height, and grows the dialog by that height, so
    // that it hides no control. nullptr gives the space back. One strip at a time.
    void SetBottomStrip(QWidget* strip);
    // Shows `text` as a notice along the bottom of the dialog, below the controls and above the
    // bottom strip, in the dialog's font, wrapped to the dialog's width, and grows the dialog to
    // hold it; an empty text removes it and gives the space back. For what the user should know
    // without being stopped by a message box.
    void ShowNotice(std::u16string_view text);
    std::u16string Notice() const; // empty when none is shown
    const DialogBaseUnits& BaseUnits() const { return units_; }
    const QFont& DialogFont() const { return font_; }

protected:
    // The base runs DoDataExchange and returns true; true asks for the focus to be given to the
    // first visible control with a tab stop.
    virtual bool OnInitDialog();
    virtual void DoDataExchange() {}

    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void reject() override; // Escape and the caption's close button
    void accept() override;

private:
    struct Entry {
        res::ControlTemplate tmpl;
        QWidget* widget = nullptr;
    };

    void Build(const res::DialogTemplate& dialogTemplate);
    QWidget* MakeControl(const res::ControlTemplate& ct);
    void LayOut();
    QSize AvailableSize() const;
    bool FitToScreen(const QSize& available, int extraHeight);
    void KeepOnScreen();
    void UseFont(const QFont& font);
    void StyleNotice();
    int NoticeHeight(int width) const;
    void ArrangeChildren();
    QRect TemplateRect(const Entry& entry) const;
    void Initialise();
    void FocusFirstTabStop();
    int DefaultButtonId() const;
    const Handler* FindHandler(const std::map<int, Handler>& table, int id) const;

    QWidget* client_ = nullptr;
    QPointer<QWidget> bottomStrip_;
    QLabel* notice_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    int menuId_ = 0;
    res::DialogTemplate template_;
    QFont font_;
    DialogBaseUnits units_;
    QSize clientSize_;    // the template's client area at the current units
    int stripHeight_ = 0; // the height given to the bottom strip at the last layout
    int belowHeight_ = 0; // ... and to the notice and the strip together
    bool sized_ = false;  // the dialog has had its first size
    std::vector<Entry> entries_;
    std::map<int, QWidget*> byId_;
    std::map<int, Handler> commandHandlers_;
    std::map<int, Handler> selChangeHandlers_;
    std::map<int, Handler> editChangeHandlers_;
    std::map<int, QTimer*> timers_;
    std::map<int, QAction*> menuCommands_;
    bool programChange_ = false; // set while the program itself changes a control
};

} // namespace corvane::ui
