#pragma once

namespace corvane::ui {

// Asks for a view that rebuilds itself on a timer (the main window's recordings list) to be
// rebuilt at its next tick: given to whoever changes what the view shows (a Stop, a Save of
// Options), which may only ask; the view's own refresh alone reads and clears the flag (1: a
// rebuild is asked for). A copy asks for the same view. Window thread only; the flag must outlive
// every request made for it.
class RefreshRequest {
public:
    explicit RefreshRequest(int& dirtyFlag) : dirtyFlag_(&dirtyFlag) {}

    void Request() const { *dirtyFlag_ = 1; }

private:
    int* dirtyFlag_;
};

} // namespace corvane::ui
