#pragma once

namespace Quillo {

// Hands the heap's free pages back to the system. The allocator keeps memory freed by a large
// piece of work (a whole history listing decoded and dropped) for later use, where it counts as
// resident; after such work this returns it. Costs a walk over the heap's free lists: call it
// once after the work, never in a loop.
void returnFreedMemory();

// Has the program's threads share two pools of the allocator's (glibc's arenas) instead of
// opening one each. The free memory at the end of a pool other than the first stays
// resident once touched (the allocator, and returnFreedMemory, hand back only the first pool's),
// a few dozen to a hundred KiB for each of the program's dozen threads, most of which allocate
// little. Call before a second thread allocates.
void shareAllocatorPools();

} // namespace Quillo
