#include "ui/qt/DialogWindow.h"

#include "resources/ResourceIds.h"
#include "ui/AnchorLayout.h"
#include "ui/Dialog.h"
#include "ui/ProgramChange.h"
#include "ui/qt/Icons.h"
#include "ui/qt/QtText.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <algorithm>

namespace corvane::ui {
namespace {

std::u16string FromQ(const QString& text)
{
    return text.toStdU16String();
}

} // namespace

DialogWindow::DialogWindow(Dialog& owner, const res::DialogTemplate& dialogTemplate,
                           DialogWindow* parent)
    : QDialog(parent), owner_(owner)
{
    // Caption, system menu and close button. A resizable dialog is a window of its own that the
    // window manager may maximise and minimise; the others have no such buttons.
    const Qt::WindowFlags common = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    setWindowFlags(dialogTemplate.resizable ? Qt::Window | common | Qt::WindowMinMaxButtonsHint
                                            : Qt::Dialog | common);
    Build(dialogTemplate);
}

DialogWindow::~DialogWindow()
{
    // QDialog's destructor hides the window, which moves the focus, and a control then signals
    // (an editable combo box takes its text as chosen): nothing may reach this object, nor its
    // owner, once they are being destroyed.
    for (QObject* child : findChildren<QObject*>()) {
        QObject::disconnect(child, nullptr, this, nullptr);
    }
}

void DialogWindow::Build(const res::DialogTemplate& t)
{
    template_ = t;
    setWindowTitle(qt::ToQString(t.caption));
    // Named as captioned, so that tools and tests find a dialog window by the caption it was
    // built with.
    setObjectName(qt::ToQString(t.caption));
    client_ = new QWidget(this);
    for (const res::ControlTemplate& ct : t.controls) {
        QWidget* w = MakeControl(ct);
        if (ct.styles & res::style::Hidden) {
            w->hide();
        }
        entries_.push_back(Entry{ct, w});
        if (ct.id != -1) {
            byId_.emplace(ct.id, w);
        }
    }
    // The menu bar keeps the desktop's font, as menus do; the controls take the template's.
    UseFont(TemplateFont(t.fontFace, t.pointSize, t.bold));
    // A label's mnemonic ("&") goes to the next control of the template that takes the focus,
    // as the system's dialog manager does.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        auto* label = qobject_cast<QLabel*>(it->widget);
        if (label == nullptr || it->tmpl.kind != res::ControlKind::StaticText ||
            !label->text().contains(u'&')) {
            continue;
        }
        const auto buddy = std::find_if(std::next(it), entries_.end(), [](const Entry& e) {
            return e.widget->focusPolicy() != Qt::NoFocus;
        });
        if (buddy != entries_.end()) {
            label->setTextFormat(Qt::AutoText); // plain text would show the "&" itself
            label->setBuddy(buddy->widget);
        }
    }
    // The template's order is the tab order.
    QWidget* previous = nullptr;
    for (const Entry& e : entries_) {
        if (e.widget->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        if (previous != nullptr) {
            setTabOrder(previous, e.widget);
        }
        previous = e.widget;
    }
    LayOut();
}

void DialogWindow::UseFont(const QFont& font)
{
    font_ = font;
    units_ = MeasureBaseUnits(font_);
    clientSize_ = QSize(DluToPixelsX(units_, template_.cx), DluToPixelsY(units_, template_.cy));
    client_->setFont(font_);
    StyleNotice();
}

// The notice in the dialog's font, with margins in dialog units.
void DialogWindow::StyleNotice()
{
    if (notice_ == nullptr) {
        return;
    }
    notice_->setFont(font_);
    const int x = DluToPixelsX(units_, 7);
    const int y = DluToPixelsY(units_, 3);
    // The text wraps before the button, which stands at the right end.
    const int button = noticeButton_->isHidden() ? 0 : noticeButton_->sizeHint().width() + x;
    notice_->setContentsMargins(x, y, x + button, y);
}

QRect DialogWindow::TemplateRect(const Entry& e) const
{
    const res::ControlTemplate& ct = e.tmpl;
    QRect r = DluToPixels(units_, ct.x, ct.y, ct.cx, ct.cy);
    if (ct.kind == res::ControlKind::ComboBox) {
        // The template's height includes the dropped-down list; the field takes what it needs.
        r.setHeight(e.widget->sizeHint().height());
    } else if (ct.kind == res::ControlKind::StaticIcon) {
        r.setSize(QSize(48, 48));
    }
    return r;
}

QWidget* DialogWindow::MakeControl(const res::ControlTemplate& ct)
{
    const std::uint32_t s = ct.styles;
    const Qt::FocusPolicy focus = (s & res::style::TabStop) ? Qt::StrongFocus : Qt::ClickFocus;
    const int id = ct.id;
    switch (ct.kind) {
    case res::ControlKind::PushButton: {
        auto* b = new QPushButton(qt::ToQString(ct.text), client_);
        // Enter is the dialog's business (see keyPressEvent), not the button's own.
        b->setAutoDefault(false);
        b->setDefault((s & res::style::DefaultButton) != 0);
        b->setFocusPolicy(focus);
        connect(b, &QPushButton::clicked, this, [this, id] { owner_.SendCommand(id); });
        return b;
    }
    case res::ControlKind::ListBox: {
        auto* list = new QListWidget(client_);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy((s & res::style::AlwaysVScroll) ? Qt::ScrollBarAlwaysOn
                                         : (s & res::style::VScroll)     ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
        list->setSortingEnabled((s & res::style::Sort) != 0);
        list->setUniformItemSizes(true);
        // A list box's lines are edited only through ListEditLine; F2 stays the menu's.
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setFocusPolicy(focus);
        if (s & res::style::Notify) {
            connect(list, &QListWidget::itemSelectionChanged, this, [this, id] {
                if (programChange_) {
                    return;
                }
                owner_.NotifySelChange(id);
            });
        }
        return list;
    }
    case res::ControlKind::StaticText: {
        auto* label = new QLabel(qt::ToQString(ct.text), client_);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setWordWrap(true);
        if (s & res::style::SunkenEdge) {
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            label->setMargin(1);
        }
        return label;
    }
    case res::ControlKind::StaticIcon: {
        auto* label = new QLabel(client_);
        label->setPixmap(LoadIcon(ct.iconId).pixmap(48, 48));
        return label;
    }
    case res::ControlKind::ComboBox: {
        auto* combo = new QComboBox(client_);
        combo->setEditable((s & res::style::DropList) == 0);
        combo->setInsertPolicy(QComboBox::NoInsert); // Enter must not add the typed text
        combo->setFocusPolicy(focus);
        combo->setEditText(qt::ToQString(ct.text));
        connect(combo, &QComboBox::activated, this,
                [this, id](int) { owner_.NotifySelChange(id); });
        connect(combo, &QComboBox::editTextChanged, this, [this, id](const QString&) {
            if (programChange_) {
                return;
            }
            owner_.NotifyEditChange(id);
        });
        return combo;
    }
    case res::ControlKind::Edit: {
        auto* edit = new QLineEdit(qt::ToQString(ct.text), client_);
        edit->setFocusPolicy(focus);
        edit->setFrame((s & res::style::Border) != 0);
        // A change by the program is reported as well as one by the user, so that whatever
        // follows the field stays in step however its text was set.
        connect(edit, &QLineEdit::textChanged, this,
                [this, id](const QString&) { owner_.NotifyEditChange(id); });
        return edit;
    }
    }
    return new QWidget(client_);
}

void DialogWindow::LayOut()
{
    const int menuHeight = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
    const int stripHeight = bottomStrip_ != nullptr ? bottomStrip_->sizeHint().height() : 0;
    const QSize available = AvailableSize();
    const bool enlarged = template_.resizable && sized_;
    const bool refitted =
        FitToScreen(available, menuHeight + NoticeHeight(clientSize_.width()) + stripHeight);
    // What lies below the controls; the notice wraps at the dialog's width.
    const int belowHeight =
        NoticeHeight(enlarged && !refitted ? width() : clientSize_.width()) + stripHeight;
    const QSize smallest(clientSize_.width(), clientSize_.height() + menuHeight +
                                                  NoticeHeight(clientSize_.width()) + stripHeight);
    if (!template_.resizable) {
        setFixedSize(smallest);
    } else {
        setMinimumSize(smallest);
        // An enlarged dialog keeps its size, within the screen; the notice and the strip add (or
        // give back) their own heights. A dialog built anew at another font size starts at its
        // new size.
        QSize wanted = enlarged && !refitted ? QSize(width(), height() + belowHeight - belowHeight_)
                                             : smallest;
        if (available.isValid()) {
            wanted = wanted.boundedTo(available);
        }
        resize(wanted.expandedTo(smallest));
    }
    sized_ = true;
    frameUsed_ = FrameMargins();
    belowHeight_ = belowHeight;
    stripHeight_ = stripHeight;
    ArrangeChildren();
    KeepOnScreen();
}

int DialogWindow::NoticeHeight(int width) const
{
    return notice_ != nullptr && !notice_->isHidden() ? notice_->heightForWidth(width) : 0;
}

// The frame the window manager puts around the window: the one it reports, but never less
// than a caption's height above. Before the window is first shown there is none yet, and for a
// moment after it (until the window manager has framed it) the one reported is too thin; a
// window placed by it then would have its title bar above the screen.
QMargins DialogWindow::FrameMargins() const
{
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(),
                     frame.right() - inner.right(), frame.bottom() - inner.bottom());
    margins.setTop(std::max(margins.top(), style()->pixelMetric(QStyle::PM_TitleBarHeight)));
    return margins;
}

// The room the dialog's client area and menu may take on its screen (invalid when there is no
// screen): the available area less the window manager's frame.
QSize DialogWindow::AvailableSize() const
{
    const QScreen* screen = this->screen();
    if (screen == nullptr) {
        return {};
    }
    const QMargins frame = FrameMargins();
    return screen->availableGeometry().size() -
           QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
}

// Uses the largest size of the template font, in half points, at which the dialog fits
// `available`: the template's own size whenever that fits. True when the font changed.
bool DialogWindow::FitToScreen(const QSize& available, int extraHeight)
{
    if (!available.isValid()) {
        return false;
    }
    QFont font = TemplateFont(template_.fontFace, template_.pointSize, template_.bold);
    constexpr int kSmallestHalfPoints = 12; // 6 points: smaller would not be legible
    for (int halfPoints = template_.pointSize * 2; halfPoints >= kSmallestHalfPoints;
         --halfPoints) {
        font.setPointSizeF(halfPoints / 2.0);
        const DialogBaseUnits units = MeasureBaseUnits(font);
        const QSize needed(DluToPixelsX(units, template_.cx),
                           DluToPixelsY(units, template_.cy) + extraHeight);
        if (needed.width() <= available.width() && needed.height() <= available.height()) {
            break;
        }
    }
    if (font.pointSizeF() == font_.pointSizeF()) {
        return false;
    }
    UseFont(font);
    return true;
}

// A dialog that has grown (a strip, a larger font) is moved back inside its screen's available
// area, as far as it fits.
void DialogWindow::KeepOnScreen()
{
    const QScreen* screen = this->screen();
    if (!isVisible() || screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QRect frame = geometry().marginsAdded(FrameMargins());
    int dx = std::min(0, area.right() - frame.right());
    int dy = std::min(0, area.bottom() - frame.bottom());
    dx = std::max(dx, area.left() - frame.left());
    dy = std::max(dy, area.top() - frame.top());
    if (dx != 0 || dy != 0) {
        move(pos() + QPoint(dx, dy));
    }
}

void DialogWindow::ArrangeChildren()
{
    const int menuHeight = menuBar_ != nullptr ? menuBar_->sizeHint().height() : 0;
    if (menuBar_ != nullptr) {
        menuBar_->setGeometry(0, 0, width(), menuHeight);
    }
    const int noticeHeight = NoticeHeight(width());
    // A strip among the controls takes its height out of the client area; one along the bottom
    // lies below it.
    const int inner = StripAmongControls() ? stripHeight_ : 0;
    const int clientHeight = std::max(clientSize_.height() + inner,
                                      height() - menuHeight - noticeHeight - stripHeight_ + inner);
    client_->setGeometry(0, menuHeight, width(), clientHeight);
    int bottom = menuHeight + clientHeight;
    if (noticeHeight > 0) {
        notice_->setGeometry(0, bottom, width(), noticeHeight);
        if (!noticeButton_->isHidden()) {
            const QSize button = noticeButton_->sizeHint();
            noticeButton_->setGeometry(width() - DluToPixelsX(units_, 7) - button.width(),
                                       std::max(0, (noticeHeight - button.height()) / 2),
                                       button.width(), std::min(button.height(), noticeHeight));
        }
        bottom += noticeHeight;
    }
    if (bottomStrip_ != nullptr) {
        const int top = inner > 0 ? menuHeight + DluToPixelsY(units_, template_.stripAt) : bottom;
        bottomStrip_->setGeometry(0, top, width(), stripHeight_);
        bottomStrip_->raise();
    }
    const int dx = std::max(0, width() - clientSize_.width());
    const int dy = std::max(0, clientHeight - inner - clientSize_.height());
    for (const Entry& e : entries_) {
        const QRect t = TemplateRect(e);
        PixelRect r = Anchored({t.x(), t.y(), t.width(), t.height()}, e.tmpl.anchors, dx, dy);
        if (inner > 0 && e.tmpl.y >= template_.stripAt) {
            r.y += inner;
        }
        e.widget->setGeometry(r.x, r.y, r.width, r.height);
    }
    if (layoutListener_) {
        // A copy: the listener may replace itself while it runs.
        const Handler listener = layoutListener_;
        listener();
    }
}

void DialogWindow::OnLayout(Handler listener)
{
    layoutListener_ = std::move(listener);
}

void DialogWindow::ShowNotice(std::u16string_view text, std::u16string_view actionText,
                              Handler action)
{
    if (notice_ == nullptr) {
        notice_ = new QLabel(this);
        notice_->setObjectName(QStringLiteral("notice"));
        notice_->setTextFormat(Qt::PlainText);
        notice_->setWordWrap(true);
        notice_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        noticeButton_ = new QPushButton(notice_);
        noticeButton_->setObjectName(QStringLiteral("noticeAction"));
        noticeButton_->setAutoDefault(false);
        connect(noticeButton_, &QPushButton::clicked, this, [this] {
            // A copy: the action may replace the notice, and with it itself.
            const Handler act = noticeAction_;
            if (act) {
                act();
            }
        });
    }
    noticeAction_ = std::move(action);
    noticeButton_->setText(qt::ToQString(actionText));
    noticeButton_->setVisible(!actionText.empty() && noticeAction_);
    StyleNotice();
    notice_->setText(qt::ToQString(text));
    notice_->setVisible(!text.empty());
    LayOut();
}

bool DialogWindow::ClickNoticeAction()
{
    if (notice_ == nullptr || notice_->isHidden() || noticeButton_->isHidden()) {
        return false;
    }
    noticeButton_->click();
    return true;
}

std::u16string DialogWindow::Notice() const
{
    return notice_ != nullptr && !notice_->isHidden() ? notice_->text().toStdU16String()
                                                      : std::u16string();
}

void DialogWindow::SetBottomStrip(QWidget* strip)
{
    bottomStrip_ = strip;
    LayOut();
    if (StripAmongControls()) {
        // Tab reaches the strip's controls where it stands: after the controls above it.
        std::vector<QWidget*> order;
        const auto focusable = [](const QWidget* w) {
            return (w->focusPolicy() & Qt::TabFocus) != 0;
        };
        for (const Entry& e : entries_) {
            if (e.tmpl.y < template_.stripAt && focusable(e.widget)) {
                order.push_back(e.widget);
            }
        }
        for (QWidget* w : strip->findChildren<QWidget*>()) {
            bool part = w->isWindow() || !focusable(w); // a popup, or what takes no focus
            for (QWidget* p = w->parentWidget(); !part && p != strip; p = p->parentWidget()) {
                part = focusable(p); // a piece of a control that takes the focus itself
            }
            if (!part) {
                order.push_back(w);
            }
        }
        for (const Entry& e : entries_) {
            if (e.tmpl.y >= template_.stripAt && focusable(e.widget)) {
                order.push_back(e.widget);
            }
        }
        for (std::size_t i = 1; i < order.size(); ++i) {
            setTabOrder(order[i - 1], order[i]);
        }
    }
}

bool DialogWindow::StripAmongControls() const
{
    return bottomStrip_ != nullptr && template_.stripAt > 0;
}

void DialogWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    ArrangeChildren();
}

// The window manager frames the window after it is shown, and may do so without moving it; the
// first paint, move or activation after that finds a frame that the dialog was not fitted to and
// placed for, and it is fitted and placed again (from the event loop: never inside a paint).
bool DialogWindow::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    const QEvent::Type type = event->type();
    if ((type == QEvent::Paint || type == QEvent::Move || type == QEvent::WindowActivate) &&
        sized_ && isVisible() && !refitPosted_ && FrameMargins() != frameUsed_) {
        refitPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                refitPosted_ = false;
                if (isVisible() && FrameMargins() != frameUsed_) {
                    LayOut();
                }
            },
            Qt::QueuedConnection);
    }
    return handled;
}

