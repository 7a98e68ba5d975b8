#include <gtest/gtest.h>

#include "core/crypto/UtilsCrypto.h"
#include "core/net/DelegateChannel.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "instore/InStoreWrapper.h"
#include "merchant/InterAppCommunicationManager.h"
#include "merchant/P2BTransactionBMO.h"
#include "onboarding/TermConditonDetailViewController.h"
#include "platform/devices/FakeWatch.h"
#include "platform/devices/WatchSession.h"
#include "platform/base/Device.h"
#include "platform/base/Localization.h"
#include "platform/base/Settings.h"
#include "platform/net/Reachability.h"
#include "service/world/OperatorWorld.h"
#include "shell/HomeTabBarController.h"
#include "tests/onboarding/PinFixture.h"
#include "tests/support/ServicePaths.h"

namespace tovan::test {
namespace {

constexpr const char* kToken = "login/requestUnAuthenticatedToken";

// Counts the starts of the in-store detection.
class LoginDetectionCounter : public InStoreWrapper {
public:
    explicit LoginDetectionCounter(std::shared_ptr<int> starts) : starts_(std::move(starts)) {}
    void startActiveScan() override { ++*starts_; }

private:
    std::shared_ptr<int> starts_;
};

class PinLoginTest : public PinTest {
protected:
    service::OperatorWorld& world() { return service().world(); }

