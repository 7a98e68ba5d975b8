#include "service/LocalService.h"

#include "platform/base/JsonReader.h"
#include "platform/base/Settings.h"
#include "service/ForgotPinRoutes.h"
#include "service/GroupRoutes.h"
#include "service/ListRoutes.h"
#include "service/OperatorWorld.h"
#include "service/PageRoutes.h"
#include "service/P2PRoutes.h"
#include "service/PictureRoutes.h"
#include "service/ProfileRoutes.h"
#include "service/MerchantRoutes.h"
#include "service/RegistrationRoutes.h"
#include "service/RequestFraming.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tovan::service {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertDeleter {
    void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertPtr = std::unique_ptr<X509, CertDeleter>;

KeyPtr generateKey(LocalService::KeyType type) {
    EVP_PKEY* key = type == LocalService::KeyType::EcP256 ? EVP_EC_gen("P-256") : EVP_RSA_gen(2048);
    if (!key) throw std::runtime_error("local service: key generation failed");
    return KeyPtr(key);
}

KeyPtr keyFromPem(const std::string& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                  BIO_free);
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    if (!key) throw std::runtime_error("local service: the given private key does not decode");
    return KeyPtr(key);
}

void addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("local service: certificate extension failed");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

CertPtr makeCertificate(EVP_PKEY* key) {
    CertPtr cert(X509_new());
    if (!cert) throw std::runtime_error("local service: certificate allocation failed");
    X509_set_version(cert.get(), 2);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
    BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get()));
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24L * 60 * 60);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1");
    if (X509_sign(cert.get(), key, EVP_sha256()) <= 0) throw std::runtime_error("local service: signing failed");
    return cert;
}

std::string bnParamHex(EVP_PKEY* key, const char* param) {
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, param, &bn) != 1 || !bn) return {};
    char* hex = BN_bn2hex(bn);
    std::string text = hex ? hex : "";
    OPENSSL_free(hex);
    BN_free(bn);
    return text;
}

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
    SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION);
}

// The longest a request body may take to arrive, counted from its head.
constexpr int kBodySeconds = 30;

// Headers that cpp-httplib adds to a request itself.
bool isServerAddedHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// Blocks SIGPIPE on the calling thread: a peer that hangs up must not kill the process, so a
// write to it fails with EPIPE instead.
void ignoreBrokenPipes() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

// A fixed set of workers with a bounded queue of requests: when the queue is full a request is
// turned away at once, so that the giver (the thread that reads every connection) never waits.
class BoundedPool {
public:
    BoundedPool(size_t workers, size_t maxQueued) : maxQueued_(std::max<size_t>(maxQueued, 1)) {
        for (size_t i = 0; i < std::max<size_t>(workers, 1); ++i)
            threads_.emplace_back([this] {
                ignoreBrokenPipes();
                work();
            });
    }
    ~BoundedPool() { shutdown(); }
    BoundedPool(const BoundedPool&) = delete;
    BoundedPool& operator=(const BoundedPool&) = delete;

    // False, with the task dropped, when the queue is full.
    bool offer(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            if (jobs_.size() >= maxQueued_) return false;
            jobs_.push_back(std::move(task));
        }
        ready_.notify_one();
        return true;
    }

    // Runs what is queued, then joins the workers.
    void shutdown() {
        {
            std::lock_guard lock(mutex_);
            shutdown_ = true;
        }
        ready_.notify_all();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return shutdown_ || !jobs_.empty(); });
                if (jobs_.empty()) return;  // shut down with nothing left to do
                task = std::move(jobs_.front());
                jobs_.pop_front();
            }
            task();
        }
    }

    const size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool shutdown_ = false;
};

// Members whose values the request log never holds in clear.
bool isSecretMember(const std::string& name) {
    static const std::set<std::string> secret = {"pinNumber",  "oldPinNumber",         "newPinNumber",
                                                 "otpCode",    "smsCode",              "cardNumber",
                                                 "paymentCardNumber", "socialSecurityNumber", "encryptionKey",
                                                 "bankIdCode"};
    return secret.count(name) > 0;
}

// The fields with each secret text replaced by as many "*": the member names stay, so a test or
// a person reading the log still sees what was sent.
void maskSecrets(plat::Json& fields) {
    if (!fields.is_object()) return;
    for (auto item : fields.items()) {
        if (isSecretMember(item.key()) && item.value().is_string())
            item.value() = std::string(item.value().get_ref<const std::string&>().size(), '*');
    }
}

