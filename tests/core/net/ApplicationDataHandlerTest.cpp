/*
 * Runs ApplicationBMO's profile and token calls against a local service and checks both ends: the
 * request that arrived there and the state left in the model or in Utils. SetUp opens a session
 * before each test, so a token and a key exist to be sent, kept or replaced. Calls complete later
 * on the main loop, so a test starts one, pumps the loop until its callback has run, and then
 * reads the response and the last logged request. The final test drives a handler from the factory
 * directly, with no model behind it.
 */
#include <gtest/gtest.h>

#include "core/net/ApplicationDataHandler.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "core/net/UtilsSession.h"
#include "service/world/OperatorWorld.h"
#include "shell/ApplicationBMO.h"
#include "tests/core/net/PinnedService.h"

namespace tovan {
namespace {

class ApplicationDataHandlerTest : public test::PinnedServiceTest {
protected:
    void SetUp() override {
        PinnedServiceTest::SetUp();
        // A fatal failure inside openSession() would end that helper alone; the wrapper makes it
        // end SetUp too.
        ASSERT_NO_FATAL_FAILURE(openSession());
        // Emptied after the session is opened, so that last() refers to a request the test itself
        // caused.
        service().clearRequestLog();
    }
    // Turns a callback-style call into a returned value by pumping the main loop until the
    // callback fires. The callback writes to locals through references, so the wait must finish
    // before this returns. EXPECT is used because ASSERT cannot return from a non-void function;
    // if the callback never runs the result is null, which callers check first.
    template <class Call>
    std::shared_ptr<Response> run(Call call) {
        bool done = false;
        std::shared_ptr<Response> out;
        call([&](std::shared_ptr<Response> r) {
            out = std::move(r);
            done = true;
        });
        EXPECT_TRUE(test::runMainUntil([&] { return done; }));
        return out;
    }
    // Needs at least one logged request, because back() on an empty log is undefined.
    service::Request last() { return service().requestLog().back(); }
};

TEST_F(ApplicationDataHandlerTest, UnreadCountsFillTheBadgesAndKeepValuesTheReplyLacks) {
    auto bmo = std::make_shared<ApplicationBMO>();
    bmo->groupUnreadCount = "9";
    service().setCannedReply("profile/getUnreadCounts",
                             service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}},
                                                   {"result", {{"peopleUnreadCount", "2"}, {"groupUnreadCount", nullptr},
                                                               {"purchaseUnreadCount", "3"}}}}));
    auto response = run([&](auto done) { bmo->fetchUnreadCountForAllTabsWithCompletionHandler(done); });
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->isSuccess());
    EXPECT_EQ(bmo->peopleUnreadCount, "2");
    // The reply carries null for this count, so the "9" set beforehand has to survive.
    EXPECT_EQ(bmo->groupUnreadCount, "9");
    EXPECT_EQ(bmo->purchaseUnreadCount, "3");
    // The reply has no due-payments entry; this badge is expected to show the same "3" as the
    // purchase count.
    EXPECT_EQ(bmo->duePaymentsUnreadCount, "3");
    EXPECT_EQ(last().body, "{\"tokenID\":\"" + Utils::getTokenID() + "\"}");
}

TEST_F(ApplicationDataHandlerTest, InvoiceChoiceAndLockScreenSwitchGoWhereTheyBelong) {
    auto bmo = std::make_shared<ApplicationBMO>();
    bool done = false;
    std::shared_ptr<ResponseInfo> info;
    bmo->updateReceiveInvoiceStatusWithCompletionHandler(false, [&](std::shared_ptr<ResponseInfo> i) {
        info = std::move(i);
        done = true;
    });
    ASSERT_TRUE(test::runMainUntil([&] { return done; }));
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isSuccess());
    // The choice travels in the path, and the body holds just the token.
    EXPECT_EQ(last().path, "profile/invoice/false");
    EXPECT_EQ(last().body, "{\"tokenID\":\"" + Utils::getTokenID() + "\"}");

    auto response = run([&](auto cb) { bmo->usePinInLockScreenPaymentForStatusWithCompletionHandler(true, cb); });
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->isSuccess());
    EXPECT_EQ(last().basePath, service::kP2BBasePath);
    EXPECT_EQ(last().path, "v1/profile/togglelockscreenpayment");
    // Here the switch travels in the body, as the text "true" and not a JSON boolean, and the
    // token moves to the Authorization header.
    EXPECT_EQ(last().body, "{\"isEnabled\":\"true\"}");
    EXPECT_EQ(last().header("Authorization"), "Token " + Utils::getTokenID());
}

TEST_F(ApplicationDataHandlerTest, UnauthenticatedTokenCommitsItsKeyWithTheToken) {
    auto bmo = std::make_shared<ApplicationBMO>();
    const std::string oldToken = Utils::getTokenID();
    const std::string oldKey = Utils::getRandomKey();
    // The body claims success with 9000, but HTTP 500 decides: the answer is CE_1000 and neither
    // token nor key may change. A new key kept beside the old token would break the pair.
    service().setCannedReply("login/requestUnAuthenticedToken", service::Reply::json({{"errorCode", 9000}}, 500));
    auto failed = run([&](auto cb) { bmo->getUnauthTokenWithcompletionHandler(cb); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->responseInfo->clientErrorCode, "CE_1000");
    EXPECT_EQ(Utils::getTokenID(), oldToken);
    EXPECT_EQ(Utils::getRandomKey(), oldKey);

    service().clearCannedReply("login/requestUnAuthenticedToken");
    auto response = run([&](auto cb) { bmo->getUnauthTokenWithcompletionHandler(cb); });
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->isSuccess());
    EXPECT_NE(Utils::getTokenID(), oldToken);
    EXPECT_EQ(Utils::getTokenID(), service().world().lastIssuedToken());
    EXPECT_EQ(Utils::getRandomKey(), service().world().payloadKeyForToken(Utils::getTokenID()));
    // The key sent in the encrypted request must be the very one stored once the token arrives.
    EXPECT_EQ(service().world().decryptedFields(last())["encryptionKey"], Utils::getRandomKey());
}

TEST_F(ApplicationDataHandlerTest, HandlerWithoutOwnerAnswersWithoutEnvelope) {
    auto handler = P2PDataHandlerFactory::createApplictionDataHandlerForType(0);
    bool done = false;
    // Starts non-null, so the later nullptr check proves that the callback delivered null.
    std::shared_ptr<Response> response = std::make_shared<Response>();
    handler->fetchAllTabUnreadCountwithcompletionHandler([&](std::shared_ptr<Response> r) {
        response = std::move(r);
        done = true;
    });
    ASSERT_TRUE(test::runMainUntil([&] { return done; }));
    EXPECT_EQ(response, nullptr);
    // The request still goes out; it is the envelope that is missing.
    EXPECT_EQ(service().requestCount(), 1u);
}

}  // namespace
}  // namespace tovan
