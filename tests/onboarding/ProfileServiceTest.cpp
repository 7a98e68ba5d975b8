/*
 * Runs the profile singleton against the local demo service, from a real PIN login on the screens
 * to the answers its blocks receive. Each test logs in through loginToHome(), starts operations
 * with recorder() as the block, waits on request counts or recorded calls, and uses quiet() to
 * catch a late or second callback. Canned replies and the network flag stand in for failures. The
 * singleton, the app delegate and the service's world are shared by all steps of a test, so the
 * order of the steps matters, above all around a logout.
 */
#include <gtest/gtest.h>

#include <any>
#include <functional>

#include "merchant/P2BTransactionBMO.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/MultiplePaymentCardParser.h"
#include "service/routes/ProfileRoutes.h"
#include "shell/HomeTabBarController.h"
#include "tests/onboarding/PinFixture.h"
#include "tests/support/CardPage.h"

namespace tovan::test {
namespace {

constexpr const char* kProfile = "profile/getProfileInfoV03";
constexpr const char* kLimits = "profile/fetchLimits";

struct Call {
    // Keeps the whole result, not just whether there was one, so that a test can cast the answer
    // back to JSON and read it.
    std::any result;
    int64_t code;
    int64_t tag;
};

// The demo world's user logged in with the PIN, at the home tab bar.
class ProfileServiceTest : public PinTest {
protected:
    // The ASSERTs leave this helper only, not the test that called it, so after a failed login the
    // calling test still runs on and reports further failures.
    void loginToHome() {
        launchRegistered();
        auto screen = pinScreen();
        typePin("1357");
        finishLogin(screen);
        ASSERT_TRUE(std::dynamic_pointer_cast<HomeTabBarController>(navigation()->topViewController()));
        waitFor([] { return AppDelegate::sharedDelegate().isUserLogin; });
        // The tab's first appearance fetches the profile, then the limits.
        waitFor([this] { return requestsTo(kLimits) >= 1 && !profile()->firstName.empty(); });
    }

    static std::shared_ptr<CustomerProfile> profile() { return CustomerProfile::customerProfileShareInstance(); }

    // Each call makes a new block that appends to the same calls vector, so tests running several
    // operations clear the vector in between. The block captures this and must not outlive the
    // fixture.
    CustomerProfile::WebserviceBlock recorder() {
        return [this](const std::any& result, int64_t code, int64_t tag) { calls.push_back({result, code, tag}); };
    }

    // Lets everything that is under way end, and a little time pass for late callbacks.
    void quiet() {
        // Work under way ends first and may leave delayed callbacks behind; moving the clock on
        // makes those due, and the second settle runs them. With a single settle before the
        // advance, a late second call of a block would go unseen.
        settle();
        plat::Clock::advance(kSettleTime);
        settle();
    }

    // Takes the body as plain text, so a reply can be something other than JSON, or pair an HTTP
    // error status with a well-formed body.
    static service::Reply raw(int status, std::string body) {
        service::Reply reply;
        reply.status = status;
        reply.body = std::move(body);
        return reply;
    }

