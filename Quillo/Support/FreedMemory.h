#pragma once

namespace Quillo {

// Hands the heap's free pages back to the system. The allocator keeps memory freed by a large
// piece of work (a whole history listing decoded and dropped) for later use, where it counts as
// resident; after such work this returns it. Costs a walk over the heap's free lists: call it
// once after the work, never in a loop.
void returnFreedMemory();

} // namespace Quillo
