#pragma once

#include "system/Result.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace corvane::markers {

// The whole contents of the regular file at `path` (UTF-8). NotRegularFile for a folder, FIFO or
// device (never waited for), InvalidData when it is longer than `maxBytes`. Any thread.
platform::Result<std::vector<std::byte>> ReadWholeFile(const std::string& path,
                                                       std::uint64_t maxBytes);

// Writes `parts` one after another into a new file at `path` (replacing one of that name) and
// makes it durable on the disk; on failure nothing is left at `path`. Any thread.
platform::Result<> WriteWholeFile(const std::string& path,
                                  std::initializer_list<std::span<const std::byte>> parts);

} // namespace corvane::markers
