#include "ProcessMemory.h"

#if defined(__GLIBC__)
#    include <malloc.h>
#endif

namespace ProcessMemory {

void mapLargeBuffersAlone()
{
#if defined(__GLIBC__)
    // The library's own starting value; setting it at all keeps it from moving.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void releaseFreePages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace ProcessMemory
