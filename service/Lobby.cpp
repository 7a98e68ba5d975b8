/*
 * One thread watches all waiting TLS connections with epoll, reads each request without blocking
 * and passes finished ones to the serve callback. admit() queues a socket and wakes the thread;
 * take() registers it, step() advances its handshake and reads, judge() decides after each read,
 * and handOn() moves the result out. The queue, the serving set and the stop flag are shared under
 * mutex_. Buffer memory is charged to the budget before it is reserved, and the charge travels
 * with the request.
 */
#include "service/Lobby.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <stdexcept>

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/base/Types.h"
#include "service/detail/Sockets.h"

namespace tovan::service {

using detail::closeSocket;

namespace {

// A short answer that the lobby gives itself, on a connection no worker serves.
std::string refusal(int status) {
    const char* reason = status == 408 ? "Request Timeout" : status == 413 ? "Payload Too Large" : "Service Unavailable";
    const std::string body =
        plat::Json({{"responseCode", std::to_string(status)}, {"message", reason}}).dump();
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Answers a connection no worker serves, as far as its socket takes the answer at once, and
// closes it.
void turnAway(int socket, SSL* ssl, int status) {
    const std::string answer = refusal(status);
    // OpenSSL keeps one error queue per thread, and SSL_get_error consults it. An error left by
    // one connection would be misread as a failure of the next, so the queue is emptied before and
    // after.
    ERR_clear_error();
    SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
    ERR_clear_error();
    // SSL_set_fd does not give the SSL ownership of the socket, so freeing one leaves the other to
    // be closed.
    SSL_free(ssl);
    closeSocket(socket);
}

void drop(int socket, SSL* ssl) {
    SSL_free(ssl);
    closeSocket(socket);
}

std::chrono::steady_clock::duration seconds(double value) {
    // A limit of zero or below becomes 50 ms, so it cannot make a connection late the moment it is
    // taken.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(std::max(value, 0.05)));
}

}  // namespace

BufferBudget::Share& BufferBudget::Share::operator=(Share&& other) noexcept {
    if (this != &other) {
        // The old charge goes back before it is overwritten; otherwise those bytes would stay
        // counted in the budget for good.
        release();
        budget_ = other.budget_;
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}

bool BufferBudget::Share::growTo(size_t bytes, size_t whole) {
    if (bytes <= bytes_) return true;
    // Only the difference is charged: growing from 16384 to 32768 takes 16384 more. A share
    // without a budget cannot grow.
    if (!budget_ || !budget_->take(bytes - bytes_, whole)) return false;
    bytes_ = bytes;
    return true;
}

void BufferBudget::Share::release() {
    if (budget_ && bytes_ > 0) budget_->give(bytes_);
    bytes_ = 0;
}

size_t BufferBudget::used() const {
    std::lock_guard lock(mutex_);
    return used_;
}

bool BufferBudget::take(size_t bytes, size_t whole) {
    // With a total of 1000000, 250000 is kept: a large request is refused beyond 750000 in use, a
    // small one only beyond 1000000.
    const size_t limit = whole <= kSmallRequestBytes ? total_ : total_ - kept_;
    std::lock_guard lock(mutex_);
    // Small requests can push the use past the limit for large ones, say 800000 against 750000.
    // Testing that first keeps the unsigned subtraction from wrapping.
    if (used_ > limit || bytes > limit - used_) return false;
    used_ += bytes;
    return true;
}

void BufferBudget::give(size_t bytes) {
    std::lock_guard lock(mutex_);
    used_ -= std::min(bytes, used_);
}

Lobby::Lobby(SSL_CTX* ctx, Limits limits, Serve serve)
    : ctx_(ctx), limits_(limits), serve_(std::move(serve)), budget_(limits.bufferedBytes) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_ < 0 || wake_ < 0) throw std::runtime_error("local service: cannot watch connections");
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    // Started last, because run() uses both descriptors and the other members at once.
    thread_ = std::thread([this] { run(); });
}

Lobby::~Lobby() {
    // Joins the thread before the descriptors it waits on are closed.
    stop();
    ::close(epoll_);
    ::close(wake_);
}

void Lobby::admit(int socket) {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            admitted_.push_back(socket);
            // The queue owns the socket now; a value still set after the lock means the lobby is
            // stopping and the socket must be closed here.
            socket = -1;
        }
    }
    if (socket >= 0) return closeSocket(socket);
    wake();
}

void Lobby::served(int socket) {
    std::lock_guard lock(mutex_);
    serving_.erase(socket);
}

void Lobby::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            stopping_ = true;
            // Shut down but not closed, since the worker still owns the descriptor. served() needs
            // the same mutex, so no number leaves the set during this loop.
            for (int socket : serving_) ::shutdown(socket, SHUT_RDWR);
        }
    }
    wake();
    if (thread_.joinable()) thread_.join();
}

