#include "Support/FreedMemory.h"

#include <malloc.h>

namespace Quillo {

void returnFreedMemory()
{
    malloc_trim(0);
}

void shareAllocatorPools()
{
    // Two, not one: with a single pool the threads building the launch (the interface, the font
    // reading, the TLS set-up) would wait on each other's allocations.
    mallopt(M_ARENA_MAX, 2);
}

} // namespace Quillo
