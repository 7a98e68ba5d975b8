#pragma once
// Included only by the front's own files: it brings Asio's headers.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <openssl/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

#include "service/LocalService.h"
#include "service/front/RequestFraming.h"
#include "service/front/FrontBudget.h"
#include "service/front/HandshakeSigner.h"
#include "service/front/HelloRecord.h"
#include "service/front/SessionTickets.h"

namespace tovan::service::detail {

class Connection;

// What a connection asks of the front it belongs to. Thread-safe.
class ConnectionHost {
public:
    virtual const LocalService::Options& options() const = 0;
    virtual const RequestFraming::BodyCap& bodyCap() const = 0;
    virtual SSL_CTX* context() const = 0;
    // The keys of the context's session tickets, and the credit each ticket has earned.
    virtual SessionTickets& tickets() = 0;
    // The connection of this place's number is gone.
    virtual void leave(uint64_t number) = 0;
    // Cuts the connection whose place a newcomer took.
    virtual void cut(uint64_t number) = 0;
    // Runs the request's route on a worker; false when every worker is busy and the queue full.
    virtual bool serve(std::shared_ptr<Connection> connection, std::shared_ptr<Request> request, bool norwegian) = 0;
    // Queues a handshake's signing.
    virtual void sign(HandshakeSigner::Job job) = 0;

protected:
    ~ConnectionHost() = default;
};

// One client connection, from its admission to its close, on its own strand: its first byte and
// then the rest of its first record awaited with no TLS state made (the kernel holds the bytes),
// the handshake and the request read as bytes come (no thread
// waits for a client), the handshake's signature made by the signer, a worker runs the route,
// and the answer is written back.
//
// Its deadlines: a first byte within the read time-out of its admission; the handshake and the
// head within the head's deadline from the first byte, the time the service waits for the
// client's answer to its side of the handshake (the client judging the key) not counted, that
// wait bounded on its own; the body within its deadline from the head; no other silence longer
// than the read time-out; and after the handshake at least the minimum rate over each window
// until the request is in. Late, it is answered 408 (or just closed before its handshake is
// done). A deadline is judged only after what the socket holds already was read: a process that
// waited for a core must not cut a request its client sent in time. While its handshake waits
// for the signer, the signer's own bound is its deadline.
//
// Its place is told how far it has come and every byte its client sends (of its handshake and its
// request), which is what the place is worth to a newcomer.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Clock = std::chrono::steady_clock;

    Connection(ConnectionHost& front, boost::asio::ip::tcp::socket socket, FrontBudget::Place place, std::string peer);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Makes the context's full handshakes stop before their signature, so that the connection
    // hands that step to the signer. Once, on the front's context.
    static void signOffTheReadingThreads(SSL_CTX* context);

    int socket() { return socket_.native_handle(); }

    // Once the front has registered it: from here a newcomer may take its place.
    void start();
    // From a worker: the answer to write, then the connection is closed, or cut when `cut`.
    void answer(std::string bytes, bool cut) noexcept;
    // From another connection's admission: its place was given to a newcomer.
    void evicted();

private:
    enum class Phase { Silent, FirstRecord, Handshake, Signing, Request, Serving, Writing, Lingering, Closed };
    using Progress = FrontBudget::Progress;
    enum class After { Read, Linger, LingerRefused, Cut };
    using Step = void (Connection::*)();

    const LocalService::Options& options() const { return front_.options(); }
    // Posts the step to the strand from another thread, trying again for a while when memory is
    // short; false when it never could.
    bool postFromElsewhere(std::function<void()> step) noexcept;

    // The connection's way, in order.
    void listen();
    ssize_t peekHead(uint8_t (&head)[kHelloHeadBytes], size_t& available);
    void begin();
    void firstRecord();
    void awaitRecord(size_t bytes, bool cameSince);
    void openTls(const uint8_t* head, size_t headSize, size_t available);
    void handshake();
    void handshakeStepped(int done, int error);
    void toSigner();
    void signOnSigner();
    void backFromSigner(int done, int error);
    void read();
    void readSome();
    void take(std::string_view bytes);
    void serve();
    void refuse(int status);
    void sendAnswer();
    void send(std::string bytes, After after);
    void write();
    void linger(bool refused);
    void closeNotify();
    void drain();
    void cutEvicted();
    void close();

    void await(boost::asio::socket_base::wait_type type, Step step);
    void awaitOrClose(int error, Step step);
    void resumeLater(Step step);
    bool bytesWaiting();
    bool report(Progress progress) { return place_.reach(progress); }
    bool holdRequest(size_t bytes, bool whollyIn);

    // Deadlines.
    Clock::time_point headDeadline() const;
    Clock::time_point nextCheck() const;
    void armTimer();
    bool late(Clock::time_point now) const;
    void check();

    ConnectionHost& front_;
    boost::asio::any_io_executor executor_;  // the connection's strand
    boost::asio::ip::tcp::socket socket_;
    boost::asio::steady_timer timer_;
    FrontBudget::Place place_;
    const std::string peer_;
    std::unique_ptr<RequestFraming> framing_;  // from the handshake's end until the request is in
    SSL* ssl_ = nullptr;                       // from its first record until the close_notify is out
    Step next_ = nullptr;                      // what a pending wait goes on with
    bool readPending_ = false, writePending_ = false;
    bool reading_ = false;
    bool norwegian_ = false;  // the phone's language, once its head is in
    std::string answer_;      // from the worker
    bool cutAfterAnswer_ = false;
    // Set by the signer for its step only: the handshake may then go past its signature.
    bool maySign_ = false;
    // Its place was taken while the signer held its TLS state: it goes once that is back.
    bool cutWhenSigned_ = false;
    Phase phase_ = Phase::Silent;
    After after_ = After::Linger;
    Clock::time_point accepted_{}, firstByte_{}, heard_{}, headAt_{}, windowStart_{}, deadline_{};
    // The handshake's bytes so far each way, and the wait for the client's answer to the
    // service's side: whether it is on, since when, and what such waits took in all.
    uint64_t bytesIn_ = 0, bytesOut_ = 0;
    // Of its client's bytes, those its place was told of (a whole hello before it was read).
    uint64_t counted_ = 0;
    // The credit its hello's ticket earned, held from its hello until its handshake is done (spent
    // when it resumed) or the connection goes (given back).
    SessionTickets::Hold ticketCredit_;
    // While its first record comes: what waited on the socket when last looked at, the bytes the
    // socket must hold before it wakes the connection, and when to look again should it wake
    // with no more come (the kernel wakes it early when short of memory).
    size_t seen_ = 0;
    size_t lowWater_ = 1;
    Clock::time_point lookAgain_ = Clock::time_point::max();
    bool answerAwaited_ = false;
    Clock::time_point answerAwaitedSince_{};
    Clock::duration excused_{};
    size_t windowBytes_ = 0;
    std::string out_;
    size_t written_ = 0;
    size_t discarded_ = 0;
};

}  // namespace tovan::service::detail