// A form or query text with the values of secret parameters replaced by as many "*" (the card
// acquirer's page posts the typed card number as a form).
std::string maskFormSecrets(const std::string& form) {
    if (form.find('=') == std::string::npos) return form;
    std::string out;
    for (size_t start = 0; start <= form.size();) {
        size_t end = form.find('&', start);
        if (end == std::string::npos) end = form.size();
        const std::string pair = form.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos && isSecretMember(pair.substr(0, equals))) {
            out += pair.substr(0, equals + 1) + std::string(pair.size() - equals - 1, '*');
        } else {
            out += pair;
        }
        if (end < form.size()) out += '&';
        start = end + 1;
    }
    return out;
}

void closeSocket(int socket) {
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
}

// A connection handed on to be served: its handshake is done and its request is in, head and
// body, as the bytes read. Nothing more is read from the connection, so a worker never waits for
// a client.
struct Arrival {
    int socket = -1;
    SSL* ssl = nullptr;
    std::string bytes;
};

// A short answer that the lobby gives itself, on a connection no worker serves.
std::string refusal(int status) {
    const char* reason = status == 408 ? "Request Timeout" : status == 413 ? "Payload Too Large" : "Service Unavailable";
    const std::string body =
        plat::Json({{"responseCode", std::to_string(status)}, {"message", reason}}).dump();
    return "HTTP/1.1 " + std::to_string(status) + " " + reason +
           "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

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

    Lobby(SSL_CTX* ctx, Limits limits, Serve serve) : ctx_(ctx), limits_(limits), serve_(std::move(serve)) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (epoll_ < 0 || wake_ < 0) throw std::runtime_error("local service: cannot watch connections");
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = wake_;
        ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
        thread_ = std::thread([this] { run(); });
    }
    ~Lobby() {
        stop();
        ::close(epoll_);
        ::close(wake_);
    }
    Lobby(const Lobby&) = delete;
    Lobby& operator=(const Lobby&) = delete;

    // On cpp-httplib's listening thread, with each accepted connection.
    void admit(int socket) {
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                admitted_.push_back(socket);
                socket = -1;
            }
        }
        if (socket >= 0) return closeSocket(socket);
        wake();
    }

    // A served connection's end, before its socket is closed: stop() never shuts down a socket
    // number that was handed to another connection since.
    void served(int socket) {
        std::lock_guard lock(mutex_);
        serving_.erase(socket);
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (!stopping_) {
                stopping_ = true;
                for (int socket : serving_) ::shutdown(socket, SHUT_RDWR);
            }
        }
        wake();
        if (thread_.joinable()) thread_.join();
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Waiting {
        int socket = -1;
        SSL* ssl = nullptr;
        Clock::time_point opened, heard, headAt;
        bool handshaken = false;
        bool headIn = false;
        RequestFraming framing{kHeadBytes, LocalService::kMaxBodyBytes};
        size_t discard = 0;  // bytes of a body above the cap still to come before its 413
        uint32_t events = EPOLLIN;
        std::string bytes;
    };
    enum class Outcome { Wait, Ready, Drop, TooLarge };

    void wake() {
        const uint64_t one = 1;
        if (::write(wake_, &one, sizeof one) < 0) {
            // The counter is already set: the thread wakes all the same.
        }
    }

    static Clock::duration seconds(double value) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(value, 0.05)));
    }

    void run() {
        ignoreBrokenPipes();
        constexpr int kTickMilliseconds = 100;
        epoll_event events[64];
        for (;;) {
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
            const Clock::time_point now = Clock::now();
            for (int i = 0; i < count; ++i) {
                if (events[i].data.fd == wake_) {
                    uint64_t value = 0;
                    if (::read(wake_, &value, sizeof value) < 0) {
                        // Nothing was pending.
                    }
                    continue;
                }
                auto it = waiting_.find(events[i].data.fd);
                if (it == waiting_.end()) continue;
                it->second.heard = now;
                const Outcome outcome = step(it->second);
                if (outcome == Outcome::Wait) continue;
                if (outcome == Outcome::Ready) ready.push_back(handOn(it->second));
                else if (outcome == Outcome::TooLarge) turnAway(it->second.socket, it->second.ssl, 413);
                else drop(it->second);
                waiting_.erase(it);
            }
            for (auto it = waiting_.begin(); it != waiting_.end();) {
                Waiting& w = it->second;
                if (now - w.heard >= seconds(limits_.silenceSeconds) ||
                    (!w.headIn && now - w.opened >= seconds(limits_.headSeconds))) {
                    drop(w);
                } else if (w.headIn && now - w.headAt >= seconds(limits_.bodySeconds)) {
                    turnAway(w.socket, w.ssl, 408);
                } else {
                    ++it;
                    continue;
                }
                it = waiting_.erase(it);
            }
            for (auto& arrival : ready) {
                const int socket = arrival.socket;
                SSL* ssl = arrival.ssl;
                if (serve_(std::move(arrival))) continue;
                {
                    std::lock_guard lock(mutex_);
                    serving_.erase(socket);
                }
                turnAway(socket, ssl, 503);
            }
        }
        for (auto& [socket, w] : waiting_) drop(w);
        waiting_.clear();
    }

    void take(int socket) {
        const int flags = ::fcntl(socket, F_GETFL);
        SSL* ssl = SSL_new(ctx_);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = socket;
        if (flags < 0 || ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) < 0 || !ssl || SSL_set_fd(ssl, socket) != 1 ||
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, socket, &event) != 0) {
            SSL_free(ssl);
            return closeSocket(socket);
        }
        SSL_set_accept_state(ssl);
        Waiting w;
        w.socket = socket;
        w.ssl = ssl;
        w.opened = w.heard = Clock::now();
        waiting_[socket] = std::move(w);
    }

    // Goes as far as the bytes that came allow.
    Outcome step(Waiting& w) {
        if (!w.handshaken) {
            ERR_clear_error();
            const int done = SSL_do_handshake(w.ssl);
            if (done != 1) return awaitOrDrop(w, SSL_get_error(w.ssl, done));
            w.handshaken = true;
        }
        char chunk[16 * 1024];
        for (size_t turn = 0;;) {
            ERR_clear_error();
            const int n = SSL_read(w.ssl, chunk, sizeof chunk);
            if (n <= 0) return awaitOrDrop(w, SSL_get_error(w.ssl, n));
            const auto read = static_cast<size_t>(n);
            if (w.discard > 0) {
                w.discard -= std::min(w.discard, read);
                if (w.discard == 0) return Outcome::TooLarge;
            } else {
                w.bytes.append(chunk, read);
                if (const Outcome outcome = judge(w); outcome != Outcome::Wait) return outcome;
            }
            // The socket stays readable, so the rest is read at the next turn.
            turn += read;
            if (turn >= kTurnBytes && SSL_pending(w.ssl) == 0) return Outcome::Wait;
        }
    }

    Outcome awaitOrDrop(Waiting& w, int error) {
        ERR_clear_error();
        uint32_t events = 0;
        if (error == SSL_ERROR_WANT_READ) events = EPOLLIN;
        if (error == SSL_ERROR_WANT_WRITE) events = EPOLLOUT;
        if (!events) return Outcome::Drop;
        if (events != w.events) {
            epoll_event event{};
            event.events = events;
            event.data.fd = w.socket;
            if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, w.socket, &event) != 0) return Outcome::Drop;
            w.events = events;
        }
        return Outcome::Wait;
    }

    // Ready once the request is in, or when it cannot be read (cpp-httplib refuses it on what
    // came); too large at once, or once the announced body has come.
    Outcome judge(Waiting& w) {
        const RequestFraming::State state = w.framing.judge(w.bytes);
        if (!w.headIn && w.framing.headIn()) {
            w.headIn = true;
            w.headAt = Clock::now();
        }
        switch (state) {
            case RequestFraming::State::Incomplete:
                return Outcome::Wait;
            case RequestFraming::State::Complete:
            case RequestFraming::State::Unreadable:
                w.bytes.resize(std::min(w.bytes.size(), w.framing.needed()));
                return Outcome::Ready;
            case RequestFraming::State::HeadTooLong:
                return Outcome::Ready;
            case RequestFraming::State::BodyTooLarge:
                break;
        }
        const size_t needed = w.framing.needed();
        if (needed <= w.bytes.size() || needed - w.bytes.size() > kDiscardBytes) return Outcome::TooLarge;
        w.discard = needed - w.bytes.size();
        std::string().swap(w.bytes);
        return Outcome::Wait;
    }

    // Answers a connection no worker serves, as far as its socket takes the answer at once,
    // and closes it.
    static void turnAway(int socket, SSL* ssl, int status) {
        const std::string answer = refusal(status);
        ERR_clear_error();
        SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
        ERR_clear_error();
        SSL_free(ssl);
        closeSocket(socket);
    }

    Arrival handOn(Waiting& w) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, w.socket, nullptr);
        {
            std::lock_guard lock(mutex_);
            serving_.insert(w.socket);
            if (stopping_) ::shutdown(w.socket, SHUT_RDWR);
        }
        Arrival arrival{w.socket, w.ssl, std::move(w.bytes)};
        w.ssl = nullptr;
        return arrival;
    }

    static void drop(Waiting& w) {
        SSL_free(w.ssl);
        w.ssl = nullptr;
        closeSocket(w.socket);
    }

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

