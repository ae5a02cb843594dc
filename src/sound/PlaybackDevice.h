#pragma once

#include "system/Result.h"

#include <cstdint>
#include <span>

namespace corvane::platform {

// The sound format a playback device is opened with: signed 16-bit samples in native byte order,
// interleaved when there is more than one channel.
struct PcmFormat {
    long sampleRate = 44100;
    int channels = 1;
};

// An output for decoded sound.
//
// Threads: Open, Write, PendingFrames, Discard and Close are called by one thread at a time (the
// player's playback thread); the device needs no lock of its own for them. Interrupt alone may be
// called from any thread at any time, also while another thread is inside Write.
class PlaybackDevice {
public:
    virtual ~PlaybackDevice() = default;

    // Opens the output for `format`. On failure nothing stays open and the Error gives the reason
    // (no device, server not running, format refused) in the system's or the server's words.
    // Clears a pending Interrupt.
    virtual Result<> Open(const PcmFormat& format) = 0;

    // Queues all of `samples` (interleaved, a whole number of frames) for output, waiting for room
    // as the device plays. Returns ErrorCode::Cancelled early, having queued only part, once
    // Interrupt has been called since the last Open; DeviceFailed when the output broke.
    virtual Result<> Write(std::span<const std::int16_t> samples) = 0;

    // Frames queued by Write that have not been heard yet (0 when not open or unknown).
    virtual std::int64_t PendingFrames() = 0;

    // Throws away everything queued, at once; the device stays open and ready for Write.
    virtual void Discard() = 0;

    // Silences the output at once, throwing away what is queued, and releases the device.
    // Harmless when not open.
    virtual void Close() = 0;

    // Makes a Write in progress, and every later one until the next Open, return Cancelled
    // promptly. Safe on any thread.
    virtual void Interrupt() = 0;
};

} // namespace corvane::platform
