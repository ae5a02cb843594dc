#pragma once

#include "conversion/ByteSink.h"

#include <cstdio>

namespace corvane::conversion {

// A ByteSink over a buffered file stream that the caller opened and closes (and syncs, when the
// bytes must reach the disk).
// Threads: the thread that drives the encoder, one at a time.
class StreamSink : public ByteSink {
public:
    explicit StreamSink(std::FILE* stream) : stream_(stream) {}

    bool Write(std::span<const unsigned char> bytes) override;

private:
    std::FILE* stream_;
};

} // namespace corvane::conversion
