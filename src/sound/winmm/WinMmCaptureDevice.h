#pragma once

#include "sound/CaptureDeviceBase.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane::platform {

// The capture device over the Windows multimedia wave-in API: the wave mapper (the user's
// default input), 16-bit PCM in the format given to Open. The contract is that of CaptureDevice.
// Sound flows through a few short wave-in buffers of the device's own (a tenth of a second each),
// kept queued while capture runs; the device's thread copies them into the caller's block and
// hands that back when it is full. So the caller's block may be of any size, and Stop hands back
// exactly the sound captured up to the stop. Wave-in itself reports no failure of its source (a
// sound server that dies): when no sound has come back for a few seconds while capture runs,
// capture ends with an Error. The period tap sees each wave-in buffer (a period) as it comes back.
class WinMmCaptureDevice final : public CaptureDeviceBase {
public:
    WinMmCaptureDevice();
    ~WinMmCaptureDevice() override;

    Result<> Open(const CaptureFormat& format, CaptureCallback callback,
                  std::uintptr_t instance) override;
    Result<> Start() override;
    Result<> Stop() override;
    Result<> Close() override;

private:
    struct Buffers; // the wave-in handle, its event and its headers (Windows types)

    bool IsOpenLocked() const override { return buffers_ != nullptr; }
    void Run();
    void Consume(std::unique_lock<std::mutex>& lock, const std::byte* data, std::uint32_t size);
    int TakeDoneBuffers(std::unique_lock<std::mutex>& lock, bool requeue);

    std::condition_variable wake_;
    std::thread thread_;
    std::unique_ptr<Buffers> buffers_;
    std::chrono::steady_clock::time_point lastBuffer_; // when wave-in last handed one back
    bool running_ = false;
    bool stopRequested_ = false;
    bool failed_ = false;
    bool quit_ = false;
};

} // namespace corvane::platform
