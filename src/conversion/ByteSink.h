#pragma once

#include <span>

namespace corvane::conversion {

// Where an encoder's bytes go: a file, a temporary file that a caller renames later, memory.
// Threads: called only on the thread that drives the encoder writing into it; the bytes belong to
// the caller and are valid only for the call.
class ByteSink {
public:
    virtual ~ByteSink() = default;

    // Appends all of `bytes`. False when they could not all be written (a full disk and the
    // like): the stream is incomplete then, and the encoder writes nothing more into it.
    virtual bool Write(std::span<const unsigned char> bytes) = 0;
};

} // namespace corvane::conversion
