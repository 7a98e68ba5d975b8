// The local service's HTTPS front: Asio waits on the sockets, OpenSSL speaks TLS on them and
// RequestFraming (Beast's parser) reads each request. Beside RequestFraming.cpp the one file that
// includes Boost: its headers cost every file that includes them a good part of its build.
#include "service/detail/HttpsServer.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/http/status.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/socket.h>

#include "platform/base/Types.h"
#include "service/RequestFraming.h"
#include "service/detail/ConnectionTotal.h"
#include "service/detail/FrontBudget.h"
#include "service/detail/HelloRecord.h"
#include "service/detail/Replies.h"
#include "service/detail/Sockets.h"
#include "service/detail/WorkerPool.h"

namespace tovan::service {

namespace http = boost::beast::http;

namespace detail {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// What the service offers in its handshakes: only suites whose keys are agreed afresh for each
// connection and that encrypt with an AEAD, that is TLS 1.3's own and, on TLS 1.2, ECDHE with
// AES-GCM or ChaCha20-Poly1305 (no static RSA key exchange, no CBC). The app's client speaks
// TLS 1.3.
void offerOnlyForwardSecretSuites(SSL_CTX* ctx) {
    static const char* const kTls12 =
        "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
        "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
    static const char* const kTls13 = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
    if (!ctx || SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 || SSL_CTX_set_cipher_list(ctx, kTls12) != 1 ||
        SSL_CTX_set_ciphersuites(ctx, kTls13) != 1)
        throw std::runtime_error("local service: TLS suites cannot be set");
    SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
}

// What one read takes, and what one connection reads at a turn before the others have theirs.
constexpr size_t kSliceBytes = 16 * 1024;
constexpr size_t kTurnBytes = 64 * 1024;
// A request with this much at most, head and body, may use the budget's part kept for small ones.
constexpr size_t kSmallRequestBytes = 128 * 1024;
// After a refusal the client's bytes still coming are read and thrown away, up to this, so that
// it hears the answer rather than a reset.
constexpr size_t kDiscardBytes = size_t{64} * 1024 * 1024;
// An answer must be taken within this; a client that has its answer has this long to hang up.
constexpr double kWriteSeconds = 10;
constexpr double kLingerSeconds = 2;
constexpr int kIoThreads = 2;

Clock::duration seconds(double value) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(value, 0.05)));
}

std::string reasonOf(int status) {
    const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
    return std::string(reason.data(), reason.size());
}

bool isSafeHeaderText(const std::string& text) { return text.find_first_of("\r\n\0", 0, 3) == std::string::npos; }

// The head of an answer; the connection closes after it.
std::string answerHead(int status, const HeaderList& headers, size_t length) {
    std::string contentType = "application/json";
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        if (plat::equalsIgnoringAsciiCase(name, "Content-Type")) {
            if (isSafeHeaderText(value)) contentType = value;
            continue;
        }
        if (plat::equalsIgnoringAsciiCase(name, "Content-Length") || plat::equalsIgnoringAsciiCase(name, "Connection") ||
            plat::equalsIgnoringAsciiCase(name, "Transfer-Encoding") || name.empty() || !isSafeHeaderText(name) ||
            name.find(':') != std::string::npos || !isSafeHeaderText(value))
            continue;
        head += name + ": " + value + "\r\n";
    }
    return head + "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n\r\n";
}

// A short answer that the front gives itself, without a route, in the operator's envelope.
std::string refusal(int status, bool norwegian) {
    const Reply reply = statusRefusal(status, norwegian);
    return answerHead(reply.status, reply.headers, reply.body.size()) + reply.body;
}

FrontBudget::Limits limitsOf(const LocalService::Options& options) {
    const size_t total = options.totalConnections > 0 ? options.totalConnections : ConnectionTotal::allowed();
    return {options.bufferedBytes,
            options.bufferedBytes / 4,
            kSmallRequestBytes,
            options.clientBufferedBytes,
            std::max<size_t>(options.clientConnections, 1),
            total,
            std::min(total, ConnectionTotal::kWithTlsFigure)};
}

class Connection;

class Front final : public HttpsServer {
public:
    Front(const LocalService::Options& options, Answer answer, Wait wait, RequestFraming::BodyCap bodyCap);
    ~Front() override;

