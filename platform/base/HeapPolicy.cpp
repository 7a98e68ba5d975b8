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
#endif
}

}  // namespace plat
