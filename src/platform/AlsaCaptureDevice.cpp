#include "platform/AlsaCaptureDevice.h"

#include "platform/AlsaErrors.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace corvane::platform {
namespace {

std::string Describe(const std::string& what, int error)
{
    std::string text = what;
    if (error != 0) {
        text += ": ";
        text += snd_strerror(error);
    }
    // ALSA's details (such as "PulseAudio: Unable to connect: Connection refused") of this
    // thread's own failure.
    const std::string detail = TakeAlsaErrorText();
    if (!detail.empty()) {
        text += " (" + detail + ")";
    }
    return text;
}

} // namespace

AlsaCaptureDevice::AlsaCaptureDevice(std::string pcmName) : pcmName_(std::move(pcmName))
{
    InstallAlsaErrorHandler();
}

AlsaCaptureDevice::~AlsaCaptureDevice()
{
    Close();
}

void AlsaCaptureDevice::Fail(const std::string& what, int error)
{
    std::lock_guard lock(mutex_);
    FailLocked(what, error);
}

void AlsaCaptureDevice::FailLocked(const std::string& what, int error)
{
    error_ = Describe(what, error);
}

bool AlsaCaptureDevice::Open(const CaptureFormat& format, CaptureCallback callback,
                             std::uintptr_t instance)
{
    {
        std::lock_guard lock(mutex_);
        if (pcm_ != nullptr) {
            error_ = "The sound input is already open.";
            return false;
        }
    }
    if (format.formatTag != 1 || format.bitsPerSample != 16 || format.channels == 0) {
        Fail("The sound input supports only 16-bit PCM", 0);
        return false;
    }
    TakeAlsaErrorText();
    // ALSA keeps the configuration it read first; read it again so that a sound server that has
    // come up since the last attempt is found.
    snd_config_update_free_global();

    snd_pcm_t* pcm = nullptr;
    int error = snd_pcm_open(&pcm, pcmName_.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK);
    if (error < 0) {
        Fail("Cannot open the sound input \"" + pcmName_ + "\"", error);
        return false;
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
    const char* step = "Cannot set the sound input's format";
    if ((error = snd_pcm_hw_params_any(pcm, params)) >= 0 &&
        (error = snd_pcm_hw_params_set_access(pcm, params, SND_PCM_ACCESS_RW_INTERLEAVED)) >= 0 &&
        (error = snd_pcm_hw_params_set_format(pcm, params, SND_PCM_FORMAT_S16_LE)) >= 0 &&
        (error = snd_pcm_hw_params_set_channels(pcm, params, format.channels)) >= 0 &&
        (error = snd_pcm_hw_params_set_rate_near(pcm, params, &rate, nullptr)) >= 0) {
        if (rate != format.samplesPerSecond) {
            snd_pcm_close(pcm);
            Fail("The sound input does not support " + std::to_string(format.samplesPerSecond) +
                     " samples per second",
                 0);
            return false;
        }
        snd_pcm_hw_params_set_buffer_time_near(pcm, params, &bufferMicroseconds, nullptr);
        snd_pcm_hw_params_set_period_time_near(pcm, params, &periodMicroseconds, nullptr);
        step = "Cannot configure the sound input";
        error = snd_pcm_hw_params(pcm, params);
    }
    if (error >= 0) {
        snd_pcm_hw_params_get_buffer_size(params, &bufferFrames);
        snd_pcm_hw_params_get_period_size(params, &periodFrames, nullptr);
    }
    if (error < 0 || bufferFrames == 0) {
        snd_pcm_close(pcm);
        Fail(step, error);
        return false;
    }

    {
        std::lock_guard lock(mutex_);
        pcm_ = pcm;
        callback_ = callback;
        instance_ = instance;
        bytesPerFrame_ = format.channels * 2u;
        // ALSA refuses a read larger than its buffer.
        chunkFrames_ =
            std::min<unsigned long>(periodFrames ? periodFrames : bufferFrames / 4, bufferFrames);
        chunkFrames_ = std::max<unsigned long>(chunkFrames_, 1);
        scratch_.assign(chunkFrames_ * bytesPerFrame_, std::byte{0});
        queued_ = nullptr;
        running_ = pcmRunning_ = stopRequested_ = failed_ = quit_ = false;
        error_.clear();
    }
    thread_ = std::thread([this] { Run(); });
    if (callback != nullptr) {
        callback(*this, CaptureMessage::Open, instance, nullptr, 0);
    }
    return true;
}

bool AlsaCaptureDevice::Prepare(CaptureBlock& block)
{
    std::lock_guard lock(mutex_);
    if (block.data == nullptr || block.bufferLength < bytesPerFrame_) {
        error_ = "The capture block has no memory.";
        return false;
    }
    block.flags = (block.flags & ~CaptureBlock::kDone) | CaptureBlock::kPrepared;
    return true;
}

bool AlsaCaptureDevice::AddBuffer(CaptureBlock& block)
{
    std::lock_guard lock(mutex_);
    if (pcm_ == nullptr) {
        error_ = "The sound input is not open.";
        return false;
    }
    if ((block.flags & CaptureBlock::kPrepared) == 0) {
        error_ = "The capture block is not prepared.";
        return false;
    }
    if (queued_ != nullptr) {
        error_ = "A capture block is already queued.";
        return false;
    }
    block.bytesRecorded = 0;
    block.flags = (block.flags & ~CaptureBlock::kDone) | CaptureBlock::kQueued;
    queued_ = &block;
    wake_.notify_all();
    return true;
}

bool AlsaCaptureDevice::Start()
{
    std::lock_guard lock(mutex_);
    if (pcm_ == nullptr) {
        error_ = "The sound input is not open.";
        return false;
    }
    if (running_) {
        return true;
    }
    // The capture thread does not touch the PCM while it is not running.
    int error = snd_pcm_prepare(pcm_);
    if (error >= 0) {
        error = snd_pcm_start(pcm_);
    }
    if (error < 0) {
        FailLocked("Cannot start the sound input", error);
        return false;
    }
    running_ = pcmRunning_ = true;
    failed_ = false;
    wake_.notify_all();
    return true;
}

bool AlsaCaptureDevice::Stop()
{
    std::unique_lock lock(mutex_);
    if (pcm_ == nullptr) {
        error_ = "The sound input is not open.";
        return false;
    }
    running_ = false;
    stopRequested_ = true;
    wake_.notify_all();
    wake_.wait(lock, [this] { return !stopRequested_; });
    return true;
}

bool AlsaCaptureDevice::Unprepare(CaptureBlock& block)
{
    std::lock_guard lock(mutex_);
    if (queued_ == &block) {
        error_ = "The capture block is still queued.";
        return false;
    }
    block.flags &= ~CaptureBlock::kPrepared;
    return true;
}

bool AlsaCaptureDevice::Close()
{
    {
        std::lock_guard lock(mutex_);
        if (pcm_ == nullptr) {
            return false;
        }
        quit_ = true;
        running_ = false;
        wake_.notify_all();
    }
    thread_.join();
    CaptureCallback callback = nullptr;
    std::uintptr_t instance = 0;
    {
        std::lock_guard lock(mutex_);
        if (pcmRunning_) {
            snd_pcm_drop(pcm_);
        }
        snd_pcm_close(pcm_);
        pcm_ = nullptr;
        if (queued_ != nullptr) {
            queued_->flags &= ~CaptureBlock::kQueued;
            queued_ = nullptr;
        }
        running_ = pcmRunning_ = stopRequested_ = quit_ = false;
        callback = std::exchange(callback_, nullptr);
        instance = instance_;
    }
    if (callback != nullptr) {
        callback(*this, CaptureMessage::Close, instance, nullptr, 0);
    }
    return true;
}

std::string AlsaCaptureDevice::LastError() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

// Hands the queued block back to the owner; called with the lock held, which it releases for
// the callback.
void AlsaCaptureDevice::HandBack(std::unique_lock<std::mutex>& lock)
{
    CaptureBlock* block = std::exchange(queued_, nullptr);
    block->flags = (block->flags & ~CaptureBlock::kQueued) | CaptureBlock::kDone;
    const std::uint32_t filled = block->bytesRecorded;
    CaptureCallback callback = callback_;
    const std::uintptr_t instance = instance_;
    lock.unlock();
    if (callback != nullptr) {
        callback(*this, CaptureMessage::Data, instance, block, filled);
    }
    lock.lock();
}

// With the lock held and the PCM running: reads what the PCM holds now into the queued block
// (handing it back when it fills), without waiting for more.
void AlsaCaptureDevice::ReadAvailable(std::unique_lock<std::mutex>& lock)
{
    for (int piece = 0; piece < 100 && queued_ != nullptr; ++piece) {
        const snd_pcm_sframes_t available = snd_pcm_avail(pcm_);
        const snd_pcm_uframes_t room =
            (queued_->bufferLength - queued_->bytesRecorded) / bytesPerFrame_;
        if (available <= 0 || room == 0) {
            return;
        }
        const snd_pcm_sframes_t read =
            snd_pcm_readi(pcm_, queued_->data + queued_->bytesRecorded,
                          std::min(static_cast<snd_pcm_uframes_t>(available), room));
        if (read <= 0) {
            return;
        }
        queued_->bytesRecorded += static_cast<std::uint32_t>(read) * bytesPerFrame_;
        if (queued_->bytesRecorded + bytesPerFrame_ > queued_->bufferLength) {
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
            if (queued_ != nullptr && queued_->bytesRecorded > 0) {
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
        if (queued_ != nullptr) {
            target = queued_->data + queued_->bytesRecorded;
            frames = std::min<snd_pcm_uframes_t>(
                frames, (queued_->bufferLength - queued_->bytesRecorded) / bytesPerFrame_);
        }
        snd_pcm_t* pcm = pcm_;
        CaptureBlock* block = queued_;
        lock.unlock();
        snd_pcm_sframes_t result = snd_pcm_wait(pcm, 100);
        if (result >= 0) {
            result = snd_pcm_readi(pcm, target, frames);
        }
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
            FailLocked("The sound input stopped", error);
            failed_ = true;
            CaptureCallback callback = callback_;
            const std::uintptr_t instance = instance_;
            lock.unlock();
            if (callback != nullptr) {
                callback(*this, CaptureMessage::Error, instance, nullptr, 0);
            }
            lock.lock();
            continue;
        }
        recovered = false;
        // The block read into is still the queued one: only this thread hands blocks back and
        // AddBuffer refuses while one is queued.
        if (block != nullptr && block == queued_) {
            block->bytesRecorded += static_cast<std::uint32_t>(result) * bytesPerFrame_;
            if (block->bytesRecorded + bytesPerFrame_ > block->bufferLength) {
                HandBack(lock);
            }
        }
    }
}

} // namespace corvane::platform