// A connection's request as the lobby read it, and the connection to answer on, for
// cpp-httplib's request processing. The socket blocks from here, each write bounded by its
// time-out.
class ArrivedStream : public httplib::Stream {
public:
    ArrivedStream(const Arrival& arrival, int writeMilliseconds) : arrival_(arrival), writeMilliseconds_(writeMilliseconds) {}

    bool is_readable() const override { return at_ < arrival_.bytes.size(); }
    bool is_writable() const override { return ready(POLLOUT, writeMilliseconds_); }

    ssize_t read(char* ptr, size_t size) override {
        if (at_ < arrival_.bytes.size()) {
            const size_t n = std::min(size, arrival_.bytes.size() - at_);
            std::memcpy(ptr, arrival_.bytes.data() + at_, n);
            at_ += n;
            return static_cast<ssize_t>(n);
        }
        return 0;
    }
    ssize_t write(const char* ptr, size_t size) override {
        ERR_clear_error();
        const int n = SSL_write(arrival_.ssl, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
        ERR_clear_error();
        return n > 0 ? n : -1;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(arrival_.socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) describe(address, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(arrival_.socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) describe(address, ip, port);
    }
    socket_t socket() const override { return arrival_.socket; }

private:
    bool ready(short events, int milliseconds) const {
        pollfd watch{arrival_.socket, events, 0};
        return ::poll(&watch, 1, milliseconds) > 0 && (watch.revents & events);
    }
    static void describe(const sockaddr_storage& address, std::string& ip, int& port) {
        char text[INET6_ADDRSTRLEN] = {};
        if (address.ss_family == AF_INET) {
            const auto& in = reinterpret_cast<const sockaddr_in&>(address);
            ::inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
            port = ntohs(in.sin_port);
        } else if (address.ss_family == AF_INET6) {
            const auto& in = reinterpret_cast<const sockaddr_in6&>(address);
            ::inet_ntop(AF_INET6, &in.sin6_addr, text, sizeof text);
            port = ntohs(in.sin6_port);
        }
        ip = text;
    }

    const Arrival& arrival_;
    const int writeMilliseconds_;
    size_t at_ = 0;
};

// cpp-httplib's listener with every accepted connection sent to the lobby on the listening
// thread itself, and each request that is in served by a worker of the pool.
class InlineQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> task) override { task(); }
    void shutdown() override {}
};

