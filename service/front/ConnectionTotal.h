#pragma once
#include <cstddef>

namespace tovan::service::detail {

// How many connections the HTTPS front keeps open at once, all clients together: fixed figures,
// so that what the connections can cost at most keeps the process within its memory figure
// whatever the descriptor limit. A connection whose client has sent nothing holds its socket and
// its place only, and so does one whose first record is still coming (the kernel holds its
// bytes); once that record is whole it holds TLS state too, most of all in the middle of its
// handshake, so far fewer of those are kept. Neither is more than the descriptor limit leaves
// beside what else the process opens (a quarter of the descriptors, at least 64: its files, and
// the app's side of its own connections when the service runs inside it), except that the total
// is never below 16, without which the service would serve no one: below 80 descriptors fewer
// than 64 stay for the rest, and under 16 accepts fail for want of descriptors and are tried again.
class ConnectionTotal {
public:
    static constexpr size_t kFigure = 16384;
    static constexpr size_t kWithTlsFigure = 1024;

    // Under the process's descriptor limit now.
    static size_t allowed();
    // Under a descriptor limit of `descriptors`.
    static size_t within(size_t descriptors);
};

}  // namespace tovan::service::detail
