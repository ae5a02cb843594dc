#include "recording/SinkWorker.h"

#include <algorithm>

namespace corvane::recording {
namespace {

// Enough for a sink that is a few seconds behind before any buffer is allocated on the way.
constexpr std::size_t kBuffersAtStart = 4;

} // namespace

SinkWorker::SinkWorker(SoundSink& sink, std::size_t secondBytes, std::size_t capacity,
                       std::size_t backlogLimit)
    : sink_(sink), secondBytes_(secondBytes), backlogLimit_(backlogLimit)
{
    ring_.resize(std::max<std::size_t>(capacity, 1));
    sizes_.resize(ring_.size(), secondBytes_);
    // Every buffer is in the ring, in spare_ or being written: capacity + 1 at most.
    spare_.reserve(ring_.size() + 1);
    for (std::size_t i = 0; i < std::min(kBuffersAtStart, ring_.size()); ++i) {
        spare_.push_back(std::make_unique_for_overwrite<std::byte[]>(secondBytes_));
    }
}

SinkWorker::~SinkWorker()
{
    Abandon();
}

void SinkWorker::Start()
{
    thread_ = std::thread([this] { Run(); });
}

bool SinkWorker::Push(std::span<const std::byte> second)
{
    std::lock_guard lock(mutex_);
    if (state_ != State::Running || quit_) {
        return false;
    }
    if ((backlogLimit_ > 0 && count_ >= backlogLimit_) || count_ == ring_.size()) {
        // A sink that is this far behind will not catch up in time; its sound is kept elsewhere.
        state_ = State::GaveUp;
        while (count_ > 0) {
            spare_.push_back(std::move(ring_[head_]));
            head_ = (head_ + 1) % ring_.size();
            --count_;
        }
        wake_.notify_all();
        return false;
    }
    Buffer buffer;
    if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
    } else {
        // The sink is further behind than ever before in this recording: one more buffer.
        buffer = std::make_unique_for_overwrite<std::byte[]>(secondBytes_);
    }
    const std::size_t size = std::min(second.size(), secondBytes_);
    std::copy_n(second.begin(), size, buffer.get());
    const std::size_t slot = (head_ + count_) % ring_.size();
    ring_[slot] = std::move(buffer);
    sizes_[slot] = size;
    ++count_;
    largestBacklog_ = std::max(largestBacklog_, count_);
    wake_.notify_all();
    return true;
}

void SinkWorker::Run()
{
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return count_ > 0 || finishing_ || quit_; });
        if (quit_ || state_ != State::Running || count_ == 0) {
            break; // abandoned, failed, gave up, or finished with nothing left
        }
        Buffer buffer = std::move(ring_[head_]);
        const std::size_t size = sizes_[head_];
        head_ = (head_ + 1) % ring_.size();
        --count_;
        writing_ = true;
        lock.unlock();
        const bool ok = sink_.Write(std::span<const std::byte>(buffer.get(), size));
        lock.lock();
        writing_ = false;
        spare_.push_back(std::move(buffer));
        if (!ok) {
            state_ = State::Failed;
            while (count_ > 0) {
                spare_.push_back(std::move(ring_[head_]));
                head_ = (head_ + 1) % ring_.size();
                --count_;
            }
        } else if (state_ == State::Running) {
            ++written_;
        }
        wake_.notify_all();
    }
}

void SinkWorker::Stop(bool dropWaiting)
{
    {
        std::lock_guard lock(mutex_);
        finishing_ = true;
        quit_ = quit_ || dropWaiting;
        wake_.notify_all();
    }
    if (thread_.joinable()) {
        thread_.join();
    }
}

bool SinkWorker::Finish()
{
    Stop(false);
    std::lock_guard lock(mutex_);
    if (state_ == State::Running && count_ == 0) {
        state_ = State::Finished;
    }
    return state_ == State::Finished;
}

void SinkWorker::Abandon()
{
    Stop(true);
}

SinkWorker::State SinkWorker::CurrentState() const
{
    std::lock_guard lock(mutex_);
    return state_;
}

std::size_t SinkWorker::Backlog() const
{
    std::lock_guard lock(mutex_);
    return count_ + (writing_ ? 1 : 0);
}

std::int64_t SinkWorker::SecondsWritten() const
{
    std::lock_guard lock(mutex_);
    return written_;
}

std::size_t SinkWorker::LargestBacklog() const
{
    std::lock_guard lock(mutex_);
    return largestBacklog_;
}

} // namespace corvane::recording
