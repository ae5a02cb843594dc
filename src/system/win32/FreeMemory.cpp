#include "system/FreeMemory.h"

namespace corvane::platform {

void ReturnFreeMemory()
{
    // The Windows heap decommits large free blocks by itself.
}

void SetUpMemoryReturn() {}

} // namespace corvane::platform
