#include "ui/qt/QtMessageBoxes.h"

#include "ui/qt/QtDialog.h"
#include "ui/qt/QtText.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QString>
#include <algorithm>

namespace corvane::ui {
namespace {

// A message box is as wide as its text needs, and the window manager cuts a longer caption
// ("Quit ... gram."); so the box is made wide enough for its whole caption in the title font, with
// room for the caption's icon and buttons, as far as the screen allows.
void FitCaption(QMessageBox& box)
{
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    const int decoration = 4 * 2 * title.height(); // icon, close button and their margins
    int width = title.horizontalAdvance(box.windowTitle()) + decoration;
    if (const QScreen* screen = box.screen()) {
        width = std::min(width, screen->availableGeometry().width());
    }
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

QWidget* Window(Dialog* owner)
{
    return owner != nullptr ? qt::Widget(*owner) : nullptr;
}

void ShowOk(QMessageBox::Icon icon, Dialog* owner, std::u16string_view text,
            std::u16string_view caption)
{
    QMessageBox box(icon, qt::ToQString(caption), qt::ToQString(text), QMessageBox::Ok,
                    Window(owner));
    box.setTextFormat(Qt::PlainText); // paths and device messages are shown as they are
    FitCaption(box);
    box.exec();
}

} // namespace

Answer QtMessageBoxes::AskYesNo(Dialog* owner, std::u16string_view text,
                                std::u16string_view caption, Answer defaultButton)
{
    QMessageBox box(QMessageBox::NoIcon, qt::ToQString(caption), qt::ToQString(text),
                    QMessageBox::Yes | QMessageBox::No, Window(owner));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    FitCaption(box);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void QtMessageBoxes::Inform(Dialog* owner, std::u16string_view text, std::u16string_view caption)
{
    ShowOk(QMessageBox::Information, owner, text, caption);
}

void QtMessageBoxes::Warn(Dialog* owner, std::u16string_view text, std::u16string_view caption)
{
    ShowOk(QMessageBox::Warning, owner, text, caption);
}

} // namespace corvane::ui
