#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Types.h"

namespace tovan::service {

inline constexpr const char* kP2PBasePath = "p2pMobileWebService/";
inline constexpr const char* kP2BBasePath = "p2bMobileWebService/";

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as the service received it. Also the entry of the request log.
struct Request {
    std::string method;
    std::string basePath;  // kP2PBasePath, kP2BBasePath, or empty outside both
    std::string path;      // after the base path, no leading "/"
    std::string query;     // after "?", as sent; empty when none
    HeaderList headers;    // by name; the order on the wire is not kept
    std::string body;      // raw bytes
    plat::Json decrypted;  // fields the service decrypted from the body; null when none
    // What the log adds: when the request came (seconds since the epoch), the mobile number of
    // the person logged in on its token then (empty: none), and the code it was answered with
    // (the reply's "errorCode" or "responseCode", else its HTTP status; 0 until answered and
    // for the entries the service makes itself).
    double receivedAt = 0;
    std::string person{};
    int code = 0;
    // The client's address as the front saw it ("127.0.0.1"); empty for a request made in process.
    std::string peer{};

    std::string header(const std::string& name) const;  // case-insensitive; empty when absent
};

struct Reply {
    int status = 200;
    std::string body{};
    HeaderList headers{};        // "Content-Type" defaults to "application/json"
    double delaySeconds = 0;     // real time, cut short when the service stops
    bool closeMidBody = false;   // sends the headers and half the body, then drops the connection

    static Reply json(const plat::Json& value, int status = 200);
};

using Handler = std::function<Reply(const Request&)>;

// Whom a route answers. AfterLogin: a logged-in token only, unless the path is one a phone
// calls before its login (OperatorWorld::isBeforeLoginPath). Open: every request, unchecked,
// for a test's own handler that plays the operator itself, like a canned reply.
enum class RouteAccess { AfterLogin, Open };
// Fills a request's `decrypted` slot before it is logged and handled, from the request and its
// body's JSON tree (null when the body is none or not read as JSON): the tree the door read, so
// that a body is parsed once.
using RequestDecoder = std::function<plat::Json(const Request&, const plat::Json& body)>;

class OperatorWorld;

// The operator's two REST services on loopback over TLS, with a fresh self-signed
// certificate per start. Routes are keyed by the path after the base path and serve both
// base paths; a canned reply set for a path wins over its route. Unknown paths get a 404
// JSON reply. Handlers run on the service's own threads. Everything here is thread-safe.
// The operator world (channel, token, configuration and the default routes of every
// request) is installed at construction; tests override any route or canned reply.
class LocalService {
public:
    enum class KeyType { Rsa2048, EcP256 };
    struct Options {
        KeyType keyType = KeyType::Rsa2048;
        std::string privateKeyPem;  // when set, this key is used instead of a fresh one
        // A connection holds no thread while its handshake and request come in; a request that
        // is wholly in is served by one of this many threads, up to maxQueuedConnections more wait
        // for one, and the rest are answered 503 at once.
        size_t workerThreads = 32;
        size_t maxQueuedConnections = 128;
        // What the service may hold at once of the requests coming in and of those waiting for
        // their answer, heads and bodies, charged as their bytes arrive (a length a client
        // announces costs nothing until its bytes come): a request whose bytes find no room is
        // answered 503. A quarter is kept for small requests (128 KB at most) that are wholly
        // in, so that partial requests cannot shut an ordinary one out.
        size_t bufferedBytes = size_t{64} * 1024 * 1024;
        // Each client address's share: of those bytes (its request past it is answered 503), and
        // of its connections past their first byte, with as many again that have sent nothing
        // (twice this in all; a newcomer past it takes the place of one of the address's own that
        // is worth no more, as totalConnections says, or is reset). Far above what the app and the
        // tests open at once from 127.0.0.1, which every local process shares.
        size_t clientBufferedBytes = size_t{16} * 1024 * 1024;
        size_t clientConnections = 256;
        // Every client's open connections together; 0: a fixed figure that keeps the process
        // within its memory whatever the descriptor limit, or fewer when that limit leaves no
        // room for it beside the process's files (detail/ConnectionTotal.h). A newcomer past either cap takes the place of a
        // connection whose request is not wholly in (before its first byte, in its handshake, or
        // with its head or body coming), one already answered before those: the one that has sent
        // least for the seconds it has held its place (at its client's cap, of that client's; an
        // address holding far more than a household counting for less; detail/FrontBudget.h).
        // With none such it is closed at once.
        size_t totalConnections = 0;
        // A client that sends nothing for this long (its first byte, handshake, headers or body)
        // is answered 408, or dropped when its handshake is not done; the wait for its answer to
        // the service's side of the handshake is bounded apart (handshakeAnswerSeconds).
        int readTimeoutSeconds = 15;
        // The whole handshake and request head must arrive within this of the client's first
        // byte, however the bytes trickle in: a slow client is cut then (answered 408 after its
        // handshake), not kept alive by each byte. The time the client takes to answer the
        // service's side of the handshake does not count: that wait has its own bound below.
        double headerDeadlineSeconds = 10;
        // How long the service waits, once its side of a handshake is out, for the client's
        // answer. The app's client answers only after its main thread has judged the key, and
        // waits for that as long as for a request (60 s): a loaded machine must find the
        // connection still open when it has, not cut.
        double handshakeAnswerSeconds = 60;
        // The whole body must arrive within this of its head (else 408).
        double bodyDeadlineSeconds = 30;
        // After its handshake, a connection whose request is not yet in must send at least
        // minBytesPerSecond over each window of rateWindowSeconds, or it is answered 408: a
        // trickle of bytes keeps no connection open for long.
        size_t minBytesPerSecond = 1024;
        double rateWindowSeconds = 5;
        int port = 0;               // 0: a free port chosen at start
        // The request log keeps the newest entries within both bounds; older ones are let go.
        size_t requestLogEntries = 2000;
        size_t requestLogBytes = size_t{16} * 1024 * 1024;
    };
    // Request bodies above this, or above what their route's declared members take (a test's own
    // route or canned reply, and a path with no route, take this), are answered 413 and never
    // reach a route (at once when a length announces it); a request head above
    // kMaxHeadBytes is answered 431. The app's heads are a few hundred bytes.
    static constexpr size_t kMaxBodyBytes = size_t{8} * 1024 * 1024;
    static constexpr size_t kMaxHeadBytes = size_t{16} * 1024;
    // Bodies above this are kept out of the request log.
    static constexpr size_t kLoggedBodyBytes = size_t{256} * 1024;

