#include "ProcessMemory.h"

#if defined(__GLIBC__)
#    include <malloc.h>
#endif

namespace ProcessMemory {

void mapLargeBuffersAlone()
{
#if defined(__GLIBC__)
    // Setting it at all keeps it from moving. Below it, a buffer comes from the heap, whose
    // pages stay mapped for the next one: the list of thousands of configurations is copied at
    // every change, and fresh pages for it cost a hundred times the copy.
    mallopt(M_MMAP_THRESHOLD, largeBufferSize);
    // What the heap may keep free at its top before it gives it back; the rest goes back after
    // large work anyway (releaseFreePages).
    mallopt(M_TRIM_THRESHOLD, 2 * largeBufferSize);
#endif
}

void releaseFreePages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace ProcessMemory
