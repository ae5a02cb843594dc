#include "sound/alsa/AlsaCaptureDevice.h"

#include "sound/alsa/AlsaErrors.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace corvane::platform {
namespace {

// The Error of an ALSA failure (`error` a negative errno value, or 0): the reason is `step`
// (when not empty), ALSA's error text and ALSA's details of this thread's own failure, for
// example "No such file or directory; PulseAudio: Unable to connect: Connection refused".
Error AlsaError(ErrorCode code, std::string step, int error)
{
    if (error != 0) {
        if (!step.empty()) {
            step += ": ";
        }
        step += snd_strerror(error);
    }
    const std::string detail = TakeAlsaErrorText();
    if (!detail.empty()) {
        step += step.empty() ? detail : "; " + detail;
    }
    return MakeError(code, std::move(step));
}

// Shows the tap the frames just read, before the block they went into can be handed back.
void ShowPeriod(CapturePeriodTap* tap, const std::byte* data, snd_pcm_sframes_t frames,
                std::uint32_t bytesPerFrame)
{
    if (tap != nullptr && frames > 0) {
        tap->OnPeriod(std::span(reinterpret_cast<const std::int16_t*>(data),
                                static_cast<std::size_t>(frames) * bytesPerFrame / 2));
    }
}

} // namespace

AlsaCaptureDevice::AlsaCaptureDevice(std::string pcmName) : pcmName_(std::move(pcmName))
{
    InstallAlsaErrorHandler();
}

AlsaCaptureDevice::~AlsaCaptureDevice()
{
    (void)Close();
}

Result<> AlsaCaptureDevice::Open(const CaptureFormat& format, CaptureCallback callback,
                                 std::uintptr_t instance)
{
    {
        std::lock_guard lock(mutex_);
        if (pcm_ != nullptr) {
            return MakeError(ErrorCode::Busy, "the sound input is already open");
        }
    }
    if (format.formatTag != 1 || format.bitsPerSample != 16 || format.channels == 0) {
        return MakeError(ErrorCode::Unsupported, "only 16-bit PCM can be recorded");
    }
    TakeAlsaErrorText();
    // ALSA keeps the configuration it read first; read it again so that a sound server that has
    // come up since the last attempt is found.
    snd_config_update_free_global();

    snd_pcm_t* pcm = nullptr;
    int error = snd_pcm_open(&pcm, pcmName_.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (error < 0) {
        // Not there, held by another program, or no sound server that answers.
        return AlsaError(ErrnoError(-error, ErrorCode::DeviceFailed).code, "", error);
    }
    snd_pcm_hw_params_t* params = nullptr;
    snd_pcm_hw_params_alloca(&params);
    unsigned int rate = format.samplesPerSecond;
    // A buffer of a second or more rides out a busy moment; reads are a period each, short so
    // that little sound is still on its way when capture stops.
    unsigned int bufferMicroseconds = 1'000'000;
    unsigned int periodMicroseconds = 20'000;
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    const char* step = "it refused the format";
    if ((error = snd_pcm_hw_params_any(pcm, params)) >= 0 &&
        (error = snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED)) >= 0 &&
        (error = snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE)) >= 0 &&
        (error = snd_pcm_hw_params_set_channels(pcm, params, format.channels)) >= 0 &&
        (error = snd_pcm_hw_params_set_rate_near(pcm, params, &rate, nullptr)) >= 0) {
        if (rate != format.samplesPerSecond) {
            snd_pcm_close(pcm);
            return MakeError(ErrorCode::Unsupported, "it does not take " +
                                                         std::to_string(format.samplesPerSecond) +
                                                         " samples per second");
        }
        snd_pcm_hw_params_set_buffer_time_near(pcm, params, &bufferMicroseconds, nullptr);
        snd_pcm_hw_params_set_period_time_near(pcm, params, &periodMicroseconds, nullptr);
        step = "it refused the buffer settings";
        error = snd_pcm_hw_params(pcm, params);
    }
    if (error >= 0) {
        snd_pcm_hw_params_get_buffer_size(params, &bufferFrames);
        snd_pcm_hw_params_get_period_size(params, &periodFrames, nullptr);
    }
    if (error < 0 || bufferFrames == 0) {
        snd_pcm_close(pcm);
        return AlsaError(ErrorCode::DeviceFailed, step, error);
    }

    {
        std::lock_guard lock(mutex_);
        pcm_ = pcm;
        ResetLocked(callback, instance, format.channels * 2u);
        // ALSA refuses a read larger than its buffer.
        chunkFrames_ =
            std::min<unsigned long>(periodFrames ? periodFrames : bufferFrames / 4, bufferFrames);
        chunkFrames_ = std::max<unsigned long>(chunkFrames_, 1);
        scratch_.assign(chunkFrames_ * bytesPerFrame_, std::byte{0});
        running_ = pcmRunning_ = stopRequested_ = failed_ = quit_ = false;
    }
    thread_ = std::thread([this] { Run(); });
    Send({callback, instance}, CaptureMessage::Open);
    return {};
}

