#include "platform/base/HeapPolicy.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plat {

void applyHeapPolicy() {
#if defined(__GLIBC__)
    // Fixed values also end glibc's own adjustment of both, which raises them only after a
    // large mapped block has been freed and so leaves the first loads to fault.
    constexpr int kKeptFreeBytes = 16 << 20;
    constexpr int kLargestHeapBlock = 4 << 20;
    mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    // Every arena keeps up to kKeptFreeBytes of freed memory, and glibc gives each busy thread
    // its own arena (up to eight per core): the operator service's workers, each having held a
    // large body once, would keep hundreds of megabytes that nothing uses. Two arenas bound that
    // and are plenty for one main loop and a few workers.
    mallopt(M_ARENA_MAX, 2);
#endif
}

}  // namespace plat
