#include "system/FreeMemory.h"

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

} // namespace corvane::platform
