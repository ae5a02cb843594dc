#include "StreamSink.h"

namespace corvane::conversion {

bool StreamSink::Write(std::span<const unsigned char> bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
}

} // namespace corvane::conversion
