/*
 * Drives fingerprint login, and the enabling and disabling of its token, against a local service
 * that records the requests it gets. The reader is scripted through LAContext: a test sets its
 * availability and next outcome first, because the PIN screen offers the fingerprint as it
 * appears. The token lives in two places, the phone's keychain and the service's world, and the
 * tests compare what happens to it there. Answers arrive through the main run loop and the test
 * clock moves only when advanced, so checks come after a wait, a settle or a drain.
 */
#include <algorithm>
#include <atomic>

#include <gtest/gtest.h>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/BaseDataHandler.h"
#include "core/net/DelegateChannel.h"
#include "core/net/ServiceValueConverter.h"
#include "onboarding/TouchId.h"
#include "platform/security/LocalAuthentication.h"
#include "service/world/OperatorWorld.h"
#include "service/world/Sessions.h"
#include "shell/HomeTabBarController.h"
#include "tests/onboarding/PinFixture.h"
#include "tests/support/ServicePaths.h"

namespace tovan::test {
namespace {

using plat::security::LAContext;

class FingerprintTest : public PinTest {
protected:
    service::OperatorWorld& world() { return service().world(); }
    // Fingerprint login switched on for this phone earlier.
    void enrolled(const std::string& token = "fingerprint-token-1") {
        // One token goes to both sides, and the service files it under this phone's vendor
        // identifier. Called after launchRegistered, it leaves the PIN screen without an offer as
        // it appears, which some tests below rely on when they count evaluations.
        Utils::setTouchIdTokenInKeychain(token);
        world().setFingerprintToken(deviceVendorIdentifier(), token);
    }
    // The cast gives null for another kind of screen as well as for an empty stack, so both read
    // as not being home.
    bool homeOnTop() { return std::dynamic_pointer_cast<HomeTabBarController>(navigation()->topViewController()) != nullptr; }