    // Paying in stores is on; the terminals know the phone only by the alias a login gives. The
    // detection's starts when the PIN screen shows and after the login.
    std::pair<int, int> detectionStartsAroundLogin(bool aliasStored) {
        auto starts = std::make_shared<int>(0);
        InStoreWrapper::setInstance(std::make_unique<LoginDetectionCounter>(starts));
        if (aliasStored) Utils::setAliasProfileIdKeychain("A5001");
        launchRegistered();
        const int atScreen = *starts;
        auto screen = pinScreen();
        typePin("1357");
        finishLogin(screen);
        EXPECT_FALSE(Utils::getAliasProfileIdKeyChain().empty());
        InStoreWrapper::setInstance(nullptr);
        return {atScreen, *starts};
    }
};

TEST_F(PinLoginTest, TypedPinReachesTheHomeTabBarWithTheSuccessSequence) {
    launchRegistered();
    auto screen = pinScreen();
    const size_t tokensBefore = requestsTo(kToken);
    typePin("1357");
    finishLogin(screen);

    // A fresh token first, then the login under that token's key.
    ASSERT_EQ(requestsTo(kToken), tokensBefore + 1);
    const auto logins = requestsAt(kLogin);
    ASSERT_EQ(logins.size(), 1u);
    const auto& login = logins[0];
    EXPECT_EQ(keysOf(login), (std::vector<std::string>{"tokenID", "pinNumber", "applicationVersion", "deviceID",
                                                       "encryptionKey", "deviceOS", "devicePlatform", "mobileNumber",
                                                       "notificationToken", "languageCode", "touchToken",
                                                       "isLockScreenTokenRequired"}));
    EXPECT_EQ(decrypted(login, "pinNumber"), "1357");
    EXPECT_EQ(decrypted(login, "mobileNumber"), "91234567");
    EXPECT_EQ(member(login, "touchToken"), "");
    EXPECT_EQ(member(login, "applicationVersion"), DelegateChannel::kApplicationShortVersion);
    const std::string tokenOfLogin = member(login, "tokenID");

    // The key sent with the login is the session's key now, under the login's own token.
    EXPECT_EQ(decrypted(login, "encryptionKey"), Utils::getRandomKey());
    EXPECT_NE(world().payloadKeyForToken(tokenOfLogin), Utils::getRandomKey());
    EXPECT_EQ(Utils::getTokenID(), world().lastIssuedToken());
    EXPECT_NE(Utils::getTokenID(), tokenOfLogin);
    EXPECT_EQ(Utils::getAuthToken(), Utils::getTokenID());
    EXPECT_EQ(world().payloadKeyForToken(Utils::getTokenID()), Utils::getRandomKey());
    // The lock-screen token was decrypted with the token request's key.
    EXPECT_FALSE(world().lastLockScreenToken().empty());
    EXPECT_EQ(Utils::getLockScreenToken(), world().lastLockScreenToken());
    EXPECT_EQ(Utils::getAliasProfileIdKeyChain(), "A" + world().user().cardId);
    EXPECT_EQ(plat::UserDefaults::standard().stringForKey("Application Launched First Time"), "Already Launched First");

    auto home = std::dynamic_pointer_cast<HomeTabBarController>(navigation()->topViewController());
    ASSERT_TRUE(home);
    EXPECT_EQ(home->homeActionSelector, 1);
    EXPECT_EQ(navigation()->viewControllers().front(), screen) << "the PIN screen stays below";
    EXPECT_EQ(screen->entry(), "") << "no PIN outlives the login";
    EXPECT_FALSE(screen->isWebServiceCalling);
}

TEST_F(PinLoginTest, WrongPinShowsTheCodeOnTheErrorLineAndKeepsTheSession) {
    launchRegistered();
    auto screen = pinScreen();
    typePin("2468");
    finishLogin(screen);
    EXPECT_EQ(screen->selectScreen, 2);
    EXPECT_FALSE(screen->wrongPasswordLabel->hidden);
    EXPECT_EQ(screen->wrongPasswordLabel->text(), "ERROR_CODE_4041");
    EXPECT_EQ(screen->entry(), "");
    EXPECT_TRUE(Utils::getAuthToken().empty());
    EXPECT_EQ(world().payloadKeyForToken(Utils::getTokenID()), Utils::getRandomKey());
    EXPECT_EQ(topIdentifier(), "PasscodeNewViewController");
}

// Nobody asked for the idle logout: the PIN screen it brings back says why, in the phone's
// language, whether the time ran out with the app in front or while it was away. When her
// profile went to another phone meanwhile (a login or an activation there), the service
// answers the logout 1031, and that is the reason given.
TEST_F(PinLoginTest, TheIdleLogoutSaysWhyOnThePinScreen) {
    struct Case {
        const char* language;
        bool away;
        bool elsewhere;
        const char* said;
    };
    const Case cases[] = {
        {"en-US", false, false, "You were logged out after 5 min without use."},
        {"nb-NO", true, false, "Du ble logget ut etter 5 min uten bruk."},
        {"en-US", false, true, "You were logged out: your profile was activated or logged in on another phone."},
        {"nb-NO", true, true, "Du ble logget ut: profilen din ble aktivert eller logget inn på en annen telefon."},
    };
    const std::string logoutPath = "login/logoutP2PUser";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        speak(c.language);
        ASSERT_NO_FATAL_FAILURE(launchRegistered());
        auto login = pinScreen();
        EXPECT_TRUE(login->wrongPasswordLabel->hidden) << "a first start has nothing to explain";
        typePin("1357");
        finishLogin(login);
        ASSERT_EQ(topIdentifier(), "HomeTabBarController");
        if (c.elsewhere) {
            ASSERT_EQ(world().logInOnAnotherPhone("91234567", "1357").code, 9000);
        }
        if (c.away) {
            application->enterBackground();
            plat::Clock::advance(301);
            application->enterForeground();
            plat::Clock::advance(2.5);
        } else {
            plat::Clock::advance(300.5);
        }
        waitFor([] { return !AppDelegate::sharedDelegate().isUserLogin; });
        plat::Clock::advance(kSettleTime);
        settle();
        auto again = pinScreen();
        ASSERT_TRUE(again);
        ASSERT_EQ(topIdentifier(), "PasscodeNewViewController");
        // The logout's answer comes after the screen.
        waitFor([&] { return requestsTo(logoutPath) == 1 && requestsAt(logoutPath)[0].code != 0; });
        settle();
        EXPECT_FALSE(again->wrongPasswordLabel->hidden);
        EXPECT_EQ(again->wrongPasswordLabel->text(), c.said);
        EXPECT_EQ(requestsAt(logoutPath)[0].code, c.elsewhere ? 1031 : 9000);
    }
}

TEST_F(PinLoginTest, LockedProfileAsksToReactivateAndOkMarksTheErrorLine) {
    launchRegistered();
    auto screen = pinScreen();
    world().scriptLoginCodes({4042});
    typePin("1357");
    finishLogin(screen);
    auto alert = delegate().sharedAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag, PasscodeNewViewController::kMaximumAttemptsAlertTag);
    EXPECT_EQ(alert->title, "ALERT_WRONG_PIN_INACTIVE_PROFILE_HEADING");
    EXPECT_EQ(alert->message, "PIN_MAX_ATTEMPT_REACHED_TEXT");
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT")) << driver.lastError;
    EXPECT_EQ(screen->wrongPasswordLabel->text(), "PROFILE_LOCKED_TEXT");
}

