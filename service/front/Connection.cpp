#include "service/front/Connection.h"

#include <boost/asio/post.hpp>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>
#include <vector>

#include <sys/socket.h>

#include "platform/base/Types.h"
#include "service/front/AnswerBytes.h"
#include "service/front/HelloRecord.h"
#include "service/routes/Replies.h"
#include "service/front/Sockets.h"

namespace tovan::service::detail {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = Connection::Clock;

// What one read takes, and what one connection reads at a turn before the others have theirs.
constexpr size_t kSliceBytes = 16 * 1024;
constexpr size_t kTurnBytes = 64 * 1024;
// After a refusal the client's bytes still coming are read and thrown away, up to this, so that
// it hears the answer rather than a reset.
constexpr size_t kDiscardBytes = size_t{64} * 1024 * 1024;
// An answer must be taken within this; a client that has its answer has this long to hang up.
constexpr double kWriteSeconds = 10;
constexpr double kLingerSeconds = 2;
// A hand-over from another thread to the strand that fails for want of memory is tried again
// this many times, 10 ms apart.
constexpr int kHandOverAttempts = 200;
// A connection whose first record is still coming, woken with nothing more come, looks again
// after this.
constexpr auto kLookAgain = std::chrono::milliseconds(100);

Clock::duration seconds(double value) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(value, 0.05)));
}

// The service's key as this signing thread signs with it: a copy of its own. OpenSSL guards an
// RSA key's blinding with a lock, and renews it under that lock, so that threads signing with one
// key take turns and a flood of full handshakes would keep every signer waiting on the others.
// A copy is made again when the context's key is another one.
EVP_PKEY* thisThreadsKey(EVP_PKEY* shared) {
    struct Owned {
        EVP_PKEY* key = nullptr;
        ~Owned() { EVP_PKEY_free(key); }
    };
    thread_local Owned own;
    if (!shared) return nullptr;
    if (!own.key || EVP_PKEY_eq(own.key, shared) != 1) {
        EVP_PKEY_free(own.key);
        own.key = EVP_PKEY_dup(shared);
    }
    return own.key;
}

// Whether a full handshake may go past its signature now: only on the signer's step, where it
// signs with the signing thread's own copy of the key. A resumed one never asks: it signs
// nothing, and goes on where it is.
int mayUseTheKey(SSL* ssl, void*) {
    const auto* maySign = static_cast<const bool*>(SSL_get_app_data(ssl));
    if (!maySign || !*maySign) return -1;
    // Without a copy (memory short) it signs with the context's key, as any thread may.
    if (EVP_PKEY* own = thisThreadsKey(SSL_CTX_get0_privatekey(SSL_get_SSL_CTX(ssl)))) SSL_use_PrivateKey(ssl, own);
    ERR_clear_error();
    return 1;
}

}  // namespace

void Connection::signOffTheReadingThreads(SSL_CTX* context) { SSL_CTX_set_cert_cb(context, mayUseTheKey, nullptr); }

Connection::Connection(ConnectionHost& front, tcp::socket socket, FrontBudget::Place place, std::string peer)
    : front_(front), executor_(socket.get_executor()), socket_(std::move(socket)), timer_(executor_),
      place_(std::move(place)), peer_(std::move(peer)) {}

Connection::~Connection() {
    front_.leave(place_.number());
    SSL_free(ssl_);
}

void Connection::start() {
    report(Progress::Silent);
    asio::post(executor_, [self = shared_from_this()] { self->listen(); });
}

