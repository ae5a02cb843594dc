#pragma once

#include "ChildProcess.h"
#include "TestFiles.h"

#include <string>

namespace corvane::test {

// A private D-Bus message bus of the session kind for one test, never the user's: a
// dbus-daemon with a configuration of its own (anyone may own any name; no services to start
// on demand, so a name that nobody owns stays unowned), listening on a socket in a temporary
// folder. It runs without the display and the session-bus address in its environment. The
// destructor ends it. Address() is what a client connects to; the test process's own session-bus
// variable is left alone.
class TestSessionBus {
public:
    TestSessionBus(); // starts the bus and waits (bounded) for its socket
    ~TestSessionBus();
    TestSessionBus(const TestSessionBus&) = delete;
    TestSessionBus& operator=(const TestSessionBus&) = delete;

    bool IsRunning() const { return running_; }
    const std::string& Error() const { return error_; }
    std::string Address() const { return "unix:path=" + socket_; }

private:
    TempFolder folder_;
    std::string socket_;
    ChildProcess daemon_;
    bool running_ = false;
    std::string error_;
};

} // namespace corvane::test