    std::vector<Call> calls;
};

TEST_F(ProfileServiceTest, ProfileCardsAndLimitsFillAfterLoginAndTheHomeTabBarStartsFromThem) {
    loginToHome();
    const auto request = requestsAt(kProfile).at(0);
    // Comparing with a vector checks the order of the members as well as their names.
    EXPECT_EQ(keysOf(request), (std::vector<std::string>{"tokenID", "isImageNotRequired"}));
    EXPECT_EQ(member(request, "isImageNotRequired"), "Y");
    EXPECT_EQ(member(request, "tokenID"), Utils::getTokenID());

    auto p = profile();
    EXPECT_EQ(p->statusCode, 9000);
    EXPECT_FALSE(p->isUserdetailmodified) << "set by the new login, cleared by the answer";
    EXPECT_EQ(p->mobileNumber, "91234567");
    // The eleven digits are grouped four, two and five: 12345678903 becomes 1234.56.78903.
    EXPECT_EQ(p->accountNumberDisplay, "1234.56.78903");
    EXPECT_EQ(p->strUserMobileNumber, "91234567");
    const auto cards = service::demoProfileCards();
    // An ASSERT, because the loop below indexes both lists up to the size of one of them.
    ASSERT_EQ(p->paymentCardInfoArray.size(), cards.size());
    for (size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(p->paymentCardInfoArray[i]->strCardId, cards[i].id);
        EXPECT_EQ(p->paymentCardInfoArray[i]->strCardNumber, cards[i].number) << "decrypted with the session's key";
        EXPECT_EQ(p->paymentCardInfoArray[i]->isCardExpired, cards[i].isExpired);
    }
    ASSERT_TRUE(p->getDefaultCard());
    EXPECT_EQ(p->getDefaultCard()->strCardId, "5001");
    // The id of the default card is also held outside the profile, in Utils, and the two have to
    // agree.
    EXPECT_EQ(Utils::getCardID(), "5001");
    // The short form keeps the last four digits of the default card's number behind "X.".
    EXPECT_EQ(p->strCardNumber, "X.1234");
    EXPECT_FALSE(p->isCardExpire);
    EXPECT_EQ(p->dailySentTransactionCount, service::kDemoDailySentCount);
    EXPECT_EQ(p->maxWeeklySendLimit, service::kDemoWeeklySentAmountLimit);
    EXPECT_EQ(p->weeklySentAmount, service::kDemoWeeklySentAmount);
    // The constant is text, so it is converted before the comparison; the profile holds this
    // amount as a Decimal.
    EXPECT_EQ(p->yearlySentAmount, plat::Decimal::fromString(service::kDemoYearlySentAmount));
    EXPECT_EQ(p->senderbankIDAmountLimit, service::kDemoYearlySentAmountLimit);
    EXPECT_EQ(p->dailyRequestPaymentCountLimit, service::kDemoDailyRequestCountLimit);

    // The home tab bar shows the user from the profile.
    EXPECT_EQ(driver.alert(), nullptr) << driver.screenText();
    ASSERT_TRUE(driver.tap("PEOPLE_TAB_TEXT")) << driver.lastError;
    settle();
    EXPECT_NE(driver.screenText().find("Kari Nordmann"), std::string::npos) << driver.screenText();

    // The limits sit near their edges: 500 kroner still go this week, 501 do not.
    EXPECT_TRUE(p->checkUserAmountValidationBeforMakePayment("500"));
    // One hundredth above what is left of the week is already refused. The check itself raises the
    // alert, so calling it has a visible effect as well as a return value.
    EXPECT_FALSE(p->checkUserAmountValidationBeforMakePayment("500.01"));
    ASSERT_TRUE(driver.alert());
    EXPECT_EQ(driver.alert()->alertMessage(), "ADJUST_THE_AMOUNT");
    EXPECT_TRUE(p->checkRequestPaymentLimits());
}

TEST_F(ProfileServiceTest, LoggedOnElsewhereEndsTheSessionWithoutTheBlock) {
    loginToHome();
    // Set after the login, so that the login's own profile fetch still gets the normal answer.
    service().setCannedReply(kProfile, service::Reply::json({{"errorCode", "1031"}}));
    const size_t before = requestsTo(kProfile);
    profile()->getUserdetailfromWebservice(recorder());
    // Waits for the request and not for the block, because with this status the block is never
    // called and such a wait could not end.
    waitFor([&] { return requestsTo(kProfile) == before + 1; });
    // The screens are dismissed first; the logout follows 0.3 s later.
    for (int step = 0; step < 5 && requestsTo("login/logoutP2PUser") == 0; ++step) quiet();
    EXPECT_EQ(requestsTo("login/logoutP2PUser"), 1u);
    EXPECT_FALSE(delegate().isUserLogin);
    EXPECT_TRUE(delegate().isPhoneDeactivated);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(profile()->statusCode, 0) << "cleared by the logout";
    EXPECT_EQ(profile()->firstName, "");
    EXPECT_TRUE(profile()->paymentCardInfoArray.empty());
    EXPECT_EQ(profile()->maxWeeklySendLimit, 0);
    // This field goes back to 300 on a logout, not to zero like the limit and the status code
    // above.
    EXPECT_EQ(profile()->accountSatus, 300);
    ASSERT_TRUE(driver.alert());
    EXPECT_EQ(driver.alert()->alertTitle(), "LOGGED_ON_ANOTHER_DEVICE_HEADING");
}

TEST_F(ProfileServiceTest, AnyOtherServiceCodeIsShownAndLogsOut) {
    loginToHome();
    service().setCannedReply(kProfile, service::Reply::json({{"errorCode", "1024"}}));
    profile()->getUserdetailfromWebservice(recorder());
    // Either sign is enough to go on, as the login flag and the logout request need not change at
    // the same moment; quiet() then lets the rest of the logout finish before the counts are
    // checked.
    waitFor([this] { return !AppDelegate::sharedDelegate().isUserLogin || requestsTo("login/logoutP2PUser") > 0; });
    quiet();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(requestsTo("login/logoutP2PUser"), 1u);
    EXPECT_EQ(profile()->firstName, "");
    std::vector<std::string> messages;
    // More than one alert may be up by now, so the messages of all visible ones are gathered and
    // the expected one may stand anywhere among them.
    for (const auto& alert : plat::ui::Application::sharedApplication().visibleAlerts())
        if (alert->isVisible()) messages.push_back(alert->alertMessage());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "ERROR_CODE_1024"), messages.end());
}