void Lobby::wake() {
    const uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
        // The counter is already set: the thread wakes all the same.
    }
}

void Lobby::run() {
    detail::ignoreBrokenPipes();
    constexpr int kTickMilliseconds = 100;
    epoll_event events[64];
    for (;;) {
        // The tick bounds the wait, so deadlines are checked even when no socket stirs. A failed
        // wait gives -1, and the event loop below then runs zero times.
        const int count = ::epoll_wait(epoll_, events, 64, kTickMilliseconds);
        std::vector<int> admitted;
        bool stopping = false;
        {
            std::lock_guard lock(mutex_);
            admitted.swap(admitted_);
            stopping = stopping_;
        }
        if (stopping) {
            for (int socket : admitted) closeSocket(socket);
            break;
        }
        for (int socket : admitted) take(socket);
        std::vector<Arrival> ready;
        // One time serves the whole turn. A head completed during it may be stamped slightly
        // later; the difference is then negative and does not count as late.
        const Clock::time_point now = Clock::now();
        for (int i = 0; i < count; ++i) {
            if (events[i].data.fd == wake_) {
                uint64_t value = 0;
                // Reading resets the counter. Left set, it would make each later epoll_wait return
                // at once.
                if (::read(wake_, &value, sizeof value) < 0) {
                    // Nothing was pending.
                }
                continue;
            }
            auto it = waiting_.find(events[i].data.fd);
            if (it == waiting_.end()) continue;
            // Any event counts as a sign of life, so a trickle of bytes escapes the silence limit;
            // the head and body deadlines are what end it.
            it->second.heard = now;
            const Outcome outcome = step(it->second);
            if (outcome == Outcome::Wait) continue;
            if (outcome == Outcome::Ready) ready.push_back(handOn(it->second));
            else if (outcome == Outcome::Refused) turnAway(it->second.socket, it->second.ssl, it->second.refusal);
            else drop(it->second.socket, it->second.ssl);
            // Waiting has no destructor that frees its socket or SSL, so each branch above must
            // have passed them on or released them.
            waiting_.erase(it);
        }
        for (auto it = waiting_.begin(); it != waiting_.end();) {
            Waiting& w = it->second;
            const bool late = now - w.heard >= seconds(limits_.silenceSeconds) ||
                              (!w.headIn && now - w.opened >= seconds(limits_.headSeconds)) ||
                              (w.headIn && now - w.headAt >= seconds(limits_.bodySeconds));
            if (!late) {
                ++it;
                continue;
            }
            // Before its handshake a connection can be given no answer.
            if (w.handshaken) turnAway(w.socket, w.ssl, 408);
            else drop(w.socket, w.ssl);
            it = waiting_.erase(it);
        }
        for (auto& arrival : ready) {
            const int socket = arrival.socket;
            SSL* ssl = arrival.ssl;
            // Runs on the lobby's thread, so a callback that blocks holds up every waiting
            // connection. When it returns false it must leave the socket and SSL open, as they are
            // used for the 503.
            if (serve_(std::move(arrival))) continue;
            {
                std::lock_guard lock(mutex_);
                // Taken out before the close, so that stop() cannot shut down a reused number.
                serving_.erase(socket);
            }
            turnAway(socket, ssl, 503);
        }
    }
    for (auto& [socket, w] : waiting_) drop(w.socket, w.ssl);
    waiting_.clear();
}

void Lobby::take(int socket) {
    const int flags = ::fcntl(socket, F_GETFL);
    SSL* ssl = SSL_new(ctx_);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = socket;
    if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0 || !ssl || SSL_set_fd(ssl, socket) != 1 ||
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event) != 0) {
        // SSL_free accepts null, so this one path covers a failure at any of the steps above.
        SSL_free(ssl);
        return closeSocket(socket);
    }
    SSL_set_accept_state(ssl);
    Waiting w(kHeadBytes, limits_.maxBodyBytes);
    w.share = BufferBudget::Share(&budget_);
    w.socket = socket;
    w.ssl = ssl;
    w.events = EPOLLIN;
    w.opened = w.heard = Clock::now();
    waiting_.insert_or_assign(socket, std::move(w));
}