bool Connection::postFromElsewhere(std::function<void()> step) noexcept {
    for (int attempt = 0; attempt <= kHandOverAttempts; ++attempt) {
        try {
            asio::post(executor_, step);
            return true;
        } catch (...) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    return false;
}

// When memory is short the hand-over is tried again for a while (a connection being served has
// no deadline of its own to end it); when it still fails, the client is cut, and the connection
// goes with the worker's hold on it.
void Connection::answer(std::string bytes, bool cut) noexcept {
    answer_ = std::move(bytes);
    cutAfterAnswer_ = cut;
    try {
        if (postFromElsewhere([self = shared_from_this()] { self->sendAnswer(); })) return;
    } catch (...) {
    }
    // The socket is read here on the worker's thread, off the connection's strand. That is
    // safe only because a connection being served keeps its place: no newcomer's admission
    // ever cuts it, so nothing on the strand closes the socket until the answer is handed
    // over (the front's close only shuts it down). Were a serving connection ever given way,
    // the descriptor could be closed and reused under this call.
    ::shutdown(socket(), SHUT_RDWR);
}

void Connection::evicted() {
    asio::post(executor_, [self = shared_from_this()] { self->cutEvicted(); });
}

// Until the client's first byte the connection holds its socket and its place only.
void Connection::listen() {
    if (phase_ == Phase::Closed) return;  // its place was taken before it began
    accepted_ = heard_ = Clock::now();
    armTimer();
    await(tcp::socket::wait_read, &Connection::begin);
}

// The first bytes its client sent, left on the socket, and how many wait there in all: their
// count, 0 when the client closed, or -1 (errno EAGAIN when there is nothing yet to read).
ssize_t Connection::peekHead(uint8_t (&head)[kHelloHeadBytes], size_t& available) {
    boost::system::error_code unknown;
    available = socket_.available(unknown);
    if (unknown) {
        errno = ECONNRESET;
        return -1;
    }
    const ssize_t peeked = ::recv(socket(), head, sizeof head, MSG_PEEK | MSG_DONTWAIT);
    if (peeked < 0 && (errno == EWOULDBLOCK || errno == EINTR)) errno = EAGAIN;
    return peeked;
}

// Its first byte: from here it counts among its address's connections past their first byte.
// A record still coming makes no TLS state: what a client sends of it waits in the kernel's
// buffer, so that a crowd of first bytes or of parts of hellos holds only sockets and places.
void Connection::begin() {
    if (phase_ != Phase::Silent) return;
    uint8_t head[kHelloHeadBytes] = {};
    size_t available = 0;
    const ssize_t peeked = peekHead(head, available);
    if (peeked < 0 && errno == EAGAIN) return await(tcp::socket::wait_read, &Connection::begin);
    // A client that closed or reset before its first byte has no one to answer: nothing of TLS
    // is made for it.
    if (peeked <= 0) return close();
    phase_ = Phase::FirstRecord;
    firstByte_ = heard_ = Clock::now();
    seen_ = available;
    const size_t record = firstRecordBytes(head, static_cast<size_t>(peeked));
    if (record <= available) return openTls(head, static_cast<size_t>(peeked), available);
    std::vector<uint64_t> evicted;
    const bool counted = place_.firstByte(&evicted);
    for (const uint64_t number : evicted) front_.cut(number);
    if (!counted || !report(Progress::Handshake)) return cutEvicted();
    awaitRecord(record, true);
}

// Looks at what of its first record has come, when the socket holds as much as it waits for,
// when it hangs up, or at a deadline's check.
void Connection::firstRecord() {
    if (phase_ != Phase::FirstRecord) return;
    lookAgain_ = Clock::time_point::max();
    uint8_t head[kHelloHeadBytes] = {};
    size_t available = 0;
    const ssize_t peeked = peekHead(head, available);
    if (peeked < 0 && errno == EAGAIN) return awaitRecord(lowWater_, false);
    if (peeked <= 0) return close();
    const bool came = available > seen_;
    if (came) {
        heard_ = Clock::now();
        seen_ = available;
    }
    const size_t record = firstRecordBytes(head, static_cast<size_t>(peeked));
    if (record <= available) return openTls(head, static_cast<size_t>(peeked), available);
    // A client that hung up before its record was whole can never complete it.
    if (clientHasGone(socket())) return close();
    awaitRecord(record, came);
}

// Waits until the socket holds `bytes`. Woken with no more come, it looks again a little later
// rather than at once, so that a socket that stays readable does not keep a thread turning.
// The socket is looked at once more after the wait is queued: the rest of the record may have
// come between the look that found it short and the wait (its readiness then told to no one, or
// judged against the low-water mark before it was raised), and with no more bytes to come no
// later readiness would wake the connection before its deadline.
void Connection::awaitRecord(size_t bytes, bool cameSince) {
    if (bytes != lowWater_) {
        const int lowWater = static_cast<int>(bytes);
        if (::setsockopt(socket(), SOL_SOCKET, SO_RCVLOWAT, &lowWater, sizeof lowWater) == 0) lowWater_ = bytes;
    }
    if (cameSince) {
        armTimer();
        await(tcp::socket::wait_read, &Connection::firstRecord);
        boost::system::error_code unknown;
        const size_t available = socket_.available(unknown);
        // What is whole now goes on at once; the wait still queued then wakes whatever step
        // the connection waits for by then, which looks and waits again.
        if (!unknown && available > seen_ && available >= bytes) firstRecord();
        return;
    }
    lookAgain_ = Clock::now() + kLookAgain;
    armTimer();
}

// Its first record is whole (or is none TLS takes): its TLS state counts among those of every
// connection. Past their total one whose request is not wholly in gives way, and with none such
// this one is reset before anything of TLS is made. A whole ClientHello counts for its place
// before it is ranked among those; a part of one earns nothing until the service has answered it.
void Connection::openTls(const uint8_t* head, size_t headSize, size_t available) {
    if (lowWater_ != 1) {
        const int one = 1;
        ::setsockopt(socket(), SOL_SOCKET, SO_RCVLOWAT, &one, sizeof one);
        lowWater_ = 1;
    }
    counted_ = wholeClientHello(head, headSize, available);
    // A hello that resumes a session the service issued signs nothing, and its client has shown
    // that it completed a handshake: the first hello to offer that ticket while its session lives
    // counts as much as the largest hello, so that a churn of full handshakes, however large
    // their hellos, ranks below it. A ticket is a copy anyone holding it can send again: the
    // connection holds its credit until its handshake is done, and any other hello with it
    // meanwhile, or after a resumption spent it, counts as the same client's hello without a
    // session would (helloWorth). Should the connection go first, the credit is given back, so that her next
    // hello with the ticket earns it. The
    // client's bytes are counted from past the record (or the credit) on, so that the ticket's
    // bytes are not given back once TLS reads them.
    size_t worth = static_cast<size_t>(counted_);
    if (counted_ > 0) {
        thread_local uint8_t record[kRecordHeaderBytes + kLargestRecord];
        const ssize_t read = ::recv(socket(), record, counted_, MSG_PEEK | MSG_DONTWAIT);
        if (read == static_cast<ssize_t>(counted_)) worth = helloWorth(record, static_cast<size_t>(read), front_.tickets(), ticketCredit_);
        counted_ = std::max<uint64_t>(counted_, worth);
    }
    place_.took(worth);
    std::vector<uint64_t> evicted;
    const bool counted = place_.openTls(&evicted);
    for (const uint64_t number : evicted) front_.cut(number);
    if (!counted || !report(Progress::Handshake)) return cutEvicted();
    ssl_ = SSL_new(front_.context());
    if (!ssl_ || SSL_set_fd(ssl_, socket()) != 1) return close();
    SSL_set_app_data(ssl_, &maySign_);
    SSL_set_accept_state(ssl_);
    phase_ = Phase::Handshake;
    armTimer();
    handshake();
}

void Connection::handshake() {
    if (phase_ != Phase::Handshake) return;
    ERR_clear_error();
    const int done = SSL_do_handshake(ssl_);
    handshakeStepped(done, done == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_, done));
}

