#include "CaptureListener.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace corvane::test {

using platform::CaptureMessage;

CaptureListener::CaptureListener(std::uint32_t blockBytes) : memory_(blockBytes)
{
    block = platform::CaptureBlock{memory_.data(), blockBytes, 0, 0, 0, 0};
}

platform::Result<> CaptureListener::Begin(platform::CaptureDevice& device)
{
    owner_ = std::this_thread::get_id();
    begun_ = std::chrono::steady_clock::now();
    platform::Result<> result = device.Open(platform::CaptureFormat{}, &CaptureListener::Callback,
                                            reinterpret_cast<std::uintptr_t>(this));
    for (auto step : {&platform::CaptureDevice::Prepare, &platform::CaptureDevice::AddBuffer}) {
        if (result) {
            result = (device.*step)(block);
        }
    }
    if (result) {
        result = device.Start();
    }
    return result;
}

void CaptureListener::Callback(platform::CaptureDevice& device, CaptureMessage message,
                               std::uintptr_t instance, platform::CaptureBlock* block,
                               std::uint32_t bytesFilled)
{
    auto* self = reinterpret_cast<CaptureListener*>(instance);
    std::lock_guard lock(self->mutex);
    self->log_.push_back(Message{message, bytesFilled, std::chrono::steady_clock::now(),
                                 std::this_thread::get_id() == self->owner_});
    if (message == CaptureMessage::Data) {
        EXPECT_EQ(block, &self->block);
        EXPECT_EQ(bytesFilled, block->bytesRecorded);
        const auto* samples = reinterpret_cast<const std::int16_t*>(block->data);
        self->sound_.insert(self->sound_.end(), samples, samples + bytesFilled / 2);
        if (self->requeue) {
            const platform::Result<> queued = device.AddBuffer(*block);
            EXPECT_TRUE(queued) << (queued ? "" : queued.message());
        }
    } else {
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(bytesFilled, 0u);
    }
    self->changed_.notify_all();
}

bool CaptureListener::WaitUntil(std::chrono::milliseconds timeout,
                                const std::function<bool(const CaptureListener&)>& done)
{
    std::unique_lock lock(mutex);
    return changed_.wait_for(lock, timeout, [&] { return done(*this); });
}

bool CaptureListener::WaitForData(std::size_t count, std::chrono::milliseconds timeout)
{
    return WaitUntil(timeout, [count](const CaptureListener& listener) {
        return listener.Count(CaptureMessage::Data) >= count;
    });
}

std::size_t CaptureListener::Count(CaptureMessage message) const
{
    return static_cast<std::size_t>(std::count_if(
        log_.begin(), log_.end(), [message](const Message& m) { return m.message == message; }));
}

std::vector<std::uint32_t> CaptureListener::Filled() const
{
    std::vector<std::uint32_t> filled;
    for (const Message& m : log_) {
        if (m.message == CaptureMessage::Data) {
            filled.push_back(m.bytesFilled);
        }
    }
    return filled;
}

} // namespace corvane::test
