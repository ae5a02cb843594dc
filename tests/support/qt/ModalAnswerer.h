#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QWidget;

namespace corvane::test {

// Answers the next real modal window from inside its own modal loop, for tests that open a
// QMessageBox or a dialog and must close it again. Arm it before the call that opens the window;
// it polls every 10 ms, at most `maxPolls` times (so a test never hangs), for an active modal
// widget other than the one that was modal when armed. When `ready` (optional) also holds, it
// records what it saw and acts: a QMessageBox gets `button` clicked; any other window gets `act`.
class ModalAnswerer : public QObject {
public:
    ModalAnswerer();

    // Click `button` of the next message box once `ready()` returns true.
    void AnswerMessageBox(QMessageBox::StandardButton button, std::function<bool()> ready = {},
                          int maxPolls = 500);
    // Run `act` on the next modal window (a dialog) once `ready()` returns true.
    void Act(std::function<void(QWidget*)> act, std::function<bool()> ready = {},
             int maxPolls = 500);

    bool answered() const { return answered_; }
    // What the message box showed (empty for dialogs).
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::StandardButtons buttons;
    QWidget* window = nullptr;

private:
    void Start(std::function<bool()> ready, int maxPolls);
    void Poll();

    QTimer timer_;
    QWidget* before_ = nullptr;
    std::function<bool()> ready_;
    std::function<void(QWidget*)> act_;
    QMessageBox::StandardButton button_ = QMessageBox::NoButton;
    int pollsLeft_ = 0;
    bool answered_ = false;
};

} // namespace corvane::test
