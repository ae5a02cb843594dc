#pragma once

#include <cstddef>
#include <span>

namespace corvane::recording {

// Something that takes the recording's sound one whole second at a time and may take its time
// doing so: the WAV file on a disk that can stall, the live MP3 encoder. A sink never runs on the
// capture thread; a SinkWorker calls it on a thread of its own and holds the seconds that wait.
//
// Threads and ownership: Write is called on the sink's worker thread only, once per second in
// capture order, never two at a time. `second` is one second of sound (88,200 bytes of 16-bit
// mono at 44,100 Hz; the last second of a recording is completed with silence), owned by the
// worker and valid only during the call. Write may block on the disk as long as it needs; it
// cannot hold up the capture thread. It returns false when the sink has failed: it is not called
// again in this recording. The owner reads a sink's results on its own thread once
// SinkWorker::Finish has returned (which orders them after the last Write).
class SoundSink {
public:
    virtual ~SoundSink() = default;
    virtual bool Write(std::span<const std::byte> second) = 0;
};

} // namespace corvane::recording
