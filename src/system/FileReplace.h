#pragma once

#include "system/Result.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>

namespace corvane::platform {

// Replaces the file at `path` (UTF-8) whole with `contents`: a new file in the same folder is
// written, flushed to disk and renamed over the old one, so that a crash or a full disk leaves
// either the old file or the new one, never a part. A file the user made read-only is not
// passed over: it is refused. On failure the old file is untouched, no temporary file is left,
// and the error carries the system's reason (AccessDenied, NotFound for a missing folder, or
// WriteFailed). `beforeReplace` (a test seam) runs after the new file is flushed, before the
// rename. Any thread; not for two writers of one path at once.
Result<> ReplaceFile(const std::string& path, std::span<const std::byte> contents,
                     const std::function<void()>& beforeReplace = {});

} // namespace corvane::platform