void DialogWindow::showEvent(QShowEvent* event)
{
    // The screen the dialog opens on is known now.
    LayOut();
    QDialog::showEvent(event);
}

void DialogWindow::Initialise()
{
    if (owner_.OnInitDialog()) {
        FocusFirstTabStop();
    }
}

int DialogWindow::DoModal()
{
    Initialise();
    return exec();
}

void DialogWindow::Create()
{
    Initialise();
    show();
}

void DialogWindow::EndDialog(int result)
{
    done(result);
}

void DialogWindow::FocusFirstTabStop()
{
    for (const Entry& e : entries_) {
        if ((e.tmpl.styles & res::style::TabStop) && !e.widget->isHidden() &&
            e.widget->isEnabled()) {
            e.widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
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

void DialogWindow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plain) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget());
            button != nullptr && ControlId(button) != -1) {
            if (button->isEnabled()) {
                button->click();
            }
        } else if (QWidget* def = Control(DefaultButtonId()); def != nullptr && !def->isEnabled()) {
            // A disabled default button takes no Enter.
        } else {
            owner_.SendCommand(DefaultButtonId());
        }
        event->accept();
        return;
    }
    if (key == Qt::Key_Escape && plain) {
        owner_.SendCommand(res::IDCANCEL);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogWindow::reject()
{
    owner_.SendCommand(res::IDCANCEL);
}

void DialogWindow::accept()
{
    owner_.SendCommand(res::IDOK);
}

QWidget* DialogWindow::Control(int id) const
{
    const auto it = byId_.find(id);
    return it != byId_.end() ? it->second : nullptr;
}

int DialogWindow::ControlId(const QWidget* widget) const
{
    for (const auto& [id, w] : byId_) {
        if (w == widget) {
            return id;
        }
    }
    return -1;
}

void DialogWindow::SetText(int id, std::u16string_view text)
{
    QWidget* w = Control(id);
    const QString q = qt::ToQString(text);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(q);
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
        button->setText(q);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        ProgramChange change(programChange_);
        if (combo->isEditable()) {
            combo->setEditText(q);
        } else {
            combo->setCurrentIndex(combo->findText(q, Qt::MatchExactly));
        }
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(q);
    }
}

