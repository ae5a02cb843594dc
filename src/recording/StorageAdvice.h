#pragma once

#include <string>

namespace corvane::recording {

// What the user can do when a file of the storage folder could not be made or written, matched
// to the cause: `systemError` is the errno value the system gave (platform::Error::systemError;
// 0 when unknown). The main clause of a sentence, without its end, so that the caller ends it
// (", before the next recording.", ", then start the recording again."); it follows the
// sentence that says what happened. The one table of such advice: space for ENOSPC/EDQUOT/EFBIG,
// permissions for EACCES/EPERM/EROFS, an entry in the way for EEXIST/EISDIR/ELOOP/ENXIO, a folder
// gone for ENOENT/ENOTDIR, the disk for EIO, open files for EMFILE/ENFILE, and space (the likeliest
// cause) when nothing is known.
std::string StorageAdvice(int systemError);

} // namespace corvane::recording
