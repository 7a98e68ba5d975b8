// The data-handler road against the local service: both accessors, pinning, failures.
#include "core/net/DataHandler.h"

#include <thread>

#include <gtest/gtest.h>

#include "core/net/BaseDataHandler.h"
#include "core/net/SynchronousDataHandler.h"
#include "core/net/WebServiceHandler.h"
#include "platform/net/Reachability.h"
#include "tests/core/net/PinnedService.h"

namespace tovan {
namespace {

// Keeps the JSON it is handed unread, so a test can compare exactly what was applied; it stays
// null as long as nothing is.
class Model : public iSerializableProtocol {
public:
    plat::Json received;
    plat::Json readObject(const plat::Json&) override { return plat::Json::object(); }
    void writeToObjectWithParams(const plat::Json& json, const plat::Json&) override { received = json; }
};

struct HandlerOutcome {
    bool called = false;
    int64_t status = 0;
    std::optional<std::string> body;
};

class DataHandlerTest : public test::PinnedServiceTest {
protected:
    // Posts through DataHandler and pumps the main loop until the answer is in. The handler is a
    // temporary that is gone before the answer comes, so the running request must not depend on
    // it. The completion writes to a local by reference, which is why the wait has to succeed
    // before returning.
    HandlerOutcome postAsync(const std::string& path, std::optional<std::string> body = std::string("{\"tokenID\":\"t\"}")) {
        HandlerOutcome outcome;
        DataHandler().sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(
            url(path), {{"Authorization", "Token t"}}, body, [&](int64_t status, std::optional<std::string> text) {
                outcome = {true, status, std::move(text)};
            });
        EXPECT_FALSE(outcome.called);  // never inline while online
        EXPECT_TRUE(test::runMainUntil([&] { return outcome.called; }));
        return outcome;
    }
    // Posts through the blocking accessor, which completes before it returns, so no loop is pumped
    // here. The time-out is a parameter so that a test can keep it short.
    HandlerOutcome postBlocking(const std::string& path, double timeOut = 60) {
        HandlerOutcome outcome;
        SynchronousDataHandler accessor;
        accessor.timeOut = timeOut;
        accessor.sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(
            url(path), {}, std::string("{\"tokenID\":\"t\"}"),
            [&](int64_t status, std::optional<std::string> text) { outcome = {true, status, std::move(text)}; });
        EXPECT_TRUE(outcome.called);  // before the call returned
        return outcome;
    }
    // Passes no serializer, so these tests also cover responseForReply working without one.
    static std::shared_ptr<Response> envelope(const HandlerOutcome& outcome, std::shared_ptr<Model> model) {
        return BaseDataHandler::responseForReply(outcome.status, outcome.body, std::move(model), nullptr, nullptr);
    }
};

TEST_F(DataHandlerTest, PinnedPostSucceedsAndBothShapesParse) {
    auto outcome = postAsync("echo");
    EXPECT_EQ(outcome.status, 200);
    EXPECT_TRUE(AppDelegate::sharedDelegate().isCertificatePinningSuccess);
    auto model = std::make_shared<Model>();
    auto response = envelope(outcome, model);
    EXPECT_TRUE(response->isSuccess());
    // The echoed body comes back as a string inside the result, with its quotes intact, which
    // shows that it was not altered on the way.
    EXPECT_EQ(model->received, (plat::Json{{"received", "{\"tokenID\":\"t\"}"}}));

    const auto log = service().requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].header("Content-Type"), "application/json");
    EXPECT_EQ(log[0].header("Accept"), "application/json");
    EXPECT_EQ(log[0].header("Authorization"), "Token t");
    // {"tokenID":"t"} is 15 bytes long.
    EXPECT_EQ(log[0].header("Content-Length"), "15");

    auto oldModel = std::make_shared<Model>();
    // Sent to a second path whose reply must end in the same envelope: success, code 9000 and a
    // filled model. Callers then need not know which shape the service used.
    auto old = envelope(postAsync("old"), oldModel);
    EXPECT_TRUE(old->isSuccess());
    EXPECT_EQ(old->responseInfo->responseCode, "9000");
    EXPECT_EQ(oldModel->received["name"], "Kari");
}