// Failures that are not the service's own status reach the block exactly once, keep the
// profile and the session, also while a payment waits for the login.
TEST_F(ProfileServiceTest, TransportAndReadingFailuresReachTheBlockOnceAndKeepTheSession) {
    loginToHome();
    struct Case {
        const char* name;
        // Sets up the failure just before the fetch. It runs once for each pass, with and without
        // a waiting payment.
        std::function<void()> arrange;
        int64_t code;  // 0: any transport code below zero
    };
    // Returns a function that holds its own copy of the reply, so nothing is installed while the
    // table is built; the reply takes effect when its case runs.
    auto canned = [this](service::Reply reply) { return [this, reply] { service().setCannedReply(kProfile, reply); }; };
    // The name differs from the "Kari" of the login, so an answer that was read in part would show
    // up in the firstName check below.
    service::Reply cut = service::Reply::json({{"errorCode", "9000"}, {"firstName", "Ola"}});
    cut.closeMidBody = true;
    // The HTTP 500 body carries 1031, which ends the session when it comes with status 200; here
    // the HTTP status has to win and the body must be ignored. The boolean flag follows a valid
    // status and name, yet the answer as a whole must be refused with 8787 and leave the old name
    // in place.
    const std::vector<Case> cases = {
        {"HTTP 500", canned(raw(500, R"({"errorCode":"1031"})")), 500},
        {"not JSON", canned(raw(200, "<html>Service Unavailable</html>")), 8787},
        {"flag as a JSON boolean",
         canned(service::Reply::json({{"errorCode", "9000"}, {"firstName", "Ola"}, {"isBankIdAuthenticated", true}})),
         8787},
        {"connection cut mid-answer", canned(cut), 0},
        {"no network", [] { AppDelegate::sharedDelegate().IsInterNetAvailbaleOrnot = false; }, 123456789},
    };
    auto pending = std::make_shared<P2BTransactionBMO>();
    pending->merchantTransactionType = 6;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool withPayment : {false, true}) {
            SCOPED_TRACE(withPayment ? "payment waiting" : "no payment waiting");
            delegate().objExternalPaymentRequest = withPayment ? pending : nullptr;
            c.arrange();
            calls.clear();
            const size_t before = requestsTo(kProfile);
            profile()->getUserdetailfromWebservice(recorder());
            waitFor([this] { return !calls.empty(); });
            quiet();
            // Checked after quiet(), so a second call that comes late is counted too. It is an
            // ASSERT because the lines below read calls[0].
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_FALSE(calls[0].result.has_value());
            if (c.code == 0) {
                EXPECT_LT(calls[0].code, 0);
            } else {
                EXPECT_EQ(calls[0].code, c.code);
            }
            // The tag names the operation, not the outcome, so it is 1538 for each of these
            // failures.
            EXPECT_EQ(calls[0].tag, 1538);
            // Without a network the fetch is refused before anything is sent, so the count stays
            // at before; the other cases add exactly one request.
            EXPECT_EQ(requestsTo(kProfile), before + (c.code == 123456789 ? 0 : 1));
            EXPECT_TRUE(delegate().isUserLogin);
            EXPECT_EQ(requestsTo("login/logoutP2PUser"), 0u);
            EXPECT_EQ(profile()->firstName, "Kari");
            EXPECT_EQ(profile()->paymentCardInfoArray.size(), service::demoProfileCards().size());
        }
        // Undoes both kinds of arrangement, whichever the case used, so that the next case starts
        // with a network and without a leftover reply.
        delegate().IsInterNetAvailbaleOrnot = true;
        service().clearCannedReply(kProfile);
    }
    delegate().objExternalPaymentRequest = nullptr;
}

