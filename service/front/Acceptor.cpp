#include "service/front/Acceptor.h"

#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "service/front/Sockets.h"

namespace tovan::service::detail {

namespace {

// After running out of descriptors (or kernel memory) for a newcomer the accepting thread waits
// this long before it tries again, rather than spin on a queue it cannot take from.
constexpr int kShortOfDescriptorsMs = 50;
// Between this many connections taken the accepting thread looks whether it is to stop, so that
// a flood that keeps the listen queue full never holds it at its turn: a stop waits for at most
// this many admissions.
constexpr int kTakenBetweenLooks = 256;

}  // namespace

Acceptor::Acceptor(int port) {
    const auto fail = [&] {
        if (listening_ >= 0) ::close(listening_);
        if (wake_ >= 0) ::close(wake_);
        throw std::runtime_error("local service: cannot bind to 127.0.0.1" +
                                 (port > 0 ? ":" + std::to_string(port) : std::string()));
    };
    listening_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (listening_ < 0 || wake_ < 0) fail();
    // Without SO_REUSEPORT: a second service must not bind the same port and take half of the
    // connections with another key.
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port > 0 ? port : 0));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::setsockopt(listening_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening_, SOMAXCONN) != 0 || ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        fail();
    port_ = ntohs(address.sin_port);
}

Acceptor::~Acceptor() { stop(); }

void Acceptor::start(Newcomer newcomer) {
    newcomer_ = std::move(newcomer);
    thread_ = std::thread([this] { run(); });
}

void Acceptor::stop() {
    if (wake_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t signalled = ::write(wake_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(listening_);
    ::close(wake_);
    listening_ = wake_ = -1;
}

void Acceptor::run() {
    ignoreBrokenPipes();
    for (;;) {
        pollfd ready[2] = {{listening_, POLLIN, 0}, {wake_, POLLIN, 0}};
        if (::poll(ready, 2, -1) < 0 && errno != EINTR && !pause(kShortOfDescriptorsMs)) return;
        if (ready[1].revents != 0) return;
        if (!drain()) return;
    }
}

bool Acceptor::drain() {
    for (int taken = 0;; ++taken) {
        if (taken == kTakenBetweenLooks) {
            taken = 0;
            if (stopped()) return false;
        }
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const int socket = ::accept4(listening_, reinterpret_cast<sockaddr*>(&from), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            switch (errno) {
                case EAGAIN:
#if EWOULDBLOCK != EAGAIN
                case EWOULDBLOCK:
#endif
                    return true;
                case EMFILE:
                case ENFILE:
                case ENOBUFS:
                case ENOMEM:
                    // Out of descriptors or memory: what waits is taken once some are free.
                    return pause(kShortOfDescriptorsMs);
                default:
                    // A connection that went before it was taken (ECONNABORTED), a signal, or
                    // the network's own errors for one connection: the next may still come.
                    continue;
            }
        }
        char text[INET_ADDRSTRLEN] = {};
        if (from.sin_family != AF_INET || !::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text)) {
            resetSocket(socket);
            continue;
        }
        // The callee owns the socket, and answers its own failures (memory, say): nothing it
        // throws stops the accepting.
        try {
            newcomer_(socket, std::string(text));
        } catch (...) {
        }
    }
}

bool Acceptor::stopped() const {
    pollfd wake{wake_, POLLIN, 0};
    return ::poll(&wake, 1, 0) > 0 && wake.revents != 0;
}

bool Acceptor::pause(int milliseconds) {
    pollfd wake{wake_, POLLIN, 0};
    return ::poll(&wake, 1, milliseconds) <= 0 || wake.revents == 0;
}

}  // namespace tovan::service::detail
