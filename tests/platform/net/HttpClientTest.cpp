/*
 * Runs the HTTP client against a local TLS service and checks both ends of each exchange: the
 * result the caller gets and, in most cases, what the service logged or counted. A request is
 * built with a shared helper, then sent asynchronously while the main run loop is turned, or
 * blocking on the calling thread. In between, a trust hook sees the server's leaf certificate and
 * decides whether the request may go out. Reachability, the notification centre and the default
 * thread attributes are shared by the whole process, so a case that changes them also restores
 * them.
 */
#include "platform/net/HttpClient.h"

#include <atomic>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <pthread.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "platform/base/NotificationCenter.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/net/Reachability.h"
#include "tests/support/LocalService.h"
#include "tests/support/RefusingDoor.h"

namespace plat::net {
namespace {

using tovan::service::LocalService;
using tovan::service::Reply;
using tovan::test::RunningService;

// Fixture on top of the local service: `running` and `service()` come from the base class, while
// the helpers here build a request, send it through the main loop and reduce its result to one
// number.
class HttpClientTest : public tovan::test::LocalServiceTest {
protected:
    // The body is set even when the text is empty, so a caller that wants no body at all has to
    // reset it. The URL points at the fixture's own service; cases aimed at another server
    // overwrite it afterwards.
    HttpRequest post(const std::string& path, const std::string& body) {
        HttpRequest request;
        request.method = "POST";
        request.url = running->url(path);
        request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
        request.body = toBytes(body);
        return request;
    }

    // Sends on the main loop's behalf and runs the loop until the completion arrives.
    HttpResult send(const HttpRequest& request, TrustHook hook) {
        // The completion writes into this local by reference, so the loop is turned here until it
        // has arrived; sendAsync itself returns before there is a result.
        std::optional<HttpResult> result;
        HttpClient::sendAsync(request, std::move(hook), [&](const HttpResult& r) { result = r; });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return result.has_value(); }, 10.0));
        // If ten seconds pass without a completion, the expectation above records the failure and
        // the caller gets a result that carries an error, instead of an empty optional being read.
        return result.value_or(HttpResult{{}, HttpError{}});
    }

    // Zero stands for success, which lets the case tables below list successes and failures in one
    // column.
    static int errorCode(const HttpResult& result) { return result.error ? result.error->code : 0; }
};

TEST_F(HttpClientTest, PostWithAcceptedCertificateReachesTheServiceWithHeadersAndBody) {
    service().setRoute("v1/echo", [](const tovan::service::Request& r) {
        Reply reply = Reply::json({{"responseCode", "9000"}, {"echo", r.body}});
        reply.headers = {{"X-Reply", "yes"}};
        return reply;
    }, tovan::service::RouteAccess::Open);
    HttpRequest request = post("v1/echo", "{\"a\":\"\xC3\xA6\"}");  // æ takes two bytes
    // The length counts bytes, not characters: six before the æ, two for the æ and two after it
    // make 10, where a count of characters would give 9.
    request.headers.emplace_back("Content-Length", "10");
    request.headers.emplace_back("Authorization", "Token abc");

    bool hookOnMain = false;
    auto accepts = running->trustsOwnCertificate();
    // The certificate check is wrapped so that the thread it runs on can be recorded; the decision
    // itself is still that of the service's own hook.
    HttpResult result = send(request, [&](const Bytes& leaf) {
        hookOnMain = RunLoop::main().isMainThread();
        return accepts(leaf);
    });

    ASSERT_TRUE(result.ok()) << result.error->text;
    EXPECT_TRUE(hookOnMain);
    EXPECT_EQ(result.response.statusCode, 200);
    // The service wrote the name as X-Reply, so finding it in lower case also shows that the
    // lookup ignores case.
    EXPECT_EQ(headerValue(result.response.headers, "x-reply"), "yes");
    EXPECT_EQ(Json::parse(toString(result.response.body))["echo"], "{\"a\":\"\xC3\xA6\"}");

    auto log = service().requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].basePath, "p2pMobileWebService/");
    EXPECT_EQ(log[0].path, "v1/echo");
    EXPECT_EQ(log[0].body, "{\"a\":\"\xC3\xA6\"}");
    EXPECT_EQ(log[0].header("Content-Length"), "10");
    EXPECT_EQ(log[0].header("Content-Type"), "application/json");
    EXPECT_EQ(log[0].header("Authorization"), "Token abc");
    // Empty here stands for a header that was not sent: the client must not add an Expect header
    // of its own.
    EXPECT_EQ(log[0].header("Expect"), "");
}

