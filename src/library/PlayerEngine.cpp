#include "library/PlayerEngine.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace corvane::library {
namespace {

// About 26 ms at 44.1 kHz: the longest a Stop waits for the playback thread.
constexpr std::int64_t kBlockFrames = 1152;

constexpr const char* kOpenAdvice =
    "Check that the file still exists and is an MP3 recording, then select it again.";
constexpr const char* kDeviceAdvice =
    "Check that a sound output device is present and the sound server is running, then press "
    "Play again.";
constexpr const char* kDecodeAdvice =
    "The file may be damaged; the part before the damage can still be played.";

} // namespace

std::int64_t PlayerStatus::PositionMs() const
{
    return sampleRate > 0 ? positionFrames * 1000 / sampleRate : 0;
}

std::int64_t PlayerStatus::LengthMs() const
{
    return sampleRate > 0 ? lengthFrames * 1000 / sampleRate : 0;
}

PlayerEngine::PlayerEngine(std::unique_ptr<platform::PlaybackDevice> device, Callbacks callbacks)
    : device_(std::move(device)), callbacks_(std::move(callbacks)), thread_([this] { Run(); })
{
}

PlayerEngine::~PlayerEngine()
{
    Close();
    {
        std::lock_guard lock(mutex_);
        shutdown_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

std::string PlayerEngine::Describe(const std::string& reason, const char* advice) const
{
    return "Cannot play \"" + fileName_ + "\": " + reason + ".\n\n" + advice;
}

platform::Result<> PlayerEngine::Open(const std::string& path)
{
    Close();
    std::lock_guard lock(mutex_);
    path_ = path;
    fileName_ = path;
    const platform::Result<> opened = decoder_.Open(path);
    if (!opened)
        return platform::MakeError(opened.code(), Describe(opened.message(), kOpenAdvice));
    state_ = PlayerState::Stopped;
    position_ = 0;
    return {};
}

void PlayerEngine::Play()
{
    {
        std::lock_guard lock(mutex_);
        if (state_ == PlayerState::NoFile || state_ == PlayerState::Playing)
            return;
        if (position_ >= decoder_.LengthFrames()) {
            (void)decoder_.Seek(0);
            position_ = 0;
        }
        state_ = PlayerState::Playing;
        playRequested_ = true;
    }
    wake_.notify_all();
}

void PlayerEngine::HaltLocked(std::unique_lock<std::mutex>& lock, Request request)
{
    playRequested_ = false;
    if (!busy_)
        return;
    request_ = request;
    device_->Interrupt();
    wake_.notify_all();
    wake_.wait(lock, [this] { return !busy_; });
}

void PlayerEngine::Pause()
{
    std::unique_lock lock(mutex_);
    if (state_ != PlayerState::Playing)
        return;
    HaltLocked(lock, Request::Pause);
    if (state_ == PlayerState::Playing) // the session had not started yet
        state_ = PlayerState::Paused;
}

void PlayerEngine::Stop()
{
    std::unique_lock lock(mutex_);
    if (state_ == PlayerState::NoFile)
        return;
    HaltLocked(lock, Request::Stop);
    (void)decoder_.Seek(0);
    position_ = 0;
    flush_ = false;
    state_ = PlayerState::Stopped;
}

void PlayerEngine::Seek(std::int64_t frame)
{
    {
        std::lock_guard lock(mutex_);
        if (state_ == PlayerState::NoFile)
            return;
        frame = std::clamp<std::int64_t>(frame, 0, decoder_.LengthFrames());
        (void)decoder_.Seek(frame);
        position_ = frame;
        if (busy_)
            flush_ = true;
    }
    wake_.notify_all();
}

void PlayerEngine::SeekMs(std::int64_t ms)
{
    std::int64_t frame = 0;
    {
        std::lock_guard lock(mutex_);
        const PlayerStatus status{state_, position_, decoder_.LengthFrames(),
                                  decoder_.Format().sampleRate};
        // The whole milliseconds of the length stand for the very end.
        frame = ms >= status.LengthMs() ? status.lengthFrames : ms * status.sampleRate / 1000;
    }
    Seek(frame);
}

void PlayerEngine::Close()
{
    std::unique_lock lock(mutex_);
    HaltLocked(lock, Request::Stop);
    decoder_.Close();
    state_ = PlayerState::NoFile;
    position_ = 0;
    flush_ = false;
    path_.clear();
}

PlayerStatus PlayerEngine::Status() const
{
    std::lock_guard lock(mutex_);
    return {state_, position_, decoder_.LengthFrames(), decoder_.Format().sampleRate};
}

void PlayerEngine::Run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return shutdown_ || playRequested_; });
        if (shutdown_)
            return;
        playRequested_ = false;
        busy_ = true;
        request_ = Request::None;
        flush_ = false;
        PlaySession(lock);
    }
}