// What a step of the handshake did, on the strand whichever thread took it.
void Connection::handshakeStepped(int done, int error) {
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
        // A whole hello that asks for a full handshake: its signature is the signer's.
        if (error == SSL_ERROR_WANT_X509_LOOKUP) return toSigner();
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
    // A full handshake gives its hello's credit back: its client holds a fresh ticket now. A
    // resumption keeps holding it until its client hangs up in order after its answer (and the
    // new ticket before it) is out: a connection cut or reset before then may have lost both, and
    // leaves her ticket to earn the credit again rather than spent with no newer ticket.
    if (SSL_session_reused(ssl_) != 1) ticketCredit_.end(false);
    if (!report(Progress::Head)) return cutEvicted();
    phase_ = Phase::Request;
    framing_ = std::make_unique<RequestFraming>(LocalService::kMaxHeadBytes, LocalService::kMaxBodyBytes, front_.bodyCap());
    windowStart_ = heard_ = Clock::now();
    windowBytes_ = 0;
    armTimer();
    read();
}

// From here until the signer hands it back the strand leaves the TLS state alone, and the socket
// open: the signer's bound, not a deadline, ends the wait. Its rank in the signer's queue is
// what its client delivered for its place (its hello: a resumed one, which signs nothing, never
// comes here).
void Connection::toSigner() {
    phase_ = Phase::Signing;
    armTimer();
    try {
        auto self = shared_from_this();
        front_.sign({socket(), bytesIn_, [self] { self->signOnSigner(); },
                     [self] {
                         // Should even that fail, the connection goes with the signer's hold on it.
                         self->postFromElsewhere([self] {
                             // Given way unsigned: its client has gone, or it waited too long.
                             if (self->phase_ != Phase::Signing) return;
                             self->phase_ = Phase::Handshake;
                             self->cutWhenSigned_ = false;
                             self->cutEvicted();
                         });
                     }});
    } catch (...) {
        phase_ = Phase::Handshake;
        cutEvicted();
    }
}

