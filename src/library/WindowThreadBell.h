#pragma once

#include <functional>
#include <memory>

namespace corvane::library {

// Lets another thread have the window thread run `rung`: after each Ring, the window thread's
// event loop (a modal dialog's or a message box's included) calls it soon, once or more (rings
// that come close together may be answered by one call). Implemented by the window system.
//
// Threads: construction, destruction and `rung` on the window thread; Ring on any thread, but
// never once the destructor has begun. A ring not yet answered when the bell goes is dropped.
class WindowThreadBell {
public:
    explicit WindowThreadBell(std::function<void()> rung);
    ~WindowThreadBell();
    WindowThreadBell(const WindowThreadBell&) = delete;
    WindowThreadBell& operator=(const WindowThreadBell&) = delete;

    void Ring();

private:
    class State;
    std::unique_ptr<State> state_;
};

} // namespace corvane::library
