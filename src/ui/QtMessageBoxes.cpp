#include "ui/QtMessageBoxes.h"

#include <QMessageBox>
#include <QString>

namespace corvane::ui {
namespace {

QString ToQ(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void ShowOk(QMessageBox::Icon icon, QWidget* owner, std::u16string_view text,
            std::u16string_view caption)
{
    QMessageBox box(icon, ToQ(caption), ToQ(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText); // paths and device messages are shown as they are
    box.exec();
}

} // namespace

Answer QtMessageBoxes::AskYesNo(QWidget* owner, std::u16string_view text,
                                std::u16string_view caption, Answer defaultButton)
{
    QMessageBox box(QMessageBox::NoIcon, ToQ(caption), ToQ(text),
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton == Answer::Yes ? QMessageBox::Yes : QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void QtMessageBoxes::Inform(QWidget* owner, std::u16string_view text, std::u16string_view caption)
{
    ShowOk(QMessageBox::Information, owner, text, caption);
}

void QtMessageBoxes::Warn(QWidget* owner, std::u16string_view text, std::u16string_view caption)
{
    ShowOk(QMessageBox::Warning, owner, text, caption);
}

} // namespace corvane::ui
