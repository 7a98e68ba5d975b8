/*
 * Exercises ConnectionUtility, which sends one request at a time and reports through a completion
 * block. The first fixture covers what needs no server: the immediate offline answer and the
 * decoding of received bytes. The second talks to a local service with a pinned key and checks
 * delivery, refusal, cancellation, restart and the offline path with a loader. Those tests pump
 * the main loop until something happens, then call settle() before counting completions, so that a
 * late or repeated answer would show.
 */
#include "core/net/ConnectionUtility.h"

#include <gtest/gtest.h>

#include "core/net/UtilsRequest.h"
#include "platform/net/Reachability.h"
#include "tests/core/net/PinnedService.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

class ConnectionUtilityTest : public test::TovanTest {};

TEST_F(ConnectionUtilityTest, OfflineWithoutLoaderAnswersAtOnceAndSendsNothing) {
    plat::net::Reachability::setReachable(false);
    auto connection = std::make_shared<ConnectionUtility>(
        Utils::createPostRequestForURLStringWithRawRequestBody("https://127.0.0.1:1/p2pMobileWebService/x", "{}"));
    int calls = 0;
    std::optional<std::string> body;
    // Both flags start as true, so the false checks below prove that the completion set them.
    bool hadResponse = true;
    bool hadError = true;
    const bool started = connection->executeRequestwithoutLoaderDidSendData(
        [&](const auto& response, const auto& text, const auto& error) {
            ++calls;
            body = text;
            hadResponse = response.has_value();
            hadError = error.has_value();
        });
    // Nothing was started, yet the completion has already run, so a caller must not treat false as
    // "no answer will come".
    EXPECT_FALSE(started);
    EXPECT_EQ(calls, 1);  // before the call returned
    // Being offline is reported as a marker text in the body, with neither response nor error; a
    // caller has to compare the body to notice it.
    EXPECT_EQ(body, ConnectionUtility::kInternetNotAvailable);
    EXPECT_FALSE(hadResponse);
    EXPECT_FALSE(hadError);
    // The variant without a loader switches the flag off; the next test shows that it starts as
    // true.
    EXPECT_FALSE(connection->isActivityIndicatorRequired);
}

TEST_F(ConnectionUtilityTest, BodyTextIsEmptyOrAbsentForBadBytes) {
    ConnectionUtility connection;
    EXPECT_TRUE(connection.isActivityIndicatorRequired);
    // No data yet gives an empty string, which is distinct from the absent value given for bytes
    // that cannot be decoded.
    EXPECT_EQ(connection.body(), std::string());
    connection.data = plat::toBytes("{\"a\":\"ø\"}");
    EXPECT_EQ(connection.body(), std::string("{\"a\":\"ø\"}"));
    // 0xFF between the braces can never occur in UTF-8, so there is no text at all, not a partly
    // decoded one.
    connection.data = {0x7B, 0xFF, 0x7D};
    EXPECT_EQ(connection.body(), std::nullopt);
}

// Counts completions instead of keeping a flag, so that a second call for the same request is
// noticed.
struct Outcome {
    int calls = 0;
    std::optional<plat::net::HttpResponse> response;
    std::optional<std::string> body;
    std::optional<plat::net::HttpError> error;
};

class ConnectionUtilityNetworkTest : public test::PinnedServiceTest {
protected:
    std::shared_ptr<ConnectionUtility> connectionFor(const std::string& key, const std::string& body) {
        auto connection = std::make_shared<ConnectionUtility>();
        connection->setRequest(
            Utils::createPostRequestForURLStringWithRawRequestBody(Utils::getURLFromPlistForKey(key), body));
        return connection;
    }
    // The block holds a reference, so the Outcome must outlive any completion that can still
    // arrive.
    ConnectionUtility::CompletionBlock recordInto(Outcome& outcome) {
        return [&outcome](const auto& response, const auto& body, const auto& error) {
            ++outcome.calls;
            outcome.response = response;
            outcome.body = body;
            outcome.error = error;
        };
    }
};

TEST_F(ConnectionUtilityNetworkTest, PinnedPostDeliversResponseAndBody) {
    service().setCannedReply("login/loginP2PUser", service::Reply::json({{"errorCode", "9000"}}));
    Outcome outcome;
    // The connection is a temporary whose last visible owner is gone when this statement ends; the
    // answer must arrive even so.
    EXPECT_TRUE(connectionFor("LOGIN_P2P_USER_URL", R"({"tokenID":"tø"})")->executeRequestDidSendData(recordInto(outcome)));
    ASSERT_TRUE(test::runMainUntil([&] { return outcome.calls > 0; }));
    settle();
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.response.has_value());
    EXPECT_EQ(outcome.response->statusCode, 200);
    EXPECT_EQ(outcome.body, R"({"errorCode":"9000"})");
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_TRUE(AppDelegate::sharedDelegate().isCertificatePinningSuccess);

    const auto log = service().requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, "login/loginP2PUser");
    EXPECT_EQ(log[0].body, R"({"tokenID":"tø"})");
    // Counted in bytes: the body has 16 characters, but ø takes two bytes in UTF-8, which makes
    // 17.
    EXPECT_EQ(log[0].header("Content-Length"), "17");
    EXPECT_EQ(log[0].header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(log[0].header("User-Agent"), Utils::getAppName());
}