std::u16string DialogWindow::GetText(int id) const
{
    QWidget* w = Control(id);
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return FromQ(label->text());
    }
    if (auto* button = qobject_cast<QPushButton*>(w)) {
        return FromQ(button->text());
    }
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        return FromQ(combo->currentText());
    }
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        return FromQ(edit->text());
    }
    return {};
}

void DialogWindow::ShowControl(int id, bool show)
{
    if (QWidget* w = Control(id)) {
        w->setVisible(show);
    }
}

bool DialogWindow::IsControlShown(int id) const
{
    const QWidget* w = Control(id);
    return w != nullptr && !w->isHidden();
}

void DialogWindow::ListResetContent(int id)
{
    if (ListIsEditing(id)) {
        CloseLineEdit();
    }
    if (auto* list = ControlAs<QListWidget>(id)) {
        ProgramChange change(programChange_);
        list->clear();
    }
}

int DialogWindow::ListAddString(int id, std::u16string_view line)
{
    auto* list = ControlAs<QListWidget>(id);
    if (list == nullptr) {
        return -1;
    }
    ProgramChange change(programChange_);
    auto* item = new QListWidgetItem(qt::ToQString(line));
    list->addItem(item);
    return list->row(item);
}

int DialogWindow::ListGetCount(int id) const
{
    const auto* list = ControlAs<QListWidget>(id);
    return list != nullptr ? list->count() : 0;
}