TEST_F(HttpClientTest, RequestWithoutBodySendsNoContentLength) {
    HttpRequest request = post("v1/anything", "");
    // Dropping the body differs from sending an empty one: with no body there must be no
    // Content-Length either, although the method is still POST.
    request.body.reset();
    HttpResult result = send(request, running->trustsOwnCertificate());
    ASSERT_TRUE(result.ok());
    auto log = service().requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].header("Content-Length"), "");
}

TEST_F(HttpClientTest, RefusedCertificateAbortsBeforeAnyRequestByte) {
    HttpResult result = send(post("v1/echo", "{}"), [](const Bytes&) { return false; });
    EXPECT_EQ(errorCode(result), UrlError::kUserCancelledAuthentication);
    // The count shows when the hook is asked: had the request been written before the verdict, the
    // service would have counted it.
    EXPECT_EQ(service().requestCount(), 0u);
}

// A hook that accepts any RSA key: the shape of a pinning check that decodes the key.
bool leafHasRsaKey(const Bytes& der) {
    // d2i_X509 moves the pointer it is given past the bytes it has read, so it gets a copy and the
    // buffer's own pointer stays as it was.
    const unsigned char* in = der.data();
    X509* cert = d2i_X509(nullptr, &in, static_cast<long>(der.size()));
    if (!cert) return false;
    // This returns a reference of its own, to be freed apart from the certificate, or null if the
    // key cannot be decoded. The test below therefore checks for null first; EVP_PKEY_free accepts
    // null.
    EVP_PKEY* key = X509_get_pubkey(cert);
    bool rsa = key && EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA;
    EVP_PKEY_free(key);
    X509_free(cert);
    return rsa;
}

TEST_F(HttpClientTest, HookDecidesByTheLeafKeyType) {
    struct Case {
        LocalService::KeyType type;
        int expectedError;
    };
    for (Case c : {Case{LocalService::KeyType::Rsa2048, 0},
                   Case{LocalService::KeyType::EcP256, UrlError::kUserCancelledAuthentication}}) {
        // Each case starts a service of its own with the wanted key type. The request must then be
        // pointed at it, because the helper fills in the address of the fixture's service, and the
        // count is read from this one too.
        RunningService other(LocalService::Options{c.type, {}});
        HttpRequest request = post("v1/x", "{}");
        request.url = other.url("v1/x");
        HttpResult result = send(request, leafHasRsaKey);
        EXPECT_EQ(errorCode(result), c.expectedError);
        EXPECT_EQ(other.service.requestCount(), c.expectedError == 0 ? 1u : 0u);
    }
}

TEST_F(HttpClientTest, EveryRequestOpensAndJudgesAConnectionOfItsOwn) {
    // These requests name no session trust, so none may resume an earlier session: three requests
    // must give three judgements.
    int judged = 0;
    auto accepts = running->trustsOwnCertificate();
    for (int i = 0; i < 3; ++i) {
        HttpResult result = send(post("v1/x", "{}"), [&](const Bytes& leaf) {
            ++judged;
            return accepts(leaf);
        });
        EXPECT_TRUE(result.ok());
    }
    EXPECT_EQ(judged, 3);
}

