#include "service/LocalService.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "service/front/Certificate.h"
#include "service/front/FrontBudget.h"
#include "service/front/HttpsServer.h"
#include "tests/support/ClientHello.h"
#include "tests/support/LocalService.h"

namespace tovan::service {
namespace {

using plat::net::HttpClient;
using plat::net::HttpRequest;
using plat::net::HttpResult;
using tovan::test::RunningService;
using tovan::test::anOpenSslClientHello;
using tovan::test::helloOf;

struct DecodedCertificate {
    explicit DecodedCertificate(const plat::Bytes& der) {
        const unsigned char* in = der.data();
        cert = d2i_X509(nullptr, &in, static_cast<long>(der.size()));
    }
    ~DecodedCertificate() { X509_free(cert); }
    std::string bnHex(const char* param) const {
        EVP_PKEY* key = X509_get0_pubkey(cert);
        BIGNUM* bn = nullptr;
        if (!key || EVP_PKEY_get_bn_param(key, param, &bn) != 1) return {};
        char* hex = BN_bn2hex(bn);
        std::string text = hex;
        OPENSSL_free(hex);
        BN_free(bn);
        return text;
    }
    X509* cert = nullptr;
};

HttpResult post(RunningService& running, const std::string& url, const std::string& body = "{}",
                double timeoutSeconds = HttpRequest{}.timeoutSeconds) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {{"Content-Type", "application/json"}};
    request.body = plat::toBytes(body);
    request.timeoutSeconds = timeoutSeconds;
    return HttpClient::sendBlocking(request, running.trustsOwnCertificate());
}

class LocalServiceTest : public tovan::test::TovanTest {};

TEST_F(LocalServiceTest, CertificateIsAFreshSelfSignedOneDayCertificateFor127001) {
    RunningService running;
    DecodedCertificate decoded(running.service.certificateDer());
    ASSERT_NE(decoded.cert, nullptr);

    EXPECT_EQ(X509_check_ip_asc(decoded.cert, "127.0.0.1", 0), 1);
    char cn[64] = {0};
    X509_NAME_get_text_by_NID(X509_get_subject_name(decoded.cert), NID_commonName, cn, sizeof cn);
    EXPECT_STREQ(cn, "127.0.0.1");
    EXPECT_EQ(X509_NAME_cmp(X509_get_subject_name(decoded.cert), X509_get_issuer_name(decoded.cert)), 0);
    EXPECT_EQ(X509_verify(decoded.cert, X509_get0_pubkey(decoded.cert)), 1);
    int days = -1, seconds = -1;
    ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(decoded.cert), X509_get0_notAfter(decoded.cert)), 1);
    EXPECT_EQ(days, 1);
    EXPECT_EQ(seconds, 0);
    EXPECT_EQ(EVP_PKEY_get_bits(X509_get0_pubkey(decoded.cert)), 2048);

    // What a pinning check compares: the certificate's own key in BN_bn2hex form.
    std::string modulus = running.service.modulusHex();
    EXPECT_EQ(modulus.size(), 512u);
    EXPECT_EQ(modulus, decoded.bnHex(OSSL_PKEY_PARAM_RSA_N));
    EXPECT_EQ(modulus.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(running.service.exponentHex(), "010001");

    // A restart makes a new key and certificate.
    plat::Bytes first = running.service.certificateDer();
    running.service.stop();
    running.service.start();
    EXPECT_NE(running.service.certificateDer(), first);
    EXPECT_NE(running.service.modulusHex(), modulus);
}

TEST_F(LocalServiceTest, KeyOptionsForPinningTests) {
    std::string pem = generatePrivateKeyPem(LocalService::KeyType::Rsa2048);
    RunningService one(LocalService::Options{LocalService::KeyType::Rsa2048, pem});
    RunningService two(LocalService::Options{LocalService::KeyType::Rsa2048, pem});
    EXPECT_EQ(one.service.modulusHex(), two.service.modulusHex());
    EXPECT_NE(one.service.certificateDer(), two.service.certificateDer());
    EXPECT_NE(one.service.port(), two.service.port());

    RunningService ec(LocalService::Options{LocalService::KeyType::EcP256, {}});
    DecodedCertificate decoded(ec.service.certificateDer());
    EXPECT_EQ(EVP_PKEY_get_base_id(X509_get0_pubkey(decoded.cert)), EVP_PKEY_EC);
    EXPECT_EQ(ec.service.modulusHex(), "");
    EXPECT_EQ(ec.service.exponentHex(), "");

    LocalService broken(LocalService::Options{LocalService::KeyType::Rsa2048, "not a key"});
    EXPECT_THROW(broken.start(), std::runtime_error);
    EXPECT_FALSE(broken.isRunning());
}

TEST_F(LocalServiceTest, RoutesServeBothBasePathsAndCannedRepliesWin) {
    RunningService running;
    running.service.setRoute("v1/who",
                             [](const Request& r) { return Reply::json({{"base", r.basePath}, {"peer", r.peer}}); },
                             RouteAccess::Open);

    struct Case {
        std::string url;
        int status;
        std::string base;
    };
    for (const Case& c : {Case{running.url("v1/who", kP2PBasePath), 200, "p2pMobileWebService/"},
                          Case{running.url("v1/who", kP2BBasePath), 200, "p2bMobileWebService/"},
                          Case{running.service.rootUrl() + "v1/who", 404, ""},
                          Case{running.url("v1/unknown"), 404, ""}}) {
        HttpResult result = post(running, c.url);
        ASSERT_TRUE(result.ok()) << c.url;
        EXPECT_EQ(result.response.statusCode, c.status) << c.url;
        plat::Json body = plat::Json::parse(plat::toString(result.response.body));
        if (c.status == 200) {
            EXPECT_EQ(body["base"], c.base);
            EXPECT_EQ(body["peer"], "127.0.0.1");
        }
        EXPECT_EQ(plat::net::headerValue(result.response.headers, "Content-Type"), "application/json");
    }

    running.service.setCannedReply("v1/who", Reply::json({{"canned", true}}, 201));
    HttpResult canned = post(running, running.url("v1/who"));
    EXPECT_EQ(canned.response.statusCode, 201);
    running.service.clearCannedReply("v1/who");
    EXPECT_EQ(post(running, running.url("v1/who")).response.statusCode, 200);
    EXPECT_EQ(running.service.requestCount(), 6u);
    running.service.clearRequestLog();
    EXPECT_EQ(running.service.requestCount(), 0u);
}

TEST_F(LocalServiceTest, FailingHandlerAnswers500AndTheServiceKeepsServing) {
    RunningService running;
    running.service.setRoute("v1/boom", [](const Request&) -> Reply { throw std::runtime_error("boom"); },
                             RouteAccess::Open);
    EXPECT_EQ(post(running, running.url("v1/boom")).response.statusCode, 500);
    EXPECT_EQ(post(running, running.url("v1/other")).response.statusCode, 404);
}

TEST_F(LocalServiceTest, LogsConcurrentRequestsCompletely) {
    RunningService running;
    running.service.setRoute("v1/n", [](const Request& r) { return Reply::json({{"n", r.body}}); }, RouteAccess::Open);
    std::vector<std::thread> clients;
    std::vector<HttpResult> results(8);
    for (int i = 0; i < 8; ++i) {
        clients.emplace_back([&, i] { results[i] = post(running, running.url("v1/n"), std::to_string(i)); });
    }
    for (auto& t : clients) t.join();
    for (const auto& r : results) {
        EXPECT_TRUE(r.ok()) << r.error->code << " " << r.error->text;
    }
    auto log = running.service.requestLog();
    ASSERT_EQ(log.size(), 8u);
    std::set<std::string> bodies;
    for (const auto& r : log) bodies.insert(r.body);
    EXPECT_EQ(bodies.size(), 8u);
}

