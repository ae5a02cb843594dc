#pragma once

#include "system/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace corvane::platform {

// Replaces the file at `path` (UTF-8) whole with `contents`: a new file in the same folder (named
// as ReplacementName says) is written, flushed to disk and renamed over the old one, so that a
// crash or a full disk leaves either the old file or the new one, never a part. A file the user
// made read-only is not passed over: it is refused. On failure the old file is untouched, no
// temporary file is left, and the error carries the system's reason (AccessDenied, NotFound for a
// missing folder, or WriteFailed). `beforeReplace` (a test seam) runs after the new file is
// flushed, before the rename. Any thread; not for two writers of one path at once.
Result<> ReplaceFile(const std::string& path, std::span<const std::byte> contents,
                     const std::function<void()>& beforeReplace = {});

// Whether `name` is one that ReplaceFile gives the new file of a file named `target` while it is
// written: `target`, ".corvane-", a part of letters, digits and "-" that no other writer uses
// at the same time, and ".tmp". So it never ends as the file it replaces does, and a list of
// "*.mp3" files never shows it. Names are compared byte for byte.
bool IsReplacementName(std::string_view name, std::string_view target);

// Removes what ReplaceFile left in `folder` (UTF-8, ending with its separator) when the process
// that wrote it was ended before the rename: the regular files of a ReplacementName for a file
// whose name ends in `targetSuffix` (".mp3"; ASCII letters without regard to case) and that were
// last changed before `before` (seconds since 1970; ProcessStartSeconds, so that a file that
// another running program writes now is left alone). Nothing else is touched, whatever its name.
// Returns how many went; a folder that cannot be read removes none. Any thread.
std::size_t RemoveLeftoverReplacements(const std::string& folder, std::string_view targetSuffix,
                                       std::int64_t before);

// A moment just before this process started, in seconds since 1970 (when the program's files
// were loaded, less a few seconds for a clock that steps).
std::int64_t ProcessStartSeconds();

} // namespace corvane::platform