TEST_F(PinLoginTest, LockedProfileWithAHandedOverPaymentIsLeftToTheCallingApplication) {
    launchRegistered();
    auto screen = pinScreen();
    auto pending = std::make_shared<P2BTransactionBMO>();
    pending->merchantTransactionType = 22;
    delegate().objExternalPaymentRequest = pending;
    world().scriptLoginCodes({4046});
    typePin("1357");
    finishLogin(screen);
    // The in-app flow's alert, not the PIN screen's: its dismissal answers the calling application.
    auto alert = delegate().sharedAlertView();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->tag, InterAppCommunicationManager::kAlertTag);
    EXPECT_EQ(alert->message, "PIN_MAX_ATTEMPT_REACHED_TEXT");
    EXPECT_EQ(InterAppCommunicationManager::sharedManager().intErrorTag, 303);
    EXPECT_EQ(screen->wrongPasswordLabel->text(), "ERROR_CODE_4046");
}

TEST_F(PinLoginTest, TheWatchHearsTheKeyPressAndTheNewSession) {
    auto& watch = plat::devices::FakeWatch::shared();
    watch.setPaired(true);
    watch.setAppInstalled(true);
    watch.setReachable(true);
    launchRegistered();
    auto screen = pinScreen();
    typePin("1357");
    finishLogin(screen);
    plat::devices::WatchSession::waitUntilIdle();
    std::vector<std::string> kinds;
    plat::Json lastSession;
    for (const auto& m : watch.receivedMessages()) {
        kinds.push_back(m.value("dataType", ""));
        if (m.value("dataType", "") == "DHKey") lastSession = m;
    }
    // The chain: a session after its token, the inactivity period after the configuration;
    // the login: the key press, the token request's session, then the logged-in session.
    EXPECT_EQ(kinds, (std::vector<std::string>{"DHKey", "InactivityLogout", "keyPress", "DHKey", "DHKey"}));
    EXPECT_EQ(lastSession["DHKey"], Utils::getSHA512EncryptedKey());
    EXPECT_EQ(lastSession["MobileNumber"], "91234567");
    EXPECT_EQ(lastSession["inactivityTimeOut"], "300");
}

TEST_F(PinLoginTest, BankIdStepUpMakesTheNextLoginCarryTheStatusOnce) {
    launchRegistered();
    auto screen = pinScreen();
    world().scriptLoginCodes({1026});
    typePin("1357");
    finishLogin(screen);
    ASSERT_TRUE(delegate().sharedAlertView());
    EXPECT_EQ(delegate().sharedAlertView()->tag, 1026);
    EXPECT_TRUE(Utils::getBankidAuthReqFor1026());
    EXPECT_EQ(screen->wrongPasswordLabel->text(), "") << "the step-up has no text of its own";
    // The BankID step succeeded meanwhile: the person completed the operator's page on this
    // phone (its own record; the status the app sends proves nothing).
    delegate().removeAllAlert();
    const std::string page =
        world().openBankIdPage(world().lastIssuedToken(), "91234567", service::OperatorWorld::BankIdStep::StepUp);
    ASSERT_EQ(world().approveBankIdPage(page, world().user().socialSecurityNumber, world().lastBankIdCode()->second),
              service::OperatorWorld::BankIdAnswer::Approved);
    Utils::setBankIDStatus(2);
    settle();

    typePin("1357");
    finishLogin(screen);
    const auto logins = requestsAt(kLogin);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(keysOf(logins[1]), (std::vector<std::string>{"tokenID", "pinNumber", "applicationVersion", "deviceID",
                                                           "encryptionKey", "deviceOS", "devicePlatform",
                                                           "mobileNumber", "notificationToken",
                                                           "forcedBankIDAuthenticated", "languageCode", "touchToken",
                                                           "isLockScreenTokenRequired"}));
    EXPECT_EQ(member(logins[1], "forcedBankIDAuthenticated"), "2");
    EXPECT_FALSE(Utils::getBankidAuthReqFor1026());
    EXPECT_TRUE(std::dynamic_pointer_cast<HomeTabBarController>(navigation()->topViewController()));
}