TEST_F(LocalServiceTest, StopsPromptlyWithADelayedRequestInFlight) {
    auto running = std::make_unique<RunningService>();
    Reply slow = Reply::json({});
    slow.delaySeconds = 60;
    running->service.setCannedReply("v1/slow", slow);

    std::optional<HttpResult> result;
    HttpRequest request;
    request.method = "POST";
    request.url = running->url("v1/slow");
    request.body = plat::toBytes("{}");
    plat::net::HttpClient::sendAsync(request, running->trustsOwnCertificate(),
                                     [&](const HttpResult& r) { result = r; });
    ASSERT_TRUE(tovan::test::runMainUntil([&] { return running->service.requestCount() == 1; }));

    running.reset();  // stops and joins: must not wait out the delay
    ASSERT_TRUE(plat::RunLoop::main().runUntil([&] { return result.has_value(); }, 10.0));
    ASSERT_FALSE(result->ok());
    EXPECT_EQ(result->error->code, plat::net::UrlError::kNetworkConnectionLost);
}

// Bodies above the cap are refused unread and never reach a route; large ones under it are
// handled but not kept in the request log.
TEST_F(LocalServiceTest, BodiesAreCappedAndLargeOnesLeaveNoCopyInTheLog) {
    RunningService running;
    size_t handled = 0;
    running.service.setRoute("v1/size", [&](const Request& r) {
        ++handled;
        return Reply::json({{"size", r.body.size()}});
    }, RouteAccess::Open);
    struct Case {
        size_t bytes;
        int status;
        bool logged;
        size_t loggedBody;
    };
    const Case cases[] = {
        {LocalService::kLoggedBodyBytes, 200, true, LocalService::kLoggedBodyBytes},
        {LocalService::kLoggedBodyBytes + 1, 200, true, 0},
        {LocalService::kMaxBodyBytes, 200, true, 0},
        {LocalService::kMaxBodyBytes + 1, 413, false, 0},
        {size_t{50} * 1024 * 1024, 413, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        running.service.clearRequestLog();
        const size_t before = handled;
        HttpResult result = post(running, running.url("v1/size"), std::string(c.bytes, ' '));
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.response.statusCode, c.status);
        EXPECT_EQ(handled - before, c.logged ? 1u : 0u);
        const auto log = running.service.requestLog();
        ASSERT_EQ(log.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_EQ(log[0].body.size(), c.loggedBody);
        }
    }
}

// The request log keeps the newest entries within its bounds of count and bytes, each with
// the code it was answered with; a reader that follows it by number skips what was let go. The
// bytes count what an entry keeps: its texts and its decrypted fields, which a large sealed
// member brings though the body is not kept.
TEST_F(LocalServiceTest, TheRequestLogKeepsTheNewestWithinItsBounds) {
    LocalService::Options options;
    options.requestLogEntries = 4;
    options.requestLogBytes = 500;
    LocalService service(options);
    service.setRoute("v1/refuse", [](const Request&) { return Reply::json({{"errorCode", "4041"}}); }, RouteAccess::Open);
    service.setRequestDecoder([](const Request& r, const plat::Json&) -> plat::Json {
        if (r.path.rfind("v1/sealed", 0) != 0) return nullptr;
        return {{"photo", std::string(r.path == "v1/sealed" ? 420 : 2000, 'p')}};
    });
    auto send = [&](const std::string& path, size_t bodyBytes = 0) {
        Request request;
        request.method = "POST";
        request.basePath = kP2PBasePath;
        request.path = path;
        request.body = std::string(bodyBytes, 'x');
        service.answer(std::move(request));
    };
    auto paths = [&] {
        std::vector<std::string> out;
        for (const auto& entry : service.requestLog()) out.push_back(entry.path);
        return out;
    };
    uint64_t mark = 0;
    for (int i = 0; i < 3; ++i) send("v1/refuse");
    EXPECT_EQ(service.requestsSince(mark).size(), 3u);
    for (int i = 0; i < 3; ++i) send("v1/n" + std::to_string(i));
    EXPECT_EQ(paths(), (std::vector<std::string>{"v1/refuse", "v1/n0", "v1/n1", "v1/n2"})) << "by count";
    const auto log = service.requestLog();
    EXPECT_EQ(log[0].code, 4041);
    EXPECT_EQ(log[1].code, 404);
    const auto since = service.requestsSince(mark);
    ASSERT_EQ(since.size(), 3u);
    EXPECT_EQ(since[0].path, "v1/n0");
    EXPECT_EQ(mark, 6u);

    send("v1/big", 430);
    EXPECT_EQ(paths(), (std::vector<std::string>{"v1/n2", "v1/big"})) << "by bytes";
    send("v1/huge", 2000);
    EXPECT_EQ(paths(), std::vector<std::string>{}) << "an entry above the bound is not kept either";
    send("v1/after");
    EXPECT_EQ(paths(), std::vector<std::string>{"v1/after"});
    const auto rest = service.requestsSince(mark);
    ASSERT_EQ(rest.size(), 1u) << "v1/big and v1/huge were let go unread";
    EXPECT_EQ(rest[0].path, "v1/after");

    send("v1/sealed");
    EXPECT_EQ(paths(), std::vector<std::string>{"v1/sealed"}) << "its decrypted member let v1/after go";
    EXPECT_EQ(service.requestLog()[0].decrypted.value("photo", "").size(), 420u);
    send("v1/sealed/larger");
    EXPECT_EQ(paths(), std::vector<std::string>{}) << "a decrypted member above the bound is not kept";
}

// A secret a page could read from a form is masked in the log whatever the request calls its
// body and however it spells the name: the pages decode names and read any body as a form.
// What is no form stays as it came.
TEST_F(LocalServiceTest, TheRequestLogMasksWhatAPageWouldReadAsASecret) {
    LocalService service;
    // A route of the test's own, so that the door's check of the page's members lets every
    // spelling through to the log.
    service.setRoute("pages/anyform", [](const Request&) { return Reply{}; }, RouteAccess::Open);
    struct Case {
        const char* what;
        const char* contentType;
        std::string body;
        std::string query;
        std::string logged;  // the body as logged; the query is logged as the body would be
    };
    const Case cases[] = {
        {"a form as the page posts it", "application/x-www-form-urlencoded", "id=T1&cardNumber=4571000000000001&x=1", "",
         "id=T1&cardNumber=****************&x=1"},
        {"the Content-Type in capitals", "APPLICATION/X-WWW-FORM-URLENCODED", "cardNumber=4571000000000001", "",
         "cardNumber=****************"},
        {"no Content-Type", "", "cardNumber=4571000000000001", "", "cardNumber=****************"},
        {"a JSON Content-Type", "application/json", "cardNumber=4571000000000001", "", "cardNumber=****************"},
        {"a name percent-encoded", "application/x-www-form-urlencoded", "cardNumbe%72=4571000000000001", "",
         "cardNumbe%72=****************"},
        {"a name encoded in lower-case hex", "text/plain", "%63ard%4eumber=4571000000000001", "",
         "%63ard%4eumber=****************"},
        {"another secret in a query", "", "", "bankIdCode=12345678&id=P", "bankIdCode=********&id=P"},
        {"a name that only looks alike", "", "cardNumber2=4571000000000001", "", "cardNumber2=4571000000000001"},
        {"a name that does not decode", "", "card%ZZNumber=4571", "", "card%ZZNumber=4571"},
        {"JSON stays as it came", "application/json", R"({"cardNumber":"sealed","text":"a & b = c"})", "",
         R"({"cardNumber":"sealed","text":"a & b = c"})"},
    };
    for (const auto& c : cases) {
        service.clearRequestLog();
        Request request;
        request.method = "POST";
        request.basePath = kP2PBasePath;
        request.path = "pages/anyform";
        if (*c.contentType) request.headers.emplace_back("Content-Type", c.contentType);
        request.body = c.body;
        request.query = c.query;
        service.answer(std::move(request));
        const auto log = service.requestLog();
        ASSERT_EQ(log.size(), 1u) << c.what;
        EXPECT_EQ(c.query.empty() ? log[0].body : log[0].query, c.logged) << c.what;
    }
}