Result<> AlsaCaptureDevice::Start()
{
    std::lock_guard lock(mutex_);
    if (pcm_ == nullptr) {
        return NotOpen();
    }
    if (running_) {
        return {};
    }
    // The capture thread does not touch the PCM while it is not running.
    int error = snd_pcm_prepare(pcm_);
    if (error >= 0) {
        error = snd_pcm_start(pcm_);
    }
    if (error < 0) {
        return AlsaError(ErrorCode::DeviceFailed, "", error);
    }
    running_ = pcmRunning_ = true;
    failed_ = false;
    wake_.notify_all();
    return {};
}

Result<> AlsaCaptureDevice::Stop()
{
    std::unique_lock lock(mutex_);
    if (pcm_ == nullptr) {
        return NotOpen();
    }
    running_ = false;
    stopRequested_ = true;
    wake_.notify_all();
    wake_.wait(lock, [this] { return !stopRequested_; });
    return {};
}

Result<> AlsaCaptureDevice::Close()
{
    {
        std::lock_guard lock(mutex_);
        if (pcm_ == nullptr) {
            return NotOpen();
        }
        quit_ = true;
        running_ = false;
        wake_.notify_all();
    }
    thread_.join();
    Owner owner;
    {
        std::lock_guard lock(mutex_);
        if (pcmRunning_) {
            snd_pcm_drop(pcm_);
        }
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        running_ = pcmRunning_ = stopRequested_ = quit_ = false;
        owner = ReleaseOwnerLocked();
    }
    Send(owner, CaptureMessage::Close);
    return {};
}

// With the lock held and the PCM running: reads what the PCM holds now into the queued block
// (handing it back when it fills), without waiting for more.
void AlsaCaptureDevice::ReadAvailable(std::unique_lock<std::mutex>& lock)
{
    for (int piece = 0; piece < 100; ++piece) {
        CaptureBlock* block = queue_.Queued();
        if (block == nullptr) {
            return;
        }
        const snd_pcm_sframes_t available = snd_pcm_avail(pcm_);
        const snd_pcm_uframes_t room =
            (block->bufferLength - block->bytesRecorded) / bytesPerFrame_;
        if (available <= 0 || room == 0) {
            return;
        }
        const snd_pcm_sframes_t read =
            snd_pcm_readi(pcm_, block->data + block->bytesRecorded,
                          std::min(static_cast<snd_pcm_uframes_t>(available), room));
        if (read <= 0) {
            return;
        }
        ShowPeriod(tap_, block->data + block->bytesRecorded, read, bytesPerFrame_);
        block->bytesRecorded += static_cast<std::uint32_t>(read) * bytesPerFrame_;
        if (block->bytesRecorded + bytesPerFrame_ > block->bufferLength) {
            HandBack(lock);
        }
    }
}

void AlsaCaptureDevice::Run()
{
    std::unique_lock lock(mutex_);
    bool recovered = false; // one recovery per run of good reads
    while (!quit_) {
        if (stopRequested_) {
            if (pcmRunning_) {
                // The sound up to the Stop belongs to the recording: take what ALSA holds
                // before dropping the rest.
                ReadAvailable(lock);
                snd_pcm_drop(pcm_);
                pcmRunning_ = false;
            }
            if (const CaptureBlock* queued = queue_.Queued();
                queued != nullptr && queued->bytesRecorded > 0) {
                HandBack(lock);
            }
            stopRequested_ = false;
            wake_.notify_all();
            continue;
        }
        if (!running_ || failed_) {
            wake_.wait(lock);
            continue;
        }

        // Read one chunk into the queued block, or into the scratch buffer when none is queued
        // (sound that finds no block is lost, as with any capture device).
        std::byte* target = scratch_.data();
        snd_pcm_uframes_t frames = chunkFrames_;
        CaptureBlock* block = queue_.Queued();
        if (block != nullptr) {
            target = block->data + block->bytesRecorded;
            frames = std::min<snd_pcm_uframes_t>(
                frames, (block->bufferLength - block->bytesRecorded) / bytesPerFrame_);
        }
        snd_pcm_t* pcm = pcm_;
        CapturePeriodTap* tap = tap_;
        lock.unlock();
        snd_pcm_sframes_t result = snd_pcm_wait(pcm, 100);
        if (result >= 0) {
            result = snd_pcm_readi(pcm, target, frames);
        }
        ShowPeriod(tap, target, result, bytesPerFrame_);
        lock.lock();

        if (result == -EAGAIN || result == 0) {
            continue;
        }
        if (result < 0) {
            const int error = static_cast<int>(result);
            if (!recovered && snd_pcm_recover(pcm_, error, 1) >= 0) {
                recovered = true;
                snd_pcm_start(pcm_);
                continue;
            }
            failed_ = true;
            SendFailure(lock, AlsaError(ErrorCode::DeviceFailed, "", error));
            continue;
        }
        recovered = false;
        // The block read into is still the queued one: only this thread hands blocks back and
        // AddBuffer refuses while one is queued.
        if (block != nullptr && block == queue_.Queued()) {
            block->bytesRecorded += static_cast<std::uint32_t>(result) * bytesPerFrame_;
            if (block->bytesRecorded + bytesPerFrame_ > block->bufferLength) {
                HandBack(lock);
            }
        }
    }
}

} // namespace corvane::platform
