#include "ModalAnswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

namespace corvane::test {

ModalAnswerer::ModalAnswerer()
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
}

void ModalAnswerer::AnswerMessageBox(QMessageBox::StandardButton button,
                                     std::function<bool()> ready, int maxPolls)
{
    button_ = button;
    act_ = {};
    Start(std::move(ready), maxPolls);
}

void ModalAnswerer::Act(std::function<void(QWidget*)> act, std::function<bool()> ready,
                        int maxPolls)
{
    button_ = QMessageBox::NoButton;
    act_ = std::move(act);
    Start(std::move(ready), maxPolls);
}

void ModalAnswerer::Start(std::function<bool()> ready, int maxPolls)
{
    ready_ = std::move(ready);
    before_ = QApplication::activeModalWidget();
    pollsLeft_ = maxPolls;
    answered_ = false;
    timer_.start();
}

void ModalAnswerer::Poll()
{
    if (--pollsLeft_ < 0) {
        timer_.stop();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == before_ || !modal->isVisible() || (ready_ && !ready_())) {
        return;
    }
    timer_.stop();
    window = modal;
    answered_ = true;
    if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && !act_) {
        text = box->text();
        caption = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        if (QAbstractButton* def = box->defaultButton()) {
            defaultButton = box->standardButton(def);
        }
        if (QAbstractButton* b = box->button(button_)) {
            b->click();
        }
        return;
    }
    if (act_) {
        act_(modal);
    }
}

} // namespace corvane::test