class TlsServer : public httplib::SSLServer {
public:
    using SSLServer::SSLServer;
    // cpp-httplib listens with a backlog of 5, too few for a burst of parallel clients on a
    // busy machine; a second listen() on the bound socket widens it.
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }

    // Before listening.
    void open(const LocalService::Options& options) {
        offerOnlyForwardSecretSuites(ssl_context());
        readSeconds_ = std::max(options.readTimeoutSeconds, 1);
        pool_ = std::make_unique<BoundedPool>(options.workerThreads, options.maxQueuedConnections);
        lobby_ = std::make_unique<Lobby>(ssl_context(),
                                         Lobby::Limits{options.headerDeadlineSeconds, static_cast<double>(readSeconds_),
                                                       static_cast<double>(kBodySeconds)},
                                         [this](Arrival arrival) {
                                             return pool_->offer(
                                                 [this, arrival = std::move(arrival)] { serve(arrival); });
                                         });
        new_task_queue = [] { return new InlineQueue; };
    }

    // Drops the waiting connections, ends the served ones, stops listening and joins every
    // thread of the server, the listening one too.
    void close(std::thread& listener) {
        if (lobby_) lobby_->stop();
        stop();
        if (listener.joinable()) listener.join();
        if (pool_) pool_->shutdown();
        lobby_.reset();
        pool_.reset();
    }

