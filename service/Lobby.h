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
#include <utility>
#include <vector>

#include "service/RequestFraming.h"

namespace tovan::service {

// What the lobby may hold at once of the requests coming in and of those it handed on, until
// each is answered or dropped. A part is kept for small requests, so that a crowd of large
// bodies leaves room for an ordinary request. Thread-safe.
class BufferBudget {
public:
    // A request's part of the budget, given back when it ends.
    class Share {
    public:
        Share() = default;
        explicit Share(BufferBudget* budget) : budget_(budget) {}
        Share(Share&& other) noexcept : budget_(other.budget_), bytes_(std::exchange(other.bytes_, 0)) {}
        Share& operator=(Share&& other) noexcept;
        ~Share() { release(); }

        size_t bytes() const { return bytes_; }
        // Grows to `bytes` for a request of `whole` bytes; false, unchanged, when the budget has
        // no room for it.
        bool growTo(size_t bytes, size_t whole);

    private:
        void release();
        BufferBudget* budget_ = nullptr;
        size_t bytes_ = 0;
    };

    // A request of at most this, head and body, may use the part kept for small ones.
    static constexpr size_t kSmallRequestBytes = 128 * 1024;

    // A quarter of `bytes` is kept for small requests.
    explicit BufferBudget(size_t bytes) : total_(bytes), kept_(bytes / 4) {}
    BufferBudget(const BufferBudget&) = delete;
    BufferBudget& operator=(const BufferBudget&) = delete;

    size_t used() const;

private:
    bool take(size_t bytes, size_t whole);
    void give(size_t bytes);

    const size_t total_;
    const size_t kept_;
    mutable std::mutex mutex_;
    size_t used_ = 0;
};

// A connection handed on to be served: its handshake is done and its request is in, head and
// body, as the bytes read, with its part of the budget. Nothing more is read from the
// connection, so a worker never waits for a client.
struct Arrival {
    int socket = -1;
    SSL* ssl = nullptr;
    std::string bytes;
    BufferBudget::Share share{};
};

// The connections from their accept until their request is in. cpp-httplib (0.11) would give
// each one a worker that waits for its bytes, so a crowd of clients that say nothing, send a
// byte now and then, or send their body slowly, held every worker. Here one thread does the TLS
// handshake and reads the request, head and body up to the cap, without blocking, for all of
// them at once, a small slice of each connection at a turn; only a request that is in takes a
// worker, and when every worker is busy and the queue full it is answered 503 at once. What the
// lobby buffers comes out of one budget, held until the request is answered: a head grows a
// slice at a time, a body announced by its length is sized once from it, and a request the
// budget has no room for is answered 503 (a body announced by its length once it has come and
// been thrown away, so that the client reads the answer). A connection that has not finished its
// handshake by the head's deadline, however its bytes trickle, or is silent for the read
// time-out, is dropped; after its handshake it is answered 408 at those deadlines, and at the
// body's deadline, counted from its head. A body above the cap is answered 413 (an announced one
// once it has come). The connections handed on are the serving ones: stopping drops the waiting
// ones and shuts down the sockets of the serving ones, which ends every read and write on them
// at once.
class Lobby {
public:
    struct Limits {
        double headSeconds;
        double silenceSeconds;
        double bodySeconds;
        size_t maxBodyBytes;
        size_t bufferedBytes;  // the budget
    };
    // False when the request cannot be taken now; the lobby then answers 503.
    using Serve = std::function<bool(Arrival)>;

    // A head longer than this is handed on as it is, for cpp-httplib to refuse.
    static constexpr size_t kHeadBytes = 64 * 1024;
    // An announced body above the cap is read and thrown away up to this before its 413; a
    // longer one is refused at once.
    static constexpr size_t kDiscardBytes = 64 * 1024 * 1024;
    // What one connection may have read at a turn, so that a fast one does not hold up the rest
    // (a TLS record's data at most).
    static constexpr size_t kSliceBytes = 16 * 1024;

    Lobby(SSL_CTX* ctx, Limits limits, Serve serve);
    ~Lobby();
    Lobby(const Lobby&) = delete;
    Lobby& operator=(const Lobby&) = delete;

    const BufferBudget& budget() const { return budget_; }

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
        size_t discard = 0;  // bytes of a refused body still to come before its answer
        int refusal = 0;     // the answer to a refused request
        uint32_t events = 0;
        std::string bytes;
        BufferBudget::Share share{};
    };
    enum class Outcome { Wait, Ready, Drop, Refused };

    void wake();
    void run();
    void take(int socket);
    // Goes as far as the bytes that came allow.
    Outcome step(Waiting& w);
    Outcome awaitOrDrop(Waiting& w, int error);
    // Room for the next slice; false when the budget has none.
    bool makeRoom(Waiting& w);
    // Ready once the request is in, or when it cannot be read (cpp-httplib refuses it on what
    // came); refused at once, or once the announced body has come.
    Outcome judge(Waiting& w);
    // Refuses the request with the status once the rest of its announced body has come, or at
    // once when there is none to wait for or too much.
    Outcome refuse(Waiting& w, int status);
    Arrival handOn(Waiting& w);

    SSL_CTX* const ctx_;
    const Limits limits_;
    const Serve serve_;
    BufferBudget budget_;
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
