#pragma once

#include "sound/CaptureDevice.h"

#include <cstdint>

namespace corvane::platform {

// The one queued block of a capture device and the rules of CaptureDevice.h around it: a block
// is prepared before it is queued, one is queued at a time, a queued block is not unprepared,
// and each is handed back (or dropped) once. Not locked itself: the device guards it with its
// own lock, and calls it with that lock held.
class CaptureBlockQueue {
public:
    // Marks `block` usable by a device whose frames are `bytesPerFrame` long.
    static Result<> Prepare(CaptureBlock& block, std::uint32_t bytesPerFrame);
    // Queues a prepared block with bytesRecorded 0; refuses a second one.
    Result<> Add(CaptureBlock& block);
    // Refuses the queued block.
    Result<> Unprepare(CaptureBlock& block) const;

    CaptureBlock* Queued() const { return queued_; }
    // Takes the queued block off the queue, marked done, for handing back.
    CaptureBlock* TakeForHandBack();
    // Takes the queued block off the queue without handing it back (Close).
    void Drop();

private:
    CaptureBlock* queued_ = nullptr;
};

} // namespace corvane::platform
