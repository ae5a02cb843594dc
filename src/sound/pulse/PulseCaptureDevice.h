#pragma once

#include "sound/CaptureDeviceBase.h"
#include "sound/pulse/PulseConnection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <pulse/sample.h>
#include <string>

typedef struct pa_stream pa_stream;
typedef struct pa_mainloop_api pa_mainloop_api;
typedef struct pa_threaded_mainloop pa_threaded_mainloop;

namespace corvane::platform {

// The capture device over the sound server's own protocol (libpulse): one record stream from a
// source of the server, or from its default source. The server converts to the format asked
// for (16-bit mono at 44,100 Hz: it resamples and mixes the channels down). The contract is that
// of CaptureDevice; each Open makes a new connection, so a server started after a failed open is
// found. Open fails with NotFound for a named source the server does not have, and with NoServer
// when no server answers. A named source that goes away while capturing ends the capture with
// Error (the stream is not moved to another source behind the user's back); the default follows
// the server.
//
// Threads: Data and Error come from the libpulse loop's thread (see CaptureDevice.h).
class PulseCaptureDevice final : public CaptureDeviceBase {
public:
    // `source`: the server's name of a source; empty for the server's default.
    explicit PulseCaptureDevice(std::string source = {});
    ~PulseCaptureDevice() override;

    // The source of the next Open (the owner's thread, while closed).
    void SetSource(std::string source);
    const std::string& Source() const { return source_; }

    Result<> Open(const CaptureFormat& format, CaptureCallback callback,
                  std::uintptr_t instance) override;
    Result<> Start() override;
    Result<> Stop() override;
    Result<> Close() override;

private:
    bool IsOpenLocked() const override { return open_; }
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnRead(pa_stream* stream, std::size_t bytes, void* self);
    static void OnStopInLoop(pa_mainloop_api* api, void* self);
    void ReadAvailable();
    void Take(const std::byte* data, std::size_t bytes);
    void FailInLoop(Error reason);

    std::string source_;
    std::unique_ptr<PulseConnection> connection_;
    pa_threaded_mainloop* loop_ = nullptr; // set while the loop runs
    pa_stream* stream_ = nullptr;          // with the loop held
    bool streamReady_ = false;             // loop's state
    bool stopDone_ = false;                // loop's state
    bool widened_ = false;                 // loop's state: the longer fragments asked for
    pa_sample_spec sampleFormat_{};        // the stream's, from Open
    std::size_t longestPeriod_ = 1;        // from Open: the longer fragments' samples

    // Shared with the loop's thread, guarded by mutex_.
    bool open_ = false;
    bool running_ = false;
    bool failed_ = false;
};

} // namespace corvane::platform