TEST_F(ConnectionUtilityNetworkTest, ErrorStatusIsAnOrdinaryAnswer) {
    service().setCannedReply("login/loginP2PUser", service::Reply::json({{"errorCode", "1024"}}, 500));
    Outcome outcome;
    connectionFor("LOGIN_P2P_USER_URL", "{}")->executeRequestwithoutLoaderDidSendData(recordInto(outcome));
    ASSERT_TRUE(test::runMainUntil([&] { return outcome.calls > 0; }));
    ASSERT_TRUE(outcome.response.has_value());
    EXPECT_EQ(outcome.response->statusCode, 500);
    EXPECT_EQ(outcome.body, R"({"errorCode":"1024"})");
    // A 500 arrives as a response with its body; the error argument is for exchanges that broke
    // down.
    EXPECT_FALSE(outcome.error.has_value());
}

TEST_F(ConnectionUtilityNetworkTest, RefusedPinCallsNoCompletionAndSendsNothing) {
    for (auto keyType : {service::LocalService::KeyType::Rsa2048, service::LocalService::KeyType::EcP256}) {
        test::RunningService impostor({keyType, ""});
        // Points the configured host at the impostor, so that the URL built from the key leads
        // there.
        plat::Settings::set("restHost", "127.0.0.1:" + std::to_string(impostor.service.port()));
        // Set back to true in each round, because the first round leaves it false and the wait
        // below would then end at once.
        AppDelegate::sharedDelegate().isCertificatePinningSuccess = true;
        Outcome outcome;
        EXPECT_TRUE(connectionFor("LOGIN_P2P_USER_URL", R"({"pinNumber":"secret"})")
                        ->executeRequestDidSendData(recordInto(outcome)));
        // Waits on the pinning flag because a refused pin never calls the completion, so there is
        // no other signal to wait for.
        ASSERT_TRUE(test::runMainUntil([] { return !AppDelegate::sharedDelegate().isCertificatePinningSuccess; }));
        settle();
        EXPECT_EQ(outcome.calls, 0);
        EXPECT_EQ(impostor.service.requestCount(), 0u);
    }
}

TEST_F(ConnectionUtilityNetworkTest, CancelledRequestIsNeverAnswered) {
    service::Reply slow = service::Reply::json({{"errorCode", "9000"}});
    // Keeps the answer pending long enough for the cancellation to come first.
    slow.delaySeconds = 0.5;
    service().setCannedReply("login/loginP2PUser", slow);
    Outcome outcome;
    auto connection = connectionFor("LOGIN_P2P_USER_URL", "{}");
    connection->executeRequestDidSendData(recordInto(outcome));
    // Cancelling waits until the service has the request, so the test covers an exchange under way
    // and not one that never left.
    ASSERT_TRUE(test::runMainUntil([&] { return service().requestCount() == 1; }));
    connection->removeAllConnectionWithCallbackNil();
    // Cancelling also drops the stored request, so a new one must be set before the object is
    // started again.
    EXPECT_FALSE(connection->request.has_value());
    connection.reset();
    settle();
    EXPECT_EQ(outcome.calls, 0);
}

// A start on an object whose request is still out ends that request: the earlier answer,
// arriving first, never reaches the later request's completion.
TEST_F(ConnectionUtilityNetworkTest, ASecondStartEndsTheFirstAndGetsItsOwnAnswer) {
    service().setCannedReply("login/loginP2PUser", service::Reply::json({{"errorCode", "1"}}));
    service::Reply slow = service::Reply::json({{"errorCode", "2"}});
    // The first answer is immediate and the second takes 0.3 seconds, so a mix-up would deliver
    // "1" to the second completion.
    slow.delaySeconds = 0.3;
    service().setCannedReply("later", slow);
    Outcome first, second;
    auto connection = connectionFor("LOGIN_P2P_USER_URL", "{}");
    connection->executeRequestwithoutLoaderDidSendData(recordInto(first));
    EXPECT_TRUE(connection->isRequestRunning());
    connection->setRequest(Utils::createPostRequestForURLStringWithRawRequestBody(url("later"), "{}"));
    connection->executeRequestwithoutLoaderDidSendData(recordInto(second));
    ASSERT_TRUE(test::runMainUntil([&] { return second.calls > 0; }));
    settle();
    EXPECT_EQ(first.calls, 0);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(second.body, R"({"errorCode":"2"})");
    EXPECT_FALSE(connection->isRequestRunning());
    // Both requests are expected at the service: the second start silences the first answer but
    // does not undo its sending.
    EXPECT_EQ(service().requestCount(), 2u);
}

TEST_F(ConnectionUtilityNetworkTest, OfflineWithLoaderEndsInTheFailurePath) {
    plat::net::Reachability::setReachable(false);
    Outcome outcome;
    // With a loader the offline case differs from the variant without one: the start returns true,
    // the completion comes later from the loop, and it carries a transport error instead of the
    // marker text.
    EXPECT_TRUE(connectionFor("LOGIN_P2P_USER_URL", "{}")->executeRequestDidSendData(recordInto(outcome)));
    EXPECT_EQ(outcome.calls, 0);
    ASSERT_TRUE(test::runMainUntil([&] { return outcome.calls > 0; }));
    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_EQ(outcome.error->code, plat::net::UrlError::kNotConnectedToInternet);
    EXPECT_EQ(service().requestCount(), 0u);
}

}  // namespace
}  // namespace tovan