TEST_F(DataHandlerTest, BlockingAccessorIsPinnedToo) {
    auto outcome = postBlocking("echo");
    EXPECT_EQ(outcome.status, 200);
    EXPECT_TRUE(envelope(outcome, std::make_shared<Model>())->isSuccess());

    // Lock-screen payments call it from a thread of their own; it completes there.
    HandlerOutcome fromThread;
    std::thread::id completedOn;
    std::thread worker([&] {
        SynchronousDataHandler().sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(
            url("echo"), {}, std::string("{}"), [&](int64_t status, std::optional<std::string> body) {
                fromThread = {true, status, std::move(body)};
                completedOn = std::this_thread::get_id();
            });
    });
    // Read before join(), because a joined thread no longer has an id and the comparison would
    // fail.
    const auto workerId = worker.get_id();
    // Joining also makes the worker's writes to fromThread and completedOn visible here, so they
    // need no lock.
    worker.join();
    EXPECT_EQ(fromThread.status, 200);
    EXPECT_EQ(completedOn, workerId);
    // One request from postBlocking and one from the worker thread.
    EXPECT_EQ(service().requestCount(), 2u);
}

TEST_F(DataHandlerTest, ServerWithoutThePinnedKeyIsRefusedBeforeTheBodyIsSent) {
    // An RSA key other than the pinned one and a key of another type must both be refused, so the
    // check cannot rest on the key type alone.
    for (auto keyType : {service::LocalService::KeyType::Rsa2048, service::LocalService::KeyType::EcP256}) {
        SCOPED_TRACE(keyType == service::LocalService::KeyType::Rsa2048 ? "other RSA key" : "EC key");
        test::RunningService impostor({keyType, ""});
        const std::string target = impostor.url("echo");

        HandlerOutcome async;
        DataHandler().sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(
            target, {}, std::string("{\"pin\":\"1234\"}"),
            [&](int64_t status, std::optional<std::string> body) { async = {true, status, std::move(body)}; });
        ASSERT_TRUE(test::runMainUntil([&] { return async.called; }));
        // Unlike ConnectionUtility, which stays silent on a refused pin, this road calls its
        // completion with a status that maps to CE_1012.
        EXPECT_EQ(async.status, plat::net::UrlError::kUserCancelledAuthentication);
        EXPECT_FALSE(AppDelegate::sharedDelegate().isCertificatePinningSuccess);
        EXPECT_EQ(envelope(async, std::make_shared<Model>())->responseInfo->clientErrorCode, "CE_1012");

        // Raised again so that the false below is the blocking accessor's own doing and not left
        // over from the first call.
        AppDelegate::sharedDelegate().isCertificatePinningSuccess = true;
        HandlerOutcome blocking;
        SynchronousDataHandler().sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(
            target, {}, std::string("{\"pin\":\"1234\"}"),
            [&](int64_t status, std::optional<std::string> body) { blocking = {true, status, std::move(body)}; });
        EXPECT_EQ(blocking.status, plat::net::UrlError::kUserCancelledAuthentication);
        EXPECT_FALSE(AppDelegate::sharedDelegate().isCertificatePinningSuccess);

        // Neither accessor got a request through, so the body with the PIN never reached the
        // impostor.
        EXPECT_EQ(impostor.service.requestCount(), 0u);
    }
}

