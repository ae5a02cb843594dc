#pragma once

#include "recording/LevelMeter.h"
#include "recording/SinkWorker.h"
#include "recording/SoundSink.h"
#include "recording/StatusText.h"
#include "recording/TakeFilter.h"
#include "recording/TakeStage.h"
#include "recording/WavFileWriter.h"
#include "recording/WavHeader.h"
#include "sound/CaptureDevice.h"
#include "system/FolderHandle.h"
#include "system/Result.h"
#include "system/WavFormat.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::recording {

// Records the capture device into the temporary WAV file, one second (88,200 bytes of 16-bit
// mono 44,100 Hz) at a time, up to the recording's limit (300 seconds unless SetTimeLimit says
// otherwise), and completes the header at the end.
// The program keeps one Recorder for its whole life; its capture buffers are allocated once,
// with it. Each recording gives each sink a few buffers of its own at the start; the capture
// thread allocates one more only when a sink is further behind than that (a stalled disk).
//
// The captured sound fans out: the capture thread copies each filled block, queues the block
// again and hands the copy to the sinks, each on a worker thread of its own (SinkWorker), never
// waiting for one. The WAV file is written by a WavFileWriter; a caller may add a live sink (the
// MP3 encoder) for one recording. The level meter taps every period the device reads.
// With a take filter (voice start, noise suppression), the capture thread hands what it read to
// one more worker instead, the stage (TakeStage), which runs the filter and hands the take's
// seconds to the sinks; then the seconds are counted there, as the take keeps them.
//
// Threads: BeginRecording, OpenCaptureDevice, FinishRecording and the readers of the results
// run on the window thread; OnCaptureBlock runs on the capture device's thread; the sinks on
// their workers. Whatever the timing, no block is handed on, counted or queued again once
// FinishRecording has stopped the device, every second handed on is written before the header
// is computed, the file is closed only after its last write, and FinishRecording leaves the
// device closed with no block queued. SecondsRecorded(), HoldsSound() and Level() may be read
// from any thread.
//
// Lock order where locks nest (the capture thread, in OnCaptureBlock; the stage's worker, in
// Write): mutex_, then a SinkWorker's lock (Push) or the device's lock (AddBuffer), never two of
// the latter at once.
// StatusText's lock is taken alone. No lock is held while a sink writes.
class Recorder final : private SoundSink {
public:
    static constexpr std::uint32_t kBlockBytes = platform::wav::kBytesPerSecond; // one second
    static constexpr std::int32_t kDefaultLimitSeconds = 300;
    // The most a WAV file can hold: its header counts the bytes after the RIFF size's field in
    // 32 bits (data size + 36), so this many whole seconds, about 13.5 hours (4,294,899,044
    // bytes with the header).
    static constexpr std::int32_t kLongestSeconds =
        static_cast<std::int32_t>((0xFFFFFFFFu - 36u) / kBlockBytes);
    // Results of OpenCaptureDevice.
    static constexpr int kCaptureRunning = 999;
    static constexpr int kOpenFailed = 1;
    static constexpr int kQueueFailed = 2;
    static constexpr int kStartFailed = 3;

    // A live sink that falls this far behind gives up (the WAV file has the sound, and Stop
    // converts it): seconds waiting for it.
    static constexpr std::size_t kLiveBacklogLimit = 20;