// A connection resumes only a session its trust's hook accepted: requests naming one trust are
// judged once, one naming another is judged again, and a session whose server the hook refused
// is never kept.
TEST_F(HttpClientTest, RequestsNamingOneTrustResumeTheSessionItsHookAccepted) {
    int judged = 0;
    auto accepts = running->trustsOwnCertificate();
    // Sends one request under the given trust name. The counter goes up whenever the hook is
    // asked, whatever it answers, so an unchanged count means that a session was resumed.
    const auto sendUnder = [&](const std::string& trust, bool accept) {
        HttpRequest request = post("v1/x", "{}");
        request.sessionTrust = trust;
        return send(request, [&, accept](const Bytes& leaf) {
            ++judged;
            return accept && accepts(leaf);
        });
    };
    // Refusing twice under the same name must ask the hook twice. A session kept after the first
    // refusal would let the second request through unjudged, and the count would stop at 1.
    EXPECT_EQ(errorCode(sendUnder("refused", false)), UrlError::kUserCancelledAuthentication);
    EXPECT_EQ(errorCode(sendUnder("refused", false)), UrlError::kUserCancelledAuthentication);
    EXPECT_EQ(judged, 2);
    // Only the first of the three is judged, which takes the count from 2 to 3; the other two
    // resume its session. The new name further down brings it to 4.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(sendUnder("pinned", true).ok());
    EXPECT_EQ(judged, 3);
    EXPECT_TRUE(sendUnder("other", true).ok());
    EXPECT_EQ(judged, 4);
}

TEST_F(HttpClientTest, SlowReplyTimesOut) {
    Reply slow = Reply::json({{"responseCode", "9000"}});
    // The reply comes after 2 seconds and the request waits 0.5, so the time limit runs out well
    // before there is anything to read.
    slow.delaySeconds = 2;
    service().setCannedReply("v1/slow", slow);
    HttpRequest request = post("v1/slow", "{}");
    request.timeoutSeconds = 0.5;
    EXPECT_EQ(errorCode(send(request, running->trustsOwnCertificate())), UrlError::kTimedOut);
}

TEST_F(HttpClientTest, OfflineFailsWithoutContactingTheServerAndNeverInline) {
    std::vector<Json> changes;
    // The observer is registered under this fixture and writes to a local vector, so it has to be
    // removed before the test returns.
    NotificationCenter::defaultCenter().addObserver(this, kReachabilityChangedNotification,
                                                    [&](const Notification& n) { changes.push_back(n.userInfo); });
    Reachability::setReachable(false);
    // Setting the same state again must not notify: together with the return to reachable at the
    // end, exactly two changes are expected.
    Reachability::setReachable(false);
    EXPECT_FALSE(Reachability::isReachable());

    bool called = false;
    std::optional<HttpResult> result;
    HttpClient::sendAsync(post("v1/x", "{}"), running->trustsOwnCertificate(), [&](const HttpResult& r) {
        called = true;
        result = r;
    });
    // The failure is known at once, yet the completion must wait for a turn of the loop, so that
    // callers are not called back while still inside sendAsync.
    EXPECT_FALSE(called);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return called; }, 10.0));
    EXPECT_EQ(errorCode(*result), UrlError::kNotConnectedToInternet);
    // A blocking request has no completion to put off and returns the same error directly.
    EXPECT_EQ(errorCode(HttpClient::sendBlocking(post("v1/x", "{}"), running->trustsOwnCertificate())),
              UrlError::kNotConnectedToInternet);
    EXPECT_EQ(service().requestCount(), 0u);

    Reachability::setReachable(true);
    EXPECT_TRUE(send(post("v1/x", "{}"), running->trustsOwnCertificate()).ok());
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0]["reachable"], false);
    EXPECT_EQ(changes[1]["reachable"], true);
    NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(HttpClientTest, ResetMakesTheNetworkReachableAgain) {
    Reachability::setReachable(false);
    ProcessState::resetAll();
    EXPECT_TRUE(Reachability::isReachable());
}

