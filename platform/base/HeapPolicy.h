#pragma once

namespace plat {

// The process's heap policy, set once at start: up to 16 MB of freed memory stays with the
// process for reuse instead of going back to the system at once, and blocks up to 4 MB come
// from the heap instead of a mapping of their own. A screen that builds and drops thousands
// of objects (the contact list: about 4 MB for 5,000 contacts) then reuses warm pages the
// next time instead of faulting in fresh ones, which costs more than building the objects.
// The heap has two arenas at most, so that what is kept stays 16 MB per arena however many
// threads once allocated (the operator service's workers).
// Only glibc's allocator has these settings; elsewhere nothing changes.
void applyHeapPolicy();

}  // namespace plat
