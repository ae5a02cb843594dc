#pragma once

namespace corvane::ui {

// Shows the busy cursor over the program's windows for as long as it lives (a conversion the
// user waits for); nested ones stack. Window thread only.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace corvane::ui