TEST_F(HttpClientTest, StatusOtherThan200PassesThroughWithItsBody) {
    Reply unavailable;
    unavailable.status = 503;
    unavailable.body = "down";
    unavailable.headers = {{"Content-Type", "text/plain"}};
    service().setCannedReply("v1/down", unavailable);

    HttpResult down = send(post("v1/down", "{}"), running->trustsOwnCertificate());
    // A status such as 503 is still a complete answer, so the result holds no error and callers
    // have to look at the status code themselves.
    ASSERT_TRUE(down.ok());
    EXPECT_EQ(down.response.statusCode, 503);
    EXPECT_EQ(toString(down.response.body), "down");
    EXPECT_EQ(headerValue(down.response.headers, "Content-Type"), "text/plain");

    HttpResult unknown = send(post("v1/no/such/route", "{}"), running->trustsOwnCertificate());
    ASSERT_TRUE(unknown.ok());
    EXPECT_EQ(unknown.response.statusCode, 404);
    EXPECT_TRUE(Json::parse(toString(unknown.response.body)).is_object());
}

TEST_F(HttpClientTest, ReplyCutOffMidBodyIsALostConnection) {
    // The padding makes the body long enough to be cut part of the way through.
    Reply cut = Reply::json({{"responseCode", "9000"}, {"padding", std::string(200, 'x')}});
    cut.closeMidBody = true;
    service().setCannedReply("v1/cut", cut);
    EXPECT_EQ(errorCode(send(post("v1/cut", "{}"), running->trustsOwnCertificate())),
              UrlError::kNetworkConnectionLost);
}