int DialogWindow::ListGetCurSel(int id) const
{
    const auto* list = ControlAs<QListWidget>(id);
    if (list == nullptr) {
        return -1;
    }
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

std::u16string DialogWindow::ListGetText(int id, int index) const
{
    const auto* list = ControlAs<QListWidget>(id);
    if (list == nullptr || index < 0 || index >= list->count()) {
        return {};
    }
    return FromQ(list->item(index)->text());
}

void DialogWindow::ListSetCurSel(int id, int index)
{
    auto* list = ControlAs<QListWidget>(id);
    if (list == nullptr) {
        return;
    }
    ProgramChange change(programChange_);
    if (index < 0 || index >= list->count()) {
        list->clearSelection();
    } else {
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }
}

void DialogWindow::ListFreeze(int id, bool frozen)
{
    if (auto* list = ControlAs<QListWidget>(id)) {
        list->setUpdatesEnabled(!frozen);
    }
}

void DialogWindow::ListOnToolTip(int id, std::function<std::u16string(int)> tip)
{
    auto* list = ControlAs<QListWidget>(id);
    if (list == nullptr) {
        return;
    }
    QWidget* viewport = list->viewport();
    if (tip) {
        listTips_[viewport] = std::move(tip);
        viewport->installEventFilter(this);
    } else {
        listTips_.erase(viewport);
    }
}

bool DialogWindow::ListEditLine(int id, int index, std::u16string_view text,
                                std::function<void(std::u16string)> done)
{
    auto* list = ControlAs<QListWidget>(id);
    QListWidgetItem* item = list != nullptr ? list->item(index) : nullptr;
    if (item == nullptr) {
        return false;
    }
    CloseLineEdit();
    list->scrollToItem(item);
    auto* edit = new QLineEdit(list->viewport());
    edit->setObjectName(QStringLiteral("lineEdit"));
    edit->setFont(list->font());
    edit->setText(qt::ToQString(text));
    edit->selectAll();
    const QRect line = list->visualItemRect(item);
    const int height = std::max(line.height(), edit->sizeHint().height());
    edit->setGeometry(line.x(), line.center().y() - height / 2, list->viewport()->width(), height);
    edit->installEventFilter(this);
    lineEdit_ = edit;
    lineEditDone_ = std::move(done);
    edit->show();
    edit->setFocus(Qt::OtherFocusReason);
    return true;
}

bool DialogWindow::ListIsEditing(int id) const
{
    const auto* list = ControlAs<QListWidget>(id);
    return lineEdit_ != nullptr && list != nullptr && lineEdit_->parentWidget() == list->viewport();
}

void DialogWindow::CloseLineEdit()
{
    if (lineEdit_ == nullptr) {
        return;
    }
    QLineEdit* edit = lineEdit_;
    lineEdit_ = nullptr;
    lineEditDone_ = nullptr;
    edit->removeEventFilter(this);
    edit->setObjectName(QString()); // until it is deleted, it is no list's edit
    // The list takes the focus back, as it had it when the edit opened.
    if (edit->hasFocus()) {
        edit->parentWidget()->parentWidget()->setFocus(Qt::OtherFocusReason);
    }
    edit->hide();
    edit->deleteLater(); // it may be in its own event handler
}

bool DialogWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (lineEdit_ != nullptr && watched == lineEdit_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                const std::u16string text = lineEdit_->text().toStdU16String();
                const std::function<void(std::u16string)> done = std::move(lineEditDone_);
                CloseLineEdit();
                if (done) {
                    done(text);
                }
                return true;
            }
            if (key == Qt::Key_Escape) {
                CloseLineEdit();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A menu or another window taking the focus for a moment leaves the edit open.
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
                CloseLineEdit();
            }
        }
        return QDialog::eventFilter(watched, event);
    }
    if (event->type() != QEvent::ToolTip) {
        return QDialog::eventFilter(watched, event);
    }
    const auto tip = listTips_.find(qobject_cast<const QWidget*>(watched));
    auto* list = tip != listTips_.end() ? qobject_cast<QListWidget*>(watched->parent()) : nullptr;
    if (list == nullptr) {
        return QDialog::eventFilter(watched, event);
    }
    const auto* help = static_cast<QHelpEvent*>(event);
    QListWidgetItem* item = list->itemAt(help->pos());
    const QString text = item != nullptr ? qt::ToQString(tip->second(list->row(item))) : QString();
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        // Shown until the pointer leaves the line.
        QToolTip::showText(help->globalPos(), text, list->viewport(), list->visualItemRect(item));
    }
    return true;
}