// On a signing thread: the step that signs and writes the service's flight.
void Connection::signOnSigner() {
    maySign_ = true;
    ERR_clear_error();
    const int done = SSL_do_handshake(ssl_);
    // The error is read here: OpenSSL's error queue is the thread's.
    const int error = done == 1 ? SSL_ERROR_NONE : SSL_get_error(ssl_, done);
    ERR_clear_error();
    maySign_ = false;
    if (!postFromElsewhere([self = shared_from_this(), done, error] { self->backFromSigner(done, error); }))
        ::shutdown(socket(), SHUT_RDWR);
}

void Connection::backFromSigner(int done, int error) {
    if (phase_ != Phase::Signing) return;
    phase_ = Phase::Handshake;
    if (cutWhenSigned_) return cutEvicted();
    handshakeStepped(done, error);
}

void Connection::cutEvicted() {
    if (phase_ == Phase::Closed) return;
    // The signer holds its TLS state and socket: it goes once they are back.
    if (phase_ == Phase::Signing) {
        cutWhenSigned_ = true;
        return;
    }
    // Reset rather than closed unless answered: no time-wait is kept for a place taken.
    boost::system::error_code ignored;
    if (phase_ != Phase::Lingering) socket_.set_option(asio::socket_base::linger(true, 0), ignored);
    close();
}

void Connection::sendAnswer() {
    if (phase_ != Phase::Serving) return;
    place_.hold(0, false);
    send(std::move(answer_), cutAfterAnswer_ ? After::Cut : After::Linger);
}