private:
    bool process_and_close_socket(socket_t socket) override {
        lobby_->admit(socket);
        return true;
    }

    void serve(const Arrival& arrival) {
        const int socket = arrival.socket;
        const int flags = ::fcntl(socket, F_GETFL);
        if (flags >= 0) ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
        const timeval writing{kWriteSeconds, 0};
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &writing, sizeof writing);
        bool served = false;
        {
            ArrivedStream stream(arrival, kWriteSeconds * 1000);
            bool closed = false;
            // Clients never reuse a connection: one exchange, then it closes.
            served = process_request(stream, true, closed, [&](httplib::Request& in) { in.ssl = arrival.ssl; });
        }
        ERR_clear_error();
        if (served) SSL_shutdown(arrival.ssl);
        ERR_clear_error();
        SSL_free(arrival.ssl);
        lobby_->served(socket);
        closeSocket(socket);
    }

    static constexpr int kWriteSeconds = 3;
    time_t readSeconds_ = 15;
    std::unique_ptr<BoundedPool> pool_;
    std::unique_ptr<Lobby> lobby_;
};

}  // namespace

std::string Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (plat::equalsIgnoringAsciiCase(key, name)) return value;
    }
    return {};
}

Reply Reply::json(const plat::Json& value, int status) {
    Reply reply;
    reply.status = status;
    reply.body = value.dump();
    return reply;
}