int DialogWindow::ComboAddString(int id, std::u16string_view item)
{
    auto* combo = ControlAs<QComboBox>(id);
    if (combo == nullptr) {
        return -1;
    }
    ProgramChange change(programChange_);
    const QString field = combo->currentText();
    const int selected = combo->currentIndex();
    combo->addItem(qt::ToQString(item));
    if (selected == -1) {
        // Qt selects the first item added; the dialog's field stays as it was.
        combo->setCurrentIndex(-1);
        combo->setEditText(field);
    }
    return combo->count() - 1;
}

int DialogWindow::ComboGetCount(int id) const
{
    const auto* combo = ControlAs<QComboBox>(id);
    return combo != nullptr ? combo->count() : 0;
}

std::u16string DialogWindow::ComboGetItem(int id, int index) const
{
    const auto* combo = ControlAs<QComboBox>(id);
    if (combo == nullptr || index < 0 || index >= combo->count()) {
        return {};
    }
    return FromQ(combo->itemText(index));
}

void DialogWindow::SetTimer(int timerId, int periodMs, Handler handler)
{
    QTimer*& timer = timers_[timerId];
    if (timer == nullptr) {
        timer = new QTimer(this);
    } else {
        timer->stop();
        timer->disconnect();
    }
    connect(timer, &QTimer::timeout, this, std::move(handler));
    timer->start(periodMs);
}