    void listen(X509* cert, EVP_PKEY* key);
    int port() const override { return port_; }
    void close() override;

    const LocalService::Options& options() const { return options_; }
    const RequestFraming::BodyCap& bodyCap() const { return bodyCap_; }
    SSL_CTX* context() const { return ctx_; }
    void leave(uint64_t number);
    // Cuts the connection whose place a newcomer took.
    void cut(uint64_t number);
    // Runs the request's route on a worker; false when every worker is busy and the queue full.
    bool serve(std::shared_ptr<Connection> connection, std::shared_ptr<Request> request, bool norwegian);

private:
    // Awaits the next connection, or tries again shortly when that cannot be set up; clears
    // accepting_ when neither can.
    void accept() noexcept;
    void acceptLater() noexcept;
    void admit(tcp::socket socket);
    // Registers a connection by its place's number, so that close() and a newcomer can cut it;
    // false once stopping.
    bool enter(uint64_t number, Connection* connection);
    // The route's answer to the request, in bytes on the wire, and whether the connection is
    // cut after them (a reply that plays a dropped connection).
    struct Outgoing {
        std::string bytes;
        bool cut = false;
    };
    Outgoing respond(Request request, bool norwegian) const;

    const LocalService::Options options_;
    const Answer answer_;
    const Wait wait_;
    const RequestFraming::BodyCap bodyCap_;
    SSL_CTX* ctx_ = nullptr;
    int port_ = 0;
    // Destroyed after the I/O context, whose handlers own the connections that use them.
    FrontBudget budget_;
    std::mutex mutex_;  // the two below
    std::unordered_map<uint64_t, Connection*> open_;  // by their places' numbers
    bool stopping_ = false;
    // Whether a connection is awaited (or a retry of that is), so that the I/O threads set that
    // up again when memory ran short for it.
    std::atomic<bool> accepting_{false};
    std::unique_ptr<WorkerPool> pool_;
    asio::io_context io_;
    tcp::acceptor acceptor_;
    asio::steady_timer acceptAgain_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::vector<std::thread> threads_;
    bool closed_ = false;
};