std::string generatePrivateKeyPem(LocalService::KeyType type) {
    KeyPtr key = generateKey(type);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

struct LocalService::Impl {
    Options options;

    std::mutex lifecycle;  // start/stop
    std::unique_ptr<TlsServer> server;
    std::thread listener;
    std::atomic<int> port{0};

    mutable std::mutex mutex;  // everything below
    std::condition_variable wake;
    bool stopping = false;
    KeyPtr key;
    CertPtr cert;
    std::map<std::string, Handler> routes;
    std::map<std::string, Reply> canned;
    // Routes that said they are open to every request (RouteAccess::Open).
    std::set<std::string> openRoutes;
    // The newest entries, each numbered: the first held has number logStart.
    std::deque<Request> log;
    uint64_t logStart = 0;
    size_t logBytes = 0;
    std::set<uint64_t> unanswered;  // the numbers of requests whose routes still run
    RequestDecoder decoder;
    std::unique_ptr<OperatorWorld> world;

    void handle(const httplib::Request& in, httplib::Response& out, std::string body);
    Reply answer(Request request);
    Reply replyFor(const Request& request);
    bool waitOrStop(double seconds);
    // Caller holds mutex. Adds an entry, letting the oldest go past the bounds; its number.
    uint64_t logLocked(Request entry);
};

namespace {

// What an entry holds of the log's bytes: its texts (the decrypted fields come from the body).
size_t entryBytes(const Request& entry) {
    size_t bytes = entry.method.size() + entry.path.size() + entry.query.size() + entry.body.size();
    for (const auto& [name, value] : entry.headers) bytes += name.size() + value.size();
    return bytes;
}

// The code a reply answered with: the operator's "errorCode" or "responseCode" (in
// "responseInfo" or at the top), else the HTTP status.
int replyCode(const Reply& reply) {
    const size_t first = reply.body.find_first_not_of(" \t\r\n");
    if (first == std::string::npos || reply.body[first] != '{') return reply.status;
    const auto json = plat::readJsonObject(reply.body);
    if (!json) return reply.status;
    auto codeOf = [](const plat::Json& object, const char* key) -> std::optional<int> {
        auto it = object.find(key);
        if (it == object.end()) return std::nullopt;
        if (it->is_number_integer()) return it->get<int>();
        if (it->is_string()) {
            const std::string& text = it->get_ref<const std::string&>();
            if (!text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos)
                return std::stoi(text);
        }
        return std::nullopt;
    };
    if (auto code = codeOf(*json, "errorCode")) return *code;
    if (auto info = json->find("responseInfo"); info != json->end() && info->is_object())
        if (auto code = codeOf(*info, "responseCode")) return *code;
    if (auto code = codeOf(*json, "responseCode")) return *code;
    return reply.status;
}

double secondsSinceEpoch() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

uint64_t LocalService::Impl::logLocked(Request entry) {
    logBytes += entryBytes(entry);
    log.push_back(std::move(entry));
    while (!log.empty() && (log.size() > options.requestLogEntries || logBytes > options.requestLogBytes)) {
        logBytes -= entryBytes(log.front());
        log.pop_front();
        ++logStart;
    }
    return logStart + log.size() - 1;
}

bool LocalService::Impl::waitOrStop(double seconds) {
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
}

Reply LocalService::Impl::replyFor(const Request& request) {
    Handler handler;
    bool open = false;
    {
        std::lock_guard lock(mutex);
        if (!request.basePath.empty()) {
            if (auto c = canned.find(request.path); c != canned.end()) return c->second;
            if (auto r = routes.find(request.path); r != routes.end()) handler = r->second;
            open = openRoutes.count(request.path) != 0;
        }
    }
    if (!handler) {
        return Reply::json({{"responseCode", "404"}, {"message", "Not Found"}}, 404);
    }
    try {
        // Every route past the login acts for the token's person: a token that is not logged
        // in stops here, whatever route it names.
        if (!open)
            if (auto refusal = world->admit(request)) return std::move(*refusal);
        return handler(request);
    } catch (...) {
        return Reply::json({{"responseCode", "500"}, {"message", "Internal Server Error"}}, 500);
    }
}

Reply LocalService::Impl::answer(Request request) {
    RequestDecoder decode;
    {
        std::lock_guard lock(mutex);
        decode = decoder;
    }
    if (decode) {
        try {
            request.decrypted = decode(request);
        } catch (...) {
            request.decrypted = nullptr;
        }
    }
    uint64_t number = 0;
    {
        // The log is for tests, which read small bodies; a large one is not kept past its
        // request (the handler still gets it).
        Request entry = request;
        if (entry.body.size() > kLoggedBodyBytes) std::string().swap(entry.body);
        maskSecrets(entry.decrypted);
        entry.query = maskFormSecrets(entry.query);
        if (entry.header("Content-Type").find("x-www-form-urlencoded") != std::string::npos)
            entry.body = maskFormSecrets(entry.body);
        entry.receivedAt = secondsSinceEpoch();
        // Before the route runs: a logout's entry names the person it logged out.
        entry.person = world->personOfRequest(request);
        entry.code = 0;
        std::lock_guard lock(mutex);
        number = logLocked(std::move(entry));
        unanswered.insert(number);
    }
    Reply reply = replyFor(request);
    const int code = replyCode(reply);
    std::lock_guard lock(mutex);
    if (number >= logStart && number - logStart < log.size()) log[number - logStart].code = code;
    unanswered.erase(number);
    return reply;
}

void LocalService::Impl::handle(const httplib::Request& in, httplib::Response& out, std::string body) {
    Request request;
    request.method = in.method;
    std::string target = in.path.empty() || in.path[0] != '/' ? in.path : in.path.substr(1);
    for (const char* base : {kP2PBasePath, kP2BBasePath}) {
        if (target.rfind(base, 0) == 0) {
            request.basePath = base;
            target = target.substr(std::string(base).size());
            break;
        }
    }
    request.path = target;
    if (const size_t question = in.target.find('?'); question != std::string::npos)
        request.query = in.target.substr(question + 1);
    for (const auto& [name, value] : in.headers) {
        if (!isServerAddedHeader(name)) request.headers.emplace_back(name, value);
    }
    request.body = std::move(body);
    Reply reply = answer(std::move(request));
    bool dropped = reply.delaySeconds > 0 && !waitOrStop(reply.delaySeconds);

    out.status = reply.status;
    std::string contentType = "application/json";
    for (const auto& [name, value] : reply.headers) {
        if (plat::equalsIgnoringAsciiCase(name, "Content-Type")) {
            contentType = value;
        } else {
            out.set_header(name.c_str(), value);
        }
    }
    if (dropped || reply.closeMidBody) {
        // Announce the whole length, send at most half of it, then give up on the connection.
        auto body = std::make_shared<std::string>(std::move(reply.body));
        size_t length = std::max<size_t>(body->size(), 2);
        size_t sent = dropped ? 0 : body->size() / 2;
        out.set_content_provider(length, contentType,
                                 [body, sent](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset < sent) sink.write(body->data() + offset, sent - offset);
                                     return false;
                                 });
        return;
    }
    out.set_content(reply.body, contentType.c_str());
}

LocalService::LocalService() : LocalService(Options{}) {}

LocalService::LocalService(Options options) : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->world = std::make_unique<OperatorWorld>();
    impl_->world->install(*this);
    installProfileRoutes(*this);
    installPictureRoutes(*this);
    installListRoutes(*this);
    installRegistrationRoutes(*this);
    installForgotPinRoutes(*this);
    installPageRoutes(*this);
    installP2PRoutes(*this);
    installGroupRoutes(*this);
    installMerchantRoutes(*this);
}