    // Evaluates through the shared instance; true when the completion ran, with its outcome.
    struct Outcome {
        // Atomic, so that the completion may write from whatever thread it runs on while the test
        // polls.
        std::atomic<bool> called{false};
        std::atomic<bool> success{false};
    };
    void evaluate(Outcome& outcome) {
        // The completion holds a reference to the outcome, so the Outcome has to outlive the
        // evaluation; the callers wait on it in the same scope.
        TouchId::shareInstance()->validateForTouchIdWithCompletionHandler([&outcome](bool ok) {
            // The result is stored before the called flag, so a test that sees called as true also
            // reads the final success.
            outcome.success = ok;
            outcome.called = true;
        });
    }
};

TEST_F(FingerprintTest, SuccessLogsInWithAProofInsteadOfThePin) {
    enrolled();
    LAContext::setAvailability(true);
    LAContext::setNextOutcome(true);
    launchRegistered();  // the PIN screen offers the fingerprint as it appears
    waitFor([this] { return homeOnTop(); });

    EXPECT_EQ(LAContext::lastReason(), "UNLOCK_TOVAN");
    EXPECT_EQ(LAContext::lastFallbackTitle(), "") << "no password button";
    const auto logins = requestsAt(kLogin);
    ASSERT_EQ(logins.size(), 1u);
    // A fingerprint login leaves the PIN member plainly empty, where a typed login carries an
    // encrypted value even for an empty entry.
    EXPECT_EQ(member(logins[0], "pinNumber"), "");
    EXPECT_EQ(member(logins[0], "touchToken").size(), 88u);
    // After the login the session's token is also remembered as the authenticated one.
    EXPECT_EQ(Utils::getAuthToken(), Utils::getTokenID());
}

// Twelve hours after her last PIN login the service takes her PIN only: the PIN screen says why
// in the phone's language, keeps the fingerprint token for after, and takes her PIN at once.
TEST_F(FingerprintTest, PastTwelveHoursOfHerPinTheScreenSaysWhyAndTakesThePin) {
    struct Case {
        const char* language;
        const char* said;
    };
    const Case cases[] = {
        {"en-US", "Fingerprint login needs your PIN at least every 12 hours."},
        {"nb-NO", "Innlogging med fingeravtrykk krever PIN-koden din minst hver 12. time."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The first case runs on the SetUp that gtest made. Later cases rebuild the fixture by
        // hand so that clock, keychain and request log start afresh, and gtest's own TearDown
        // closes the last one.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        speak(c.language);
        enrolled();
        // The clock moves by the whole limit before the launch, so the fingerprint login that the
        // PIN screen starts by itself already meets the refusal.
        plat::Clock::advance(service::Sessions::kLoginSeconds);
        LAContext::setAvailability(true);
        LAContext::setNextOutcome(true);
        ASSERT_NO_FATAL_FAILURE(launchRegistered());
        auto screen = pinScreen();
        // Seeing the request is not enough: the screen must also have finished with the answer, or
        // the label would be read too early.
        waitFor([&] { return requestsTo(kLogin) == 1 && !screen->isLoginUnderWay(); });
        plat::Clock::advance(kSettleTime);
        settle();
        ASSERT_EQ(requestsAt(kLogin)[0].code, 4043);
        EXPECT_FALSE(homeOnTop());
        EXPECT_FALSE(screen->wrongPasswordLabel->hidden);
        // rfind with position 0 matches at the start only, so this is a prefix test and the label
        // may go on after the sentence.
        EXPECT_EQ(screen->wrongPasswordLabel->text().rfind(c.said, 0), 0u) << screen->wrongPasswordLabel->text();
        EXPECT_EQ(Utils::getTouchIdTokenFromKeychain(), "fingerprint-token-1") << "kept for after her PIN";
        typePin("1357");
        finishLogin(screen);
        EXPECT_TRUE(homeOnTop());
    }
}

TEST_F(FingerprintTest, AFingerprintWhileATypedLoginIsOutIsIgnored) {
    // Launched before the token is stored, so the evaluation counted below comes from callTouchID
    // and not from the screen's appearing.
    launchRegistered();
    auto screen = pinScreen();
    ASSERT_TRUE(driver.type("1357"));
    // A tenth of a second is enough to have the typed login under way but not yet answered, which
    // is the moment this test needs.
    plat::Clock::advance(0.1);
    ASSERT_TRUE(screen->isLoginUnderWay());
    enrolled();
    LAContext::setAvailability(true);
    LAContext::setNextOutcome(true);
    screen->callTouchID();
    ASSERT_TRUE(runMainUntil([] { return LAContext::evaluationCount() == 1; }));
    waitFor([this] { return homeOnTop(); });
    // A further second gives a second login the time to show up before the requests are counted.
    plat::Clock::advance(1);
    settle();
    const auto logins = requestsAt(kLogin);
    ASSERT_EQ(logins.size(), 1u) << "one login attempt at a time";
    EXPECT_EQ(decrypted(logins[0], "pinNumber"), "1357");
}

TEST_F(FingerprintTest, KeychainTokenGoneMeanwhileSendsTheEntryInstead) {
    launchRegistered();
    auto screen = pinScreen();
    screen->loginFromTouchId(true);  // no fingerprint token stored
    finishLogin(screen);
    const auto logins = requestsAt(kLogin);
    ASSERT_EQ(logins.size(), 1u);
    // The member is filled but decrypts to nothing: the empty entry was encrypted and sent like a
    // typed PIN, with an empty touchToken beside it.
    EXPECT_NE(member(logins[0], "pinNumber"), "");
    EXPECT_EQ(decrypted(logins[0], "pinNumber"), "");
    EXPECT_EQ(member(logins[0], "touchToken"), "");
}

TEST_F(FingerprintTest, FailedEvaluationsShowTheirAlertAndAnswerNo) {
    struct Case {
        int64_t code;
        const char* alert;  // empty: none
    };
    // Codes -6 and -3 share one alert, while -4, -2 and -99 show none; the completion answers no
    // in all eight cases.
    const Case cases[] = {{-7, "TOUCH_ID_NOT_ENROLLED_TEXT"}, {-6, "TOUCH_ID_NOT_AVAILABLE_TEXT"},
                          {-5, "PASSCODE_IS_NOT_SET_TEXT"},   {-4, ""},
                          {-3, "TOUCH_ID_NOT_AVAILABLE_TEXT"}, {-2, ""},
                          {-1, "AUTHENTICATION_FAILED_TEXT"},  {-99, ""}};
    LAContext::setAvailability(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        LAContext::setNextOutcome(false, c.code);
        Outcome outcome;
        evaluate(outcome);
        ASSERT_TRUE(runMainUntil([&] { return outcome.called.load(); }));
        plat::RunLoop::main().drain();  // the alert was queued for main before the answer
        EXPECT_FALSE(outcome.success);
        const auto alerts = visibleAlerts();
        // The first character decides: an empty string starts with its terminator, which reads as
        // no alert expected.
        if (*c.alert) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0], std::string("ERROR_TEXT|") + c.alert);
        } else {
            EXPECT_TRUE(alerts.empty());
        }
        // The alert is taken down before the next round, so that each case counts its own alert
        // alone.
        delegate().removeAllAlert();
        plat::RunLoop::main().drain();
    }
    // The same shared instance answers yes once an evaluation succeeds, so the earlier failures
    // leave nothing behind.
    LAContext::setNextOutcome(true);
    Outcome outcome;
    evaluate(outcome);
    ASSERT_TRUE(runMainUntil([&] { return outcome.called.load(); }));
    EXPECT_TRUE(outcome.success);
}