TEST_F(ProfileServiceTest, ANewOperationSilencesThePendingOne) {
    loginToHome();
    std::vector<Call> fetchCalls;
    // A marker: if the pending fetch were read after all, the answer would put "Kari" back.
    profile()->firstName = "changed";
    const size_t fetches = requestsTo(kProfile);
    profile()->getUserdetailfromWebservice(
        [&](const std::any& r, int64_t code, int64_t tag) { fetchCalls.push_back({r, code, tag}); });
    profile()->logOutApplicationWithBlock(recorder());
    // Also waits until the service has received the fetch. Otherwise the silence of its block
    // could simply mean that the request was never sent.
    waitFor([&] { return !calls.empty() && requestsTo(kProfile) == fetches + 1; });
    quiet();
    EXPECT_TRUE(fetchCalls.empty());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, 0);
    EXPECT_EQ(calls[0].tag, 1542);
    EXPECT_EQ(profile()->firstName, "changed") << "the silenced answer was not read";
}

TEST_F(ProfileServiceTest, ProfileAndCardRequestsCarryTheirBodiesAndTags) {
    loginToHome();
    auto p = profile();
    // Left as constructed, it has no id and both flags off, which is what the "update a new card"
    // case expects in its body.
    CardInfoBO fresh;
    // Taken once, before any case runs, so the T4 case sends the same id 5001 that the T2 case
    // sent.
    const auto defaultCard = p->getDefaultCard();
    ASSERT_TRUE(defaultCard);
    struct Case {
        const char* name;
        // Starts the operation, after any preparation on the card page that it needs.
        std::function<void()> start;
        const char* path;
        plat::Json body;  // besides "tokenID", in order
        int64_t code;
        int64_t tag;
        // Whether the block is given a result. Some operations succeed with code 0 and still pass
        // none.
        bool answer;
    };
    // The order counts, since all cases share one session and one set of cards. Deleting 5002 and
    // adding T3 cancel out in the final card count, T2 changes card 5001 for good, and the logout
    // stands last because it ends the session the others need.
    const std::vector<Case> cases = {
        {"photo", [&] { p->updateUserPhotoWithBlock("iVBO", recorder()); }, "profile/UpdateP2PProfilePhoto",
         {{"profileImage", "iVBO"}}, 0, 1541, false},
        {"e-mail", [&] { p->updateMailIdWithBLock("ola@example.no", recorder()); }, "profile/updateEmailAddress",
         {{"emailAddress", "ola@example.no"}}, 0, 1550, false},
        {"card registration", [&] { p->initiatePSPwithBLock(recorder()); }, "psp/initializePSP", plat::Json::object(),
         0, 1564, true},
        {"delete without id", [&] { p->deletePaymentCardIdWithBlock("", recorder()); }, "paymentCard/deletePaymentCard",
         {{"paymentCardDetailID", ""}}, 4070, 1565, false},
        {"delete", [&] { p->deletePaymentCardIdWithBlock("5002", recorder()); }, "paymentCard/deletePaymentCard",
         {{"paymentCardDetailID", "5002"}}, 0, 1565, true},
        {"update a new card", [&] { p->updatePaymentCardWithCardBOWithBlock("T1", fresh, recorder()); },
         "paymentCard/updatePaymentCard",
         {{"pspTransactionId", "T1"}, {"pspStatus", "OK"}, {"paymentCardDetailID", ""}, {"isDefault", "false"},
          {"isExpired", "false"}},
         4070, 1566, false},
        {"update the default card",
         [&] {
             // The card has to be typed on the page of this transaction before the update is sent;
             // the request carries only the transaction id, and the service takes the card from
             // that page.
             ASSERT_TRUE(typeCardOnPage(*running, "T2", "5555 5555 5555 4444", "11/31"));
             p->updatePaymentCardWithCardBOWithBlock("T2", *defaultCard, recorder());
         },
         "paymentCard/updatePaymentCard",
         {{"pspTransactionId", "T2"}, {"pspStatus", "OK"}, {"paymentCardDetailID", "5001"}, {"isDefault", "true"},
          {"isExpired", "false"}},
         0, 1566, true},
        // A page that took no card, or one the service never opened, changes no card.
        {"update with no card typed on its page",
         [&] {
             // Opens the page and types nothing, so the transaction is known to the service but
             // has no card; the answer is 4053, the same as for T5, which has no page at all.
             ASSERT_TRUE(service().world().openCardPage("T4", "127.0.0.1"));
             p->updatePaymentCardWithCardBOWithBlock("T4", *defaultCard, recorder());
         },
         "paymentCard/updatePaymentCard",
         {{"pspTransactionId", "T4"}, {"pspStatus", "OK"}, {"paymentCardDetailID", "5001"}, {"isDefault", "true"},
          {"isExpired", "false"}},
         4053, 1566, false},
        {"add with no page", [&] { p->addMorePaymentCardWithBlock("T5", recorder()); }, "paymentCard/addPaymentCard",
         {{"pspTransactionId", "T5"}, {"pspStatus", "OK"}}, 4053, 1567, false},
        {"add",
         [&] {
             ASSERT_TRUE(typeCardOnPage(*running, "T3", "4111 1111 1111 1111", "10/30"));
             p->addMorePaymentCardWithBlock("T3", recorder());
         },
         "paymentCard/addPaymentCard", {{"pspTransactionId", "T3"}, {"pspStatus", "OK"}}, 0, 1567, true},
        // Answered without deleting (the canned reply below), so that the logout still has a session.
        {"delete profile", [&] { p->deleteApplicationWithBlock(recorder()); }, "profile/deleteP2PProfile",
         plat::Json::object(), 0, 1543, false},
        {"logout", [&] { p->logOutApplicationWithBlock(recorder()); }, "login/logoutP2PUser", plat::Json::object(), 0,
         1542, false},
    };
    service().setCannedReply("profile/deleteP2PProfile", service::Reply::json({{"errorCode", "9000"}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        const size_t before = requestsTo(c.path);
        c.start();
        waitFor([&] { return !calls.empty(); });
        quiet();
        ASSERT_EQ(requestsTo(c.path), before + 1);
        // The token is read after the operation has ended, so this also shows that the client
        // still holds the token it sent, even after the logout.
        plat::Json expected = {{"tokenID", Utils::getTokenID()}};
        for (auto& [key, value] : c.body.items()) expected[key] = value;
        EXPECT_EQ(plat::Json::parse(requestsAt(c.path).back().body), expected);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].code, c.code);
        EXPECT_EQ(calls[0].tag, c.tag);
        EXPECT_EQ(calls[0].result.has_value(), c.answer);
    }
    // The requests change nothing here: the e-mail shows with the next profile answer, after
    // a new login (the logout ended the session).
    EXPECT_EQ(p->emailAddress, "kari@example.no");
    // Opens a session in the service for the token the client still holds, under the demo user's
    // number, so the fetch below works without going through the login screens again.
    service().world().startSession(Utils::getTokenID(), "91234567");
    calls.clear();
    p->getUserdetailfromWebservice(recorder());
    waitFor([&] { return !calls.empty(); });
    EXPECT_EQ(p->emailAddress, "ola@example.no");
    ASSERT_EQ(p->paymentCardInfoArray.size(), service::demoProfileCards().size()) << "5002 deleted, one card added";
    // The service keeps the first and last four digits and puts X for the eight between: 4111 1111
    // 1111 1111 comes back as 4111XXXXXXXX1111.
    EXPECT_EQ(p->paymentCardInfoArray.back()->strCardNumber, "4111XXXXXXXX1111");
    EXPECT_EQ(p->paymentCardInfoArray.front()->strCardNumber, "5555XXXXXXXX4444") << "as typed on the page of T2";
}

