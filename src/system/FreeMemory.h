#pragma once

namespace corvane::platform {

// Gives the memory that the process has freed back to the system where the allocator keeps it
// for reuse (after a large transient structure, such as the listing of a folder of thousands of
// recordings, has gone). Costs a walk over the allocator's free lists; nothing where the
// allocator offers no such call. Safe on any thread.
void ReturnFreeMemory();

// Sets the allocator up, once at the program's start, so that the memory of a large transient
// structure goes back to the system when it is freed or at the next ReturnFreeMemory, on any
// thread, instead of being kept for a reuse that may never come (glibc otherwise raises its
// thresholds after each large free, so that a thread's heap keeps megabytes it no longer
// uses). Nothing where the allocator has no such setting. Main thread, before other threads.
void SetUpMemoryReturn();

} // namespace corvane::platform
