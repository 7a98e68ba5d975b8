#include "service/LocalService.h"

#include <openssl/bio.h>
#include <openssl/core_names.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "platform/base/JsonReader.h"
#include "platform/base/Settings.h"
#include "service/routes/ForgotPinRoutes.h"
#include "service/routes/GroupRoutes.h"
#include "service/routes/ListRoutes.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/P2PRoutes.h"
#include "service/routes/PageRoutes.h"
#include "service/routes/PictureRoutes.h"
#include "service/routes/ProfileRoutes.h"
#include "service/routes/RegistrationRoutes.h"
#include "service/RequestLog.h"
#include "service/routes/RouteMembers.h"
#include "service/front/Certificate.h"
#include "service/front/HttpsServer.h"
#include "service/routes/Replies.h"

namespace tovan::service {

using detail::bnParamHex;
using detail::CertPtr;
using detail::KeyPtr;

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
    KeyPtr key = detail::generateKey(type);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(length));
}

struct LocalService::Impl {
    explicit Impl(Options given)
        : options(std::move(given)), log(options.requestLogEntries, options.requestLogBytes) {}

    const Options options;

    std::mutex lifecycle;  // start/stop
    std::unique_ptr<detail::HttpsServer> server;
    std::atomic<int> port{0};

    mutable std::mutex mutex;  // everything below but the log and the world
    std::condition_variable wake;
    bool stopping = false;
    KeyPtr key;
    CertPtr cert;
    std::map<std::string, Handler> routes;
    std::map<std::string, Reply> canned;
    // Routes that said they are open to every request (RouteAccess::Open).
    std::set<std::string> openRoutes;
    RequestDecoder decoder;
    RequestLog log;
    std::unique_ptr<OperatorWorld> world;

    // The declared members of every route, checked at the door.
    std::unique_ptr<RouteMembers> members;

    Reply answer(Request request);
    Reply replyFor(const Request& request);
    // Who judges a request's body: the door, for the service's own routes; nobody for a canned
    // reply or a route open to every request, whose test plays the operator; and a path with no
    // route has none to judge.
    enum class Door { Checked, Unchecked, NoRoute };
    Door doorOf(const std::string& basePath, const std::string& path) const;
    // The largest body a request of the path may bring.
    size_t largestBody(const std::string& basePath, const std::string& path) const;
    bool waitOrStop(double seconds);
};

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
        return detail::statusRefusal(404, detail::prefersNorwegian(request));
    }
    try {
        // Every route past the login acts for the token's person: a token that is not logged
        // in stops here, whatever route it names.
        if (!open)
            if (auto refusal = world->admit(request)) return std::move(*refusal);
        return handler(request);
    } catch (...) {
        return detail::statusRefusal(500, detail::prefersNorwegian(request));
    }
}

LocalService::Impl::Door LocalService::Impl::doorOf(const std::string& basePath, const std::string& path) const {
    std::lock_guard lock(mutex);
    if (basePath.empty()) return Door::NoRoute;
    if (canned.count(path) || openRoutes.count(path)) return Door::Unchecked;
    return routes.count(path) ? Door::Checked : Door::NoRoute;
}

size_t LocalService::Impl::largestBody(const std::string& basePath, const std::string& path) const {
    // A path with no route is answered 404 with its body unread, as its bytes are charged; a
    // test's own route takes what the framing takes.
    if (doorOf(basePath, path) != Door::Checked) return kMaxBodyBytes;
    return members->largestBody(path);
}

Reply LocalService::Impl::answer(Request request) {
    RequestDecoder decode;
    {
        std::lock_guard lock(mutex);
        decode = decoder;
    }
    const Door door = doorOf(request.basePath, request.path);
    // The body's one tree, which the decoder and the door both read: on the service's own routes
    // the door reads it only once its size and count of values fit the route (a route that takes
    // no members has none); a test's own route gets it as it comes; a path with no route none.
    plat::Json body;
    std::optional<std::string> why;
    if (door == Door::Checked) {
        why = members->read(request, body);
    } else if (door == Door::Unchecked) {
        if (auto tree = plat::readJsonObject(request.body)) body = std::move(*tree);
    }
    if (!why && decode) {
        try {
            request.decrypted = decode(request, body);
        } catch (...) {
            request.decrypted = nullptr;
        }
    }
    // Every member sized at the door: a request that does not fit its route's declaration is
    // refused before any route runs, and nothing of it is kept (its log entry names the route
    // and the code, not the body).
    if (!why && door == Door::Checked) why = members->fits(request, body);
    // The route reads what it needs itself: the tree is not kept while it runs.
    body = nullptr;
    if (why) {
        const bool norwegian = detail::prefersNorwegian(request);
        Request entry;
        entry.method = std::move(request.method);
        entry.basePath = std::move(request.basePath);
        entry.path = std::move(request.path);
        entry.peer = std::move(request.peer);
        const uint64_t number = log.received(entry, {});
        Reply reply = badRequest(*why, norwegian);
        log.answered(number, reply);
        return reply;
    }
    // Before the route runs: a logout's entry names the person it logged out.
    const uint64_t number = log.received(request, world->personOfRequest(request));
    Reply reply = replyFor(request);
    log.answered(number, reply);
    return reply;
}

LocalService::LocalService() : LocalService(Options{}) {}

LocalService::LocalService(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {
    impl_->world = std::make_unique<OperatorWorld>();
    impl_->world->install(*this);
    OperatorWorld* world = impl_->world.get();
    impl_->members = std::make_unique<RouteMembers>([world](const std::string& key) { return world->path(key); });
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

    KeyPtr key = impl_->options.privateKeyPem.empty() ? detail::generateKey(impl_->options.keyType)
                                                       : detail::keyFromPem(impl_->options.privateKeyPem);
    CertPtr cert = detail::makeCertificate(key.get());
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = false;
    }
    Impl* impl = impl_.get();
    impl_->server = detail::HttpsServer::listen(
        cert.get(), key.get(), impl_->options, [impl](Request request) { return impl->answer(std::move(request)); },
        [impl](double seconds) { return impl->waitOrStop(seconds); },
        [impl](const std::string& basePath, const std::string& path) { return impl->largestBody(basePath, path); });
    {
        std::lock_guard lock(impl_->mutex);
        impl_->key = std::move(key);
        impl_->cert = std::move(cert);
    }
    impl_->port = impl_->server->port();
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
    impl_->server->close();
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

std::vector<std::string> LocalService::routePaths() const {
    std::lock_guard lock(impl_->mutex);
    std::vector<std::string> paths;
    paths.reserve(impl_->routes.size());
    for (const auto& [path, handler] : impl_->routes) paths.push_back(path);
    return paths;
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

std::vector<Request> LocalService::requestLog() const { return impl_->log.entries(); }

std::vector<Request> LocalService::requestsSince(uint64_t& mark) const { return impl_->log.since(mark); }

size_t LocalService::requestCount() const { return impl_->log.count(); }

void LocalService::clearRequestLog() { impl_->log.clear(); }

void LocalService::logEntry(Request entry) { impl_->log.add(std::move(entry)); }

}  // namespace tovan::service