TEST_F(PinLoginTest, ChangedTermsOpenTheTermsPageAndAcceptanceLogsInWithTheTermsForm) {
    launchRegistered();
    auto screen = pinScreen();
    world().scriptLoginCodes({9139});
    typePin("1357");
    finishLogin(screen);
    auto terms = std::dynamic_pointer_cast<TermConditonDetailViewController>(navigation()->topViewController());
    ASSERT_TRUE(terms);
    EXPECT_EQ(terms->DetailScreenType, 2);
    EXPECT_EQ(terms->title(), "TERMS_OF_SERVICE_SCREEN_TITLE");
    EXPECT_EQ(terms->strMessage, Utils::getTermsURL());
    EXPECT_EQ(terms->delegate.get(), screen.get());
    EXPECT_EQ(screen->tempPassString, "1357");

    navigation()->popViewControllerAnimated(false);
    settle();
    screen->termsAcceptedWithSuccess(true);
    finishLogin(screen);
    const auto logins = requestsAt(kLogin);
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(keysOf(logins[1]), (std::vector<std::string>{"tokenID", "pinNumber", "deviceID", "encryptionKey",
                                                           "deviceOS", "devicePlatform", "mobileNumber",
                                                           "notificationToken", "isTermsConditionsAccepted",
                                                           "languageCode", "applicationVersion", "touchToken",
                                                           "isLockScreenTokenRequired"}));
    EXPECT_EQ(decrypted(logins[1], "pinNumber"), "1357");
    EXPECT_TRUE(std::dynamic_pointer_cast<HomeTabBarController>(navigation()->topViewController()));
    EXPECT_FALSE(screen->isForTermsAccepted);
}

TEST_F(PinLoginTest, DecliningChangedTermsClearsTheEntry) {
    launchRegistered();
    auto screen = pinScreen();
    world().scriptLoginCodes({9139});
    typePin("1357");
    finishLogin(screen);
    screen->termsAcceptedWithSuccess(false);
    EXPECT_EQ(screen->entry(), "");
    EXPECT_EQ(screen->tempPassString, "");
    EXPECT_TRUE(screen->wrongPasswordLabel->hidden);
    EXPECT_EQ(screen->selectScreen, 2);
}

// Answers the app cannot use leave the session as the token request left it.
TEST_F(PinLoginTest, UnusableAnswersShowAnErrorAndStoreNothing) {
    struct Case {
        const char* name;
        service::Reply reply;
    };
    const Case cases[] = {
        {"not JSON", service::Reply{200, "<html>busy</html>", {{"Content-Type", "text/html"}}}},
        {"flag as a boolean", service::Reply::json({{"errorCode", 9000}, {"tokenID", "t1"}, {"isNewDevice", true}})},
        {"lock token that does not decrypt",
         service::Reply::json({{"errorCode", 9000}, {"tokenID", "t2"}, {"lockScreenToken", "AAAA"}})},
        {"success without a token", service::Reply::json({{"errorCode", 9000}})},
    };
    launchRegistered();
    auto screen = pinScreen();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().setCannedReply(kLogin, c.reply);
        typePin("1357");
        finishLogin(screen);
        EXPECT_EQ(screen->wrongPasswordLabel->text(), "ERROR_CODE_1024");
        EXPECT_EQ(screen->entry(), "");
        EXPECT_TRUE(Utils::getAuthToken().empty());
        EXPECT_TRUE(Utils::getLockScreenToken().empty());
        EXPECT_EQ(world().payloadKeyForToken(Utils::getTokenID()), Utils::getRandomKey());
        EXPECT_EQ(topIdentifier(), "PasscodeNewViewController");
    }
}