Lobby::Outcome Lobby::step(Waiting& w) {
    if (!w.handshaken) {
        ERR_clear_error();
        const int done = SSL_do_handshake(w.ssl);
        if (done != 1) return awaitOrDrop(w, SSL_get_error(w.ssl, done));
        w.handshaken = true;
    }
    // One slice, and what TLS has decrypted beyond it: the socket does not tell of that.
    char chunk[kSliceBytes];
    // Two reads of 10000 bytes bring turn to 20000, past 16384; the loop then goes on only while
    // decrypted bytes are pending.
    for (size_t turn = 0; turn < kSliceBytes || SSL_pending(w.ssl) > 0;) {
        size_t room = sizeof chunk;
        if (w.discard == 0) {
            if (w.bytes.size() == w.share.bytes() && !makeRoom(w)) return refuse(w, 503);
            // Reading no more than the charged room keeps the buffer within its share. Discarded
            // bytes are not stored, so they need no charge.
            room = std::min(room, w.share.bytes() - w.bytes.size());
        }
        ERR_clear_error();
        const int n = SSL_read(w.ssl, chunk, static_cast<int>(room));
        if (n <= 0) return awaitOrDrop(w, SSL_get_error(w.ssl, n));
        const auto read = static_cast<size_t>(n);
        turn += read;
        if (w.discard > 0) {
            w.discard -= std::min(w.discard, read);
            if (w.discard == 0) return Outcome::Refused;
        } else {
            w.bytes.append(chunk, read);
            if (const Outcome outcome = judge(w); outcome != Outcome::Wait) return outcome;
        }
    }
    // The socket stays readable, so the rest is read at the next turn.
    return Outcome::Wait;
}

bool Lobby::makeRoom(Waiting& w) {
    // A head a slice at a time; a chunked body, whose length is not told, by doubling. A body
    // announced by its length was given its room when its head came.
    const size_t size = w.bytes.size();
    // A head at 16384 grows to 32768; a chunked body at 65536 grows to 131072. The final size is
    // unknown, so the new size stands for the whole: that body still counts as small at 131072,
    // but not at the next step, 262144.
    const size_t bytes = w.headIn ? std::max(2 * size, size + kSliceBytes) : size + kSliceBytes;
    if (!w.share.growTo(bytes, bytes)) return false;
    w.bytes.reserve(bytes);
    return true;
}

Lobby::Outcome Lobby::awaitOrDrop(Waiting& w, int error) {
    ERR_clear_error();
    uint32_t events = 0;
    if (error == SSL_ERROR_WANT_READ) events = EPOLLIN;
    if (error == SSL_ERROR_WANT_WRITE) events = EPOLLOUT;
    if (!events) return Outcome::Drop;
    // TLS may need to write in order to read, or the reverse, so the watched event follows what
    // OpenSSL asked for. Any other result, the client's close included, drops the connection.
    if (events != w.events) {
        epoll_event event{};
        event.events = events;
        event.data.fd = w.socket;
        if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, w.socket, &event) != 0) return Outcome::Drop;
        w.events = events;
    }
    return Outcome::Wait;
}

Lobby::Outcome Lobby::judge(Waiting& w) {
    const RequestFraming::State state = w.framing.judge(w.bytes);
    // True once per connection, at the read that completes the head; the body's deadline counts
    // from here.
    if (!w.headIn && w.framing.headIn()) {
        w.headIn = true;
        w.headAt = Clock::now();
        if (state == RequestFraming::State::Incomplete && w.framing.needed() > w.bytes.size()) {
            // A body announced by its length: its room, once.
            const size_t needed = w.framing.needed();
            if (!w.share.growTo(needed, needed)) return refuse(w, 503);
            w.bytes.reserve(needed);
        }
    }
    switch (state) {
        case RequestFraming::State::Incomplete:
            return Outcome::Wait;
        case RequestFraming::State::Complete:
        case RequestFraming::State::Unreadable:
            // Cuts off bytes past the request's end: 1500 read with 1200 needed leaves 1200. The
            // minimum keeps resize from padding a shorter buffer with zeros.
            w.bytes.resize(std::min(w.bytes.size(), w.framing.needed()));
            return Outcome::Ready;
        case RequestFraming::State::HeadTooLong:
            return Outcome::Ready;
        case RequestFraming::State::BodyTooLarge:
            break;
    }
    return refuse(w, 413);
}

Lobby::Outcome Lobby::refuse(Waiting& w, int status) {
    w.refusal = status;
    const size_t needed = w.framing.needed();
    const size_t have = w.bytes.size();
    // Swapping with an empty string frees the memory, which clear() need not do, before the charge
    // is given back.
    std::string().swap(w.bytes);
    w.share = BufferBudget::Share();
    if (!w.headIn || needed <= have || needed - have > kDiscardBytes) return Outcome::Refused;
    // With 5000200 needed and 16384 read, 4983816 bytes remain to be thrown away. A nonzero count
    // also makes step() bypass the buffer and judge().
    w.discard = needed - have;
    return Outcome::Wait;
}

Arrival Lobby::handOn(Waiting& w) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, w.socket, nullptr);
    {
        std::lock_guard lock(mutex_);
        serving_.insert(w.socket);
        // Inserting and testing under one lock leaves no gap: a stop() that came earlier missed
        // this socket, so it is shut down here, and a later one finds it in the set.
        if (stopping_) ::shutdown(w.socket, SHUT_RDWR);
    }
    Arrival arrival{w.socket, w.ssl, std::move(w.bytes), std::move(w.share)};
    w.ssl = nullptr;
    return arrival;
}

}  // namespace tovan::service
