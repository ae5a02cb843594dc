#pragma once

#include "sound/SoundInput.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::platform {

// The system's capture devices (the active capture endpoints of the MMDevice API), for the choice
// of input on Windows. A SoundInput's name is the endpoint's id, which stays the same for a device
// from one start to the next, and which the wave-in capture device is pointed at
// (WinMmCaptureDevice::SetSource); its description is the endpoint's friendly name, whole (wave-in
// names stop at 31 characters). Inputs come in the order of their names; none is a monitor.
//
// Follow() asks the system for the list again at each call (it takes moments), so a caller that
// calls it now and then follows devices as they come and go; Revision() goes up when the list or
// the default device changed. Follow() initialises COM on the calling thread for the call, in the
// thread's own model if it has one. Threads: as InputList.
class MmDeviceInputList final : public InputList {
public:
    void Follow() override;
    std::vector<SoundInput> Inputs() const override;
    std::string DefaultName() const override;
    std::uint64_t Revision() const override;

private:
    mutable std::mutex mutex_;
    std::vector<SoundInput> inputs_;
    std::string default_;
    std::uint64_t revision_ = 0;
};

} // namespace corvane::platform
