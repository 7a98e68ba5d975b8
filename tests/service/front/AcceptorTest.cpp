#include "service/front/Acceptor.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tovan::service::detail {
namespace {

// Opens connections to the port as fast as it can, each without waiting and reset at once, until
// told to stop: the listen queue stays full for an acceptor slower than it.
void floodThePort(int port, const std::atomic<bool>& flooding) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const linger reset{1, 0};
    while (flooding) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0) continue;
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::close(fd);
    }
}

// The accepting thread stops when told while a flood keeps its queue full: it looks at its stop
// between every few hundred connections taken, not only when nothing waits. (The bound only
// tells a stop from a wait for the flood's end.)
TEST(AcceptorTest, StopsWhileAFloodKeepsItsListenQueueFull) {
    Acceptor acceptor(0);
    std::atomic<int> taken{0};
    acceptor.start([&](int socket, const std::string&) {
        ::close(socket);
        ++taken;
        // Slower than the flood opens.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    });
    std::atomic<bool> flooding{true};
    std::thread flood([&] { floodThePort(acceptor.port(), flooding); });
    for (int wait = 0; wait < 3000 && taken < 600; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(taken, 600) << "the flood never reached the acceptor";
    auto stopped = std::async(std::launch::async, [&] { acceptor.stop(); });
    const bool stoppedUnderTheFlood = stopped.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    flooding = false;
    flood.join();
    stopped.wait();
    EXPECT_TRUE(stoppedUnderTheFlood);
}

}  // namespace
}  // namespace tovan::service::detail