    // `closePlayer` stops any playback (the player must not hold the file or the sound device
    // while a recording starts); it is called on the window thread from BeginRecording.
    // `fileCalls` replaces the WAV writer's write and sync calls (tests).
    Recorder(platform::CaptureDevice& device, StatusText& status, std::function<void()> closePlayer,
             WavFileCalls fileCalls = {});
    // Finishes a recording that is still running.
    ~Recorder() override;
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Starts a recording into `wavPath` (UTF-8): closes the player, creates or empties the file,
    // writes WavHeaderImage() as the placeholder header, then opens the capture device.
    // The file is locked (platform::TryLockExclusive) until FinishRecording closes it, so another
    // running program
    // can neither empty it nor take it for a leftover; a file locked by another is refused.
    // False when the file cannot be created, locked or written (FileError() says why); no capture
    // is started then. A device that does not open does not make it fail: the recording runs on
    // without sound, and CaptureResult()/CaptureError() tell why. Call FinishRecording after it
    // in either case.
    // `liveSink`, when given, receives every second as the WAV file does, on a worker of its
    // own, until FinishRecording; it must outlive that call. LiveSinkComplete() tells whether it
    // received the whole recording.
    // The file is opened in `folder` under `name` and never through a link: a new file is
    // created where the name is free, and an existing entry is used only when it is a regular
    // file (a link, FIFO or device of that name is NotRegularFile, and nothing waits on it).
    bool BeginRecording(const platform::FolderHandle& folder, std::string_view name,
                        SoundSink* liveSink = nullptr);
    // The same for the file at `wavPath`, in the folder its path names.
    bool BeginRecording(const std::string& wavPath, SoundSink* liveSink = nullptr);
    // The backlog at which the live sink of the next recordings gives up; 0 for none (tests
    // whose scripted device is far faster than real time). kLiveBacklogLimit at first.
    void SetLiveBacklogLimit(std::size_t seconds) { liveBacklogLimit_ = seconds; }
    // The most seconds the next recordings hold, from 1 to kLongestSeconds (a value outside is
    // taken as the nearest); kDefaultLimitSeconds at first. Once a recording holds that many it
    // takes no more sound and the status reads "Time Limit". Window thread, between recordings.
    void SetTimeLimit(std::int32_t seconds);
    // The limit of the running (or last) recording. Window thread.
    std::int32_t TimeLimit() const { return limit_; }
    // The filter that the next recordings' sound goes through (nullptr: none, everything
    // captured is kept as it is); it must outlive them. Window thread, between recordings.
    void SetTakeFilter(TakeFilter* filter) { nextFilter_ = filter; }
    // The running recording's filter phase: Waiting while it waits for speech, Paused while it
    // paused itself after silence; Taking otherwise (also without a filter, and when idle).
    // Any thread.
    TakeFilter::Phase TakePhase() const;
    // The clock that times the blocks' arrival (SecondsDropped); std::chrono::steady_clock by
    // default. Tests give one of their own. Set while idle; called on the capture thread.
    using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    void SetSteadyClock(SteadyClock clock) { steadyClock_ = std::move(clock); }

    // How far the sound received falls behind the time that passed since the first second
    // arrived, as of the last whole second: sound the device or the sound server dropped because
    // capture fell behind (the process was stopped, the server stalled); whole seconds, 0 up to
    // kDropTolerance (what the device's buffers may hold back for a while). A stall whose
    // sound arrives late is no loss: once it has arrived, this falls back. Any thread; reset by
    // BeginRecording.
    static constexpr std::chrono::milliseconds kDropTolerance{2000};
    std::int32_t SecondsDropped() const { return secondsDropped_.load(); }

    // Opens the device, queues the one block and starts capture: 999 when capture runs, 1 when
    // opening fails, 2 when queuing the block fails, 3 when starting fails. Called by
    // BeginRecording.
    int OpenCaptureDevice();

    // The capture callback (instance = the Recorder). Handles only Data, and Error (kept for
    // CaptureError()); every other message returns at once.
    static void OnCaptureBlock(platform::CaptureDevice& device, platform::CaptureMessage message,
                               std::uintptr_t instance, platform::CaptureBlock* block,
                               std::uint32_t bytesFilled);

    // Pauses the running recording: the device stops, the sound it read until then is kept
    // (its last second left open), and nothing is kept or counted until Resume starts the
    // device again; the sound after the pause follows the sound before it sample to sample, so
    // the file holds no paused time and no gap. False when there is nothing to pause (no
    // capture running, or the recording holds its limit) or the device failed to stop
    // (CaptureError() says why; the recording goes on). Window thread.
    bool Pause();
    // Takes sound again after Pause. False when the device cannot start again (CaptureError()
    // says why; the recording stays paused). Window thread.
    bool Resume();
    // Between Pause and Resume (or the end of the recording). Any thread.
    bool Paused() const;

    // Ends the recording: stops and closes the device (appending the partly filled block that
    // stopping hands back, its unfilled rest zeroed, as one more second within the limit; with a
    // filter, the filter's last sound, completed the same way), waits until the sinks have
    // written every second, writes the final header over the
    // placeholder and closes the file. Returns SecondsRecorded; the header's data size is
    // always SecondsRecorded × 88,200, the number of sample bytes that follow it.
    std::int32_t FinishRecording();

