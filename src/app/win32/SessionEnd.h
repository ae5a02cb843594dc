#pragma once

#include <functional>
#include <windows.h>

namespace corvane::app {

// The end of the user's Windows session (log off, shut down, restart) while the program runs:
// the system asks each top-level window and then tells it that the session ends, after which the
// process may be ended at any moment. `finishWork` runs on the window thread when the session
// really ends (not when another program refused), so that a running recording is finished and
// converted before the program goes; the program does not ask to stop the session.
//
// A hidden top-level window of its own receives the system's messages (the main window is a
// dialog of the window services). `finishWork` must be safe to run more than once.
// Threads: construct, run and destroy on the window thread.
class SessionEnd {
public:
    explicit SessionEnd(std::function<void()> finishWork);
    ~SessionEnd();
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::function<void()> finishWork_;
    HWND window_ = nullptr;
};

} // namespace corvane::app