void DialogWindow::KillTimer(int timerId)
{
    const auto it = timers_.find(timerId);
    if (it != timers_.end()) {
        delete it->second;
        timers_.erase(it);
    }
}

bool DialogWindow::HasTimer(int timerId) const
{
    const auto it = timers_.find(timerId);
    return it != timers_.end() && it->second->isActive();
}

void DialogWindow::Post(Handler task)
{
    // Dropped with the window when it goes first.
    QTimer::singleShot(0, this, std::move(task));
}

bool DialogWindow::SetMenu(int menuId)
{
    if (menuBar_ != nullptr && menuId == menuId_) {
        return true;
    }
    const res::MenuTemplate* menu = res::FindMenuTemplate(menuId);
    if (menu == nullptr) {
        return false;
    }
    delete menuBar_;
    menuCommands_.clear();
    menuBar_ = new QMenuBar(this);
    menuBar_->setNativeMenuBar(false); // the controls sit right below it
    for (const res::PopupTemplate& popup : menu->popups) {
        QMenu* m = menuBar_->addMenu(qt::ToQString(popup.text));
        for (const res::MenuItemTemplate& item : popup.items) {
            QAction* action = m->addAction(qt::ToQString(item.text));
            action->setData(item.command);
            if (!item.shortcut.empty()) {
                action->setShortcut(
                    QKeySequence(qt::ToQString(item.shortcut), QKeySequence::PortableText));
            }
            const int command = item.command;
            connect(action, &QAction::triggered, this,
                    [this, command] { owner_.SendCommand(command); });
            menuCommands_.emplace(command, action);
        }
    }
    menuId_ = menuId;
    menuBar_->show();
    LayOut();
    return true;
}

void DialogWindow::SetMenuItem(int command, std::u16string_view text, bool enabled)
{
    if (QAction* action = MenuCommand(command)) {
        action->setText(qt::ToQString(text));
        action->setEnabled(enabled);
    }
}

void DialogWindow::EnableControl(int id, bool enabled)
{
    if (QWidget* w = Control(id)) {
        w->setEnabled(enabled);
    }
}

bool DialogWindow::IsControlEnabled(int id) const
{
    const QWidget* w = Control(id);
    return w != nullptr && w->isEnabled();
}

QAction* DialogWindow::MenuCommand(int command) const
{
    const auto it = menuCommands_.find(command);
    return it != menuCommands_.end() ? it->second : nullptr;
}

void DialogWindow::SetCaption(std::u16string_view caption)
{
    setWindowTitle(qt::ToQString(caption));
}

std::u16string DialogWindow::Caption() const
{
    return FromQ(windowTitle());
}

void DialogWindow::SetIcon(int iconId)
{
    iconId_ = iconId;
    setWindowIcon(LoadIcon(iconId));
}

} // namespace corvane::ui
