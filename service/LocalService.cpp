#include "service/LocalService.h"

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
#include "service/PushPaymentRoutes.h"
#include "service/RegistrationRoutes.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>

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

// The longest a request body may take to arrive.
constexpr int kBodySeconds = 30;

// Headers that cpp-httplib adds to a request itself.
bool isServerAddedHeader(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// A fixed set of workers with a bounded queue of accepted connections: when the queue is
// full the listener waits (further clients wait in the kernel's backlog) instead of
// accepting without limit.
class BoundedPool : public httplib::TaskQueue {
public:
    BoundedPool(size_t workers, size_t maxQueued) : maxQueued_(std::max<size_t>(maxQueued, 1)) {
        for (size_t i = 0; i < std::max<size_t>(workers, 1); ++i) threads_.emplace_back([this] { work(); });
    }
    ~BoundedPool() override = default;

    void enqueue(std::function<void()> task) override {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return jobs_.size() < maxQueued_; });
        jobs_.push_back(std::move(task));
        ready_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            shutdown_ = true;
        }
        ready_.notify_all();
        for (auto& t : threads_) t.join();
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
                room_.notify_one();
            }
            task();
        }
    }

    const size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable ready_, room_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool shutdown_ = false;
};

// Members whose values the request log never holds in clear.
bool isSecretMember(const std::string& name) {
    static const std::set<std::string> secret = {"pinNumber",  "oldPinNumber",         "newPinNumber",
                                                 "otpCode",    "smsCode",              "cardNumber",
                                                 "paymentCardNumber", "socialSecurityNumber", "encryptionKey"};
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

// cpp-httplib (0.11) bounds each read of a connection but not the whole request: a client that
// sends a byte now and then keeps its worker for ever. This watch stands in front of it: the TLS
// handshake's start registers the connection (its socket and the worker serving it), the
// reading of the request head ends the watch, and a connection still without a head at the
// deadline has its socket shut down, which ends every read and write on it at once. Stopping
// shuts down every watched socket, and any handshake that starts afterwards, the same way.
class ConnectionWatch {
public:
    explicit ConnectionWatch(double deadlineSeconds) : deadline_(std::max(deadlineSeconds, 0.05)) {
        thread_ = std::thread([this] { run(); });
    }
    ~ConnectionWatch() { stop(); }
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // Hooks the watch into the server's TLS context (before it listens).
    void attach(SSL_CTX* ctx) {
        SSL_CTX_set_app_data(ctx, this);
        SSL_CTX_set_info_callback(ctx, &ConnectionWatch::onInfo);
    }

    // On the worker that reads the request, once its head is in.
    void headRead() {
        std::lock_guard lock(mutex_);
        for (auto& [ssl, entry] : live_)
            if (entry.worker == std::this_thread::get_id()) entry.headRead = true;
    }

    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            stopping_ = true;
            for (auto& [ssl, entry] : live_) ::shutdown(entry.socket, SHUT_RDWR);
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    struct Entry {
        int socket = -1;
        std::chrono::steady_clock::time_point started;
        std::thread::id worker;
        bool headRead = false;
    };

    // The index under which a watched connection's SSL points back at its watch; its free
    // callback ends the watch before cpp-httplib closes the socket, so a socket number is never
    // shut down after it was handed to another connection.
    static int exIndex() {
        static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, &ConnectionWatch::onFree);
        return index;
    }

    static void onInfo(const SSL* ssl, int where, int) {
        if (!(where & SSL_CB_HANDSHAKE_START)) return;
        auto* watch = static_cast<ConnectionWatch*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
        if (watch) watch->opened(const_cast<SSL*>(ssl));
    }

    static void onFree(void* parent, void* pointer, CRYPTO_EX_DATA*, int, long, void*) {
        if (pointer) static_cast<ConnectionWatch*>(pointer)->closed(static_cast<const SSL*>(parent));
    }

    void opened(SSL* ssl) {
        std::lock_guard lock(mutex_);
        const int socket = SSL_get_fd(ssl);
        if (socket < 0) return;
        if (stopping_) {
            ::shutdown(socket, SHUT_RDWR);
            return;
        }
        if (live_.count(ssl)) return;  // a renegotiation: the first start counts
        SSL_set_ex_data(ssl, exIndex(), this);
        live_[ssl] = Entry{socket, std::chrono::steady_clock::now(), std::this_thread::get_id(), false};
    }

    void closed(const SSL* ssl) {
        std::lock_guard lock(mutex_);
        live_.erase(ssl);
    }

    void run() {
        const auto deadline = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(deadline_));
        const auto tick = std::min<std::chrono::steady_clock::duration>(deadline / 4, std::chrono::milliseconds(250));
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, tick);
            const auto now = std::chrono::steady_clock::now();
            for (auto& [ssl, entry] : live_) {
                if (!entry.headRead && now - entry.started >= deadline) {
                    ::shutdown(entry.socket, SHUT_RDWR);
                    entry.headRead = true;  // cut once
                }
            }
        }
    }

    const double deadline_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<const SSL*, Entry> live_;
    bool stopping_ = false;
    std::thread thread_;
};

// cpp-httplib listens with a backlog of 5, too few for a burst of parallel clients on a
// busy machine; a second listen() on the bound socket widens it.
class TlsServer : public httplib::SSLServer {
public:
    using SSLServer::SSLServer;
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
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
    // Routes set after the default ones were installed: a test's own handler plays the
    // operator itself, like a canned reply, so the session check does not stand in its way.
    bool defaultsInstalled = false;
    std::set<std::string> ownRoutes;
    std::vector<Request> log;
    RequestDecoder decoder;
    std::unique_ptr<OperatorWorld> world;
    std::unique_ptr<ConnectionWatch> watch;  // while running

