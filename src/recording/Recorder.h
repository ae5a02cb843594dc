#pragma once

#include "platform/CaptureDevice.h"
#include "platform/Result.h"
#include "recording/StatusText.h"
#include "recording/WavHeader.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace corvane::recording {

// Records the capture device into the temporary WAV file, one second (88,200 bytes of 16-bit
// mono 44,100 Hz) at a time, at most 300 seconds, and completes the header at the end.
// The program keeps one Recorder for its whole life; its buffers are allocated once, with it.
//
// Threads: BeginRecording, OpenCaptureDevice, FinishRecording and the readers of the results
// run on the window thread; OnCaptureBlock runs on the capture device's thread. Whatever the
// timing, no block is written, counted or queued again once FinishRecording computes the
// header, the file is closed only after its last write, and FinishRecording leaves the device
// closed with no block queued. SecondsRecorded() may be read from any thread.
class Recorder {
public:
    static constexpr std::uint32_t kBlockBytes = 88200;
    static constexpr std::int32_t kMaxSeconds = 300;
    // Results of OpenCaptureDevice.
    static constexpr int kCaptureRunning = 999;
    static constexpr int kOpenFailed = 1;
    static constexpr int kQueueFailed = 2;
    static constexpr int kStartFailed = 3;

    // `closePlayer` stops any playback (the player must not hold the file or the sound device
    // while a recording starts); it is called on the window thread from BeginRecording.
    Recorder(platform::CaptureDevice& device, StatusText& status,
             std::function<void()> closePlayer);
    // Finishes a recording that is still running.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts a recording into `wavPath` (UTF-8): closes the player, creates or empties the file,
    // writes WavHeaderImage() as the placeholder header, then opens the capture device.
    // The file is locked (flock) until FinishRecording closes it, so another running program
    // can neither empty it nor take it for a leftover; a file locked by another is refused.
    // False when the file cannot be created, locked or written (FileError() says why); no capture
    // is started then. A device that does not open does not make it fail: the recording runs on
    // without sound, and CaptureResult()/CaptureError() tell why. Call FinishRecording after it
    // in either case.
    bool BeginRecording(const std::string& wavPath);

    // Opens the device, queues the one block and starts capture: 999 when capture runs, 1 when
    // opening fails, 2 when queuing the block fails, 3 when starting fails. Called by
    // BeginRecording.
    int OpenCaptureDevice();

    // The capture callback (instance = the Recorder). Handles only Data, and Error (kept for
    // CaptureError()); every other message returns at once.
    static void OnCaptureBlock(platform::CaptureDevice& device, platform::CaptureMessage message,
                               std::uintptr_t instance, platform::CaptureBlock* block,
                               std::uint32_t bytesFilled);

    // Ends the recording: stops and closes the device (appending the partly filled block that
    // stopping hands back, its unfilled rest zeroed, as one more second within the limit),
    // writes the final header over the placeholder and closes the file. Returns
    // SecondsRecorded; the header's data size is always SecondsRecorded × 88,200, the number of
    // sample bytes that follow it.
    std::int32_t FinishRecording();

    std::int32_t SecondsRecorded() const;
    // The last header written by FinishRecording; 44 zero bytes before the first.
    const WavHeaderBytes& WavHeaderImage() const { return WavHeaderImage_; }

    // OpenCaptureDevice's result for the current or last recording (0 before it ran).
    int CaptureResult() const { return captureResult_; }
    // Why the device did not open, queue or start, or why capture ended early (the device
    // failed mid-way), as the device gave it; empty when capture ran without fault.
    std::optional<platform::Error> CaptureError() const;
    // Why the WAV file could not be created or written: the system's reason (disk full, ...), or
    // Busy when another running program records into it; empty when it could. Once a write
    // failed, no more sound is appended, and the header still matches the file.
    std::optional<platform::Error> FileError() const;

private:
    void HandleBlock(platform::CaptureDevice& device, platform::CaptureBlock* block,
                     std::uint32_t bytesFilled);

    platform::CaptureDevice& device_;
    StatusText& status_;
    std::function<void()> closePlayer_;

    // The state shared with the capture thread, guarded by mutex_.
    mutable std::mutex mutex_;
    std::int32_t SecondsRecorded_ = 0;
    bool capturing_ = false; // between BeginRecording and the header of FinishRecording
    bool stopping_ = false;  // FinishRecording has begun: no block is queued again
    bool writeFailed_ = false;
    int writeErrno_ = 0;
    int WavFile = -1; // the temporary WAV file's descriptor
    std::array<std::byte, kBlockBytes> CopyBuffer{};

    // The block the device fills; touched by the device and OnCaptureBlock while queued.
    std::array<std::byte, kBlockBytes> CaptureBuffer{};
    platform::CaptureBlock CaptureHeader{};

    std::atomic<bool> deviceFailed_ = false;

    // Window thread only.
    WavHeaderBytes WavHeaderImage_{};
    bool deviceOpen_ = false;
    bool active_ = false;
    int captureResult_ = 0;
    std::optional<platform::Error> captureError_;
    std::optional<platform::Error> fileError_;
    std::string wavPath_;
};

} // namespace corvane::recording
