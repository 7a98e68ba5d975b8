// The local service's HTTPS front: where a connection enters and what it is handed to. Its way:
// the accepting thread (Acceptor) takes it from the kernel's queue and the front's admission
// judges it by the budget at once; admitted, it is a Connection on the I/O threads, which read
// its handshake and request as their bytes come; a full handshake's signature is the signer's
// (HandshakeSigner); a request wholly in runs its route on a worker (WorkerPool), and its answer
// goes back through the connection. Beside Connection.cpp and RequestFraming.cpp one of the few
// files that include Asio: its headers cost every file that includes them a good part of its
// build.
#include "service/front/HttpsServer.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "service/front/RequestFraming.h"
#include "service/front/Acceptor.h"
#include "service/front/AnswerBytes.h"
#include "service/front/Connection.h"
#include "service/front/ConnectionTotal.h"
#include "service/front/FrontBudget.h"
#include "service/front/HandshakeSigner.h"
#include "service/routes/Replies.h"
#include "service/front/Sockets.h"
#include "service/front/WorkerPool.h"

namespace tovan::service::detail {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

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

// A request with this much at most, head and body, may use the budget's part kept for small ones.
constexpr size_t kSmallRequestBytes = 128 * 1024;
// The threads that read every connection: half the cores the process may use, at least two (the
// other half signs).
size_t ioThreads() { return std::max<size_t>(2, HandshakeSigner::threadsForCores() / 2); }
// The signer's queue: this many hellos a signing thread, none waiting longer than the bound.
constexpr size_t kSignQueuedPerThread = 64;
constexpr auto kSignWaitBound = std::chrono::seconds(1);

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

class Front final : public HttpsServer, public ConnectionHost {
public:
    Front(const LocalService::Options& options, Answer answer, Wait wait, RequestFraming::BodyCap bodyCap);
    ~Front() override;

    void listen(X509* cert, EVP_PKEY* key);
    int port() const override { return acceptor_ ? acceptor_->port() : 0; }
    void close() override;

    const LocalService::Options& options() const override { return options_; }
    const RequestFraming::BodyCap& bodyCap() const override { return bodyCap_; }
    SSL_CTX* context() const override { return ctx_; }
    SessionTickets& tickets() override { return tickets_; }
    void leave(uint64_t number) override;
    void cut(uint64_t number) override;
    bool serve(std::shared_ptr<Connection> connection, std::shared_ptr<Request> request, bool norwegian) override;
    void sign(HandshakeSigner::Job job) override { signer_->offer(std::move(job)); }

private:
    // On the accepting thread: judges the newcomer by the budget, resets it when no place can
    // be had, and hands it to the I/O threads when one can.
    void admit(int socket, const std::string& address) noexcept;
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
    // Outlives the context, whose ticket callback reaches it.
    SessionTickets tickets_;
    SSL_CTX* ctx_ = nullptr;
    // Destroyed after the I/O context, whose handlers own the connections that use them.
    FrontBudget budget_;
    std::mutex mutex_;  // the two below
    std::unordered_map<uint64_t, Connection*> open_;  // by their places' numbers
    bool stopping_ = false;
    std::unique_ptr<WorkerPool> pool_;
    std::unique_ptr<HandshakeSigner> signer_;
    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::vector<std::thread> threads_;
    std::unique_ptr<Acceptor> acceptor_;
    bool closed_ = false;
};

Front::Front(const LocalService::Options& options, Answer answer, Wait wait, RequestFraming::BodyCap bodyCap)
    : options_(options), answer_(std::move(answer)), wait_(std::move(wait)), bodyCap_(std::move(bodyCap)),
      budget_(limitsOf(options)) {}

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
    // stays small whatever the number of clients. A client resumes a session by the ticket the
    // service sends after each handshake (sealed with keys the service renews, so that it holds
    // nothing in the cache), which signs nothing.
    SSL_CTX_set_mode(ctx_, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_sess_set_cache_size(ctx_, 1024);
    tickets_.install(ctx_);
    Connection::signOffTheReadingThreads(ctx_);

    acceptor_ = std::make_unique<Acceptor>(options_.port);
    pool_ = std::make_unique<WorkerPool>(options_.workerThreads, options_.maxQueuedConnections);
    const size_t signers = HandshakeSigner::threadsForCores();
    signer_ = std::make_unique<HandshakeSigner>(signers, signers * kSignQueuedPerThread, kSignWaitBound);
    work_.emplace(io_.get_executor());
    for (size_t i = 0; i < ioThreads(); ++i)
        threads_.emplace_back([this] {
            ignoreBrokenPipes();
            for (;;) {
                try {
                    io_.run();
                    return;
                } catch (...) {
                    // The handler's connection is gone with it; the others go on.
                }
            }
        });
    acceptor_->start([this](int socket, const std::string& address) { admit(socket, address); });
}

void Front::admit(int socket, const std::string& address) noexcept {
    bool handedOn = false;  // from then on the socket is closed with its tcp::socket
    try {
        // Past its client's share or the total, a newcomer takes the place of a connection
        // whose request is not wholly in and that is worth no more than a newcomer; with none
        // such it is reset at once, before any handshake work.
        std::vector<uint64_t> evicted;
        std::optional<FrontBudget::Place> place = budget_.admit(address, &evicted);
        for (const uint64_t number : evicted) cut(number);
        // Reset rather than closed: no time-wait is kept for a client that asks too often.
        if (!place) return resetSocket(socket);
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        tcp::socket connected(asio::make_strand(io_));
        boost::system::error_code ec;
        connected.assign(tcp::v4(), socket, ec);
        if (ec) return resetSocket(socket);
        handedOn = true;
        connected.native_non_blocking(true, ec);
        if (ec) return;
        const uint64_t number = place->number();
        auto connection = std::make_shared<Connection>(*this, std::move(connected), std::move(*place), address);
        // Registered before its place may be taken, so that a newcomer that takes it finds it to cut.
        if (enter(number, connection.get())) connection->start();
    } catch (...) {
        // Memory ran short: the newcomer goes, and the accepting goes on.
        if (!handedOn) resetSocket(socket);
    }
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
        closed_ = true;
    }
    // No newcomer from here: what waits in the kernel's queue is reset with the listening socket.
    if (acceptor_) acceptor_->stop();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Every connection ends now, whatever it waits for: its reads and writes fail at once.
        for (const auto& [number, connection] : open_) ::shutdown(connection->socket(), SHUT_RDWR);
    }
    work_.reset();
    io_.stop();
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
    // A signature under way ends (its socket is shut); the hellos still queued go unsigned. The
    // routes still running end (a delayed reply is woken by the service); their answers go
    // nowhere. The connections go with the I/O context's handlers.
    if (signer_) signer_->shutdown();
    if (pool_) pool_->shutdown();
}

}  // namespace

std::unique_ptr<HttpsServer> HttpsServer::listen(X509* cert, EVP_PKEY* key, const LocalService::Options& options,
                                                 Answer answer, Wait wait, RequestFraming::BodyCap bodyCap) {
    auto front = std::make_unique<Front>(options, std::move(answer), std::move(wait), std::move(bodyCap));
    front->listen(cert, key);
    return front;
}

}  // namespace tovan::service::detail