    void handle(const httplib::Request& in, httplib::Response& out, std::string body);
    Reply answer(Request request);
    Reply replyFor(const Request& request);
    bool waitOrStop(double seconds);
};

bool LocalService::Impl::waitOrStop(double seconds) {
    std::unique_lock lock(mutex);
    return !wake.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return stopping; });
}

Reply LocalService::Impl::replyFor(const Request& request) {
    Handler handler;
    bool ownRoute = false;
    {
        std::lock_guard lock(mutex);
        if (!request.basePath.empty()) {
            if (auto c = canned.find(request.path); c != canned.end()) return c->second;
            if (auto r = routes.find(request.path); r != routes.end()) handler = r->second;
            ownRoute = ownRoutes.count(request.path) != 0;
        }
    }
    if (!handler) {
        return Reply::json({{"responseCode", "404"}, {"message", "Not Found"}}, 404);
    }
    try {
        // Every route past the login acts for the token's person: a token that is not logged
        // in stops here, whatever route it names.
        if (!ownRoute)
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
    {
        // The log is for tests, which read small bodies; a large one is not kept past its
        // request (the handler still gets it).
        Request entry = request;
        if (entry.body.size() > kLoggedBodyBytes) std::string().swap(entry.body);
        maskSecrets(entry.decrypted);
        entry.query = maskFormSecrets(entry.query);
        if (entry.header("Content-Type").find("x-www-form-urlencoded") != std::string::npos)
            entry.body = maskFormSecrets(entry.body);
        std::lock_guard lock(mutex);
        log.push_back(std::move(entry));
    }
    return replyFor(request);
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
    installPushPaymentRoutes(*this);
    installRegistrationRoutes(*this);
    installForgotPinRoutes(*this);
    installPageRoutes(*this);
    installP2PRoutes(*this);
    installGroupRoutes(*this);
    // After the push routes: the merchant operations answer the request details in full.
    installMerchantRoutes(*this);
    std::lock_guard lock(impl_->mutex);
    impl_->defaultsInstalled = true;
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
    auto watch = std::make_unique<ConnectionWatch>(impl_->options.headerDeadlineSeconds);
    watch->attach(server->ssl_context());
    // Clients never reuse a connection; closing after one exchange frees the worker at once,
    // and short socket time-outs keep stop() quick when a client stalls.
    server->set_keep_alive_max_count(1);
    server->set_keep_alive_timeout(5);
    server->set_read_timeout(std::max(impl_->options.readTimeoutSeconds, 1), 0);
    server->set_write_timeout(3, 0);
    server->set_payload_max_length(kMaxBodyBytes);
    const size_t workers = impl_->options.workerThreads, queued = impl_->options.maxQueuedConnections;
    server->new_task_queue = [workers, queued] { return new BoundedPool(workers, queued); };
    // cpp-httplib's default also sets SO_REUSEPORT, which lets a second service bind the same
    // port and take half of the connections with another key; a port in use must be refused.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    Impl* impl = impl_.get();
    auto handler = [impl](const httplib::Request& in, httplib::Response& out) { impl->handle(in, out, in.body); };
    // A request without Content-Length or chunked framing has no body (cpp-httplib would
    // otherwise wait for the connection to close), so the body is read only when framed.
    // A body that is too large, or trickles in for longer than kBodySeconds, is not handled.
    auto withBody = [impl](const httplib::Request& in, httplib::Response& out, const httplib::ContentReader& read) {
        std::string body;
        if (in.has_header("Content-Length") || in.has_header("Transfer-Encoding")) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kBodySeconds);
            const bool complete = read([&](const char* data, size_t length) {
                body.append(data, length);
                return body.size() <= kMaxBodyBytes && std::chrono::steady_clock::now() < deadline;
            });
            if (!complete) {
                // cpp-httplib has set 413 itself when the announced length was too large.
                if (out.status != 413) out.status = body.size() > kMaxBodyBytes ? 413 : 408;
                return;
            }
        }
        impl->handle(in, out, std::move(body));
    };
    // Runs once a request's head is in, before any of its body is read.
    ConnectionWatch* watching = watch.get();
    server->set_pre_routing_handler([watching](const httplib::Request& in, httplib::Response& out) {
        watching->headRead();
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
    impl_->watch = std::move(watch);
    impl_->listener = std::thread([raw] {
        // A peer that hangs up must not kill the process: writes to it fail with EPIPE
        // instead. The workers inherit this mask from the listening thread.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        raw->listen_after_bind();
    });
    impl_->server = std::move(server);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!raw->is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!raw->is_running()) {
        impl_->watch->stop();
        raw->stop();
        impl_->listener.join();
        impl_->server.reset();
        impl_->watch.reset();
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
    impl_->watch->stop();
    impl_->server->stop();
    if (impl_->listener.joinable()) impl_->listener.join();
    impl_->server.reset();
    impl_->watch.reset();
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

void LocalService::setRoute(const std::string& path, Handler handler) {
    std::lock_guard lock(impl_->mutex);
    impl_->routes[path] = std::move(handler);
    if (impl_->defaultsInstalled) impl_->ownRoutes.insert(path);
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
    return impl_->log;
}

size_t LocalService::requestCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log.size();
}

void LocalService::clearRequestLog() {
    std::lock_guard lock(impl_->mutex);
    impl_->log.clear();
}

void LocalService::logEntry(Request entry) {
    maskSecrets(entry.decrypted);
    std::lock_guard lock(impl_->mutex);
    impl_->log.push_back(std::move(entry));
}

}  // namespace tovan::service
