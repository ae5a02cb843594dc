#pragma once

#include "system/Result.h"
#include "system/WavFormat.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace corvane::platform {

// The sound format a capture device is opened with (the fields of a PCM wave format).
struct CaptureFormat {
    std::uint16_t formatTag = 1; // PCM
    std::uint16_t channels = wav::kChannels;
    std::uint32_t samplesPerSecond = wav::kSamplesPerSecond;
    std::uint32_t avgBytesPerSecond = wav::kBytesPerSecond;
    std::uint16_t blockAlign = wav::kBlockAlign;
    std::uint16_t bitsPerSample = wav::kBitsPerSample;
    std::uint16_t extraSize = 0;
};

// One block that the device fills: memory of the caller, described here. The device writes
// `bytesRecorded` and `flags`; the caller owns everything else.
struct CaptureBlock {
    static constexpr std::uint32_t kPrepared = 0x2;
    static constexpr std::uint32_t kDone = 0x1;
    static constexpr std::uint32_t kQueued = 0x10;

    std::byte* data = nullptr;
    std::uint32_t bufferLength = 0;
    std::uint32_t bytesRecorded = 0;
    std::uintptr_t user = 0;
    std::uint32_t flags = 0;
    std::uint32_t loops = 0;
};

// Messages of the capture callback, numbered as the wave-in messages they stand for.
enum class CaptureMessage : std::uint32_t {
    Open = 958,  // the device has been opened
    Close = 959, // the device has been closed
    Data = 960,  // a queued block is handed back: filled, or partly filled by Stop
    Error = 961, // capture has ended because the device failed; Failure() says why
};

class CaptureDevice;

// A tap on the sound as the device reads it: every period (a tenth of a second or so, whatever
// the backend reads at once), not the caller's blocks. For a level meter or an analyser.
//
// Threads and ownership: OnPeriod runs on the device's own thread, right after the samples were
// read and before a block they went into is handed back. `samples` are the 16-bit samples of the
// opened format (interleaved when there are several channels), owned by the device and valid
// only during the call. An implementation must return quickly: it must not block, wait for a
// lock held for long, allocate, or call the device.
class CapturePeriodTap {
public:
    virtual ~CapturePeriodTap() = default;
    virtual void OnPeriod(std::span<const std::int16_t> samples) = 0;
};

// The callback: `block` and `bytesFilled` (= block->bytesRecorded) are set for Data only
// (nullptr and 0 otherwise); `instance` is the value given to Open.
using CaptureCallback = void (*)(CaptureDevice& device, CaptureMessage message,
                                 std::uintptr_t instance, CaptureBlock* block,
                                 std::uint32_t bytesFilled);

// A sound input that fills caller's blocks, one queued block at a time, and hands each back
// through the callback. Every operation returns a Result: on failure its Error holds a code and
// the reason in the system's or the sound server's words (for example "No such file or
// directory", "Connection refused"), not a sentence; the owner, which knows what the user was
// doing, builds the sentence.
//
// Threads and the callback:
// - Open delivers Open, and Close delivers Close, on the calling thread before they return.
// - Data and Error arrive on a thread of the device's own. The callback may call AddBuffer;
//   it must not call Stop, Unprepare or Close (they wait for that thread).
// - Data for a filled block arrives only while capture is started and that block is queued;
//   a block is handed back once per AddBuffer.
// - Stop: when it returns, capture has stopped, the block that was being filled (when it holds
//   any sound) has been handed back as one more Data message with bytesRecorded below
//   bufferLength and that callback has returned; after that no callback runs until a block is
//   queued and capture started again. An empty queued block stays queued.
// - When the device fails while capturing (and a single recovery from an overrun did not help),
//   capture ends, one Error message is sent and Failure() holds the reason from before that
//   message until the next Open; blocks already handed back stay handed back, the queued block
//   stays queued (Stop hands it back if it holds sound).
// - Close stops capture if needed and drops a queued block without handing it back.
// The operations themselves are called from one thread (the owner's) at a time.
class CaptureDevice {
public:
    virtual ~CaptureDevice() = default;

    // Fails with NotFound (no such input), Busy (held, or already open), NoServer, Unsupported
    // (a format it cannot take) or DeviceFailed.
    virtual Result<> Open(const CaptureFormat& format, CaptureCallback callback,
                          std::uintptr_t instance) = 0;
    // Marks a block usable by the device; a block must be prepared before AddBuffer.
    virtual Result<> Prepare(CaptureBlock& block) = 0;
    // Queues a prepared block for filling; sets bytesRecorded to 0. Fails when a block is
    // already queued or the block is not prepared.
    virtual Result<> AddBuffer(CaptureBlock& block) = 0;
    virtual Result<> Start() = 0;
    virtual Result<> Stop() = 0;
    // Fails while the block is queued.
    virtual Result<> Unprepare(CaptureBlock& block) = 0;
    // Fails, doing nothing, when the device is not open.
    virtual Result<> Close() = 0;

    // Why capture ended by itself (after an Error message); empty while it has not, and again
    // after the next Open. Failures of the operations come back in their own Results. Any thread.
    virtual std::optional<Error> Failure() const = 0;

    // Sets (or with nullptr removes) the tap that sees every period read from Start to Stop,
    // including sound read while no block is queued. Called by the owner while the device is
    // closed; the tap must outlive the device's next Close. A backend without taps keeps this
    // default, which ignores it: the sound is still recorded, only the tap stays quiet.
    virtual void SetPeriodTap(CapturePeriodTap* tap) { (void)tap; }
};

} // namespace corvane::platform
