#pragma once

#include "system/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::markers {

// The whole contents of the regular file at `path` (UTF-8). NotRegularFile for a folder, FIFO or
// device (never waited for), InvalidData when it is longer than `maxBytes`. Any thread.
platform::Result<std::vector<std::byte>> ReadWholeFile(const std::string& path,
                                                       std::uint64_t maxBytes);

} // namespace corvane::markers
