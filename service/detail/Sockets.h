#pragma once
#include <csignal>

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

}  // namespace tovan::service::detail