// Loads of one client come from this address, so that an ordinary request from 127.0.0.1 is
// another client's: the whole of 127/8 is loopback.
constexpr const char* kOtherClient = "127.0.0.2";

// A TCP connection to the service on loopback, from `from` when given; -1 when it cannot be made.
int connectTcp(int port, const char* from = nullptr) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd >= 0 && from) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// Clients that connect and say nothing hold no worker, so a crowd of them larger than the pool
// cannot shut an ordinary request out.
TEST_F(LocalServiceTest, SilentClientsCannotStarveTheService) {
    LocalService::Options options;
    options.workerThreads = 2;
    options.maxQueuedConnections = 2;
    options.readTimeoutSeconds = 1;
    RunningService running(options);
    std::vector<int> silent;
    for (int i = 0; i < 8; ++i) {
        silent.push_back(connectTcp(running.service.port()));
        ASSERT_GE(silent.back(), 0);
    }
    HttpResult result = post(running, running.url("v1/unknown"));
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.response.statusCode, 404);
    for (int fd : silent) ::close(fd);
}

// Raises the descriptor limit as far as it goes; whether it holds `connections` pairs of ends
// beside the test program's own files.
bool descriptorsFor(size_t connections) {
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    return limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 2 * connections + 512;
}

// A TCP connection to the service that speaks only as much TLS as a test needs: the bytes of a
// client hello, which it can send one at a time.
class TrickleClient {
public:
    explicit TrickleClient(int port, const char* from = nullptr) : hello_(anOpenSslClientHello()) {
        fd_ = connectTcp(port, from);
        connected_ = fd_ >= 0;
    }
    ~TrickleClient() { ::close(fd_); }

    bool connected() const { return connected_ && hello_.size() > 10; }
    // Sends the next byte of the hello, then waits up to `seconds` for the service to hang up.
    // True once it has.
    bool trickleAndWatch(double seconds) {
        if (sent_ < hello_.size() && ::send(fd_, hello_.data() + sent_, 1, MSG_NOSIGNAL) == 1) ++sent_;
        pollfd watch{fd_, POLLIN, 0};
        if (::poll(&watch, 1, static_cast<int>(seconds * 1000)) <= 0) return false;
        char byte = 0;
        return ::recv(fd_, &byte, 1, 0) <= 0 || (watch.revents & (POLLHUP | POLLERR));
    }
    size_t sent() const { return sent_; }
    size_t helloSize() const { return hello_.size(); }

private:
    int fd_ = -1;
    bool connected_ = false;
    std::string hello_;
    size_t sent_ = 0;
};

// A client that sends its handshake a byte now and then is cut at the head's deadline, though
// each byte comes well inside the read time-out.
TEST_F(LocalServiceTest, ATricklingClientIsCutAtTheDeadlineOfTheRequestHead) {
    LocalService::Options options;
    options.readTimeoutSeconds = 60;
    options.headerDeadlineSeconds = 1;
    RunningService running(options);
    TrickleClient slow(running.service.port());
    ASSERT_TRUE(slow.connected());
    bool cut = false;
    for (int turn = 0; turn < 100 && !cut; ++turn) cut = slow.trickleAndWatch(0.2);
    EXPECT_TRUE(cut) << "still open after " << slow.sent() << " bytes";
    EXPECT_LT(slow.sent(), slow.helloSize()) << "cut while the hello was still coming";
    // The service goes on serving.
    const HttpResult after = post(running, running.url("v1/unknown"));
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after.response.statusCode, 404);
}

// Slow clients hold no worker while their handshake trickles in, so a crowd of them larger than
// the pool cannot shut an ordinary request out, whatever the read time-out.
TEST_F(LocalServiceTest, ACrowdOfSlowClientsOnlyDelaysAnOrdinaryRequest) {
    LocalService::Options options;
    options.workerThreads = 2;
    options.maxQueuedConnections = 2;
    options.readTimeoutSeconds = 60;
    options.headerDeadlineSeconds = 1;
    RunningService running(options);
    std::vector<std::unique_ptr<TrickleClient>> crowd;
    for (int i = 0; i < 8; ++i) {
        crowd.push_back(std::make_unique<TrickleClient>(running.service.port()));
        ASSERT_TRUE(crowd.back()->connected());
        crowd.back()->trickleAndWatch(0);
    }
    const HttpResult result = post(running, running.url("v1/unknown"));
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.response.statusCode, 404);
}

// Connections that send nothing, or only the first bytes of a handshake, hold no thread: with
// far more of them open than the service has workers and room in its queue, and none of them
// near a deadline, an ordinary request is answered at once (the bound below only tells an
// answer from a wait for the crowd to be cut).
TEST_F(LocalServiceTest, AnOrdinaryRequestIsAnsweredWhileHundredsOfConnectionsIdleOrTrickle) {
    RunningService running;
    std::vector<int> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(connectTcp(running.service.port(), kOtherClient));
        ASSERT_GE(idle.back(), 0);
    }
    std::vector<std::unique_ptr<TrickleClient>> trickling;
    for (int i = 0; i < 64; ++i) {
        trickling.push_back(std::make_unique<TrickleClient>(running.service.port(), kOtherClient));
        ASSERT_TRUE(trickling.back()->connected());
        trickling.back()->trickleAndWatch(0);
    }
    const HttpResult result = post(running, running.url("v1/unknown"), "{}", 10);
    ASSERT_TRUE(result.ok()) << result.error->code << " " << result.error->text;
    EXPECT_EQ(result.response.statusCode, 404);
    for (int fd : idle) ::close(fd);
}