// One client connection, from its accept to its close, on its own strand: its first byte
// awaited with no TLS state made, the handshake and the request read as bytes come (no thread
// waits for a client), a worker runs the route, and the answer is written back.
//
// Its deadlines: a first byte within the read time-out of the accept; the handshake and the head
// within the head's deadline from the first byte, the time the service waits for the client's
// answer to its side of the handshake (the client judging the key) not counted, that wait bounded
// on its own; the body within its deadline from the head; no other silence longer than the read
// time-out; and after the handshake at least the minimum rate over each window until the request
// is in. Late, it is answered 408 (or just closed before its handshake is done). A deadline is
// judged only after what the socket holds already was read: a process that waited for a core
// must not cut a request its client sent in time.
//
// Its place is told how far it has come and every byte its client sends (of its handshake and its
// request), which is what the place is worth to a newcomer.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Front& front, tcp::socket socket, FrontBudget::Place place, std::string peer)
        : front_(front), executor_(socket.get_executor()), socket_(std::move(socket)), timer_(executor_),
          place_(std::move(place)), peer_(std::move(peer)) {}
    ~Connection() {
        front_.leave(place_.number());
        SSL_free(ssl_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int socket() { return socket_.native_handle(); }

    // Once the front has registered it: from here a newcomer may take its place.
    void start() {
        report(Progress::Silent);
        asio::post(executor_, [self = shared_from_this()] { self->listen(); });
    }

    // From a worker: the answer to write, then the connection is closed, or cut when `cut`. When
    // memory is short the hand-over is tried again for a while (a connection being served has no
    // deadline of its own to end it); when it still fails, the client is cut, and the connection
    // goes with the worker's hold on it.
    void answer(std::string bytes, bool cut) noexcept {
        answer_ = std::move(bytes);
        cutAfterAnswer_ = cut;
        for (int attempt = 0; attempt <= kHandOverAttempts; ++attempt) {
            try {
                asio::post(executor_, [self = shared_from_this()] { self->sendAnswer(); });
                return;
            } catch (...) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        // The socket is read here on the worker's thread, off the connection's strand. That is
        // safe only because a connection being served keeps its place: no newcomer's admission
        // ever cuts it, so nothing on the strand closes the socket until the answer is handed
        // over (Front::close only shuts it down). Were a serving connection ever given way, the
        // descriptor could be closed and reused under this call.
        ::shutdown(socket(), SHUT_RDWR);
    }

    // From another connection's admission: its place was given to a newcomer.
    void evicted() {
        asio::post(executor_, [self = shared_from_this()] { self->cutEvicted(); });
    }

private:
    enum class Phase { Silent, Handshake, Request, Serving, Writing, Lingering, Closed };
    using Progress = FrontBudget::Progress;
    enum class After { Read, Linger, LingerRefused, Cut };
    using Step = void (Connection::*)();
    static constexpr int kHandOverAttempts = 200;

    const LocalService::Options& options() const { return front_.options(); }

    // Until the client's first byte the connection holds its socket and its place only.
    void listen() {
        if (phase_ == Phase::Closed) return;  // its place was taken before it began
        accepted_ = heard_ = Clock::now();
        armTimer();
        await(tcp::socket::wait_read, &Connection::begin);
    }

    void begin() {
        if (phase_ != Phase::Silent) return;
        // Its TLS state counts among those of every connection: past their total one whose
        // request is not wholly in gives way, and with none such this one is reset before
        // anything of TLS is made.
        // A whole ClientHello its client has sent already counts for its place before it is ranked
        // among those; a part of one earns nothing until the service has answered it.
        boost::system::error_code unknown;
        const size_t available = socket_.available(unknown);
        uint8_t head[kHelloHeadBytes] = {};
        const ssize_t peeked = unknown ? -1 : ::recv(socket(), head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
        counted_ = peeked > 0 ? wholeClientHello(head, static_cast<size_t>(peeked), available) : 0;
        place_.took(counted_);
        std::vector<uint64_t> evicted;
        const bool counted = place_.openTls(&evicted);
        for (const uint64_t number : evicted) front_.cut(number);
        if (!counted || !report(Progress::Handshake)) return cutEvicted();
        ssl_ = SSL_new(front_.context());
        if (!ssl_ || SSL_set_fd(ssl_, socket()) != 1) return close();
        SSL_set_accept_state(ssl_);
        phase_ = Phase::Handshake;
        firstByte_ = heard_ = Clock::now();
        armTimer();
        handshake();
    }

    void cutEvicted() {
        if (phase_ == Phase::Closed) return;
        // Reset rather than closed unless answered: no time-wait is kept for a place taken.
        boost::system::error_code ignored;
        if (phase_ != Phase::Lingering) socket_.set_option(asio::socket_base::linger(true, 0), ignored);
        close();
    }

    void sendAnswer() {
        if (phase_ != Phase::Serving) return;
        place_.hold(0, false);
        send(std::move(answer_), cutAfterAnswer_ ? After::Cut : After::Linger);
    }

    // Goes on with the step once the socket is ready for it. One wait of each kind at most is
    // pending: a step asked for again (from a deadline's check, say) waits with the one pending,
    // and the latest step asked for is the one that runs.
    void await(asio::socket_base::wait_type type, Step step) {
        next_ = step;
        bool& pending = type == tcp::socket::wait_read ? readPending_ : writePending_;
        if (pending) return;
        pending = true;
        socket_.async_wait(type, [self = shared_from_this(), type](const boost::system::error_code& ec) {
            (type == tcp::socket::wait_read ? self->readPending_ : self->writePending_) = false;
            if (ec || self->phase_ == Phase::Closed) return;
            (self.get()->*self->next_)();
        });
    }
    // Waits for what TLS wants, or closes on an error.
    void awaitOrClose(int error, Step step) {
        ERR_clear_error();
        if (error == SSL_ERROR_WANT_READ) return await(tcp::socket::wait_read, step);
        if (error == SSL_ERROR_WANT_WRITE) return await(tcp::socket::wait_write, step);
        close();
    }

    // Goes on with the step after the other connections have had their turn, unless the phase
    // changed meanwhile.
    void resumeLater(Step step) {
        asio::post(executor_, [self = shared_from_this(), step, phase = phase_] {
            if (self->phase_ == phase) (self.get()->*step)();
        });
    }

    // The bytes the client has sent and the service has not read yet.
    bool bytesWaiting() {
        if (ssl_ && SSL_pending(ssl_) > 0) return true;
        char byte = 0;
        return ::recv(socket(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }

    // Tells its place how far it has come; false when the place was given to a newcomer.
    bool report(Progress progress) { return place_.reach(progress); }
    // Holds what its request holds now, places ranked below it giving theirs when the budget is
    // full; false when there is no room.
    bool holdRequest(size_t bytes, bool whollyIn) {
        std::vector<uint64_t> evicted;
        const bool held = place_.hold(bytes, whollyIn, &evicted);
        for (const uint64_t number : evicted) front_.cut(number);
        return held;
    }

    void handshake() {
        if (phase_ != Phase::Handshake) return;
        ERR_clear_error();
        const int done = SSL_do_handshake(ssl_);
        const Clock::time_point now = Clock::now();
        const uint64_t in = BIO_number_read(SSL_get_rbio(ssl_));
        const uint64_t written = BIO_number_written(SSL_get_wbio(ssl_));
        // What its client sent counts from when the service first answered it: the bytes of a
        // hello that is never whole earn nothing.
        if (written > 0 && in > counted_) {
            place_.took(static_cast<size_t>(in - counted_), now);
            counted_ = in;
        }
        if (in != bytesIn_) {
            heard_ = now;
            bytesIn_ = in;
            // The client answered the service's side of the handshake: the time it took (its
            // judging the key) does not count against its head.
            if (answerAwaited_) excused_ += now - answerAwaitedSince_;
            answerAwaited_ = false;
        }
        if (done != 1) {
            const int error = SSL_get_error(ssl_, done);
            if (error == SSL_ERROR_WANT_READ && written != bytesOut_ && !answerAwaited_) {
                // The service's side is out: what comes next is the client's answer to it.
                answerAwaited_ = true;
                answerAwaitedSince_ = now;
            }
            bytesOut_ = written;
            armTimer();
            return awaitOrClose(error, &Connection::handshake);
        }
        answerAwaited_ = false;
        if (!report(Progress::Head)) return cutEvicted();
        phase_ = Phase::Request;
        framing_ = std::make_unique<RequestFraming>(LocalService::kMaxHeadBytes, LocalService::kMaxBodyBytes, front_.bodyCap());
        windowStart_ = heard_ = Clock::now();
        windowBytes_ = 0;
        armTimer();
        read();
    }

    void read() {
        reading_ = true;
        readSome();
        reading_ = false;
    }
    void readSome() {
        char slice[kSliceBytes];
        for (size_t turn = 0; phase_ == Phase::Request;) {
            if (turn >= kTurnBytes) return resumeLater(&Connection::read);
            ERR_clear_error();
            const int n = SSL_read(ssl_, slice, static_cast<int>(sizeof slice));
            if (n <= 0) {
                // A client that hangs up before its request is in has no one to answer.
                return awaitOrClose(SSL_get_error(ssl_, n), &Connection::read);
            }
            const auto count = static_cast<size_t>(n);
            turn += count;
            heard_ = Clock::now();
            windowBytes_ += count;
            place_.took(count, heard_);
            take(std::string_view(slice, count));
        }
    }

    // The bytes that came, as far as they take the request.
    void take(std::string_view bytes) {
        const bool hadHead = framing_->headIn();
        const RequestFraming::State state = framing_->feed(bytes);
        const bool headCame = !hadHead && framing_->headIn();
        if (headCame) {
            headAt_ = Clock::now();
            // Its body still gives way to a newcomer, trickling or not; one whose place a newcomer
            // took goes now.
            if (!report(Progress::Body)) return cutEvicted();
            // Its refusals speak the phone's language.
            norwegian_ = prefersNorwegian(framing_->header("Accept-Language"));
        }
        if (state == RequestFraming::State::Refused) return refuse(framing_->refusal());
        if (!holdRequest(framing_->heldBytes(), state == RequestFraming::State::Complete)) return refuse(503);
        if (headCame) {
            // Every request of the operator is JSON or a form: a multipart body is refused unread.
            const std::string type = framing_->header("Content-Type");
            if (type.size() >= 10 && plat::equalsIgnoringAsciiCase(std::string_view(type).substr(0, 10), "multipart/"))
                return refuse(415);
            if (framing_->awaitsContinue()) return send("HTTP/1.1 100 Continue\r\n\r\n", After::Read);
        }
        if (state == RequestFraming::State::Complete) serve();
    }

    void serve() {
        // From here the request keeps its connection's place; one whose place a newcomer took
        // as it came goes now, before any of it is served.
        if (!report(Progress::WhollyIn)) return cutEvicted();
        phase_ = Phase::Serving;
        // No deadline while the route runs: the worker's hand-over is what ends this phase.
        armTimer();
        auto request = std::make_shared<Request>(framing_->take());
        request->peer = peer_;
        framing_.reset();
        // What the request holds stays charged until it is answered.
        if (!front_.serve(shared_from_this(), std::move(request), norwegian_)) refuse(503);
    }

    // Answers with the status and closes, reading what still comes meanwhile. An answered
    // connection is the first whose place a newcomer takes.
    void refuse(int status) {
        framing_.reset();
        place_.hold(0, false);
        report(Progress::Answered);
        send(refusal(status, norwegian_), After::LingerRefused);
    }

    void send(std::string bytes, After after) {
        out_ = std::move(bytes);
        written_ = 0;
        after_ = after;
        phase_ = Phase::Writing;
        deadline_ = Clock::now() + seconds(kWriteSeconds);
        armTimer();
        write();
    }

    void write() {
        if (phase_ != Phase::Writing) return;
        while (written_ < out_.size()) {
            ERR_clear_error();
            const int n = SSL_write(ssl_, out_.data() + written_, static_cast<int>(std::min<size_t>(out_.size() - written_, INT_MAX)));
            if (n <= 0) return awaitOrClose(SSL_get_error(ssl_, n), &Connection::write);
            written_ += static_cast<size_t>(n);
        }
        std::string().swap(out_);
        switch (after_) {
            case After::Read:
                // Inside read() (the go-ahead went out at once) its loop goes on by itself.
                phase_ = Phase::Request;
                armTimer();
                if (!reading_) read();
                return;
            case After::Cut:
                return close();
            case After::Linger:
            case After::LingerRefused:
                return linger(after_ == After::LingerRefused);
        }
    }

    // The answer is out: tells the client so, and reads and drops whatever it still sends until
    // it hangs up, so that its unread bytes do not reset the connection before it read the answer.
    void linger(bool refused) {
        phase_ = Phase::Lingering;
        report(Progress::Answered);
        heard_ = Clock::now();
        deadline_ = heard_ + seconds(refused ? options().bodyDeadlineSeconds : kLingerSeconds);
        armTimer();
        closeNotify();
    }

    // TLS's close_notify goes out before the write side closes, as soon as the socket takes it
    // (a client that does not read may have filled its send buffer); then the TLS state goes and
    // the lingering reads what comes as bytes, unread.
    void closeNotify() {
        if (phase_ != Phase::Lingering || !ssl_) return;
        ERR_clear_error();
        const int done = SSL_shutdown(ssl_);
        if (done < 0 && SSL_get_error(ssl_, done) == SSL_ERROR_WANT_WRITE) {
            ERR_clear_error();
            return await(tcp::socket::wait_write, &Connection::closeNotify);
        }
        ERR_clear_error();
        SSL_free(ssl_);
        ssl_ = nullptr;
        place_.closeTls();
        ::shutdown(socket(), SHUT_WR);
        drain();
    }

    void drain() {
        if (ssl_) return;  // the close_notify is still to go out
        char slice[kSliceBytes];
        for (size_t turn = 0; phase_ == Phase::Lingering;) {
            if (turn >= kTurnBytes) return resumeLater(&Connection::drain);
            const ssize_t n = ::recv(socket(), slice, sizeof slice, 0);
            if (n > 0) {
                turn += static_cast<size_t>(n);
                discarded_ += static_cast<size_t>(n);
                heard_ = Clock::now();
                if (discarded_ > kDiscardBytes) return close();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return await(tcp::socket::wait_read, &Connection::drain);
            return close();
        }
    }

    void close() {
        if (phase_ == Phase::Closed) return;
        phase_ = Phase::Closed;
        front_.leave(place_.number());
        framing_.reset();
        place_.hold(0, false);
        timer_.cancel();
        boost::system::error_code ignored;
        socket_.close(ignored);
    }

    // When the head must be in: the head's deadline from the first byte, moved on by the time
    // the client took to answer the service's side of the handshake.
    Clock::time_point headDeadline() const {
        return firstByte_ + seconds(options().headerDeadlineSeconds) + excused_;
    }

    // The next moment a deadline of the phase may pass.
    Clock::time_point nextCheck() const {
        const auto& o = options();
        switch (phase_) {
            case Phase::Silent:
                return accepted_ + seconds(o.readTimeoutSeconds);
            case Phase::Handshake:
                if (answerAwaited_) return answerAwaitedSince_ + seconds(o.handshakeAnswerSeconds);
                return std::min(heard_ + seconds(o.readTimeoutSeconds), headDeadline());
            case Phase::Request: {
                Clock::time_point next = heard_ + seconds(o.readTimeoutSeconds);
                next = std::min(next, framing_ && framing_->headIn() ? headAt_ + seconds(o.bodyDeadlineSeconds) : headDeadline());
                if (o.minBytesPerSecond > 0) next = std::min(next, windowStart_ + seconds(o.rateWindowSeconds));
                return next;
            }
            case Phase::Writing:
                return deadline_;
            case Phase::Lingering:
                return std::min(deadline_, heard_ + seconds(o.readTimeoutSeconds));
            case Phase::Serving:
            case Phase::Closed:
                break;
        }
        return Clock::time_point::max();
    }

    void armTimer() {
        const Clock::time_point next = nextCheck();
        if (next == Clock::time_point::max()) {
            timer_.cancel();
            return;
        }
        timer_.expires_at(next);
        timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            if (!ec) self->check();
        });
    }

    // Whether the phase's deadline or its rate has passed.
    bool late(Clock::time_point now) const {
        const auto& o = options();
        switch (phase_) {
            case Phase::Silent:
                return now - accepted_ >= seconds(o.readTimeoutSeconds);
            case Phase::Handshake:
                if (answerAwaited_) return now - answerAwaitedSince_ >= seconds(o.handshakeAnswerSeconds);
                return now - heard_ >= seconds(o.readTimeoutSeconds) || now >= headDeadline();
            case Phase::Request: {
                const bool headIn = framing_ && framing_->headIn();
                return now - heard_ >= seconds(o.readTimeoutSeconds) || (!headIn && now >= headDeadline()) ||
                       (headIn && now - headAt_ >= seconds(o.bodyDeadlineSeconds));
            }
            default:
                return false;
        }
    }

    void check() {
        const auto& o = options();
        Clock::time_point now = Clock::now();
        switch (phase_) {
            case Phase::Silent:
            case Phase::Handshake:
            case Phase::Request: {
                if (late(now) && bytesWaiting()) {
                    // What came in time and waits unread (the process waited for a core, say) is
                    // read before the deadline is judged.
                    const Phase before = phase_;
                    if (before == Phase::Silent) begin();
                    else if (before == Phase::Handshake) handshake();
                    else read();
                    if (phase_ != before) return;
                    now = Clock::now();
                }
                // Before its handshake is done a connection can be given no answer.
                if (late(now)) return phase_ == Phase::Request ? refuse(408) : close();
                if (phase_ == Phase::Request && o.minBytesPerSecond > 0 && now - windowStart_ >= seconds(o.rateWindowSeconds)) {
                    const double window = std::chrono::duration<double>(now - windowStart_).count();
                    if (static_cast<double>(windowBytes_) < static_cast<double>(o.minBytesPerSecond) * window)
                        return refuse(408);
                    windowStart_ = now;
                    windowBytes_ = 0;
                }
                break;
            }
            case Phase::Writing:
                if (now >= deadline_) return close();
                break;
            case Phase::Lingering:
                if (now >= deadline_ || now - heard_ >= seconds(o.readTimeoutSeconds)) return close();
                break;
            case Phase::Serving:
            case Phase::Closed:
                return;
        }
        armTimer();
    }

    Front& front_;
    asio::any_io_executor executor_;  // the connection's strand
    tcp::socket socket_;
    asio::steady_timer timer_;
    FrontBudget::Place place_;
    const std::string peer_;
    std::unique_ptr<RequestFraming> framing_;  // from the handshake's end until the request is in
    SSL* ssl_ = nullptr;                       // from the first byte until the close_notify is out
    Step next_ = nullptr;                      // what a pending wait goes on with
    bool readPending_ = false, writePending_ = false;
    bool reading_ = false;
    bool norwegian_ = false;  // the phone's language, once its head is in
    std::string answer_;      // from the worker
    bool cutAfterAnswer_ = false;
    Phase phase_ = Phase::Silent;
    After after_ = After::Linger;
    Clock::time_point accepted_{}, firstByte_{}, heard_{}, headAt_{}, windowStart_{}, deadline_{};
    // The handshake's bytes so far each way, and the wait for the client's answer to the
    // service's side: whether it is on, since when, and what such waits took in all.
    uint64_t bytesIn_ = 0, bytesOut_ = 0;
    // Of its client's bytes, those its place was told of (a whole hello before it was read).
    uint64_t counted_ = 0;
    bool answerAwaited_ = false;
    Clock::time_point answerAwaitedSince_{};
    Clock::duration excused_{};
    size_t windowBytes_ = 0;
    std::string out_;
    size_t written_ = 0;
    size_t discarded_ = 0;
};

Front::Front(const LocalService::Options& options, Answer answer, Wait wait, RequestFraming::BodyCap bodyCap)
    : options_(options), answer_(std::move(answer)), wait_(std::move(wait)), bodyCap_(std::move(bodyCap)),
      budget_(limitsOf(options)),
      acceptor_(io_), acceptAgain_(io_) {}

Front::~Front() {
    close();
    SSL_CTX_free(ctx_);
}

void Front::listen(X509* cert, EVP_PKEY* key) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_ || SSL_CTX_use_certificate(ctx_, cert) != 1 || SSL_CTX_use_PrivateKey(ctx_, key) != 1 ||
        SSL_CTX_check_private_key(ctx_) != 1) {
        ERR_clear_error();
        throw std::runtime_error("local service: TLS set-up failed");
    }
    offerOnlyForwardSecretSuites(ctx_);
    // An idle connection gives its read and write buffers back; the cache of sessions to resume
    // stays small whatever the number of clients.
    SSL_CTX_set_mode(ctx_, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_sess_set_cache_size(ctx_, 1024);

    const int wanted = options_.port;
    boost::system::error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(std::max(wanted, 0)));
    acceptor_.open(endpoint.protocol(), ec);
    // Without SO_REUSEPORT: a second service must not bind the same port and take half of the
    // connections with another key.
    if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        throw std::runtime_error("local service: cannot bind to 127.0.0.1" +
                                 (wanted > 0 ? ":" + std::to_string(wanted) : std::string()));
    }
    port_ = acceptor_.local_endpoint().port();
    pool_ = std::make_unique<WorkerPool>(options_.workerThreads, options_.maxQueuedConnections);
    work_.emplace(io_.get_executor());
    accepting_ = true;
    accept();
    for (int i = 0; i < kIoThreads; ++i)
        threads_.emplace_back([this] {
            ignoreBrokenPipes();
            for (;;) {
                try {
                    io_.run();
                    return;
                } catch (...) {
                    // The handler's connection is gone with it; the others go on, and so does
                    // the accepting if that handler was to set it up again.
                    if (!accepting_.exchange(true)) accept();
                }
            }
        });
}

void Front::accept() noexcept {
    try {
        acceptor_.async_accept(asio::make_strand(io_), [this](const boost::system::error_code& ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor_.is_open()) {
                accepting_ = false;
                return;
            }
            // Out of descriptors, say: try again shortly rather than spin.
            if (ec) return acceptLater();
            // The next connection is awaited first: nothing this one throws stops the accepting.
            accept();
            try {
                admit(std::move(socket));
            } catch (...) {
                // Memory ran short: the newcomer's socket closes with it.
            }
        });
    } catch (...) {
        acceptLater();
    }
}

