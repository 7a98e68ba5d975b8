#pragma once
#include <atomic>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tovan::test {

// A door on loopback in front of a running service, as a front under a flood answers a
// newcomer: the first `refused` connections are reset once their first bytes (the client's
// hello) are in, before any byte of TLS is answered; every later one is passed through to the
// service, byte for byte both ways. One connection at a time, as one client's requests come.
class RefusingDoor {
public:
    RefusingDoor(int servicePort, int refused) : servicePort_(servicePort), refused_(refused) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~RefusingDoor() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    RefusingDoor(const RefusingDoor&) = delete;
    RefusingDoor& operator=(const RefusingDoor&) = delete;

    int port() const { return port_; }
    // The connections that came to the door, refused ones included.
    int connections() const { return connections_; }

private:
    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }
    // Waits for the socket to be readable; false when the door is stopping.
    bool readable(int socket) const {
        pollfd wait{socket, POLLIN, 0};
        while (!stopping_) {
            if (::poll(&wait, 1, 20) > 0) return true;
        }
        return false;
    }
    void serve() {
        while (readable(listener_)) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            if (connections_++ < refused_) {
                char hello[512];
                if (readable(client)) (void)::recv(client, hello, sizeof hello, 0);
                const linger now{1, 0};
                ::setsockopt(client, SOL_SOCKET, SO_LINGER, &now, sizeof now);
                ::close(client);
                continue;
            }
            relay(client);
            ::close(client);
        }
    }
    static bool sendAll(int socket, const char* data, size_t size) {
        while (size > 0) {
            const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= size_t(sent);
        }
        return true;
    }
    void relay(int client) const {
        const int service = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in address = loopback(servicePort_);
        if (service < 0 || ::connect(service, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            if (service >= 0) ::close(service);
            return;
        }
        pollfd ends[2] = {{client, POLLIN, 0}, {service, POLLIN, 0}};
        char buffer[16384];
        while (!stopping_) {
            if (::poll(ends, 2, 20) <= 0) continue;
            bool closed = false;
            for (int from = 0; from < 2 && !closed; ++from) {
                if (!(ends[from].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                const ssize_t n = ::recv(ends[from].fd, buffer, sizeof buffer, 0);
                closed = n <= 0 || !sendAll(ends[1 - from].fd, buffer, size_t(n));
            }
            if (closed) break;
        }
        ::close(service);
    }

    int servicePort_;
    int refused_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace tovan::test