// Runs with the lock held on entry and exit; lets go of it around every device call, so the
// owner's thread is never held up by the sound output.
void PlayerEngine::PlaySession(std::unique_lock<std::mutex>& lock)
{
    const platform::PcmFormat format = decoder_.Format();
    const std::int64_t length = decoder_.LengthFrames();
    std::string failure;
    bool ended = false;

    lock.unlock();
    const platform::Result<> opened = device_->Open(format);
    lock.lock();
    if (!opened) {
        failure = Describe(opened.message(), kDeviceAdvice);
    } else {
        std::vector<std::int16_t> buffer(static_cast<std::size_t>(kBlockFrames * format.channels));
        while (request_ == Request::None && failure.empty() && !ended) {
            const bool discard = flush_;
            flush_ = false;
            const platform::DecodedBlock block = decoder_.Read(buffer);
            const std::int64_t decoded = decoder_.PositionFrames();
            lock.unlock();
            if (discard)
                device_->Discard();
            platform::Result<> written;
            if (block.samples > 0)
                written = device_->Write(std::span(buffer.data(), block.samples));
            const std::int64_t pending = device_->PendingFrames();
            lock.lock();
            if (!written && written.code() == platform::ErrorCode::Cancelled)
                continue; // the block was not heard; the request ends the session
            if (!written) {
                failure = Describe(written.message(), kDeviceAdvice);
                break;
            }
            if (flush_)
                continue; // a seek came while writing; the block belongs to the old place
            position_ = std::max<std::int64_t>(0, decoded - pending);
            if (!block.result)
                failure = Describe(block.result.message(), kDecodeAdvice);
            else if (block.end)
                ended = true;

            // At the end, wait for the device to play out what it holds, still answering Stop,
            // Pause and Seek. Bounded by the sound held plus a margin.
            if (ended) {
                const auto deadline =
                    std::chrono::steady_clock::now() +
                    std::chrono::milliseconds(pending * 1000 / format.sampleRate) +
                    std::chrono::seconds(2);
                std::int64_t left = pending;
                while (left > 0 && request_ == Request::None && !flush_ &&
                       std::chrono::steady_clock::now() < deadline) {
                    wake_.wait_for(lock, std::chrono::milliseconds(10),
                                   [this] { return request_ != Request::None || flush_; });
                    lock.unlock();
                    left = device_->PendingFrames();
                    lock.lock();
                    if (!flush_)
                        position_ = std::max<std::int64_t>(0, length - left);
                }
                if (flush_)
                    ended = false; // sought back: play on from there
            }
        }
    }

    lock.unlock();
    device_->Close();
    lock.lock();
    const bool byItself = request_ == Request::None;
    if (request_ == Request::Stop) {
        position_ = 0;
        (void)decoder_.Seek(0);
        state_ = PlayerState::Stopped;
    } else if (request_ == Request::Pause) {
        (void)decoder_.Seek(position_);
        state_ = PlayerState::Paused;
    } else if (ended) {
        position_ = length;
        state_ = PlayerState::Stopped;
    } else {
        (void)decoder_.Seek(position_);
        state_ = PlayerState::Stopped;
    }
    // The callbacks run before the session counts as over, so that Stop and Close, which wait
    // for that, return only after them.
    lock.unlock();
    if (!failure.empty() && callbacks_.error)
        callbacks_.error(failure);
    if (byItself && callbacks_.stateChanged)
        callbacks_.stateChanged();
    lock.lock();
    request_ = Request::None;
    flush_ = false;
    busy_ = false;
    wake_.notify_all();
}

} // namespace corvane::library