TEST_F(PinLoginTest, FailuresBeforeTheAnswerEndTheAttemptAndBringTheKeyboardBack) {
    launchRegistered();
    auto screen = pinScreen();
    struct Case {
        const char* name;
        const char* path;
        service::Reply reply;
        const char* alert = nullptr;  // when the case checks the alert's words
    };
    service::Reply cut = service::Reply::json({{"errorCode", 9000}});
    cut.closeMidBody = true;
    const Case cases[] = {
        {"token request refused", kToken, service::Reply::json({{"errorCode", 1024}})},
        {"token request fails", kToken, service::Reply::json({{"errorCode", 1024}}, 500)},
        {"login fails", kLogin, service::Reply::json({{"errorCode", 1024}}, 500), "ERROR_TEXT|SERVER_PROCESSING_ERROR"},
        // No answer says why, never in the transport's words.
        {"login cut off", kLogin, cut, "ERROR_TEXT|CONNECTION_LOST_TEXT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service().setCannedReply(c.path, c.reply);
        // Before the login request the entry stays as typed; a failed login clears it.
        if (screen->entry().size() == 4) {
            ASSERT_TRUE(driver.backspace());
            typePin("7");
        } else {
            typePin("1357");
        }
        finishLogin(screen);
        EXPECT_EQ(screen->entry(), c.path == kToken ? "1357" : "");
        EXPECT_FALSE(screen->isWebServiceCalling);
        EXPECT_FALSE(screen->isLoginUnderWay());
        EXPECT_TRUE(window->userInteractionEnabled) << "the blocking indicator is gone";
        EXPECT_EQ(visibleAlerts().size(), 1u);
        if (c.alert) {
            EXPECT_EQ(visibleAlerts(), std::vector<std::string>{c.alert});
        }
        delegate().removeAllAlert();
        service().clearCannedReply(c.path);
        settle();
        EXPECT_TRUE(screen->dummyTextField->isFirstResponder());
    }
    typePin("1357");
    finishLogin(screen);
    EXPECT_TRUE(std::dynamic_pointer_cast<HomeTabBarController>(navigation()->topViewController()));
}

TEST_F(PinLoginTest, OfflineLoginSendsNothingAndAlertsOnce) {
    launchRegistered();
    auto screen = pinScreen();
    const size_t before = service().requestCount();
    plat::net::Reachability::setReachable(false);
    settle();
    typePin("1357");
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|NETWORK_NOT_AVAILABLE"});
    EXPECT_EQ(screen->entry(), "");
    EXPECT_FALSE(screen->isWebServiceCalling);
    EXPECT_FALSE(screen->isLoginUnderWay());
    EXPECT_EQ(service().requestCount(), before);
}

TEST_F(PinLoginTest, RefusedServerKeyAtLoginEndsTheAttempt) {
    launchRegistered();
    auto screen = pinScreen();
    // Another key pinned from now on: the next connection is refused before a byte is sent.
    plat::Settings::set("pinnedModulus", "00");
    typePin("1357");
    finishLogin(screen);
    EXPECT_FALSE(screen->isWebServiceCalling);
    EXPECT_FALSE(screen->isLoginUnderWay());
    EXPECT_TRUE(window->userInteractionEnabled);
    EXPECT_EQ(visibleAlerts().size(), 1u);
    EXPECT_EQ(requestsTo(kLogin), 0u);
}

// Without an alias the PIN screen cannot start the detection: the login that stores the first
// one starts it. With one stored the screen started it, and the login does not start it again.
TEST_F(PinLoginTest, TheLoginThatGivesTheFirstAliasStartsInStoreDetection) {
    EXPECT_EQ(detectionStartsAroundLogin(false), (std::pair{0, 1}));
}
TEST_F(PinLoginTest, AStoredAliasStartsInStoreDetectionWithThePinScreenOnly) {
    EXPECT_EQ(detectionStartsAroundLogin(true), (std::pair{1, 1}));
}

// Logged in with the PIN, with the operator's idle time at its shortest, a minute.
class IdleLogoutTest : public PinTest {
protected:
    void loggedIn() {
        service().world().mergeConfiguration({{"inactiveTimeOutPeriod", 1}});
        launchRegistered();
        auto screen = pinScreen();
        typePin("1357");
        finishLogin(screen);
        ASSERT_TRUE(delegate().isUserLogin);
        ASSERT_EQ(driver.screenIdentifier(), "P2PPurchaseBaseViewController") << driver.screenText();
    }
    // Time passes with nobody touching the phone; what falls due runs.
    static void idle(double seconds) {
        settle();
        plat::Clock::advance(seconds);
        settle();
    }
    // The requests the service answered from the index of its log on, path and code.
    std::vector<std::pair<std::string, int>> answeredSince(size_t from) {
        std::vector<std::pair<std::string, int>> out;
        const auto log = service().requestLog();
        for (size_t i = from; i < log.size(); ++i) out.emplace_back(log[i].path, log[i].code);
        return out;
    }
    // What her touches sent from the index on: only the refresh of the tabs' unread counts that
    // keeps her session open at the operator, served, and at least once over minutes of use.
    void onlyKeptOpenSince(size_t from) {
        const auto sent = answeredSince(from);
        EXPECT_FALSE(sent.empty()) << "minutes of touches keep her session open";
        for (const auto& answer : sent)
            EXPECT_EQ(answer, (std::pair<std::string, int>{"profile/getUnreadCounts", 9000}));
    }
};

// Pulling her purchases to refresh and going to her profile and back by the bar's buttons is
// using the app: every such touch restarts the idle time, as a tap on a row does.
TEST_F(IdleLogoutTest, PullingTheListAndTheBarsButtonsKeepHerLoggedIn) {
    loggedIn();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        idle(15);
        ASSERT_TRUE(driver.pull("")) << driver.lastError;
        settle();  // the refresh is answered
        ASSERT_TRUE(driver.tap("profileButton")) << driver.lastError;
        idle(1);  // the push, and the profile's answers
        ASSERT_EQ(driver.screenIdentifier(), "MyProfileVC");
        ASSERT_TRUE(driver.back()) << driver.lastError;
        idle(1);
        ASSERT_EQ(driver.screenIdentifier(), "P2PPurchaseBaseViewController");
        ASSERT_TRUE(delegate().isUserLogin) << "still logged in";
    }
    idle(15);
    EXPECT_TRUE(delegate().isUserLogin) << "90 seconds of use and more";
    EXPECT_EQ(driver.screenIdentifier(), "P2PPurchaseBaseViewController");
}

