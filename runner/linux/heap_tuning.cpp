#include "linux/heap_tuning.h"

#include <cstdlib> // defines __GLIBC__ where it applies

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace quillory::runner {

namespace {
// Above this a block is mapped on its own: the JSON of a long document still
// comes from the arenas, its PDF and the rasters of its pages do not.
constexpr int kOwnMappingFrom = 256 * 1024;
// The interface thread and a few busy workers rarely wait on one another's
// arena; more arenas only keep more freed memory.
constexpr int kArenas = 4;
} // namespace

void tuneHeapForLongRuns()
{
#ifdef __GLIBC__
    // Setting either bound by hand also stops glibc from moving both.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
    mallopt(M_ARENA_MAX, kArenas);
#endif
}

} // namespace quillory::runner
