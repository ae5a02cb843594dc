#include "sound/pulse/PulseConnection.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>
#include <utility>

namespace corvane::platform {

PulseConnection::PulseConnection() = default;

PulseConnection::~PulseConnection()
{
    Disconnect();
}

PulseConnection::Lock::Lock(const PulseConnection& connection) : loop_(connection.loop_)
{
    pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock()
{
    pa_threaded_mainloop_unlock(loop_);
}

void PulseConnection::Signal() const
{
    pa_threaded_mainloop_signal(loop_, 0);
}

namespace {

struct Deadline {
    PulseConnection* connection;
    bool passed = false;
};

void OnDeadline(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data)
{
    auto* deadline = static_cast<Deadline*>(data);
    deadline->passed = true;
    deadline->connection->Signal();
}

} // namespace

bool PulseConnection::WaitLocked(std::chrono::milliseconds timeout,
                                 const std::function<bool()>& done)
{
    if (done()) {
        return true;
    }
    Deadline deadline{this};
    pa_time_event* timer = pa_context_rttime_new(
        context_, pa_rtclock_now() + static_cast<pa_usec_t>(timeout.count()) * 1000, &OnDeadline,
        &deadline);
    while (!done() && !deadline.passed) {
        pa_threaded_mainloop_wait(loop_);
    }
    if (timer != nullptr) {
        pa_threaded_mainloop_get_api(loop_)->time_free(timer);
    }
    return done();
}

Result<> PulseConnection::Connect(const std::string& clientName, std::chrono::milliseconds timeout,
                                  std::function<void(const std::string&)> onFailure)
{
    Disconnect();
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) {
        return MakeError(ErrorCode::DeviceFailed, "cannot create the sound server's event loop");
    }
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), clientName.c_str());
    if (context_ == nullptr) {
        Disconnect();
        return MakeError(ErrorCode::DeviceFailed, "cannot create a sound server connection");
    }
    onFailure_ = std::move(onFailure);
    ready_ = failed_ = false;
    pa_context_set_state_callback(context_, &PulseConnection::OnContextState, this);
    // A server that is not there, or that refuses us, is the same to the user: none answers.
    Result<> result;
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        result = MakeError(ErrorCode::NoServer, ContextError());
    } else if (pa_threaded_mainloop_start(loop_) < 0) {
        result = MakeError(ErrorCode::DeviceFailed, "cannot start the sound server's event loop");
    } else {
        Lock lock(*this);
        if (!WaitLocked(timeout, [this] { return ready_ || failed_; }) || !ready_) {
            result = MakeError(ErrorCode::NoServer,
                               failed_ ? ContextError() : "the sound server does not answer");
        }
    }
    if (!result) {
        Disconnect();
    }
    return result;
}

bool PulseConnection::ServerAnswers(std::chrono::milliseconds timeout)
{
    PulseConnection probe;
    return probe.Connect("Corvane", timeout).ok();
}

void PulseConnection::Disconnect()
{
    if (loop_ == nullptr) {
        return;
    }
    if (context_ != nullptr) {
        Lock lock(*this);
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
    }
    pa_threaded_mainloop_stop(loop_);
    if (context_ != nullptr) {
        pa_context_unref(context_);
        context_ = nullptr;
    }
    pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
    onFailure_ = nullptr;
}

int PulseConnection::ContextErrorNumber() const
{
    return context_ != nullptr ? pa_context_errno(context_) : 0;
}

std::string PulseConnection::ContextError() const
{
    if (context_ == nullptr) {
        return "no connection to the sound server";
    }
    return pa_strerror(pa_context_errno(context_));
}

void PulseConnection::OnContextState(pa_context* context, void* data)
{
    auto* self = static_cast<PulseConnection*>(data);
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        self->ready_ = true;
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED: {
        const bool wasReady = std::exchange(self->ready_, false);
        self->failed_ = true;
        if (wasReady && self->onFailure_) {
            self->onFailure_(self->ContextError());
        }
        break;
    }
    default:
        break;
    }
    self->Signal();
}

} // namespace corvane::platform