    std::int32_t SecondsRecorded() const;
    // Where the running recording has got, in milliseconds of sound (for a marker): to the
    // period where the device has a period tap, otherwise to the second; never past the limit.
    // Any thread.
    std::uint32_t RecordedMilliseconds() const;
    // After FinishRecording: the live sink of the recording received every second of it (it
    // neither failed nor gave up). False when there was none.
    bool LiveSinkComplete() const { return liveComplete_; }
    // Seconds captured that a sink (the WAV writer or the live sink) has not written yet; 0
    // when idle. Window thread.
    std::size_t SinkBacklog() const;
    // The input level of the running recording (see LevelMeter); any thread. Between recordings
    // it keeps the last recording's values; a new recording starts it afresh. Once the recording
    // holds its limit it takes no more sound, and the level stops there (LevelMeter::Hold).
    InputLevel Level() const { return meter_.Read(); }
    // The input's scrolling waveform (LevelMeter::RecentPeaks); any thread.
    std::vector<float> RecentPeaks(std::size_t slices) const { return meter_.RecentPeaks(slices); }
    // Some second the recording holds has sound (LevelMeter::HasSound): what the device read
    // once the recording was full, or what the disk did not take, does not count. Any thread;
    // after FinishRecording, of the seconds in the file, until the next recording begins.
    bool HoldsSound() const;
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
    // Adds sound to the second being assembled (after a pause a second is made of pieces),
    // handing on each second as it fills, up to the limit; mutex_ held.
    void AppendLocked(std::span<const std::byte> piece);
    // A second of the take from the stage's worker (or its Finish).
    bool Write(std::span<const std::byte> second) override;
    // Hands one second to the sinks and counts it; mutex_ held.
    void HandOnLocked(std::span<const std::byte> second);
    // Capture thread, under mutex_, after a whole second arrived (`arrived` of them so far):
    // updates SecondsDropped.
    void TimeArrival(std::int32_t arrived);

    platform::CaptureDevice& device_;
    StatusText& status_;
    std::function<void()> closePlayer_;
    WavFileWriter wavWriter_;
    LevelMeter meter_;

    // The state shared with the capture thread, guarded by mutex_. The workers are made and
    // ended on the window thread while capturing_ is false.
    mutable std::mutex mutex_;
    std::int32_t SecondsRecorded_ = 0;
    std::int32_t firstSoundSecond_ = 0; // the first second counted that has sound, from 1; 0: none
    bool capturing_ = false; // between BeginRecording and the device's stop in FinishRecording
    bool stopping_ = false;  // FinishRecording has begun: no block is queued again
    int WavFile_ = -1;       // the temporary WAV file's descriptor
    std::array<std::byte, kBlockBytes> CopyBuffer_{};
    bool paused_ = false; // between Pause and Resume: no block is queued again
    // The second being assembled from pieces, of which assembled_ bytes are filled; 0 unless a
    // pause left a second open.
    std::array<std::byte, kBlockBytes> SecondBuffer_{};
    std::uint32_t assembled_ = 0;
    std::optional<SinkWorker> wavWorker_;
    std::optional<SinkWorker> liveWorker_;
    std::optional<SinkWorker> stageWorker_;

    // The block the device fills; touched by the device and OnCaptureBlock while queued.
    std::array<std::byte, kBlockBytes> CaptureBuffer_{};
    platform::CaptureBlock CaptureHeader_{};

    std::atomic<bool> deviceFailed_ = false;
    std::atomic<std::int32_t> secondsDropped_ = 0;
    SteadyClock steadyClock_;
    std::chrono::steady_clock::time_point firstSecondAt_{}; // guarded by mutex_
    bool retime_ = false; // after a resume: the next whole block times the seconds afresh
    // Whole seconds read with a take filter, kept or not (guarded by mutex_): a take that waits
    // or pauses drops nothing.
    std::int32_t secondsRead_ = 0;

    std::atomic<TakeFilter*> filter_ = nullptr; // the running recording's

    // Window thread only.
    std::optional<TakeStage> stage_;
    TakeFilter* nextFilter_ = nullptr;
    WavHeaderBytes WavHeaderImage_{};
    bool deviceOpen_ = false;
    bool active_ = false;
    bool liveComplete_ = false;
    std::size_t liveBacklogLimit_ = kLiveBacklogLimit;
    std::int32_t nextLimit_ = kDefaultLimitSeconds;
    std::int32_t limit_ = kDefaultLimitSeconds; // the running recording's; read under mutex_ too
    int captureResult_ = 0;
    std::optional<platform::Error> captureError_;
    std::optional<platform::Error> fileError_;
};

} // namespace corvane::recording