// Goes on with the step once the socket is ready for it. One wait of each kind at most is
// pending: a step asked for again (from a deadline's check, say) waits with the one pending,
// and the latest step asked for is the one that runs.
void Connection::await(asio::socket_base::wait_type type, Step step) {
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
void Connection::awaitOrClose(int error, Step step) {
    ERR_clear_error();
    if (error == SSL_ERROR_WANT_READ) return await(tcp::socket::wait_read, step);
    if (error == SSL_ERROR_WANT_WRITE) return await(tcp::socket::wait_write, step);
    close();
}

// Goes on with the step after the other connections have had their turn, unless the phase
// changed meanwhile.
void Connection::resumeLater(Step step) {
    asio::post(executor_, [self = shared_from_this(), step, phase = phase_] {
        if (self->phase_ == phase) (self.get()->*step)();
    });
}

// The bytes the client has sent and the service has not read yet.
bool Connection::bytesWaiting() {
    if (ssl_ && SSL_pending(ssl_) > 0) return true;
    char byte = 0;
    return ::recv(socket(), &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

// Holds what its request holds now, places ranked below it giving theirs when the budget is
// full; false when there is no room.
bool Connection::holdRequest(size_t bytes, bool whollyIn) {
    std::vector<uint64_t> evicted;
    const bool held = place_.hold(bytes, whollyIn, &evicted);
    for (const uint64_t number : evicted) front_.cut(number);
    return held;
}

void Connection::read() {
    reading_ = true;
    readSome();
    reading_ = false;
}

void Connection::readSome() {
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
void Connection::take(std::string_view bytes) {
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

void Connection::serve() {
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
void Connection::refuse(int status) {
    framing_.reset();
    place_.hold(0, false);
    report(Progress::Answered);
    send(refusal(status, norwegian_), After::LingerRefused);
}

void Connection::send(std::string bytes, After after) {
    out_ = std::move(bytes);
    written_ = 0;
    after_ = after;
    phase_ = Phase::Writing;
    deadline_ = Clock::now() + seconds(kWriteSeconds);
    armTimer();
    write();
}

void Connection::write() {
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
void Connection::linger(bool refused) {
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
void Connection::closeNotify() {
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

void Connection::drain() {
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
        // Hung up in order after its answer: it read the answer and the ticket sent before it.
        if (n == 0) ticketCredit_.end(true);
        return close();
    }
}

void Connection::close() {
    if (phase_ == Phase::Closed) return;
    phase_ = Phase::Closed;
    front_.leave(place_.number());
    // Gone before its handshake was done: its hello's credit is given back.
    ticketCredit_.end(false);
    framing_.reset();
    place_.hold(0, false);
    timer_.cancel();
    boost::system::error_code ignored;
    socket_.close(ignored);
}

// When the head must be in: the head's deadline from the first byte, moved on by the time
// the client took to answer the service's side of the handshake.
Clock::time_point Connection::headDeadline() const {
    return firstByte_ + seconds(options().headerDeadlineSeconds) + excused_;
}

// The next moment a deadline of the phase may pass.
Clock::time_point Connection::nextCheck() const {
    const auto& o = options();
    switch (phase_) {
        case Phase::Silent:
            return accepted_ + seconds(o.readTimeoutSeconds);
        case Phase::FirstRecord:
            return std::min({heard_ + seconds(o.readTimeoutSeconds), headDeadline(), lookAgain_});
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
        case Phase::Signing:
        case Phase::Serving:
        case Phase::Closed:
            break;
    }
    return Clock::time_point::max();
}

void Connection::armTimer() {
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
bool Connection::late(Clock::time_point now) const {
    const auto& o = options();
    switch (phase_) {
        case Phase::Silent:
            return now - accepted_ >= seconds(o.readTimeoutSeconds);
        case Phase::FirstRecord:
            return now - heard_ >= seconds(o.readTimeoutSeconds) || now >= headDeadline();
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

void Connection::check() {
    const auto& o = options();
    Clock::time_point now = Clock::now();
    switch (phase_) {
        case Phase::Silent:
        case Phase::FirstRecord:
        case Phase::Handshake:
        case Phase::Request: {
            if (phase_ == Phase::FirstRecord && now >= lookAgain_) {
                firstRecord();
                if (phase_ != Phase::FirstRecord) return;
                now = Clock::now();
            }
            if (late(now) && bytesWaiting()) {
                // What came in time and waits unread (the process waited for a core, say) is
                // read before the deadline is judged.
                const Phase before = phase_;
                if (before == Phase::Silent) begin();
                else if (before == Phase::FirstRecord) firstRecord();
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
        case Phase::Signing:
        case Phase::Serving:
        case Phase::Closed:
            return;
    }
    armTimer();
}

}  // namespace tovan::service::detail