// A connection reset before the server answered any TLS byte carried nothing of the request, so
// an asynchronous request opens another, a few times in all with a short pause; anything the
// server answered (a reply cut off, a certificate the hook refuses) is final, and a blocking
// request, which may run on the main thread, never waits to open again.
TEST_F(HttpClientTest, AConnectionRefusedBeforeTlsIsOpenedAgainAFewTimes) {
    Reply cut = Reply::json({{"responseCode", "9000"}, {"padding", std::string(200, 'x')}});
    cut.closeMidBody = true;
    service().setCannedReply("v1/cut", cut);
    // `refused` is how many connections the door turns away before it lets one through,
    // `connections` how many it saw in all, and `reached` how many requests got to the service. In
    // the first case two are refused and the third passes: 3 connections, 1 request, error 0.
    struct Case {
        const char* name;
        int refused;
        const char* path;
        bool trusted;
        bool blocking;
        int error;
        int connections;
        size_t reached;
    };
    const Case cases[] = {
        {"refused twice: the third connection is answered", 2, "v1/x", true, false, 0, 3, 1},
        {"refused at every try: three connections, then the failure", 100, "v1/x", true, false,
         UrlError::kSecureConnectionFailed, 3, 0},
        {"a reply cut off after the request reached the service", 0, "v1/cut", true, false,
         UrlError::kNetworkConnectionLost, 1, 1},
        {"a refused certificate", 0, "v1/x", false, false, UrlError::kUserCancelledAuthentication, 1, 0},
        {"a blocking request refused once", 1, "v1/x", true, true, UrlError::kSecureConnectionFailed, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The service lives through all the cases and keeps counting, so each case compares with
        // the count at its start. The door is made anew per case and starts from zero.
        const size_t before = service().requestCount();
        tovan::test::RefusingDoor door(service().port(), c.refused);
        ASSERT_NE(door.port(), 0);
        HttpRequest request = post(c.path, "{}");
        // The request goes to the door's port instead of the service's, so that the door can count
        // and refuse connections on the way.
        request.url = "https://127.0.0.1:" + std::to_string(door.port()) + "/p2pMobileWebService/" + c.path;
        // The first arm is wrapped because both arms of the conditional need a common type; the
        // refusing lambda then converts to TrustHook.
        TrustHook hook = c.trusted ? TrustHook(running->trustsOwnCertificate()) : [](const Bytes&) { return false; };
        const HttpResult result = c.blocking ? HttpClient::sendBlocking(request, hook) : send(request, hook);
        EXPECT_EQ(errorCode(result), c.error) << (result.error ? result.error->text : "");
        EXPECT_EQ(door.connections(), c.connections);
        EXPECT_EQ(service().requestCount() - before, c.reached) << "nothing is sent twice";
    }
}

TEST_F(HttpClientTest, NothingListeningIsCannotConnect) {
    // The URL is taken while the service still runs; once it has stopped, nothing listens on that
    // port.
    HttpRequest request = post("v1/x", "{}");
    service().stop();
    EXPECT_EQ(errorCode(send(request, running->trustsOwnCertificate())), UrlError::kCannotConnectToHost);
}

TEST_F(HttpClientTest, BlockingRequestRunsEntirelyOnTheCallingThread) {
    std::atomic<bool> hookOnCaller{false};
    HttpResult result;
    auto accepts = running->trustsOwnCertificate();
    std::thread worker([&] {
        auto self = std::this_thread::get_id();
        result = HttpClient::sendBlocking(post("v1/x", "{}"), [&](const Bytes& leaf) {
            hookOnCaller = std::this_thread::get_id() == self;
            return accepts(leaf);
        });
    });
    // The result is written by the worker without a lock, so it may be read only after the join.
    worker.join();
    ASSERT_TRUE(result.ok());
    // No route was set for this path, so a 404 is the expected answer and shows that the request
    // got all the way to the service.
    EXPECT_EQ(result.response.statusCode, 404);
    EXPECT_TRUE(hookOnCaller);
    EXPECT_EQ(service().requestCount(), 1u);
}

// Nothing goes out in clear or to an unjudged server: refused before any connection, so a
// plain listener on the port sees no one knock, blocking and asynchronous alike.
TEST_F(HttpClientTest, RequestInClearOrWithoutTrustHookIsRefusedBeforeConnecting) {
    // Non-blocking, so that the accept at the end returns at once with an error when no connection
    // is waiting, instead of hanging the test.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port was left at zero, which lets the system choose a free one; getsockname then reads
    // back which it was.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string plain = "127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v1/x";

    bool hookAsked = false;
    // The assignment both records the call and yields true, so this hook would accept any server:
    // a refusal below cannot have come from its answer.
    const TrustHook hook = [&](const Bytes&) { return hookAsked = true; };
    struct Case {
        std::string url;
        bool withHook;
        int code;
    };
    // With a hook, the scheme decides: http in either case of letters, ftp, or none at all is
    // unsupported. Without one, even an https URL is refused, including that of the running
    // service, which would have answered.
    const std::vector<Case> cases = {
        {"http://" + plain, true, UrlError::kUnsupportedURL},
        {"HTTP://" + plain, true, UrlError::kUnsupportedURL},
        {"ftp://" + plain, true, UrlError::kUnsupportedURL},
        {plain, true, UrlError::kUnsupportedURL},
        {"https://" + plain, false, UrlError::kUserCancelledAuthentication},
        {running->url("v1/x"), false, UrlError::kUserCancelledAuthentication},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + (c.withHook ? " with hook" : " without hook"));
        HttpRequest request = post("v1/x", "{\"pin\":\"1234\"}");
        request.url = c.url;
        EXPECT_EQ(errorCode(HttpClient::sendBlocking(request, c.withHook ? hook : nullptr)), c.code);
        EXPECT_EQ(errorCode(send(request, c.withHook ? hook : nullptr)), c.code);
    }
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0);  // nobody connected
    EXPECT_FALSE(hookAsked);
    EXPECT_EQ(service().requestCount(), 0u);
    ::close(listener);
}

TEST_F(HttpClientTest, HeaderWithLineBreakIsRefusedUnsent) {
    HttpRequest request = post("v1/x", "{}");
    // Sent as it stands, the line break would end this header and turn the rest of the value into
    // a second header, X-Other.
    request.headers.emplace_back("X-Injected", "a\r\nX-Other: b");
    EXPECT_EQ(errorCode(HttpClient::sendBlocking(request, running->trustsOwnCertificate())), UrlError::kUnknown);
    EXPECT_EQ(service().requestCount(), 0u);
}

