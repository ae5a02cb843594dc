#include "system/FreeMemory.h"

// A C library header first: it is what defines __GLIBC__.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace corvane::platform {

void ReturnFreeMemory()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void SetUpMemoryReturn()
{
#if defined(__GLIBC__)
    // Fixed values end the rise of both thresholds: a heap's free top above 128 KiB goes back at
    // once, and blocks up to 4 MiB (a folder's listing among them) come from the heap, where that
    // trim reaches them, rather than from a mapping of their own each time.
    ::mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
}

} // namespace corvane::platform