// Sends an OpenSSL client's ClientHello in three parts 150 ms apart (its first byte, the rest of
// the record's header, the rest of the record), then completes the handshake on the socket and
// sends an ordinary request; whether it was answered 404.
bool servedWithItsHelloInParts(int port, const std::string& request) {
    const int fd = connectTcp(port);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL* ssl = SSL_new(ctx);
    const std::string hello = helloOf(ssl);
    bool sent = fd >= 0 && hello.size() > 5;
    const size_t cuts[] = {0, 1, 5, hello.size()};
    for (size_t part = 0; sent && part + 1 < std::size(cuts); ++part) {
        if (part > 0) std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const size_t bytes = cuts[part + 1] - cuts[part];
        sent = ::send(fd, hello.data() + cuts[part], bytes, MSG_NOSIGNAL) == static_cast<ssize_t>(bytes);
    }
    const timeval bound{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    std::string answer;
    // The handshake goes on from the hello sent, now on the socket.
    if (sent && SSL_set_fd(ssl, fd) == 1 && SSL_do_handshake(ssl) == 1 &&
        SSL_write(ssl, request.data(), static_cast<int>(request.size())) == static_cast<int>(request.size())) {
        char chunk[4096];
        for (int n; (n = SSL_read(ssl, chunk, sizeof chunk)) > 0;) answer.append(chunk, static_cast<size_t>(n));
    }
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    if (fd >= 0) ::close(fd);
    return answer.rfind("HTTP/1.1 404", 0) == 0;
}

// A TLS connection to the service with its handshake done; none when the handshake fails. Given
// TLS 1.2 ciphers it offers only those, on TLS 1.2, and may resume an earlier session, which
// makes the handshake cheap; given `judgingSeconds` it takes that long to judge the service's
// key, as the app's client does on a loaded machine, and given `whileJudging` it runs that as it
// judges. Every read gives up after 10 s, so that a service that keeps a connection waiting fails
// a test instead of hanging it.
class TlsConnection {
public:
    explicit TlsConnection(int port, const char* tls12Ciphers = nullptr, SSL_SESSION* resumed = nullptr,
                           const char* from = nullptr, double judgingSeconds = 0, std::function<void()> whileJudging = {})
        : judgingSeconds_(judgingSeconds), whileJudging_(std::move(whileJudging)) {
        // The service resets a connection past a client's share: writing to it then must fail,
        // not end the test program.
        std::signal(SIGPIPE, SIG_IGN);
        fd_ = connectTcp(port, from);
        ctx_ = SSL_CTX_new(TLS_client_method());
        if (fd_ < 0 || !ctx_) return;
        const timeval bound{10, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        if (tls12Ciphers) {
            // Offers exactly these, whatever this machine's own policy leaves out.
            SSL_CTX_set_security_level(ctx_, 0);
            SSL_CTX_set_max_proto_version(ctx_, TLS1_2_VERSION);
            SSL_CTX_set_cipher_list(ctx_, tls12Ciphers);
        }
        if (judgingSeconds_ > 0 || whileJudging_) {
            SSL_CTX_set_cert_verify_callback(ctx_, [](X509_STORE_CTX*, void* self) {
                auto* connection = static_cast<TlsConnection*>(self);
                std::this_thread::sleep_for(std::chrono::duration<double>(connection->judgingSeconds_));
                if (connection->whileJudging_) connection->whileJudging_();
                return 1;
            }, this);
        }
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        if (resumed) SSL_set_session(ssl_, resumed);
        if (SSL_connect(ssl_) == 1) version_ = SSL_version(ssl_);
    }
    ~TlsConnection() {
        SSL_free(ssl_);
        SSL_CTX_free(ctx_);
        if (fd_ >= 0) ::close(fd_);
    }
    TlsConnection(const TlsConnection&) = delete;
    TlsConnection& operator=(const TlsConnection&) = delete;

    // The protocol version agreed; 0 when the handshake failed.
    int version() const { return version_; }
    // Whether the handshake resumed the session it was given.
    bool resumed() const { return version_ && SSL_session_reused(ssl_) == 1; }
    // The session, for another connection to resume; the caller frees it. A copy: OpenSSL marks
    // a connection's own session as not to be resumed when the connection goes without its
    // close_notify, as these do.
    SSL_SESSION* session() const {
        const SSL_SESSION* own = ssl_ ? SSL_get0_session(ssl_) : nullptr;
        return own ? SSL_SESSION_dup(own) : nullptr;
    }
    bool send(const std::string& bytes) {
        return version_ && SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
    }
    // What the service answered, up to the end of the connection.
    std::string answer() {
        std::string out;
        char chunk[4096];
        for (int n; version_ && (n = SSL_read(ssl_, chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(n));
        return out;
    }
    // Whether the service has closed or reset the connection: waits up to `seconds` for the
    // end or for something to read (a session ticket is neither).
    bool cut(double seconds) {
        const auto wait = [&](double s) {
            const timeval bound{static_cast<time_t>(s), static_cast<suseconds_t>((s - static_cast<double>(static_cast<time_t>(s))) * 1e6)};
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        };
        wait(seconds);
        char byte = 0;
        const int n = SSL_peek(ssl_, &byte, 1);
        const bool ended = n <= 0 && SSL_get_error(ssl_, n) != SSL_ERROR_WANT_READ;
        ERR_clear_error();
        wait(10);
        return ended;
    }
    // The head of an ordinary request, with its body still to come.
    static std::string partial() {
        return "POST /" + std::string(kP2PBasePath) + "v1/unknown HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n";
    }
    // Sends partial()'s head asking for a go-ahead, and whether the go-ahead came: the service
    // has then read the head, and the body is still to come.
    bool sendHeadHeard() {
        std::string head = partial();
        head.insert(head.size() - 2, "Expect: 100-continue\r\n");
        if (!send(head)) return false;
        std::string heard;
        char byte = 0;
        while (heard.find("\r\n\r\n") == std::string::npos) {
            if (SSL_read(ssl_, &byte, 1) != 1) return false;
            heard.push_back(byte);
        }
        return heard.rfind("HTTP/1.1 100", 0) == 0;
    }
    // Sends the request of partial() whole (or its body when the head went before), and whether
    // it was answered 404.
    bool served(bool headSent = false) {
        return send(headSent ? "{}" : partial() + "{}") && answer().rfind("HTTP/1.1 404", 0) == 0;
    }

private:
    double judgingSeconds_;
    std::function<void()> whileJudging_;
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    int version_ = 0;
};

// The app's client answers the service's side of a handshake only once its main thread has
// judged the key, which a loaded machine can hold up for longer than the head's deadline and the
// read time-out: that wait counts against neither, so the request it then sends whole is served,
// not cut.
TEST_F(LocalServiceTest, AClientSlowToJudgeTheKeyIsServedNotCut) {
    LocalService::Options options;
    options.keyType = LocalService::KeyType::EcP256;
    options.headerDeadlineSeconds = 0.5;
    options.readTimeoutSeconds = 1;
    RunningService running(options);
    TlsConnection slow(running.service.port(), nullptr, nullptr, nullptr, 1.5);
    ASSERT_NE(slow.version(), 0);
    EXPECT_TRUE(slow.served());
}

// A flood from more addresses than the front's total, one connection each (a head announcing a
// body, then nothing), each opening taking the place of one that has delivered less for it: an
// upload sending far faster than the newcomer's credit outlives many turns of it and is answered.
// A client judging the key after its hello earns nothing by waiting, but neither does the flood:
// while it judges, as many openings as the flood's older connections hold places take theirs, and
// it is served; so is a small request after them. The total is small, so that a few dozen
// openings turn it over.
TEST_F(LocalServiceTest, AManyAddressFloodCutsNeitherAnUploadNorAClientJudgingTheKey) {
    LocalService::Options options;
    options.keyType = LocalService::KeyType::EcP256;  // cheap handshakes
    options.totalConnections = 8;
    options.readTimeoutSeconds = 60;
    options.headerDeadlineSeconds = 60;
    options.rateWindowSeconds = 600;
    RunningService running(options);
    const int port = running.service.port();
    const auto headOf = [](size_t length) {
        return "POST /" + std::string(kP2PBasePath) + "v1/unknown HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
               std::to_string(length) + "\r\n\r\n";
    };
    std::vector<std::unique_ptr<TlsConnection>> flood;
    const auto openFlood = [&](size_t count) {
        for (size_t i = 0; i < count; ++i) {
            const std::string from = "127.0.1." + std::to_string(1 + flood.size() % 250);
            flood.push_back(std::make_unique<TlsConnection>(port, nullptr, nullptr, from.c_str()));
            flood.back()->send(headOf(100000) + "{");
        }
    };
    openFlood(options.totalConnections);
    // Before each of hers comes, the flood's connections have held their places a second longer
    // than she will have: places are judged by the whole seconds they held them, and of places
    // ranked alike the newest goes, so until then hers would be the first to go.
    constexpr auto kASecondLonger = std::chrono::milliseconds(1100);
    std::this_thread::sleep_for(kASecondLonger);

    constexpr size_t kPiece = 8192;
    constexpr size_t kPieces = 48;
    TlsConnection upload(port);
    ASSERT_TRUE(upload.send(headOf(kPiece * kPieces)));
    for (size_t piece = 0; piece < kPieces; ++piece) {
        ASSERT_TRUE(upload.send(std::string(kPiece, ' '))) << "cut after " << piece << " pieces";
        openFlood(1);
    }
    EXPECT_EQ(upload.answer().rfind("HTTP/1.1 404", 0), 0u);

    std::this_thread::sleep_for(kASecondLonger);
    TlsConnection judging(port, nullptr, nullptr, kOtherClient, 0, [&] { openFlood(options.totalConnections - 1); });
    ASSERT_NE(judging.version(), 0);
    EXPECT_TRUE(judging.served());

    const HttpResult small = post(running, running.url("v1/unknown"), "{}", 30);
    ASSERT_TRUE(small.ok()) << small.error->code << " " << small.error->text;
    EXPECT_EQ(small.response.statusCode, 404);
}

// A client that sends its whole hello and hangs up at once (its hello and its end in one
// segment, so that both are in before the service reads) is never answered: no flight, and no
// signature, for a client that has gone. The service goes on serving.
TEST_F(LocalServiceTest, AWholeHelloWhoseClientHasGoneGetsNoFlight) {
    RunningService running;
    const std::string hello = anOpenSslClientHello();
    for (int turn = 0; turn < 3; ++turn) {
        const int fd = connectTcp(running.service.port());
        ASSERT_GE(fd, 0);
        // Held back until the end is tacked onto it.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
        ASSERT_EQ(::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL), static_cast<ssize_t>(hello.size()));
        ::shutdown(fd, SHUT_WR);
        const timeval bound{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        char byte = 0;
        errno = 0;
        const ssize_t n = ::recv(fd, &byte, 1, 0);
        // An end or a reset, not a flight, nor a wait that never ends.
        EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << "read " << n << ", errno " << errno;
        ::close(fd);
    }
    const HttpResult after = post(running, running.url("v1/unknown"));
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after.response.statusCode, 404);
}

// A client that presents the session of an earlier connection resumes it (TLS 1.3, by the
// service's ticket), which signs nothing, and is served as after a full handshake. It does so
// while a burst of connections, a few hundred of them each with a whole hello it never reads
// the answer to, keeps the service signing, and an ordinary request is answered beside them.
TEST_F(LocalServiceTest, AResumedSessionAndAnOrdinaryRequestAreServedBesideABurstOfHellos) {
    RunningService running;
    const int port = running.service.port();
    SSL_SESSION* session = nullptr;
    {
        TlsConnection first(port);
        ASSERT_EQ(first.version(), TLS1_3_VERSION);
        EXPECT_FALSE(first.resumed());
        // Reading its answer takes the service's tickets in too.
        ASSERT_TRUE(first.served());
        session = first.session();
    }
    ASSERT_NE(session, nullptr);
    const std::string hello = anOpenSslClientHello();
    std::vector<int> burst;
    for (int i = 0; i < 600; ++i) {
        const std::string from = "127.0.2." + std::to_string(1 + i % 8);
        const int fd = connectTcp(port, from.c_str());
        ASSERT_GE(fd, 0) << "connection " << i;
        burst.push_back(fd);
        if (i % 2 == 0) ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
    }
    TlsConnection resumed(port, nullptr, session);
    SSL_SESSION_free(session);
    EXPECT_TRUE(resumed.resumed());
    EXPECT_TRUE(resumed.served());
    const HttpResult result = post(running, running.url("v1/unknown"), "{}", 30);
    ASSERT_TRUE(result.ok()) << result.error->code << " " << result.error->text;
    EXPECT_EQ(result.response.statusCode, 404);
    for (const int fd : burst) ::close(fd);
}

// A first byte holds no TLS state until its record is whole: far more connections that sent only
// a handshake's first byte than the places with TLS state (1 024) all keep theirs, with nothing
// of theirs cut to be opened again, an ordinary request is answered beside them, and a client
// whose hello comes in parts completes its handshake once its record is whole.
TEST_F(LocalServiceTest, FirstBytesHoldNoTlsStateUntilTheirRecordIsWhole) {
    constexpr int kAddresses = 5, kEach = 220;
    if (!descriptorsFor(kAddresses * kEach)) GTEST_SKIP() << "the descriptor limit holds too few connections";
    RunningService running;
    const int port = running.service.port();
    std::vector<int> firstBytes;
    for (int i = 0; i < kAddresses * kEach; ++i) {
        const std::string from = "127.0.3." + std::to_string(1 + i % kAddresses);
        const int fd = connectTcp(port, from.c_str());
        ASSERT_GE(fd, 0) << "connection " << i;
        firstBytes.push_back(fd);
        ASSERT_EQ(::send(fd, "\x16", 1, MSG_NOSIGNAL), 1);
    }
    const HttpResult result = post(running, running.url("v1/unknown"), "{}", 10);
    ASSERT_TRUE(result.ok()) << result.error->code << " " << result.error->text;
    EXPECT_EQ(result.response.statusCode, 404);
    EXPECT_TRUE(servedWithItsHelloInParts(port, TlsConnection::partial() + "{}"));
    size_t cut = 0;
    for (const int fd : firstBytes) {
        pollfd watch{fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&watch, 1, 0) != 0) ++cut;
        ::close(fd);
    }
    EXPECT_EQ(cut, 0u) << "of " << firstBytes.size() << " connections that sent a first byte";
}

// A hello that resumes a session the service issued counts as much as the largest hello: with
// every place holding TLS state taken by whole hellos three times the size of hers within their
// first second, from many addresses (their clients waiting on the service's flight), her resumed
// request is served.
TEST_F(LocalServiceTest, AResumedHelloOutranksLargerFullHellosAtTheTotalWithTlsState) {
    // From addresses of a household's size at most, which count in full at the total.
    constexpr int kAddresses = 100, kEach = 11;
    if (!descriptorsFor(kAddresses * kEach)) GTEST_SKIP() << "the descriptor limit holds too few connections";
    RunningService running;
    const int port = running.service.port();
    SSL_SESSION* session = nullptr;
    {
        TlsConnection first(port);
        ASSERT_TRUE(first.served());
        session = first.session();
    }
    ASSERT_NE(session, nullptr);
    // A whole hello made large by the protocols it names.
    std::string protocols;
    for (int i = 0; i < 5; ++i) protocols += static_cast<char>(240) + std::string(240, static_cast<char>('a' + i));
    const std::string large = anOpenSslClientHello([&](SSL* ssl) {
        SSL_set_alpn_protos(ssl, reinterpret_cast<const unsigned char*>(protocols.data()), static_cast<unsigned>(protocols.size()));
    });
    ASSERT_GT(large.size(), 1200u);
    // In batches the signers take at once, each answered before the next, until the places with
    // TLS state are full and the oldest of the flood give way to its newest.
    constexpr int kBatch = 200;
    std::vector<int> flood;
    size_t cut = 0;
    for (int i = 0; i < kAddresses * kEach; i += kBatch) {
        std::vector<pollfd> batch;
        for (int j = i; j < std::min(i + kBatch, kAddresses * kEach); ++j) {
            const std::string from = "127.0.4." + std::to_string(1 + j % kAddresses);
            const int fd = connectTcp(port, from.c_str());
            ASSERT_GE(fd, 0) << "connection " << j;
            flood.push_back(fd);
            ASSERT_EQ(::send(fd, large.data(), large.size(), MSG_NOSIGNAL), static_cast<ssize_t>(large.size()));
            batch.push_back({fd, POLLIN, 0});
        }
        for (auto& each : batch) ASSERT_EQ(::poll(&each, 1, 10000), 1) << "a hello of the flood was never answered";
    }
    for (const int fd : flood) {
        pollfd watch{fd, POLLRDHUP, 0};
        if (::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR))) ++cut;
    }
    ASSERT_GT(cut, 0u) << "the flood never filled the places with TLS state";
    TlsConnection resumed(port, nullptr, session);
    SSL_SESSION_free(session);
    EXPECT_TRUE(resumed.resumed());
    EXPECT_TRUE(resumed.served());
    for (const int fd : flood) ::close(fd);
}