// A reset of the process state, or the program's own stop at its end, cancels a request in
// flight: when it returns, the thread that ran the request has ended (nothing is in flight
// any more, without turning the main loop), and the completion is dropped. A request sent
// afterwards runs as usual.
TEST_F(HttpClientTest, ResetOrCancelAllEndsARequestInFlightAndDropsItsCompletion) {
    Reply slow = Reply::json({});
    // Far longer than the test needs to reach the cancel, so the request is still waiting for its
    // reply at that moment.
    slow.delaySeconds = 30;
    const struct {
        const char* what;
        void (*cancel)();
    } cases[] = {
        {"reset", [] { ProcessState::resetAll(); }},
        {"cancel all", [] { HttpClient::cancelAll(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        service().setCannedReply("v1/slow", slow);
        const size_t before = service().requestCount();
        bool called = false;
        HttpClient::sendAsync(post("v1/slow", "{}"), running->trustsOwnCertificate(),
                              [&](const HttpResult&) { called = true; });
        // Waits until the service has counted the request, so the cancel meets a transfer that is
        // past its handshake and trust check, not one that has yet to start.
        ASSERT_TRUE(tovan::test::runMainUntil([&] { return service().requestCount() == before + 1; }));

        c.cancel();
        RunLoop::main().bindToCurrentThread();
        // Checked before the loop is drained: the count must already be zero when the cancel
        // returns, not fall to zero in a later turn.
        EXPECT_EQ(HttpClient::transfersInFlight(), 0);
        // Gives a completion that might still be queued its chance to run, so that the check after
        // it proves it was dropped and not merely late.
        RunLoop::main().drain();
        EXPECT_FALSE(called);

        EXPECT_TRUE(send(post("v1/x", "{}"), running->trustsOwnCertificate()).ok());
    }
}

// While it lives, no new thread of this process can start: every thread made without
// attributes of its own asks for a stack far larger than any machine can map.
class NoNewThreads {
public:
    // The default attributes belong to the whole process, so the old ones are saved first. The
    // size is shifted as a size_t because 1 << 60 does not fit an int. The call that sets the
    // default copies the attributes, so the local ones can be destroyed straight away.
    NoNewThreads() {
        pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        pthread_attr_setstacksize(&huge, size_t{1} << 60);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    // The saved defaults are put back before they are destroyed; without this, later threads made
    // with default attributes would fail to start too.
    ~NoNewThreads() {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }
    // A copy would restore and destroy the same saved attributes a second time.
    NoNewThreads(const NoNewThreads&) = delete;
    NoNewThreads& operator=(const NoNewThreads&) = delete;

private:
    pthread_attr_t saved_;
};

// A transfer whose thread cannot start was counted already: it is still answered, once, later
// and with an error, nothing went out, and it is no longer counted. The next one runs as usual.
TEST_F(HttpClientTest, TransferWhoseThreadCannotStartIsAnsweredOnceWithAnError) {
    int calls = 0;
    std::optional<HttpResult> result;
    {
        // The block limits the refusal to the call itself: threads can start again before the loop
        // is turned and the error delivered.
        NoNewThreads refusal;
        HttpClient::sendAsync(post("v1/x", "{}"), running->trustsOwnCertificate(), [&](const HttpResult& r) {
            ++calls;
            result = r;
        });
    }
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return calls > 0; }, 10.0));
    // The wait above ends at the first call; draining the loop afterwards would bring out a second
    // one, which the exact count then catches.
    RunLoop::main().drain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(errorCode(*result), UrlError::kUnknown);
    EXPECT_EQ(HttpClient::transfersInFlight(), 0);
    EXPECT_EQ(service().requestCount(), 0u);

    EXPECT_TRUE(send(post("v1/x", "{}"), running->trustsOwnCertificate()).ok());
}

TEST(HttpHeaders, HelpersMatchNamesWithoutCase) {
    HeaderList headers = {{"Content-Type", "application/json"}, {"Accept", "*/*"}};
    // An existing header keeps its place and the spelling of its name, and only its value changes;
    // a name not yet in the list is added at the end.
    setHeader(headers, "content-type", "text/plain");
    setHeader(headers, "X-New", "1");
    EXPECT_EQ(headers, (HeaderList{{"Content-Type", "text/plain"}, {"Accept", "*/*"}, {"X-New", "1"}}));
    EXPECT_EQ(headerValue(headers, "ACCEPT"), "*/*");
    EXPECT_EQ(headerValue(headers, "Missing"), "");
}

}  // namespace
}  // namespace plat::net