void Front::acceptLater() noexcept {
    try {
        acceptAgain_.expires_after(std::chrono::milliseconds(50));
        acceptAgain_.async_wait([this](const boost::system::error_code& waited) {
            if (waited) {
                accepting_ = false;
                return;
            }
            accept();
        });
    } catch (...) {
        // The I/O threads set it up again after the next handler that fails.
        accepting_ = false;
    }
}

void Front::admit(tcp::socket socket) {
    boost::system::error_code ec;
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec) return;
    const std::string address = peer.address().to_string();
    // Past its client's share or the total, a newcomer takes the place of a connection whose
    // request is not wholly in; with none such it is closed at once, before any handshake work.
    std::vector<uint64_t> evicted;
    std::optional<FrontBudget::Place> place = budget_.admit(address, &evicted);
    for (const uint64_t number : evicted) cut(number);
    if (!place) {
        // Reset rather than closed: no time-wait is kept for a client that asks too often.
        socket.set_option(asio::socket_base::linger(true, 0), ec);
        return;
    }
    socket.native_non_blocking(true, ec);
    if (ec) return;
    socket.set_option(tcp::no_delay(true), ec);
    const uint64_t number = place->number();
    auto connection = std::make_shared<Connection>(*this, std::move(socket), std::move(*place), address);
    // Registered before its place may be taken, so that a newcomer that takes it finds it to cut.
    if (enter(number, connection.get())) connection->start();
}

