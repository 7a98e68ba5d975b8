#pragma once
#include <functional>
#include <string>
#include <thread>

namespace tovan::service::detail {

// Where a connection enters the front: a thread that does nothing but take connections from
// the kernel's listen queue as they come, every one waiting at each turn, and hand each to the
// front's admission at once. It never waits on anything else (no handshake, no read), so that a
// flood opening connections faster than the service can serve them never leaves a newcomer
// behind it in the kernel's queue, where no ranking sees it, or drops its SYN at a full queue.
// The admission must be as quick: it judges the newcomer and resets or hands it on. However
// full the queue stays, it stops within a few hundred admissions of being told to.
class Acceptor {
public:
    // A newcomer's socket (non-blocking, closed on exec), which the callee owns from here, and
    // its client's address. Runs on the accepting thread.
    using Newcomer = std::function<void(int socket, const std::string& address)>;

    // Listens on 127.0.0.1 at `port` (0: a free one); throws std::runtime_error when it cannot.
    explicit Acceptor(int port);
    ~Acceptor();  // stops
    Acceptor(const Acceptor&) = delete;
    Acceptor& operator=(const Acceptor&) = delete;

    int port() const { return port_; }
    // Starts the accepting thread; each newcomer goes to `newcomer`.
    void start(Newcomer newcomer);
    // Stops accepting, joins the thread and closes the listening socket; what still waits in
    // the kernel's queue is reset with it.
    void stop();

private:
    void run();
    // Accepts every connection waiting, looking whether it is stopped between every few hundred
    // taken; false once stopped.
    bool drain();
    // Whether stop() was called.
    bool stopped() const;
    // Waits `milliseconds` unless stopped first; false once stopped.
    bool pause(int milliseconds);

    int listening_ = -1;
    int wake_ = -1;  // an eventfd that stop() signals
    int port_ = 0;
    Newcomer newcomer_;
    std::thread thread_;
};

}  // namespace tovan::service::detail