LocalService::~LocalService() { stop(); }

Reply LocalService::answer(Request request) { return impl_->answer(std::move(request)); }

void LocalService::start() {
    std::lock_guard life(impl_->lifecycle);
    if (impl_->server) return;

    KeyPtr key = impl_->options.privateKeyPem.empty() ? generateKey(impl_->options.keyType)
                                                       : keyFromPem(impl_->options.privateKeyPem);
    CertPtr cert = makeCertificate(key.get());

    auto server = std::make_unique<TlsServer>(cert.get(), key.get());
    if (!server->is_valid()) throw std::runtime_error("local service: TLS set-up failed");
    server->set_payload_max_length(kMaxBodyBytes);
    server->open(impl_->options);
    // cpp-httplib's default also sets SO_REUSEPORT, which lets a second service bind the same
    // port and take half of the connections with another key; a port in use must be refused.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    Impl* impl = impl_.get();
    auto handler = [impl](const httplib::Request& in, httplib::Response& out) { impl->handle(in, out, in.body); };
    // A request without Content-Length or chunked framing has no body (cpp-httplib would
    // otherwise wait for the connection to close), so the body is read only when framed. The
    // lobby has read it (a body too large or too slow was answered there); one whose framing
    // does not read is not handled.
    auto withBody = [impl](const httplib::Request& in, httplib::Response& out, const httplib::ContentReader& read) {
        std::string body;
        if (in.has_header("Content-Length") || in.has_header("Transfer-Encoding")) {
            const bool complete = read([&](const char* data, size_t length) {
                body.append(data, length);
                return body.size() <= kMaxBodyBytes;
            });
            if (!complete) {
                // cpp-httplib has set 413 itself when the announced length was too large.
                if (out.status != 413) out.status = body.size() > kMaxBodyBytes ? 413 : 400;
                return;
            }
        }
        impl->handle(in, out, std::move(body));
    };
    // Runs once a request's head is in, before any of its body is read.
    server->set_pre_routing_handler([](const httplib::Request& in, httplib::Response& out) {
        // Every request of the operator is JSON or a form; a multipart body is refused before
        // it is read (cpp-httplib would need a reader of its own for it).
        const std::string type = in.get_header_value("Content-Type");
        if (type.size() >= 10 && plat::equalsIgnoringAsciiCase(type.substr(0, 10), "multipart/")) {
            out.status = 415;
            out.set_content(plat::Json({{"responseCode", "415"}, {"message", "Unsupported Media Type"}}).dump(),
                            "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const char* anyPath = "/.*";
    server->Get(anyPath, handler);
    server->Options(anyPath, handler);
    server->Post(anyPath, withBody);
    server->Put(anyPath, withBody);
    server->Patch(anyPath, withBody);
    server->Delete(anyPath, withBody);

    int port = impl_->options.port;
    const bool bound = port > 0 ? server->bind_to_port("127.0.0.1", port)
                                : (port = server->bind_to_any_port("127.0.0.1")) > 0;
    if (!bound) {
        throw std::runtime_error("local service: cannot bind to 127.0.0.1" +
                                 (port > 0 ? ":" + std::to_string(port) : std::string()));
    }
    server->widenBacklog();

    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = false;
        impl_->key = std::move(key);
        impl_->cert = std::move(cert);
    }
    impl_->port = port;
    TlsServer* raw = server.get();
    impl_->listener = std::thread([raw] {
        ignoreBrokenPipes();
        raw->listen_after_bind();
    });
    impl_->server = std::move(server);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!raw->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!raw->is_running()) {
        raw->close(impl_->listener);
        impl_->server.reset();
        throw std::runtime_error("local service: did not start listening");
    }
}

void LocalService::stop() {
    std::lock_guard life(impl_->lifecycle);
    if (!impl_->server) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    // Open connections end now rather than at their clients' pace.
    impl_->server->close(impl_->listener);
    impl_->server.reset();
    impl_->port = 0;
}

bool LocalService::isRunning() const {
    std::lock_guard life(impl_->lifecycle);
    return impl_->server != nullptr;
}

int LocalService::port() const { return impl_->port; }

std::string LocalService::rootUrl() const { return "https://127.0.0.1:" + std::to_string(impl_->port.load()) + "/"; }

plat::Bytes LocalService::certificateDer() const {
    std::lock_guard lock(impl_->mutex);
    if (!impl_->cert) return {};
    int length = i2d_X509(impl_->cert.get(), nullptr);
    if (length <= 0) return {};
    plat::Bytes der(static_cast<size_t>(length));
    unsigned char* out = der.data();
    i2d_X509(impl_->cert.get(), &out);
    return der;
}

std::string LocalService::modulusHex() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->key ? bnParamHex(impl_->key.get(), OSSL_PKEY_PARAM_RSA_N) : std::string();
}

std::string LocalService::exponentHex() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->key ? bnParamHex(impl_->key.get(), OSSL_PKEY_PARAM_RSA_E) : std::string();
}

