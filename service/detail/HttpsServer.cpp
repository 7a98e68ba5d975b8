#include "service/detail/HttpsServer.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include "service/Lobby.h"
#include "service/detail/Sockets.h"

namespace tovan::service::detail {

namespace {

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
// A connection's request as the lobby read it, and the connection to answer on, for
// cpp-httplib's request processing. The request's bytes are let go once read. The socket blocks
// from here, each write bounded by its time-out.
class ArrivedStream : public httplib::Stream {
public:
    ArrivedStream(Arrival& arrival, int writeMilliseconds) : arrival_(arrival), writeMilliseconds_(writeMilliseconds) {}

    bool is_readable() const override { return at_ < arrival_.bytes.size(); }
    bool is_writable() const override { return ready(POLLOUT, writeMilliseconds_); }

    ssize_t read(char* ptr, size_t size) override {
        if (at_ < arrival_.bytes.size()) {
            const size_t n = std::min(size, arrival_.bytes.size() - at_);
            std::memcpy(ptr, arrival_.bytes.data() + at_, n);
            at_ += n;
            if (at_ == arrival_.bytes.size()) {
                std::string().swap(arrival_.bytes);
                at_ = 0;
            }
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

    Arrival& arrival_;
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

class TlsServer : public httplib::SSLServer, public HttpsServer {
public:
    TlsServer(X509* cert, EVP_PKEY* key, Answer answer, Wait wait)
        : SSLServer(cert, key), answer_(std::move(answer)), wait_(std::move(wait)) {}

    int port() const override { return port_; }

    // Before listening.
    void open(const LocalService::Options& options) {
        offerOnlyForwardSecretSuites(ssl_context());
        readSeconds_ = std::max(options.readTimeoutSeconds, 1);
        pool_ = std::make_unique<BoundedPool>(options.workerThreads, options.maxQueuedConnections);
        lobby_ = std::make_unique<Lobby>(ssl_context(),
                                         Lobby::Limits{options.headerDeadlineSeconds, static_cast<double>(readSeconds_),
                                                       static_cast<double>(kBodySeconds), LocalService::kMaxBodyBytes,
                                                       options.bufferedBytes},
                                         [this](Arrival arrival) {
                                             // (A task is copied, a share of the budget is not.)
                                             auto held = std::make_shared<Arrival>(std::move(arrival));
                                             return pool_->offer([this, held] { serve(*held); });
                                         });
        new_task_queue = [] { return new InlineQueue; };
        routeEveryPath();
    }

    void bindAndListen(int port) {
        set_payload_max_length(LocalService::kMaxBodyBytes);
        // cpp-httplib's default also sets SO_REUSEPORT, which lets a second service bind the same
        // port and take half of the connections with another key; a port in use must be refused.
        set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        const bool bound = port > 0 ? bind_to_port("127.0.0.1", port) : (port = bind_to_any_port("127.0.0.1")) > 0;
        if (!bound) {
            throw std::runtime_error("local service: cannot bind to 127.0.0.1" +
                                     (port > 0 ? ":" + std::to_string(port) : std::string()));
        }
        // cpp-httplib listens with a backlog of 5, too few for a burst of parallel clients on a
        // busy machine; a second listen() on the bound socket widens it.
        ::listen(svr_sock_, SOMAXCONN);
        port_ = port;
        listener_ = std::thread([this] {
            ignoreBrokenPipes();
            listen_after_bind();
        });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!is_running()) {
            close();
            throw std::runtime_error("local service: did not start listening");
        }
    }

    void close() override {
        if (lobby_) lobby_->stop();
        stop();
        if (listener_.joinable()) listener_.join();
        if (pool_) pool_->shutdown();
        lobby_.reset();
        pool_.reset();
    }

    ~TlsServer() override { close(); }

private:
    bool process_and_close_socket(socket_t socket) override {
        lobby_->admit(socket);
        return true;
    }

    void routeEveryPath() {
        auto handler = [this](const httplib::Request& in, httplib::Response& out) { handle(in, out, in.body); };
        // A request without Content-Length or chunked framing has no body (cpp-httplib would
        // otherwise wait for the connection to close), so the body is read only when framed. The
        // lobby has read it (a body too large or too slow was answered there); one whose framing
        // does not read is not handled.
        auto withBody = [this](const httplib::Request& in, httplib::Response& out, const httplib::ContentReader& read) {
            std::string body;
            // The lobby has checked the length against the cap: the body is sized from it once.
            const std::string length = in.get_header_value("Content-Length");
            if (!length.empty())
                body.reserve(std::min<size_t>(std::strtoull(length.c_str(), nullptr, 10), LocalService::kMaxBodyBytes));
            if (in.has_header("Content-Length") || in.has_header("Transfer-Encoding")) {
                const bool complete = read([&](const char* data, size_t length) {
                    body.append(data, length);
                    return body.size() <= LocalService::kMaxBodyBytes;
                });
                if (!complete) {
                    // cpp-httplib has set 413 itself when the announced length was too large.
                    if (out.status != 413) out.status = body.size() > LocalService::kMaxBodyBytes ? 413 : 400;
                    return;
                }
            }
            handle(in, out, std::move(body));
        };
        // Runs once a request's head is in, before any of its body is read.
        set_pre_routing_handler([](const httplib::Request& in, httplib::Response& out) {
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
        Get(anyPath, handler);
        Options(anyPath, handler);
        Post(anyPath, withBody);
        Put(anyPath, withBody);
        Patch(anyPath, withBody);
        Delete(anyPath, withBody);
    }

    void handle(const httplib::Request& in, httplib::Response& out, std::string body) {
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
        Reply reply = answer_(std::move(request));
        bool dropped = reply.delaySeconds > 0 && !wait_(reply.delaySeconds);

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

    void serve(Arrival& arrival) {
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
    const Answer answer_;
    const Wait wait_;
    int port_ = 0;
    std::thread listener_;
    time_t readSeconds_ = 15;
    std::unique_ptr<BoundedPool> pool_;
    std::unique_ptr<Lobby> lobby_;
};

}  // namespace

std::unique_ptr<HttpsServer> HttpsServer::listen(X509* cert, EVP_PKEY* key, const LocalService::Options& options,
                                                 Answer answer, Wait wait) {
    auto server = std::make_unique<TlsServer>(cert, key, std::move(answer), std::move(wait));
    if (!server->is_valid()) throw std::runtime_error("local service: TLS set-up failed");
    server->open(options);
    server->bindAndListen(options.port);
    return server;
}

}  // namespace tovan::service::detail
