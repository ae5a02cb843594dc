#pragma once

// Internal to the conversion front end (WavToMp3.cpp); other areas use WavToMp3.h.

#include "conversion/ConversionFailure.h"
#include "conversion/EncoderConfig.h"

#include <cstdint>

namespace corvane::conversion {

inline constexpr std::uint64_t kDefaultSegmentFrames = 5 * 49;

// The first frame of segment `index` when segments hold `segmentFrames` frames: 0, then
// 1 + index x segmentFrames, so that with a multiple of 49 frames per segment every segment after
// the first begins one frame past a point where the padding cycle starts again (see
// ParallelEncoding.cpp).
std::uint64_t SegmentStart(std::uint64_t index, std::uint64_t segmentFrames);

// The frames that `values` 16-bit values of `channels` channels make (the last one completed).
std::uint64_t FrameCount(std::uint64_t values, int channels);

// Encodes the sound of config.wavStream (from offset 44, `values` 16-bit values) in segments of
// `segmentFrames` frames on `threads` threads (at least 2) and writes the frames, in order, into
// config.mp3Stream: the bytes of the one-core path. Memory holds about two segments per thread,
// whatever the length. Returns None when every frame is written; ReadFailed or WriteFailed
// otherwise (the caller removes the file and reports). The format must have passed
// Mp3Encoder::Check.
// Threads: the calling thread writes the MP3 stream; `threads` workers of its own read the WAV
// file side by side (pread) and encode, and are joined before it returns.
ConversionFailure EncodeInParallel(EncoderConfig& config, std::uint64_t values, unsigned threads,
                                   std::uint64_t segmentFrames);

} // namespace corvane::conversion
