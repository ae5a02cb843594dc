#include "recording/StorageAdvice.h"

#include <cerrno>
#include <initializer_list>
#include <string_view>

namespace corvane::recording {

namespace {

#ifdef EDQUOT
constexpr int kQuotaExceeded = EDQUOT;
#else
constexpr int kQuotaExceeded = ENOSPC; // no quotas on this system
#endif

struct Advice {
    std::initializer_list<int> causes;
    std::string_view words;
};

constexpr std::string_view kSpace =
    "Free some space on the disk, or choose another storage folder in Options";

const Advice kAdvice[] = {
    {{ENOSPC, kQuotaExceeded, EFBIG}, kSpace},
    {{EACCES, EPERM, EROFS},
     "Check that you may write to the storage folder (its permissions, or a disk that is "
     "read-only), or choose another storage folder in Options"},
    {{EEXIST, EISDIR, ELOOP, ENXIO},
     "A file or folder of that name is in the way in the storage folder: move it out of the "
     "folder, or choose another storage folder in Options"},
    {{ENOENT, ENOTDIR}, "The storage folder may have been removed or moved: check it in Options"},
    {{EIO},
     "The disk reported a fault: check the disk, or choose another storage folder in Options"},
    {{EMFILE, ENFILE}, "Too many files are open: close some programs, or restart Corvane"},
};

} // namespace

std::string StorageAdvice(int systemError)
{
    for (const Advice& advice : kAdvice) {
        for (const int cause : advice.causes) {
            if (cause == systemError) {
                return std::string(advice.words);
            }
        }
    }
    return std::string(kSpace);
}

} // namespace corvane::recording