// A body holds no thread while it comes in: with far more clients sending their bodies slowly
// than the service has workers and room in its queue, an ordinary request is answered at once
// (the bound below only tells an answer from a wait for the bodies' deadline).
TEST_F(LocalServiceTest, AnOrdinaryRequestIsAnsweredWhileHundredsOfBodiesTrickle) {
    LocalService::Options options;
    options.keyType = LocalService::KeyType::EcP256;  // cheap handshakes
    options.workerThreads = 2;
    options.maxQueuedConnections = 2;
    // (The minimum rate has a test of its own: here the slow bodies must outlive the test.)
    options.rateWindowSeconds = 600;
    RunningService running(options);
    const std::string head = "POST /" + std::string(kP2PBasePath) + "v1/unknown HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const char* suite = "ECDHE-ECDSA-AES128-GCM-SHA256";
    SSL_SESSION* session = TlsConnection(running.service.port(), suite, nullptr, kOtherClient).session();
    ASSERT_NE(session, nullptr);
    std::vector<std::unique_ptr<TlsConnection>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<TlsConnection>(running.service.port(), suite, session, kOtherClient));
        // Large and small announced bodies and chunked ones, each with its first bytes only.
        const std::string framing = i % 3 == 0   ? "Content-Length: 1000000\r\n\r\n{"
                                    : i % 3 == 1 ? "Content-Length: 20\r\n\r\n{"
                                                 : "Transfer-Encoding: chunked\r\n\r\n10\r\n{";
        ASSERT_TRUE(slow.back()->send(head + framing)) << i;
    }
    SSL_SESSION_free(session);
    const HttpResult result = post(running, running.url("v1/unknown"), "{}", 30);
    ASSERT_TRUE(result.ok()) << result.error->code << " " << result.error->text;
    EXPECT_EQ(result.response.statusCode, 404);
    // A slow body that then comes is served all the same.
    ASSERT_TRUE(slow[1]->send(std::string(19, ' ')));
    EXPECT_EQ(slow[1]->answer().rfind("HTTP/1.1 404", 0), 0u);
}