    LocalService();
    explicit LocalService(Options options);
    ~LocalService();  // stops
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // Makes a new certificate and returns once the service listens on 127.0.0.1 at the
    // options' port, or an ephemeral one. Throws std::runtime_error when it cannot.
    void start();
    // Wakes delayed replies, drops every open connection, stops listening and joins the
    // service's threads; it does not wait out slow clients.
    void stop();
    bool isRunning() const;

    int port() const;
    std::string rootUrl() const;  // "https://127.0.0.1:PORT/"

    // The current certificate (valid after start).
    plat::Bytes certificateDer() const;
    // RSA modulus and public exponent as upper-case hexadecimal without leading zero bytes,
    // the form a pinning check compares. Empty for a key that is not RSA.
    std::string modulusHex() const;
    std::string exponentHex() const;
    // Makes this service the application's operator: its loopback address becomes the REST
    // host and its key the pinned one (valid after start).
    void pinInSettings() const;

    // The route of a path, replacing any earlier one with its access.
    void setRoute(const std::string& path, Handler handler, RouteAccess access = RouteAccess::AfterLogin);
    // The handler of a route (none when the path has none), for a test that wraps the
    // operator's own.
    Handler route(const std::string& path) const;
    // The paths that have a route.
    std::vector<std::string> routePaths() const;
    void setCannedReply(const std::string& path, Reply reply);
    void clearCannedReply(const std::string& path);

    void setRequestDecoder(RequestDecoder decoder);
    // Decodes, logs and answers one request as the route table would over a connection, but
    // in process and without a reply's delay (for the request-decoding fuzz target).
    Reply answer(Request request);
    OperatorWorld& world();
    const OperatorWorld& world() const;

    // The newest requests as received (within the options' bounds), oldest first, with the
    // values of secret members (PINs, codes, card and identity numbers, payload keys) masked,
    // in the decrypted fields and in service entries alike. OperatorWorld::decryptedFields
    // reads a logged request's fields in clear.
    std::vector<Request> requestLog() const;
    size_t requestCount() const;  // the entries held
    // The entries logged since the mark, oldest first, and the mark moved past them: every
    // entry ever logged has a number, and the mark is the next one to read (0 at first).
    // Entries let go before they were read are skipped; the entries stop before the first
    // request whose answer is not made yet, so each comes with its code.
    std::vector<Request> requestsSince(uint64_t& mark) const;
    void clearRequestLog();
    // Adds an entry the service makes itself, such as the SMS it "sends" (method "SMS"), so
    // that tests and the console can read it beside the requests.
    void logEntry(Request entry);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A fresh private key in PEM form, for tests that need the same key across services.
std::string generatePrivateKeyPem(LocalService::KeyType type);

}  // namespace tovan::service
