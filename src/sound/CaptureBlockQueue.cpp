#include "sound/CaptureBlockQueue.h"

#include <utility>

namespace corvane::platform {

Result<> CaptureBlockQueue::Prepare(CaptureBlock& block, std::uint32_t bytesPerFrame)
{
    if (block.data == nullptr || block.bufferLength < bytesPerFrame) {
        return MakeError(ErrorCode::InvalidData, "the capture block has no memory");
    }
    block.flags = (block.flags & ~CaptureBlock::kDone) | CaptureBlock::kPrepared;
    return {};
}

Result<> CaptureBlockQueue::Add(CaptureBlock& block)
{
    if ((block.flags & CaptureBlock::kPrepared) == 0) {
        return MakeError(ErrorCode::InvalidData, "the capture block is not prepared");
    }
    if (queued_ != nullptr) {
        return MakeError(ErrorCode::Busy, "a capture block is already queued");
    }
    block.bytesRecorded = 0;
    block.flags = (block.flags & ~CaptureBlock::kDone) | CaptureBlock::kQueued;
    queued_ = &block;
    return {};
}

Result<> CaptureBlockQueue::Unprepare(CaptureBlock& block) const
{
    if (queued_ == &block) {
        return MakeError(ErrorCode::Busy, "the capture block is still queued");
    }
    block.flags &= ~CaptureBlock::kPrepared;
    return {};
}

CaptureBlock* CaptureBlockQueue::TakeForHandBack()
{
    CaptureBlock* block = std::exchange(queued_, nullptr);
    if (block != nullptr) {
        block->flags = (block->flags & ~CaptureBlock::kQueued) | CaptureBlock::kDone;
    }
    return block;
}

void CaptureBlockQueue::Drop()
{
    if (queued_ != nullptr) {
        queued_->flags &= ~CaptureBlock::kQueued;
        queued_ = nullptr;
    }
}

} // namespace corvane::platform
