#include "Support/FreedMemory.h"

#include <malloc.h>

namespace Quillo {

void returnFreedMemory()
{
    malloc_trim(0);
}

} // namespace Quillo