bool Front::enter(uint64_t number, Connection* connection) {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    open_.emplace(number, connection);
    return true;
}

void Front::leave(uint64_t number) {
    std::lock_guard lock(mutex_);
    open_.erase(number);
}

void Front::cut(uint64_t number) {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(mutex_);
        const auto it = open_.find(number);
        if (it == open_.end()) return;
        // Empty when it is going already.
        connection = it->second->weak_from_this().lock();
    }
    if (!connection) return;
    try {
        return connection->evicted();
    } catch (...) {
    }
    // Short of memory: its own reads and writes fail, and end it.
    std::lock_guard lock(mutex_);
    if (open_.count(number)) ::shutdown(connection->socket(), SHUT_RDWR);
}

bool Front::serve(std::shared_ptr<Connection> connection, std::shared_ptr<Request> request, bool norwegian) {
    try {
        return pool_->offer([this, connection, request, norwegian] {
            Outgoing outgoing;
            try {
                outgoing = respond(std::move(*request), norwegian);
            } catch (...) {
                // What failed outside the route (memory for the answer, say) still gets an
                // answer, or, short of memory even for that, a cut.
                try {
                    outgoing = {refusal(500, norwegian), false};
                } catch (...) {
                    outgoing = {{}, true};
                }
            }
            connection->answer(std::move(outgoing.bytes), outgoing.cut);
        });
    } catch (...) {
        return false;
    }
}