TEST_F(ProfileServiceTest, AddedCardAnswerReadsAsTheNewCard) {
    loginToHome();
    ASSERT_TRUE(typeCardOnPage(*running, "T9", "5555 5555 5555 4444", "11/31"));
    profile()->addMorePaymentCardWithBlock("T9", recorder());
    waitFor([&] { return !calls.empty(); });
    ASSERT_EQ(calls.size(), 1u);
    // The reference points into calls[0], so calls must not change while it is in use. The cast
    // throws if the block was given anything but JSON.
    const auto& answer = std::any_cast<const plat::Json&>(calls[0].result);
    MultiplePaymentCardParser parser;
    // The parser takes text, hence the dump. Its return value is the service's status, and the
    // card it read is left in cardInstanceFromResponse.
    EXPECT_EQ(parser.parseJSONResponse(answer.dump()), 9000);
    ASSERT_TRUE(parser.cardInstanceFromResponse);
    EXPECT_EQ(parser.cardInstanceFromResponse->strCardNumber, "5555XXXXXXXX4444");
    EXPECT_EQ(parser.cardInstanceFromResponse->strCardType, "MASTERCARD");
    EXPECT_FALSE(parser.cardInstanceFromResponse->strCardId.empty());
}

}  // namespace
}  // namespace tovan::test