TEST_F(FingerprintTest, CancelledPromptAtLoginShowsNothingAndSendsNothing) {
    enrolled();
    LAContext::setAvailability(true);
    LAContext::setNextOutcome(false, plat::security::LAErrorUserCancel);
    launchRegistered();
    // The count shows that the prompt was really evaluated; without it, the checks for no alert
    // and no request would also pass if nothing had been offered.
    ASSERT_TRUE(runMainUntil([] { return LAContext::evaluationCount() == 1; }));
    settle();
    EXPECT_TRUE(visibleAlerts().empty());
    EXPECT_EQ(requestsTo(kLogin), 0u);
    // A cancel keeps the token, unlike the unavailable reader in the next test, which clears it.
    EXPECT_EQ(Utils::getTouchIdTokenFromKeychain(), "fingerprint-token-1");
}

TEST_F(FingerprintTest, UnavailableReaderClearsTheTokenAndNeverAnswers) {
    enrolled();
    LAContext::setAvailability(false, plat::security::LAErrorTouchIDNotEnrolled);
    Outcome outcome;
    evaluate(outcome);
    plat::RunLoop::main().drain();
    EXPECT_EQ(LAContext::evaluationCount(), 0) << "nothing was evaluated, so no answer can come";
    EXPECT_FALSE(outcome.called);
    EXPECT_EQ(Utils::getTouchIdTokenFromKeychain(), "");
    // Besides emptying the keychain, the app sets this flag in the user defaults, which outlasts
    // the evaluation.
    EXPECT_TRUE(plat::UserDefaults::standard().boolForKey("TOUCHID_TOKEN_KEY_DELETE_REQUIRED_FROM_SERVER"));
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|PLEASE_ENROLL_FINGERS_WITH_TOUCH_ID"});
}

TEST_F(FingerprintTest, SecurityNoticeIsShownOnceAndItsOkLeavesTheErrorLineAlone) {
    // Set before the launch, which shows the notice and turns the flag off again; that is what
    // keeps it to one showing.
    plat::UserDefaults::standard().setBool("switchKey", true);
    enrolled();
    launchRegistered();
    auto screen = pinScreen();
    EXPECT_FALSE(plat::UserDefaults::standard().boolForKey("switchKey"));
    EXPECT_EQ(Utils::getTouchIdTokenFromKeychain(), "") << "the old fingerprint data is forgotten";
    ASSERT_EQ(visibleAlerts(), std::vector<std::string>{"MESSAGES_TEXT|TOUCHID_SECURITY_MESSAGE_TEXT"});
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT")) << driver.lastError;
    settle();
    EXPECT_NE(screen->wrongPasswordLabel->text(), "PROFILE_LOCKED_TEXT");
    // An explicit call without a token ends quietly, with neither an alert nor an evaluation.
    screen->callTouchID();
    EXPECT_TRUE(visibleAlerts().empty());
    EXPECT_EQ(LAContext::evaluationCount(), 0) << "no token, no offer";
}

