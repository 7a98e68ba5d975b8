#pragma once
#include <openssl/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "service/RequestFraming.h"

namespace tovan::service {

// A connection handed on to be served: its handshake is done and its request is in, head and
// body, as the bytes read. Nothing more is read from the connection, so a worker never waits for
// a client.
struct Arrival {
    int socket = -1;
    SSL* ssl = nullptr;
    std::string bytes;
};

// The connections from their accept until their request is in. cpp-httplib (0.11) would give
// each one a worker that waits for its bytes, so a crowd of clients that say nothing, send a
// byte now and then, or send their body slowly, held every worker. Here one thread does the TLS
// handshake and reads the request, head and body up to the cap, without blocking, for all of
// them at once; only a request that is in takes a worker, and when every worker is busy and the
// queue full it is answered 503 at once. A connection is dropped when its head is not in by the
// head's deadline, however its bytes trickle, or when it is silent for the read time-out; a body
// not in by the body's deadline, counted from its head, is answered 408, and one above the cap
// 413 (an announced one once it has come, so that the client reads the answer). The
// connections handed on are the serving ones: stopping drops the waiting ones and shuts down
// the sockets of the serving ones, which ends every read and write on them at once.
class Lobby {
public:
    struct Limits {
        double headSeconds;
        double silenceSeconds;
        double bodySeconds;
        size_t maxBodyBytes;
    };
    // False when the request cannot be taken now; the lobby then answers 503.
    using Serve = std::function<bool(Arrival)>;

    // A head longer than this is handed on as it is, for cpp-httplib to refuse.
    static constexpr size_t kHeadBytes = 64 * 1024;
    // An announced body above the cap is read and thrown away up to this before its 413; a
    // longer one is refused at once.
    static constexpr size_t kDiscardBytes = 64 * 1024 * 1024;
    // What one connection may have read at a turn, so that a fast one does not hold up the rest.
    static constexpr size_t kTurnBytes = 1024 * 1024;

    Lobby(SSL_CTX* ctx, Limits limits, Serve serve);
    ~Lobby();
    Lobby(const Lobby&) = delete;
    Lobby& operator=(const Lobby&) = delete;

    // On cpp-httplib's listening thread, with each accepted connection.
    void admit(int socket);
    // A served connection's end, before its socket is closed: stop() never shuts down a socket
    // number that was handed to another connection since.
    void served(int socket);
    void stop();

private:
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        Waiting(size_t maxHead, size_t maxBody) : framing(maxHead, maxBody) {}
        int socket = -1;
        SSL* ssl = nullptr;
        Clock::time_point opened, heard, headAt;
        bool handshaken = false;
        bool headIn = false;
        RequestFraming framing;
        size_t discard = 0;  // bytes of a body above the cap still to come before its 413
        uint32_t events = 0;
        std::string bytes;
    };
    enum class Outcome { Wait, Ready, Drop, TooLarge };

    void wake();
    void run();
    void take(int socket);
    // Goes as far as the bytes that came allow.
    Outcome step(Waiting& w);
    Outcome awaitOrDrop(Waiting& w, int error);
    // Ready once the request is in, or when it cannot be read (cpp-httplib refuses it on what
    // came); too large at once, or once the announced body has come.
    Outcome judge(Waiting& w);
    Arrival handOn(Waiting& w);

    SSL_CTX* const ctx_;
    const Limits limits_;
    const Serve serve_;
    int epoll_ = -1;
    int wake_ = -1;
    std::mutex mutex_;            // the three below
    std::vector<int> admitted_;   // accepted, not yet taken by the thread
    std::set<int> serving_;
    bool stopping_ = false;
    std::map<int, Waiting> waiting_;  // the thread's own
    std::thread thread_;
};

}  // namespace tovan::service