void LocalService::pinInSettings() const {
    plat::Settings::set("restHost", "127.0.0.1:" + std::to_string(port()));
    plat::Settings::set("pinnedModulus", modulusHex());
    plat::Settings::set("pinnedExponent", exponentHex());
}

void LocalService::setRoute(const std::string& path, Handler handler, RouteAccess access) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[path] = std::move(handler);
    if (access == RouteAccess::Open) impl_->openRoutes.insert(path);
    else impl_->openRoutes.erase(path);
}

Handler LocalService::route(const std::string& path) const {
    std::lock_guard lock(impl_->mutex);
    const auto it = impl_->routes.find(path);
    return it == impl_->routes.end() ? Handler() : it->second;
}

void LocalService::setCannedReply(const std::string& path, Reply reply) {
    std::lock_guard lock(impl_->mutex);
    impl_->canned[path] = std::move(reply);
}

void LocalService::clearCannedReply(const std::string& path) {
    std::lock_guard lock(impl_->mutex);
    impl_->canned.erase(path);
}

void LocalService::setRequestDecoder(RequestDecoder decoder) {
    std::lock_guard lock(impl_->mutex);
    impl_->decoder = std::move(decoder);
}

OperatorWorld& LocalService::world() { return *impl_->world; }

const OperatorWorld& LocalService::world() const { return *impl_->world; }

std::vector<Request> LocalService::requestLog() const {
    std::lock_guard lock(impl_->mutex);
    return {impl_->log.begin(), impl_->log.end()};
}

std::vector<Request> LocalService::requestsSince(uint64_t& mark) const {
    std::lock_guard lock(impl_->mutex);
    const uint64_t from = std::max(mark, impl_->logStart);
    // Up to the first request still being answered, so that each entry is read with its code.
    uint64_t end = impl_->logStart + impl_->log.size();
    if (!impl_->unanswered.empty()) end = std::min(end, *impl_->unanswered.begin());
    mark = std::max(from, end);
    if (from >= end) return {};
    const auto begin = impl_->log.begin() + static_cast<std::ptrdiff_t>(from - impl_->logStart);
    return {begin, begin + static_cast<std::ptrdiff_t>(end - from)};
}

size_t LocalService::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log.size();
}

void LocalService::clearRequestLog() {
    std::lock_guard lock(impl_->mutex);
    impl_->logStart += impl_->log.size();
    impl_->log.clear();
    impl_->logBytes = 0;
}

void LocalService::logEntry(Request entry) {
    maskSecrets(entry.decrypted);
    entry.receivedAt = secondsSinceEpoch();
    std::lock_guard lock(impl_->mutex);
    impl_->logLocked(std::move(entry));
}

}  // namespace tovan::service
