#pragma once

namespace corvane::app {

// The application: one static instance. InitInstance sets up Qt, runs the main window modally
// and returns when it has closed, which ends the program. Window thread (the main thread) only.
class CCorvaneApp {
public:
    // Returns the process exit status.
    int InitInstance(int argc, char** argv);
};

} // namespace corvane::app