// Scrolling, dragging and typing count as use as well; left alone she is still logged out.
TEST_F(IdleLogoutTest, LeftAloneSheIsLoggedOutAfterTheIdleTime) {
    loggedIn();
    idle(50);
    ASSERT_TRUE(driver.drag("", 40)) << driver.lastError;
    idle(50);
    ASSERT_TRUE(delegate().isUserLogin) << "the drag restarted the idle time";
    idle(11);
    waitFor([] { return !AppDelegate::sharedDelegate().isUserLogin; });
    EXPECT_TRUE(driver.waitFor("PasscodeNewViewController", 10)) << driver.screenText();
}

// She scrolls her purchases every 15 seconds for two and a half minutes, more than twice the
// idle time, and nothing but the keep-open refresh goes meanwhile; the purchase she opens then is
// served: as long as the app counts her as using it, her session at the operator stays open.
TEST_F(IdleLogoutTest, APurchaseOpenedAfterMinutesOfScrollingIsServed) {
    loggedIn();
    ASSERT_TRUE(driver.selectSegment("PURCHASES_SEGMENT_TEXT")) << driver.lastError;
    waitFor([&] { return driver.shows("purchase-0"); });
    idle(1);
    const size_t quiet = service().requestLog().size();
    for (int round = 0; round < 10; ++round) {
        idle(15);
        ASSERT_TRUE(driver.scroll("purchase-0", round % 2 ? -20 : 20)) << driver.lastError;
    }
    onlyKeptOpenSince(quiet);
    const size_t opened = service().requestLog().size();
    ASSERT_TRUE(driver.tap("purchase-0")) << driver.lastError;
    waitFor([&] { return driver.screenIdentifier() == "P2bPurchaseHistoryViewController" && !driver.shows("Loading..."); });
    idle(1);
    const auto answered = answeredSince(opened);
    ASSERT_FALSE(answered.empty());
    for (const auto& [path, code] : answered) EXPECT_EQ(code, 9000) << path;
    EXPECT_TRUE(delegate().isUserLogin);
    EXPECT_EQ(driver.screenIdentifier(), "P2bPurchaseHistoryViewController");
}

// A message typed a key at a time over three minutes, each key a touch, is sent when she taps
// Send: her touches kept her session at the service open while she wrote.
TEST_F(IdleLogoutTest, AChatMessageTypedOverMinutesIsSent) {
    loggedIn();
    ASSERT_TRUE(driver.tap("PeopleViewController")) << driver.lastError;
    waitFor([&] { return driver.shows("Per Olsen"); });
    ASSERT_TRUE(driver.tap("Per Olsen")) << driver.lastError;
    waitFor([&] { return driver.shows("message"); });
    idle(1);
    ASSERT_TRUE(driver.tap("message")) << driver.lastError;
    const size_t quiet = service().requestLog().size();
    const std::string text = "Takk for sist";
    for (char key : text) {
        idle(15);
        ASSERT_TRUE(driver.type(std::string(1, key))) << driver.lastError;
    }
    onlyKeptOpenSince(quiet);
    const size_t typed = service().requestLog().size();
    ASSERT_TRUE(driver.tap("SEND_TEXT")) << driver.lastError;
    idle(1);
    const auto answered = answeredSince(typed);
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0], (std::pair<std::string, int>{"chatV01/sendMessageV01", 9000}));
    EXPECT_TRUE(delegate().isUserLogin);
}

}  // namespace
}  // namespace tovan::test
