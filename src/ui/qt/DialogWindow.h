#pragma once

#include "resources/Resources.h"
#include "ui/qt/DialogUnits.h"

#include <QDialog>
#include <QMargins>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTimer;

namespace corvane::ui {

class Dialog;

// The Qt Widgets side of a ui::Dialog: the dialog's window, built from the template, with its
// controls, menu bar, timers, notice and bottom strip. ui::Dialog forwards to it, and calls back
// its owner's OnInitDialog, OnOK and OnCancel; the behaviour is the one ui/Dialog.h describes.
// Qt code reaches it through ui/qt/QtDialog.h. Window thread only.
class DialogWindow final : public QDialog {
public:
    using Handler = std::function<void()>;

    // `parent` is the window of the owner's parent dialog, or nullptr.
    DialogWindow(Dialog& owner, const res::DialogTemplate& dialogTemplate, DialogWindow* parent);
    ~DialogWindow() override;

    DialogWindow(const DialogWindow&) = delete;
    DialogWindow& operator=(const DialogWindow&) = delete;

    Dialog& Owner() const { return owner_; }

    int DoModal();
    void Create();
    void EndDialog(int result);
    int Result() const { return result(); }
    bool IsOpen() const { return isVisible(); }

    bool HasControl(int id) const { return Control(id) != nullptr; }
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
    std::u16string Notice() const;
    void OnLayout(Handler listener);

    // Qt only (see ui/qt/QtDialog.h).
    QWidget* Control(int id) const;             // nullptr when there is none
    int ControlId(const QWidget* widget) const; // -1 when it is none of ours
    QMenuBar* MenuBar() const { return menuBar_; }
    QAction* MenuCommand(int command) const;
    QWidget* ClientArea() const { return client_; }
    void SetBottomStrip(QWidget* strip);
    const DialogBaseUnits& BaseUnits() const { return units_; }
    const QFont& DialogFont() const { return font_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override; // the window manager's frame, once known
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override; // the lists' tooltips
    void reject() override; // Escape and the caption's close button
    void accept() override;

private:
    struct Entry {
        res::ControlTemplate tmpl;
        QWidget* widget = nullptr;
    };

    template <class T> T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }
    void Build(const res::DialogTemplate& dialogTemplate);
    QWidget* MakeControl(const res::ControlTemplate& ct);
    void LayOut();
    QSize AvailableSize() const;
    QMargins FrameMargins() const;
    bool FitToScreen(const QSize& available, int extraHeight);
    void KeepOnScreen();
    void UseFont(const QFont& font);
    void StyleNotice();
    int NoticeHeight(int width) const;
    void ArrangeChildren();
    bool StripAmongControls() const; // a strip stands at the template's stripAt
    QRect TemplateRect(const Entry& entry) const;
    void Initialise();
    void FocusFirstTabStop();
    int DefaultButtonId() const;

    Dialog& owner_;
    QWidget* client_ = nullptr;
    QPointer<QWidget> bottomStrip_;
    QLabel* notice_ = nullptr;
    QPushButton* noticeButton_ = nullptr; // a child of notice_
    Handler noticeAction_;
    QMenuBar* menuBar_ = nullptr;
    int menuId_ = 0;
    int iconId_ = 0;
    res::DialogTemplate template_;
    QFont font_;
    DialogBaseUnits units_;
    QSize clientSize_;    // the template's client area at the current units
    int stripHeight_ = 0; // the height given to the bottom strip at the last layout
    int belowHeight_ = 0; // ... and to the notice and the strip together
    bool sized_ = false;  // the dialog has had its first size
    QMargins frameUsed_;  // the frame it was fitted to and placed for
    bool refitPosted_ = false;
    std::vector<Entry> entries_;
    std::map<int, QWidget*> byId_;
    std::map<int, QTimer*> timers_;
    std::map<int, QAction*> menuCommands_;
    Handler layoutListener_;
    std::map<const QWidget*, std::function<std::u16string(int)>> listTips_; // by list viewport
    // The one open line edit of a list (a child of its viewport), and what Enter hands its text to.
    QPointer<QLineEdit> lineEdit_;
    std::function<void(std::u16string)> lineEditDone_;
    void CloseLineEdit();
    bool programChange_ = false; // set while the program itself changes a control
};

} // namespace corvane::ui