// What a client buffers is charged as it arrives, within the client's share: of two bodies that
// together pass it, one is answered 503 (once its bytes have come, so that the client hears it)
// and the other served; another client meanwhile is served; and the share comes back. The two
// differ in size, so that whatever order their reads take, the one refused leaves room for the
// other: a body grows by doubling, and two of one size could each be refused while the other
// still held its last doubling.
TEST_F(LocalServiceTest, LargeBodiesOfOneClientShareItsPartOfTheBudget) {
    LocalService::Options options;
    options.keyType = LocalService::KeyType::EcP256;  // cheap handshakes
    options.clientBufferedBytes = size_t{1} << 20;
    options.rateWindowSeconds = 600;
    RunningService running(options);
    const size_t large = 800 * 1024;
    const size_t small = 300 * 1024;
    const auto headOf = [](size_t length) {
        return "POST /" + std::string(kP2PBasePath) + "v1/unknown HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
               std::to_string(length) + "\r\n\r\n";
    };
    const std::string head = headOf(large);
    const int port = running.service.port();
    auto holder = [&] { return std::make_unique<TlsConnection>(port, nullptr, nullptr, kOtherClient); };
    auto first = holder();
    auto second = holder();
    ASSERT_TRUE(first->send(headOf(small) + std::string(small - 100 * 1024, ' ')));
    ASSERT_TRUE(second->send(head + std::string(large - 100 * 1024, ' ')));

    const HttpResult ordinary = post(running, running.url("v1/unknown"), "{}", 30);
    ASSERT_TRUE(ordinary.ok()) << ordinary.error->code << " " << ordinary.error->text;
    EXPECT_EQ(ordinary.response.statusCode, 404);

    // The one ranked lower is refused, or gives its bytes to the other and is cut.
    const bool firstSent = first->send(std::string(100 * 1024, ' '));
    const bool secondSent = second->send(std::string(100 * 1024, ' '));
    const std::string answers[] = {firstSent ? first->answer().substr(0, 12) : std::string(),
                                   secondSent ? second->answer().substr(0, 12) : std::string()};
    EXPECT_EQ(std::count(std::begin(answers), std::end(answers), "HTTP/1.1 404"), 1);
    for (const std::string& answer : answers) EXPECT_TRUE(answer == "HTTP/1.1 404" || answer == "HTTP/1.1 503" || answer.empty()) << answer;

    // The client's share comes back as the service sees its connections go.
    first.reset();
    second.reset();
    std::string answer;
    for (int attempt = 0; attempt < 20 && answer.rfind("HTTP/1.1 404", 0) != 0; ++attempt) {
        auto again = holder();
        answer = again->send(head + std::string(large, ' ')) ? again->answer() : std::string();
    }
    EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u);
}