Front::Outgoing Front::respond(Request request, bool norwegian) const {
    const bool head = request.method == "HEAD";
    Reply reply;
    try {
        reply = answer_(std::move(request));
    } catch (...) {
        reply = statusRefusal(500, norwegian);
    }
    const bool dropped = reply.delaySeconds > 0 && !wait_(reply.delaySeconds);
    if (dropped || reply.closeMidBody) {
        // Announces the whole length, sends at most half of it, then gives up on the connection.
        const size_t length = std::max<size_t>(reply.body.size(), 2);
        const size_t sent = dropped ? 0 : reply.body.size() / 2;
        return {answerHead(reply.status, reply.headers, length) + reply.body.substr(0, sent), true};
    }
    std::string bytes = answerHead(reply.status, reply.headers, reply.body.size());
    if (!head) bytes += reply.body;
    return {std::move(bytes), false};
}

void Front::close() {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = stopping_ = true;
        // Every connection ends now, whatever it waits for: its reads and writes fail at once.
        for (const auto& [number, connection] : open_) ::shutdown(connection->socket(), SHUT_RDWR);
    }
    work_.reset();
    io_.stop();
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    // The routes still running end (a delayed reply is woken by the service); their answers go
    // nowhere. The connections go with the I/O context's handlers.
    if (pool_) pool_->shutdown();
}

}  // namespace

std::unique_ptr<HttpsServer> HttpsServer::listen(X509* cert, EVP_PKEY* key, const LocalService::Options& options,
                                                 Answer answer, Wait wait, RequestFraming::BodyCap bodyCap) {
    auto front = std::make_unique<Front>(options, std::move(answer), std::move(wait), std::move(bodyCap));
    front->listen(cert, key);
    return front;
}

}  // namespace detail
}  // namespace tovan::service
