#pragma once
#include <csignal>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tovan::service::detail {

// Blocks SIGPIPE on the calling thread: a peer that hangs up must not kill the process, so a
// write to it fails with EPIPE instead.
inline void ignoreBrokenPipes() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

inline void closeSocket(int socket) {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

// Closes the socket with a reset rather than an orderly close: no time-wait is kept for a
// connection the service refused or gave away.
inline void resetSocket(int socket) {
    const linger now{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    ::close(socket);
}

// Whether the client of a connected socket has closed or reset its side: what it sent may
// still wait unread, but no one will read an answer to it. (A socket the kernel cannot tell
// about counts as gone.)
inline bool clientHasGone(int socket) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return true;
    return info.tcpi_state != TCP_ESTABLISHED;
}

}  // namespace tovan::service::detail