// Every local process shares the app's address: at that client's cap a newcomer takes the place
// of the client's answered connection, never of one being served; only when all are served is the
// newcomer turned away. Idle connections from 127.0.0.1 itself never keep the app's own request
// out. Which of several connections still coming goes (the one that sent least for the seconds it
// held its place, once that is no more than a newcomer's credit) depends here on how far the
// service has read each handshake; FrontPlacesTest names it on the manual clock.
TEST_F(LocalServiceTest, AtAClientsCapItsConnectionsNotWhollyInGiveWayNeverOneServed) {
    LocalService::Options options;
    options.keyType = LocalService::KeyType::EcP256;
    options.clientConnections = 3;
    options.readTimeoutSeconds = 60;
    options.headerDeadlineSeconds = 60;
    options.rateWindowSeconds = 600;
    // A route that holds its worker until the test lets it answer: a request there is served.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<int> serving{0};
    RunningService running(options);
    const int port = running.service.port();
    running.service.setRoute("v1/held", [&serving, released](const Request&) {
        ++serving;
        released.wait();
        return Reply::json({});
    }, RouteAccess::Open);
    const std::string held = "POST /" + std::string(kP2PBasePath) + "v1/held HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}";
    const auto servedBy = [&](int count) {
        for (int wait = 0; wait < 1000 && serving < count; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return serving == count;
    };

    // Idle connections fill the app's share; its request comes all the same.
    std::vector<int> idle;
    for (int i = 0; i < 3; ++i) idle.push_back(connectTcp(port));
    const HttpResult app = post(running, running.url("v1/unknown"), "{}", 30);
    ASSERT_TRUE(app.ok()) << app.error->code << " " << app.error->text;
    EXPECT_EQ(app.response.statusCode, 404);
    for (int fd : idle) ::close(fd);

    // Another client's share, so that what the app's request left goes apart: one answered and
    // lingering, two served.
    auto open = [&] { return std::make_unique<TlsConnection>(port, nullptr, nullptr, kOtherClient); };
    auto answered = open();
    ASSERT_TRUE(answered->served());  // it lingers, answered, until it hangs up
    auto first = open();
    ASSERT_TRUE(first->send(held));
    ASSERT_TRUE(servedBy(1));
    auto second = open();
    ASSERT_TRUE(second->send(held));
    ASSERT_TRUE(servedBy(2));

    auto third = open();
    ASSERT_NE(third->version(), 0) << "the answered one gives way";
    ASSERT_TRUE(third->send(held));
    ASSERT_TRUE(servedBy(3));

    EXPECT_EQ(open()->version(), 0) << "every place holds a request being served";
    release.set_value();
    for (auto* each : {&first, &second, &third}) EXPECT_EQ((*each)->answer().rfind("HTTP/1.1 200", 0), 0u);
}

// When every client's connections together fill the total, a newcomer of any client takes the
// place of a connection not wholly in of a client holding far more than a household (each of its
// places sending a head counting for a third), never the app's, which sent less. Which of the
// crowd goes depends here on how far the service has read each; FrontPlacesTest names it on the
// manual clock.
TEST_F(LocalServiceTest, AtTheTotalAClientHoldingFarMoreThanAHouseholdGivesWay) {
    const size_t crowdSize = 3 * detail::FrontRanking::kHousehold;
    LocalService::Options options;
    options.keyType = LocalService::KeyType::EcP256;
    options.totalConnections = crowdSize + 1;
    options.readTimeoutSeconds = 60;
    options.headerDeadlineSeconds = 60;
    options.rateWindowSeconds = 600;
    RunningService running(options);
    const int port = running.service.port();
    std::vector<std::unique_ptr<TlsConnection>> crowd;
    for (size_t i = 0; i < crowdSize; ++i) {
        crowd.push_back(std::make_unique<TlsConnection>(port, nullptr, nullptr, kOtherClient));
        ASSERT_TRUE(crowd.back()->sendHeadHeard());
    }
    auto app = std::make_unique<TlsConnection>(port);
    ASSERT_NE(app->version(), 0);

    auto newcomer = std::make_unique<TlsConnection>(port);
    ASSERT_NE(newcomer->version(), 0);
    EXPECT_TRUE(app->served()) << "it sent least, but its client holds fewer";
    EXPECT_TRUE(newcomer->served());
    size_t cut = 0;
    for (int round = 0; round < 100 && cut == 0; ++round)
        for (const auto& each : crowd) cut += each->cut(0.002) ? 1 : 0;
    EXPECT_EQ(cut, 1u) << "one of the crowd";
}

// Over TLS, what the framing refuses never reaches a route, and a body in any framing that reads
// does, whatever the method.
TEST_F(LocalServiceTest, RequestsWhoseFramingDoesNotReadAreRefusedBeforeAnyRoute) {
    LocalService::Options options;
    options.keyType = LocalService::KeyType::EcP256;
    RunningService running(options);
    std::atomic<int> handled{0};
    running.service.setRoute("v1/echo", [&](const Request& r) {
        ++handled;
        return Reply::json({{"body", r.body}});
    }, RouteAccess::Open);
    const std::string head = " /" + std::string(kP2PBasePath) + "v1/echo HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        const char* status;
        bool routed;
    };
    const Case cases[] = {
        {"a length that does not read", "POST" + head + "Content-Length: abc\r\n\r\nabc", "400", false},
        {"two lengths that differ", "POST" + head + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc", "400", false},
        {"a transfer coding not known", "POST" + head + "Transfer-Encoding: gzip\r\n\r\nabc", "400", false},
        {"bad chunk framing", "POST" + head + "Transfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n", "400", false},
        {"a head of 66 KB", "POST" + head + "X-Pad: " + std::string(66 * 1024, 'p') + "\r\n\r\n", "431", false},
        {"a body announced above the cap",
         "POST" + head + "Content-Length: " + std::to_string(LocalService::kMaxBodyBytes + 1) + "\r\n\r\n", "413", false},
        {"a DELETE with a chunked body", "DELETE" + head + "Transfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
         "200", true},
        {"a body above what its route declares",
         "POST /" + std::string(kP2PBasePath) + "profile/fetchLimits HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n",
         "413", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = handled;
        TlsConnection connection(running.service.port());
        ASSERT_TRUE(connection.send(c.bytes));
        const std::string answer = connection.answer();
        EXPECT_EQ(answer.substr(0, 12), std::string("HTTP/1.1 ") + c.status);
        EXPECT_EQ(handled - before, c.routed ? 1 : 0);
        if (c.routed) {
            EXPECT_NE(answer.find("{\"body\":\"{}\"}"), std::string::npos) << answer;
        }
    }
}

// The envelope of an answer on the wire; null when its body is none.
plat::Json envelopeOn(const std::string& answer) {
    const size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? plat::Json() : plat::Json::parse(answer.substr(body + 4), nullptr, false);
}

// Every refusal of the front, an unknown path and a failing route answer the operator's
// envelope with the status as its code, worded in the phone's language once its head was read
// (in English before that).
TEST_F(LocalServiceTest, RefusalsAnswerTheEnvelopeInThePhonesLanguage) {
    LocalService::Options options;
    options.keyType = LocalService::KeyType::EcP256;
    options.clientBufferedBytes = 256 * 1024;
    options.readTimeoutSeconds = 1;
    options.headerDeadlineSeconds = 5;
    RunningService running(options);
    running.service.setRoute("v1/boom", [](const Request&) -> Reply { throw std::runtime_error("boom"); },
                             RouteAccess::Open);
    const auto head = [](const char* path, const std::string& language, const std::string& more) {
        return "POST /" + std::string(kP2PBasePath) + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Language: " +
               language + "\r\n" + more + "\r\n";
    };
    struct Case {
        const char* name;
        std::function<std::string(const std::string& language)> bytes;
        int status;
        // In the phone's language, its head having been read; none: either (a length refused
        // as the head ends).
        std::optional<bool> worded;
    };
    const Case cases[] = {
        {"an unknown path", [&](const std::string& l) { return head("v1/unknown", l, "Content-Length: 2\r\n") + "{}"; }, 404, true},
        {"a failing route", [&](const std::string& l) { return head("v1/boom", l, "Content-Length: 2\r\n") + "{}"; }, 500, true},
        {"a body announced above the cap",
         [&](const std::string& l) {
             return head("v1/unknown", l, "Content-Length: " + std::to_string(LocalService::kMaxBodyBytes + 1) + "\r\n");
         }, 413, std::nullopt},
        {"a multipart body",
         [&](const std::string& l) {
             return head("v1/unknown", l, "Content-Type: multipart/form-data; boundary=x\r\nContent-Length: 2\r\n") + "{}";
         }, 415, true},
        {"a body past the client's share",
         [&](const std::string& l) {
             return head("v1/unknown", l, "Content-Length: 400000\r\n") + std::string(300 * 1024, ' ');
         }, 503, true},
        {"a body that stalls", [&](const std::string& l) { return head("v1/unknown", l, "Content-Length: 9\r\n") + "{"; }, 408, true},
        {"a head of 66 KB", [&](const std::string& l) { return head("v1/unknown", l, "X-Pad: " + std::string(66 * 1024, 'p') + "\r\n"); },
         431, false},
        {"a length that does not read", [&](const std::string& l) { return head("v1/unknown", l, "Content-Length: abc\r\n"); }, 400,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message[2];
        for (int norwegian = 0; norwegian < 2; ++norwegian) {
            TlsConnection connection(running.service.port());
            ASSERT_TRUE(connection.send(c.bytes(norwegian ? "nb-NO, en;q=0.5" : "en-GB")));
            const std::string answer = connection.answer();
            EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status));
            const plat::Json envelope = envelopeOn(answer);
            ASSERT_TRUE(envelope.is_object()) << answer;
            EXPECT_EQ(envelope.value("errorCode", 0), c.status);
            EXPECT_EQ(envelope["responseInfo"].value("responseCode", ""), std::to_string(c.status));
            message[norwegian] = envelope["responseInfo"].value("responseMessage", "");
            EXPECT_FALSE(message[norwegian].empty());
        }
        if (c.worded) {
            EXPECT_EQ(message[0] != message[1], *c.worded) << message[0] << " / " << message[1];
        }
    }
}

// A worker whose task fails outside the route still answers (500 in the envelope), and the
// service goes on serving.
TEST_F(LocalServiceTest, AWorkerThatFailsOutsideTheRouteAnswers500AndServingGoesOn) {
    const detail::KeyPtr key = detail::generateKey(LocalService::KeyType::EcP256);
    const detail::CertPtr cert = detail::makeCertificate(key.get());
    LocalService::Options options;
    options.workerThreads = 1;
    const auto server = detail::HttpsServer::listen(
        cert.get(), key.get(), options,
        [](Request request) {
            Reply reply = Reply::json({{"path", request.path}});
            // A reply that waits hands the worker's wait something that fails.
            if (request.path == "v1/late") reply.delaySeconds = 0.01;
            return reply;
        },
        [](double) -> bool { throw std::runtime_error("the wait failed"); });
    const auto request = [&](const char* path) {
        TlsConnection connection(server->port());
        connection.send("POST /" + std::string(kP2PBasePath) + path +
                        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}");
        return connection.answer();
    };
    for (int round = 0; round < 2; ++round) {
        const std::string failed = request("v1/late");
        EXPECT_EQ(failed.substr(0, 12), "HTTP/1.1 500");
        EXPECT_EQ(envelopeOn(failed).value("errorCode", 0), 500);
        EXPECT_EQ(request("v1/fine").substr(0, 12), "HTTP/1.1 200");
    }
    server->close();
}

// When every worker is busy and the queue is full, a request is turned away at once.
TEST_F(LocalServiceTest, AFullQueueIsAnswered503AtOnce) {
    LocalService::Options options;
    options.keyType = LocalService::KeyType::EcP256;
    options.workerThreads = 1;
    options.maxQueuedConnections = 1;
    auto running = std::make_unique<RunningService>(options);
    Reply held = Reply::json({});
    held.delaySeconds = 60;
    running->service.setCannedReply("v1/held", held);
    HttpRequest request;
    request.method = "POST";
    request.url = running->url("v1/held");
    request.body = plat::toBytes("{}");
    std::vector<HttpResult> results;
    const auto keep = [&](const HttpResult& r) { results.push_back(r); };
    HttpClient::sendAsync(request, running->trustsOwnCertificate(), keep);
    ASSERT_TRUE(tovan::test::runMainUntil([&] { return running->service.requestCount() == 1; }));
    // One of these two waits in the queue, the other finds it full.
    HttpClient::sendAsync(request, running->trustsOwnCertificate(), keep);
    HttpClient::sendAsync(request, running->trustsOwnCertificate(), keep);
    ASSERT_TRUE(plat::RunLoop::main().runUntil([&] { return !results.empty(); }, 10.0));
    ASSERT_TRUE(results[0].ok());
    EXPECT_EQ(results[0].response.statusCode, 503);
    running.reset();
    ASSERT_TRUE(plat::RunLoop::main().runUntil([&] { return results.size() == 3; }, 10.0));
}

// Only forward-secret AEAD suites: TLS 1.3, and on TLS 1.2 ECDHE with GCM or ChaCha20; a client
// that offers nothing else on TLS 1.2 is refused.
TEST_F(LocalServiceTest, OnlyForwardSecretAeadSuitesAreOffered) {
    RunningService running;
    const struct {
        const char* ciphers;
        int version;
    } cases[] = {
        {"ECDHE-RSA-AES128-GCM-SHA256", TLS1_2_VERSION},
        {"ECDHE-RSA-AES256-GCM-SHA384", TLS1_2_VERSION},
        {"ECDHE-RSA-CHACHA20-POLY1305", TLS1_2_VERSION},
        {"AES128-GCM-SHA256", 0},       // static RSA key exchange
        {"AES256-SHA256", 0},
        {"AES128-SHA", 0},              // CBC with SHA-1
        {"ECDHE-RSA-AES128-SHA", 0},
        {"ECDHE-RSA-AES256-SHA384", 0},  // CBC
        {"DHE-RSA-AES128-GCM-SHA256", 0},
    };
    for (const auto& c : cases) {
        TlsConnection connection(running.service.port(), c.ciphers);
        EXPECT_EQ(connection.version(), c.version) << c.ciphers;
    }
    EXPECT_EQ(TlsConnection(running.service.port()).version(), TLS1_3_VERSION);
}

// A connection that finished its handshake and then sends no request, or stops in the middle of
// its body, is answered 408 and closed, not kept open: at the head's deadline and the read
// time-out, or long before those at the end of a window in which it sent below the minimum rate.
TEST_F(LocalServiceTest, AStalledConnectionIsAnswered408AtItsDeadlineOrBelowTheMinimumRate) {
    struct Case {
        const char* name;
        double deadlineSeconds;
        double rateWindowSeconds;
    };
    for (const Case& c : {Case{"deadlines", 1, 600}, Case{"minimum rate", 60, 1}}) {
        SCOPED_TRACE(c.name);
        LocalService::Options options;
        options.keyType = LocalService::KeyType::EcP256;
        options.headerDeadlineSeconds = c.deadlineSeconds;
        options.readTimeoutSeconds = static_cast<int>(c.deadlineSeconds);
        options.bodyDeadlineSeconds = 60;
        options.rateWindowSeconds = c.rateWindowSeconds;
        RunningService running(options);
        TlsConnection idle(running.service.port(), nullptr, nullptr, kOtherClient);
        TlsConnection stalled(running.service.port(), nullptr, nullptr, kOtherClient);
        ASSERT_TRUE(stalled.send("POST /" + std::string(kP2PBasePath) +
                                 "v1/unknown HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n\r\n{"));
        // Each read gives up after 10 s: a connection kept open answers nothing.
        EXPECT_EQ(idle.answer().rfind("HTTP/1.1 408", 0), 0u);
        EXPECT_EQ(stalled.answer().rfind("HTTP/1.1 408", 0), 0u);
    }
}

// Stopping drops connected clients at once instead of waiting out their time-outs.
TEST_F(LocalServiceTest, StopsPromptlyWithSlowClientsConnected) {
    LocalService::Options options;
    options.readTimeoutSeconds = 60;
    options.headerDeadlineSeconds = 60;
    auto running = std::make_unique<RunningService>(options);
    std::vector<std::unique_ptr<TrickleClient>> clients;
    for (int i = 0; i < 6; ++i) {
        clients.push_back(std::make_unique<TrickleClient>(running->service.port()));
        ASSERT_TRUE(clients.back()->connected());
        clients.back()->trickleAndWatch(0);
    }
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        running->service.stop();
        stopped = true;
    });
    // Far inside the clients' 60 s: only a stop that cuts them ends in time.
    ASSERT_TRUE(plat::RunLoop::main().runUntil([&] { return stopped.load(); }, 20.0));
    stopper.join();
    for (auto& client : clients) EXPECT_TRUE(client->trickleAndWatch(5)) << "hung up on";
}

// A multipart body is none the operator reads: a clear refusal before any of it is read.
TEST_F(LocalServiceTest, MultipartRequestsAreRefusedWithUnsupportedMediaType) {
    RunningService running;
    bool handled = false;
    running.service.setRoute("v1/upload", [&](const Request&) {
        handled = true;
        return Reply::json({});
    }, RouteAccess::Open);
    HttpRequest request;
    request.method = "POST";
    request.url = running.url("v1/upload");
    request.headers = {{"Content-Type", "multipart/form-data; boundary=XyZ"}};
    request.body = plat::toBytes("--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XyZ--\r\n");
    const HttpResult result = HttpClient::sendBlocking(request, running.trustsOwnCertificate());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.response.statusCode, 415);
    const auto body = plat::Json::parse(plat::toString(result.response.body), nullptr, false);
    EXPECT_EQ(body.value("errorCode", 0), 415);
    EXPECT_FALSE(handled);
}

}  // namespace
}  // namespace tovan::service
