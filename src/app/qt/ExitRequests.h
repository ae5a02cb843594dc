#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace corvane::app {

// Requests from outside to end the program: the signals SIGTERM, SIGINT and SIGHUP (a `kill`, a
// Ctrl+C in the terminal, a closed terminal, `systemctl --user stop`) and the desktop session
// ending. Each is turned into a call on the window thread, so that a running recording is
// finished and converted before the program goes:
//
// - The first signal: `finishWork` runs on the window thread, then every event loop of that
//   thread is told to end (modal ones included), so the main window's DoModal returns and the
//   program ends with status 0. The signal handler only writes to a pipe that the window
//   thread watches.
// - A further signal before the program has ended (the user insists, or the session does not
//   wait): the program ends at once by that signal's default action, in the handler itself,
//   leaving what the work had not finished (the temporary WAV file) for the recovery at the
//   next start.
// - The session manager asking the program to save its work (QGuiApplication::
//   commitDataRequest), and the application about to quit: `finishWork` runs; whether the
//   program then ends is the session's or the caller's decision.
//
// `finishWork` must be safe to run more than once. Threads: construct and destroy on the
// window thread, after the QGuiApplication exists; at most one instance at a time (the
// handlers are process-wide). The destructor restores the signals' previous handling.
class ExitRequests final : public QObject {
public:
    explicit ExitRequests(std::function<void()> finishWork);
    ~ExitRequests() override;
    ExitRequests(const ExitRequests&) = delete;
    ExitRequests& operator=(const ExitRequests&) = delete;

private:
    void OnSignalled();

    std::function<void()> finishWork_;
    QSocketNotifier* notifier_ = nullptr;
    bool ending_ = false;
};

} // namespace corvane::app
