/*
 * Turns the soft descriptor limit into a connection bound, or uses the fixed figure when that
 * limit is unreadable or infinite.
 */
#include "service/front/ConnectionTotal.h"

#include <algorithm>

#include <sys/resource.h>

namespace tovan::service::detail {

size_t ConnectionTotal::allowed() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kFigure;
    return within(static_cast<size_t>(limit.rlim_cur));
}

size_t ConnectionTotal::within(size_t descriptors) {
    const size_t kept = std::max<size_t>(64, descriptors / 4);
    // Of 1024 descriptors, 256 are kept and 768 allowed; comparing first keeps the unsigned
    // subtraction from wrapping.
    return std::min(kFigure, descriptors > kept + 16 ? descriptors - kept : 16);
}

}  // namespace tovan::service::detail
