#pragma once

#include "system/Result.h"

#include <chrono>
#include <functional>
#include <string>

typedef struct pa_threaded_mainloop pa_threaded_mainloop;
typedef struct pa_context pa_context;

namespace corvane::platform {

// One connection to the sound server (PulseAudio, or PipeWire through its PulseAudio service)
// with a libpulse threaded main loop of its own. It never starts a server: with none running,
// Connect fails at once with the library's reason ("Connection refused").
//
// Threads: Connect, Disconnect and the destructor run on the owner's thread, never on the loop's
// thread. Every other use of Context() outside a libpulse callback holds a Lock. libpulse calls
// its callbacks, and `onFailure`, on the loop's thread with the loop locked; a callback must not
// take a Lock (it already holds the loop).
class PulseConnection {
public:
    PulseConnection();
    ~PulseConnection();
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Starts the loop and connects as `clientName`, waiting at most `timeout` for the server.
    // Fails with NoServer when no server answers (with the library's reason), DeviceFailed
    // otherwise. `onFailure` runs (on the loop's thread) once if the connection breaks after it
    // was made, with the reason.
    Result<> Connect(const std::string& clientName, std::chrono::milliseconds timeout,
                     std::function<void(const std::string&)> onFailure = {});
    // Whether a sound server answers within `timeout` (a connection made and ended at once).
    static bool ServerAnswers(std::chrono::milliseconds timeout);

    // Ends the connection and the loop's thread; nothing is called back after it returns.
    void Disconnect();

    bool IsConnected() const { return context_ != nullptr; }
    pa_threaded_mainloop* Loop() const { return loop_; }
    pa_context* Context() const { return context_; }
    // The library's reason for the context's last failure, in its own words.
    std::string ContextError() const;
    // The library's number of that failure (PA_ERR_...), 0 when there is none.
    int ContextErrorNumber() const;

    // Holds the loop (no callback runs meanwhile). Not on the loop's thread.
    class Lock {
    public:
        explicit Lock(const PulseConnection& connection);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

    // With the loop held: waits until `done()` holds or `timeout` has passed; callbacks wake the
    // waiter with Signal(). True when `done()` holds.
    bool WaitLocked(std::chrono::milliseconds timeout, const std::function<bool()>& done);
    void Signal() const;

private:
    static void OnContextState(pa_context* context, void* self);

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    bool ready_ = false; // loop's state, read with the loop held
    bool failed_ = false;
    std::function<void(const std::string&)> onFailure_;
};

} // namespace corvane::platform