TEST_F(FingerprintTest, UpdateNowOfAForcedUpdateOffersTheFingerprintAgain) {
    // The launch comes before the token, so the one evaluation counted at the end can only follow
    // from answering the update alert.
    launchRegistered();
    enrolled();
    LAContext::setAvailability(true);
    LAContext::setNextOutcome(false, plat::security::LAErrorUserCancel);
    // The canned answer carries the success code together with the update flag, so the alert stems
    // from the flag and not from a failed request.
    service().setCannedReply("login/requestUnAuthenticatedToken",
                             service::Reply::json({{"errorCode", 9000}, {"isNewVersionAvailable", "true"},
                                                   {"appDownloadUrl", "https://apps.example/tovan"}}));
    DelegateChannel::getRequestTokenWithBlock(false, nullptr);
    waitFor([] { return !visibleAlerts().empty(); });
    ASSERT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|APPLICATION_NEED_TO_UPDATE"});
    ASSERT_TRUE(driver.answerAlert("UPDATE_NOW_TEXT")) << driver.lastError;
    plat::Clock::advance(1);
    EXPECT_TRUE(runMainUntil([] { return LAContext::evaluationCount() == 1; }));
}

// A proof that cannot be made is not sent, and the PIN screen waiting for it hears so.
TEST_F(FingerprintTest, WithoutAPayloadKeyThePinProofIsNotSentAndTheAnswerSaysSo) {
    // Null until the completion runs, so the pointer serves both as the arrival signal and as the
    // answer.
    std::shared_ptr<Response> answer;
    TouchId::authenticateTouchIdWithPINWithCompletionHandler("1357", [&answer](auto r) { answer = std::move(r); });
    waitFor([&answer] { return answer != nullptr; });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->responseInfo->clientErrorCode, BaseDataHandler::kNotSentClientErrorCode);
    EXPECT_TRUE(requestsAt("touchId/enableTouchId").empty());
}

TEST_F(FingerprintTest, EnablingProvesThePinWithAFreshNonceAndDisablingForgetsTheToken) {
    launchRegistered();
    // The settings switch it on once the person has logged in.
    auto screen = pinScreen();
    typePin("1357");
    finishLogin(screen);
    std::vector<std::shared_ptr<Response>> answers;
    // The same PIN is proved twice so that the two requests can be compared: both nonce and proof
    // have to differ.
    for (int i = 0; i < 2; ++i) {
        TouchId::authenticateTouchIdWithPINWithCompletionHandler(
            "1357", [&answers](std::shared_ptr<Response> r) { answers.push_back(std::move(r)); });
        // Each answer is awaited before the next request, which keeps answers[i] paired with the
        // i-th request.
        waitFor([&answers, i] { return answers.size() == size_t(i + 1); });
    }
    const auto enables = requestsAt("touchId/enableTouchId");
    ASSERT_EQ(enables.size(), 2u);
    auto keys = keysOf(enables[0]);
    // Sorted first, so the check is on which members are sent and not on their order.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"clientNonce", "deviceId", "tokenID", "touchToken"}));
    EXPECT_EQ(member(enables[0], "clientNonce").size(), 64u);
    EXPECT_EQ(member(enables[0], "touchToken").size(), 88u);
    EXPECT_NE(member(enables[0], "clientNonce"), member(enables[1], "clientNonce"));
    EXPECT_NE(member(enables[0], "touchToken"), member(enables[1], "touchToken"));
    ASSERT_TRUE(answers[1]->isSuccess());
    // The second answer is used because the world's token is read after both enables. The token
    // travels encrypted and is decrypted before the comparison.
    auto issued = std::dynamic_pointer_cast<TouchId>(answers[1]->result);
    ASSERT_TRUE(issued);
    EXPECT_EQ(Utils::decryptData(issued->touchIdToken), world().fingerprintTokenFor(deviceVendorIdentifier()));

    std::shared_ptr<Response> wrong;
    TouchId::authenticateTouchIdWithPINWithCompletionHandler("2468", [&wrong](auto r) { wrong = std::move(r); });
    waitFor([&wrong] { return wrong != nullptr; });
    EXPECT_EQ(wrong->responseInfo->responseCode, "4041");

    std::shared_ptr<Response> disabled;
    TouchId::disableTouchIdWithCompletionHandler([&disabled](auto r) { disabled = std::move(r); });
    waitFor([&disabled] { return disabled != nullptr; });
    EXPECT_TRUE(disabled->isSuccess());
    // at(0) throws when no request was recorded, where plain indexing would read past the end.
    keys = keysOf(requestsAt("touchId/disableTouchId").at(0));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"deviceId", "tokenID"}));
    EXPECT_EQ(world().fingerprintTokenFor(deviceVendorIdentifier()), "");
}

}  // namespace
}  // namespace tovan::test
