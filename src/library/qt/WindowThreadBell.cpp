#include "library/WindowThreadBell.h"

#include <QObject>

namespace corvane::library {

// A queued call to an object of the window thread: Qt delivers it there from any thread, and
// drops the calls still queued when the object goes.
class WindowThreadBell::State {
public:
    explicit State(std::function<void()> rung) : rung_(std::move(rung)) {}

    QObject receiver;
    const std::function<void()> rung_;
};

WindowThreadBell::WindowThreadBell(std::function<void()> rung)
    : state_(std::make_unique<State>(std::move(rung)))
{
}

WindowThreadBell::~WindowThreadBell() = default;

void WindowThreadBell::Ring()
{
    State* state = state_.get();
    QMetaObject::invokeMethod(
        &state->receiver, [state] { state->rung_(); }, Qt::QueuedConnection);
}

} // namespace corvane::library