TEST_F(DataHandlerTest, TimeOutGivesItsCode) {
    service::Reply slow = service::Reply::json({{"errorCode", "9000"}});
    // Far longer than the one-second time-outs used below, so the time-out is sure to come before
    // the answer.
    slow.delaySeconds = 30;
    service().setCannedReply("slow", slow);

    auto handler = std::make_shared<WebServiceHandler>();
    handler->timeOut = 1;
    HandlerOutcome async;
    handler->invokeRestfulPostWebServiceWithRequestURLWithHeadersAndRequestBodyCompletionHandler(
        url("slow"), {}, std::string("{}"),
        [&](int64_t status, std::optional<std::string> body) { async = {true, status, std::move(body)}; });
    handler.reset();  // the running request keeps its handler
    ASSERT_TRUE(test::runMainUntil([&] { return async.called; }));
    EXPECT_EQ(async.status, plat::net::UrlError::kTimedOut);
    EXPECT_EQ(envelope(async, std::make_shared<Model>())->responseInfo->clientErrorCode, "CE_1001");

    // The blocking accessor takes its time-out from its own field and must end with the same code
    // as the asynchronous one.
    auto blocking = postBlocking("slow", 1);
    EXPECT_EQ(blocking.status, plat::net::UrlError::kTimedOut);
    EXPECT_EQ(envelope(blocking, std::make_shared<Model>())->responseInfo->clientErrorCode, "CE_1001");
}

TEST_F(DataHandlerTest, ServerFailuresGiveTheirClientCodes) {
    // The body claims success, so the expected CE_1000 can come from the 503 alone.
    service().setCannedReply("down", service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}}, 503));
    service().setCannedReply("html", {200, "<html>maintenance</html>", {{"Content-Type", "text/html"}}});
    // The long filler gives the body enough length to be cut off partway; the exchange then counts
    // as a lost connection, CE_1005, and not as unreadable JSON.
    service::Reply dropped = service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}, {"result", {{"x", std::string(4000, 'x')}}}});
    dropped.closeMidBody = true;
    service().setCannedReply("dropped", dropped);
    // Well-formed, but nested too deep to read.
    service::Reply deep;
    // The 200,000 opening brackets are all closed again, so the depth is what makes this
    // unreadable and not a syntax error.
    deep.body = R"({"responseInfo":{"responseCode":"9000"},"result":)" + std::string(200000, '[') +
                std::string(200000, ']') + "}";
    service().setCannedReply("deep", deep);

    struct Case {
        const char* path;
        const char* clientCode;
    };
    for (const Case& c : {Case{"down", "CE_1000"}, Case{"html", "CE_999"}, Case{"dropped", "CE_1005"},
                         Case{"deep", "CE_999"}}) {
        SCOPED_TRACE(c.path);
        // Both accessors run before the loop body starts, and their results must agree on the
        // client code for every path.
        for (const HandlerOutcome& outcome : {postAsync(c.path), postBlocking(c.path)}) {
            // A new model for each outcome, so one accessor's result cannot hide behind the
            // other's.
            auto model = std::make_shared<Model>();
            auto response = envelope(outcome, model);
            EXPECT_EQ(response->responseInfo->clientErrorCode, c.clientCode);
            EXPECT_FALSE(response->isSuccess());
            EXPECT_TRUE(model->received.is_null());  // nothing applied
        }
    }
    // The handler passes the HTTP status on as it is; turning it into a client code is left to
    // responseForReply.
    EXPECT_EQ(postAsync("down").status, 503);
}

TEST_F(DataHandlerTest, OfflineMarkers) {
    plat::net::Reachability::setReachable(false);
    HandlerOutcome async;
    DataHandler().sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(
        url("echo"), {}, std::string("{}"),
        [&](int64_t status, std::optional<std::string> body) { async = {true, status, std::move(body)}; });
    // Called already, without pumping the loop: offline, this accessor answers inline, while
    // online it never does. A caller must be ready for its completion to run before the call
    // returns.
    ASSERT_TRUE(async.called);
    EXPECT_EQ(envelope(async, std::make_shared<Model>())->responseInfo->clientErrorCode, "CE_1234");

    // The blocking accessor makes no network test of its own: the platform's offline code,
    // which says the same.
    auto blocking = postBlocking("echo");
    EXPECT_EQ(blocking.status, plat::net::UrlError::kNotConnectedToInternet);
    EXPECT_EQ(envelope(blocking, std::make_shared<Model>())->responseInfo->clientErrorCode, "CE_1234");
    // Being offline is noticed before anything is sent, on both roads.
    EXPECT_EQ(service().requestCount(), 0u);
}

}  // namespace
}  // namespace tovan
