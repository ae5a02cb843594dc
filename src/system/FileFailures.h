#pragma once

#include "system/Result.h"

#include <string_view>

// The failures that both backends of Files.h report alike; for their sources only.
namespace corvane::platform::files {

// What a failed open of a stream is: ReadFailed-based for a mode that reads only ("r", "rb"),
// WriteFailed-based for one that writes.
inline ErrorCode FailureOfMode(std::string_view mode)
{
    return mode.starts_with('r') && mode.find('+') == std::string_view::npos
               ? ErrorCode::ReadFailed
               : ErrorCode::WriteFailed;
}

// A read at a known place that met the end of the file first.
inline Error FileEndsEarly()
{
    return MakeError(ErrorCode::ReadFailed, "the file ends before the bytes to be read");
}

} // namespace corvane::platform::files
