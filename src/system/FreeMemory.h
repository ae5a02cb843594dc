#pragma once

namespace corvane::platform {

// Gives the memory that the process has freed back to the system where the allocator keeps it
// for reuse (after a large transient structure, such as the listing of a folder of thousands of
// recordings, has gone). Costs a walk over the allocator's free lists; nothing where the
// allocator offers no such call. Safe on any thread.
void ReturnFreeMemory();

} // namespace corvane::platform
