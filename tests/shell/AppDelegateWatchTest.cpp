#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilsSession.h"
#include "core/store/CoredataConstant.h"
#include "core/store/UtilsKeychain.h"
#include "merchant/P2BTransactionBMO.h"
#include "onboarding/PasscodeNewViewController.h"
#include "p2p/P2PPaymentInfo.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/devices/FakeWatch.h"
#include "platform/devices/WatchSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/ShellPlaceholderScreens.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::Json;
using plat::RunLoop;
using plat::devices::FakeWatch;
using plat::devices::WatchSession;
using plat::ui::Application;

class AppDelegateWatchTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        center().addObserver(this, "RemoveAllContactAfterLoginiatch", [this](const plat::Notification&) {
            removeContactsPosts++;
            if (!RunLoop::main().isMainThread()) postedOffMain = true;
        });
        center().addObserver(this, "RELOAD_WATCH_DATA", [this](const plat::Notification&) { reloadPosts++; });
    }
    void TearDown() override {
        WatchSession::waitUntilIdle();
        center().removeObserver(this);
        TovanTest::TearDown();
    }

    static AppDelegate& app() { return AppDelegate::sharedDelegate(); }
    static FakeWatch& watch() { return FakeWatch::shared(); }
    static plat::NotificationCenter& center() { return plat::NotificationCenter::defaultCenter(); }

    // The phone's session set up as at initialisation, with the watch in the given state.
    void link(bool paired, bool installed, bool reachable) {
        watch().setPaired(paired);
        watch().setAppInstalled(installed);
        watch().setReachable(reachable);
        app().setupWatchKitSession();
        ASSERT_TRUE(WatchSession::waitUntilIdle());
    }

    static std::vector<std::string> queuedKinds() {
        std::vector<std::string> kinds;
        for (const auto& t : WatchSession::defaultSession().outstandingUserInfoTransfers())
        {
            const auto& kind = t->userInfo.contains("dataType") ? t->userInfo["dataType"] : Json();
            kinds.push_back((kind.is_string() ? kind.get<std::string>() : "<none>") + "/" + t->userInfo.value("n", ""));
        }
        return kinds;
    }

    // Sends with reply and runs the loop until the callback has run (or the wait ends).
    std::optional<Json> sendWithReply(const Json& message, bool* onMain = nullptr) {
        std::optional<Json> answer;
        app().sendSyncronousDatatoWatchWithCallbackCallBackHandler(message, [&](const Json& reply) {
            answer = reply;
            if (onMain) *onMain = RunLoop::main().isMainThread();
        });
        RunLoop::main().runUntil([&] { return answer.has_value(); }, 5.0);
        return answer;
    }

    // The watch asks with a reply and waits for the phone's answer: "reply:<json>" or "error:<code>".
    std::string watchAsks(const Json& message) {
        std::mutex m;
        std::optional<std::string> answer;
        watch().sendMessage(
            message,
            [&](const Json& reply) {
                std::lock_guard lock(m);
                answer = "reply:" + reply.dump();
            },
            [&](int64_t code) {
                std::lock_guard lock(m);
                answer = "error:" + std::to_string(code);
            });
        EXPECT_TRUE(RunLoop::main().runUntil([&] { std::lock_guard lock(m); return answer.has_value(); }, 5.0));
        std::lock_guard lock(m);
        return answer.value_or("none");
    }

    size_t visibleAlerts() { return Application::sharedApplication().visibleAlerts().size(); }

    int removeContactsPosts = 0;
    int reloadPosts = 0;
    std::atomic<bool> postedOffMain{false};
};

TEST_F(AppDelegateWatchTest, SetUpTakesTheDefaultSessionAndClearsTheWatchLogin) {
    app().isLoginFromWatch = true;
    link(true, true, true);
    EXPECT_EQ(app().watchKitSession, &WatchSession::defaultSession());
    EXPECT_FALSE(app().isLoginFromWatch);
    EXPECT_TRUE(app().isWatchKitSessionAvailable());
}

TEST_F(AppDelegateWatchTest, NoSupportedSessionLeavesTheSessionEmptyAndEverySendSilent) {
    WatchSession::setSupported(false);
    watch().setPaired(true);
    watch().setAppInstalled(true);
    watch().setReachable(true);
    app().setupWatchKitSession();
    WatchSession::waitUntilIdle();
    EXPECT_EQ(app().watchKitSession, nullptr);
    EXPECT_FALSE(app().isWatchKitSessionAvailable());
    app().checkConnectivityAndSendSyncOrAsyncDataToWatch({{"dataType", "keyPress"}});
    app().sendMessagetoWatch({{"dataType", "keyPress"}});
    app().removeDataFromIwatch();
    WatchSession::waitUntilIdle();
    EXPECT_TRUE(watch().receivedMessages().empty());
    EXPECT_TRUE(watch().receivedUserInfo().empty());
    EXPECT_EQ(reloadPosts, 0);
}

TEST_F(AppDelegateWatchTest, AvailabilityNeedsPairedReachableAndInstalled) {
    struct Case {
        bool paired, installed, reachable, available;
    };
    for (const Case& c : {Case{true, true, true, true}, Case{true, true, false, false}, Case{true, false, false, false},
                          Case{false, false, false, false}}) {
        link(c.paired, c.installed, c.reachable);
        EXPECT_EQ(app().isWatchKitSessionAvailable(), c.available)
            << c.paired << c.installed << c.reachable;
    }
}

TEST_F(AppDelegateWatchTest, RoutedSendIsImmediateWhileReachableAndQueuedOtherwise) {
    link(true, true, true);
    app().checkConnectivityAndSendSyncOrAsyncDataToWatch({{"dataType", "keyPress"}});
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    ASSERT_EQ(watch().receivedMessages().size(), 1u);
    EXPECT_EQ(watch().receivedMessages()[0]["dataType"], "keyPress");
    EXPECT_TRUE(queuedKinds().empty());

    watch().setReachable(false);
    WatchSession::waitUntilIdle();
    app().checkConnectivityAndSendSyncOrAsyncDataToWatch({{"dataType", "keyPress"}});
    EXPECT_EQ(queuedKinds(), std::vector<std::string>{"keyPress/"});
    EXPECT_EQ(watch().receivedMessages().size(), 1u);
}

TEST_F(AppDelegateWatchTest, QueuedTransfersKeepOnlyTheNewestOfEachKind) {
    link(true, true, false);
    app().checkConnectivityAndSendSyncOrAsyncDataToWatch({{"dataType", "InactivityLogout"}, {"n", "1"}});
    app().checkConnectivityAndSendSyncOrAsyncDataToWatch({{"dataType", "DHKey"}, {"n", "2"}});
    app().checkConnectivityAndSendSyncOrAsyncDataToWatch({{"n", "3"}});
    app().checkConnectivityAndSendSyncOrAsyncDataToWatch({{"dataType", "InactivityLogout"}, {"n", "4"}});
    app().checkConnectivityAndSendSyncOrAsyncDataToWatch({{"n", "5"}});
    // A non-text kind counts as none.
    app().sendMessagetoWatch({{"dataType", 7}, {"n", "6"}});
    EXPECT_EQ(queuedKinds(), (std::vector<std::string>{"DHKey/2", "InactivityLogout/4", "<none>/6"}));

    EXPECT_EQ(watch().deliverQueuedUserInfo(), 3u);
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    std::vector<std::string> delivered;
    for (const auto& u : watch().receivedUserInfo()) delivered.push_back(u.value("n", ""));
    EXPECT_EQ(delivered, (std::vector<std::string>{"2", "4", "6"}));
}

TEST_F(AppDelegateWatchTest, RoutedSendWithoutPairedOrInstalledWatchDoesNothingAndShowsNothing) {
    for (auto [paired, installed] : {std::pair{false, false}, std::pair{true, false}}) {
        link(paired, installed, false);
        app().checkConnectivityAndSendSyncOrAsyncDataToWatch({{"dataType", "keyPress"}});
        app().shareDhkKeyiWatch();
        ASSERT_TRUE(WatchSession::waitUntilIdle());
        EXPECT_TRUE(queuedKinds().empty());
        EXPECT_TRUE(watch().receivedMessages().empty());
        EXPECT_EQ(visibleAlerts(), 0u);
    }
}

TEST_F(AppDelegateWatchTest, SendWithReplyPassesTheWatchStatusOrTheErrorOnTheMainThread) {
    link(true, true, true);
    struct Case {
        const char* name;
        std::optional<Json> watchReply;  // nullopt: the watch does not answer
        int64_t failure;                 // 0: none
        std::string status;
    };
    const std::vector<Case> cases = {
        {"success", Json{{"Status", "Success"}, {"extra", "x"}}, 0, "Success"},
        {"watch's own text", Json{{"Status", "Busy"}}, 0, "Busy"},
        {"payload too large", std::nullopt, 7009, "7009"},
        {"not reachable", std::nullopt, 7007, "Error"},
        {"generic", std::nullopt, 7001, "Error"},
        {"no reply", std::nullopt, 0, "Error"},
        {"reply without status", Json{{"other", "x"}}, 0, "Error"},
        {"status not a text", Json{{"Status", 1}}, 0, "Error"},
    };
    for (const auto& c : cases) {
        watch().setMessageResponder([reply = c.watchReply](const Json&) { return reply; });
        if (c.failure) watch().failNextMessageWithError(c.failure);
        bool onMain = false;
        auto answer = sendWithReply({{"dataType", "SyncFavoriteMessage"}}, &onMain);
        ASSERT_TRUE(answer.has_value()) << c.name;
        EXPECT_EQ(*answer, (Json{{"Status", c.status}})) << c.name;
        EXPECT_TRUE(onMain) << c.name;
    }
}

// The screen waiting for the answer hears "Error" after the notice, so its overlay goes.
TEST_F(AppDelegateWatchTest, SendWithReplyToAnUnreachableWatchShowsTheNoticeAndAnswersError) {
    link(true, true, false);
    std::vector<Json> answers;
    app().sendSyncronousDatatoWatchWithCallbackCallBackHandler({{"dataType", "SyncFavoriteMessage"}},
                                                              [&](const Json& reply) { answers.push_back(reply); });
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    plat::Clock::advance(1);
    ASSERT_EQ(visibleAlerts(), 1u);
    auto alert = Application::sharedApplication().visibleAlerts()[0];
    EXPECT_EQ(alert->alertTitle(), "Alert");
    EXPECT_EQ(alert->alertMessage(), "CONFIGURE_IWATCH_MESSAGE");
    EXPECT_EQ(alert->shownButtonTitles(), std::vector<std::string>{"OK_BUTTON_TEXT"});
    plat::Clock::advance(30);
    EXPECT_EQ(answers, (std::vector<Json>{Json{{"Status", "Error"}}})) << "once, not again at the time-out";
    EXPECT_TRUE(queuedKinds().empty());
    EXPECT_TRUE(watch().receivedMessages().empty());
}

TEST_F(AppDelegateWatchTest, DhKeyMessageCarriesTheSessionValuesAtTheMomentOfSending) {
    link(true, true, true);
    Utils::setSHA512EncryptedKey("Y2hhbm5lbA==");
    Utils::setMobileNumberInKeychain("98765432");
    Utils::setNotificationTokenInKeychain("abc123");
    Utils::setInactivityTimeoutPeriod(5);
    app().shareDhkKeyiWatch();
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    ASSERT_EQ(watch().receivedMessages().size(), 1u);
    const Json expected = {{"dataType", "DHKey"},          {"DHKey", "Y2hhbm5lbA=="},
                           {"DeviceID", deviceVendorIdentifier()}, {"MobileNumber", "98765432"},
                           {"NotificationToken", "abc123"}, {"inactivityTimeOut", "300"}};
    EXPECT_EQ(watch().receivedMessages()[0], expected);
    EXPECT_EQ(watch().receivedMessages()[0].dump(), expected.dump());  // key order too
}

TEST_F(AppDelegateWatchTest, WatchRequestsAreAnsweredOnlyWhereTheirKindAndWayAllowIt) {
    link(true, true, true);
    Utils::setMobileNumberInKeychain("98765432");

    // No channel key yet: the reply still goes out, with an empty key.
    const std::string dh = watchAsks({{"dataType", "NOMOBILENUMBERPRESENT"}});
    ASSERT_EQ(dh.rfind("reply:", 0), 0u) << dh;
    const Json reply = Json::parse(dh.substr(6));
    EXPECT_EQ(reply["dataType"], "DHKey");
    EXPECT_EQ(reply["DHKey"], "");
    EXPECT_EQ(reply["MobileNumber"], "98765432");
    EXPECT_EQ(reply["inactivityTimeOut"], "0");
    EXPECT_EQ(reply.size(), 6u);

    // Everything else that asks for a reply gets none.
    const auto noReply = "error:" + std::to_string(plat::devices::WatchErrorMessageReplyFailed);
    EXPECT_EQ(watchAsks({{"dataType", "openIwatch"}}), noReply);
    EXPECT_EQ(watchAsks({{"dataType", "somethingElse"}}), noReply);
    EXPECT_EQ(watchAsks({{"other", "x"}}), noReply);
    EXPECT_FALSE(app().applicationIsActiveIwatch);

    // Queued transfers: "openIwatch" counts, "NOMOBILENUMBERPRESENT" is ignored.
    watch().transferUserInfo({{"dataType", "NOMOBILENUMBERPRESENT"}});
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    EXPECT_TRUE(watch().receivedUserInfo().empty());
    EXPECT_EQ(watch().receivedMessages().size(), 0u);
    watch().transferUserInfo({{"dataType", "openIwatch"}});
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    EXPECT_TRUE(app().applicationIsActiveIwatch);
}

class WatchLoginTest : public AppDelegateWatchTest {
protected:
    // A logged-in session with an alert up and a pending payment.
    std::shared_ptr<plat::ui::AlertView> loggedInWithAlertAndPayment() {
        app().isUserLogin = true;
        Utils::setDeviceTokenId("token-1");
        app().objExternalPaymentRequest = std::make_shared<P2BTransactionBMO>();
        app().objExternalPaymentP2p = std::make_shared<P2PPaymentInfo>();
        auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
            "T", "M", nullptr, "CANCEL", {});
        app().setSharedAlertView(alert);
        alert->show();
        return alert;
    }

    // The key window shows the given screen at the root of a navigation controller.
    void onScreen(std::shared_ptr<plat::ui::ViewController> screen) {
        registerShellPlaceholderScreens();
        if (!window) {
            window = std::make_shared<plat::ui::Window>();
            app().window = window;
            window->makeKeyAndVisible();
        }
        window->setRootViewController(plat::ui::NavigationController::initWithRootViewController(std::move(screen)));
    }
    // A screen of the logged-in session, or the PIN screen.
    static std::shared_ptr<plat::ui::ViewController> screen(const std::string& identifier) {
        if (identifier == "PasscodeNewViewController") return instantiateShellScreen("MainStoryboard", identifier);
        auto plain = std::make_shared<plat::ui::ViewController>();
        plain->storyboardIdentifier = identifier;
        return plain;
    }
    // The screen on top of the app's own window (the PIN screen may have an alert up in a
    // window of its own, which is then the key window).
    static std::shared_ptr<plat::ui::ViewController> top() {
        auto root = app().window ? app().window->rootViewController() : nullptr;
        auto navigation = std::dynamic_pointer_cast<plat::ui::NavigationController>(root);
        if (!navigation || navigation->viewControllers().empty()) return root;
        return navigation->viewControllers().back();
    }
    static void registeredUser(bool registered) {
        plat::UserDefaults::standard().setObject("Application Launched First Time",
                                                 registered ? "Already Launched First" : "");
        Utils::setMobileNumberInKeychain(registered ? "91234567" : "");
    }

    std::shared_ptr<plat::ui::Window> window;
};

TEST_F(WatchLoginTest, LoginOnTheWatchWhileActiveEndsThePhoneSessionOnTheMainThread) {
    registeredUser(true);
    for (bool asUserInfo : {false, true}) {
        SCOPED_TRACE(asUserInfo ? "user info" : "message");
        link(true, true, true);
        Application::sharedApplication().becomeActive();
        onScreen(screen("PeopleViewController"));
        auto alert = loggedInWithAlertAndPayment();
        removeContactsPosts = 0;

        if (asUserInfo)
            watch().transferUserInfo({{"dataType", "loginFromiWatch"}});
        else
            EXPECT_EQ(watchAsks({{"dataType", "loginFromiWatch"}}),
                      "error:" + std::to_string(plat::devices::WatchErrorMessageReplyFailed));
        ASSERT_TRUE(WatchSession::waitUntilIdle());

        EXPECT_EQ(removeContactsPosts, 1);
        EXPECT_FALSE(postedOffMain);
        EXPECT_FALSE(alert->isVisible());
        EXPECT_EQ(app().objExternalPaymentRequest, nullptr);
        EXPECT_EQ(app().objExternalPaymentP2p, nullptr);
        EXPECT_FALSE(app().isUserLogin);
        EXPECT_EQ(Utils::getTokenID(), "");
        EXPECT_FALSE(app().isLoginFromWatch);

        // The PIN screen follows 0.3 s after the screens were closed.
        plat::Clock::advance(0.2);
        ASSERT_TRUE(top());
        EXPECT_EQ(top()->storyboardIdentifier, "PeopleViewController");
        plat::Clock::advance(0.1);
        auto pin = std::dynamic_pointer_cast<PasscodeNewViewController>(top());
        ASSERT_TRUE(pin) << (top() ? top()->storyboardIdentifier : "no screen");
        EXPECT_EQ(pin->selectScreen, 2);
    }
}

TEST_F(WatchLoginTest, AfterTheWatchLoginAPinScreenOnTopIsResetAndAnyOtherScreenIsRoutedAnew) {
    struct Case {
        const char* name;
        const char* onTop;
        bool registered;
        const char* after;
    };
    const Case cases[] = {
        {"PIN screen on top", "PasscodeNewViewController", true, "PasscodeNewViewController"},
        {"people tab, registered user", "PeopleViewController", true, "PasscodeNewViewController"},
        {"people tab, no registered number", "PeopleViewController", false, "DemoViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        registeredUser(c.registered);
        auto shown = screen(c.onTop);
        if (auto pin = std::dynamic_pointer_cast<PasscodeNewViewController>(shown)) pin->setSelectScreen(1);
        onScreen(shown);
        app().isUserLogin = true;

        app().showPasscodeScreenWhenapplicationLoginIwatch();
        plat::Clock::advance(0.3);

        auto now = top();
        ASSERT_TRUE(now);
        EXPECT_EQ(now->storyboardIdentifier, c.after);
        if (auto pin = std::dynamic_pointer_cast<PasscodeNewViewController>(now)) {
            EXPECT_EQ(pin->selectScreen, 2);
        }
        // A PIN screen already on top is kept, not replaced.
        if (std::string(c.onTop) == "PasscodeNewViewController") {
            EXPECT_EQ(now, shown);
        }
    }
}

TEST_F(WatchLoginTest, LoginOnTheWatchWhileNotActiveOnlyRecordsIt) {
    link(true, true, true);
    Application::sharedApplication().becomeActive();
    Application::sharedApplication().enterBackground();
    auto alert = loggedInWithAlertAndPayment();

    watch().transferUserInfo({{"dataType", "loginFromiWatch"}});
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    plat::Clock::advance(1);

    EXPECT_TRUE(app().isLoginFromWatch);
    EXPECT_EQ(removeContactsPosts, 0);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_TRUE(app().isUserLogin);
    EXPECT_EQ(Utils::getTokenID(), "token-1");
    EXPECT_NE(app().objExternalPaymentRequest, nullptr);

    // The coordinator's activation check ends the session then; the login is spent with it.
    app().showPasscodeScreenWhenapplicationLoginIwatch();
    EXPECT_FALSE(app().isLoginFromWatch);
    EXPECT_FALSE(app().isUserLogin);
    EXPECT_EQ(Utils::getTokenID(), "");
    EXPECT_FALSE(alert->isVisible());
}

class WatchDirectoryTest : public AppDelegateWatchTest {
protected:
    static std::string stored() { return plat::UserDefaults::standard().stringForKey("k_WATCH_DIRECTORY_URL"); }
    static size_t templates() {
        auto& store = CoredataConstant::sharedDBManager();
        auto list = CoredataConstant::retriveMessageTemplateWithmanagedObjectContextRetivevalue(
            "MessageTemplate", store.managedObjectContext());
        return list ? list->size() : 0;
    }
};

TEST_F(WatchDirectoryTest, FirstCheckStoresTheDirectoryAndAChangedOneClearsTheStore) {
    link(true, true, true);
    CoredataConstant::sharedDBManager().saveMessageList({"Hello", "Thanks"});
    const std::string first = WatchSession::defaultSession().watchDirectoryURL();
    ASSERT_FALSE(first.empty());

    app().removeDataFromIwatch();
    EXPECT_EQ(stored(), first);
    EXPECT_EQ(templates(), 2u);
    EXPECT_EQ(reloadPosts, 0);

    app().removeDataFromIwatch();  // unchanged
    EXPECT_EQ(templates(), 2u);
    EXPECT_EQ(reloadPosts, 0);

    // A reinstall gives the watch application a new directory.
    watch().setAppInstalled(false);
    watch().setAppInstalled(true);
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    const std::string second = WatchSession::defaultSession().watchDirectoryURL();
    ASSERT_NE(second, first);
    app().removeDataFromIwatch();
    EXPECT_EQ(stored(), second);
    EXPECT_EQ(templates(), 0u);
    EXPECT_EQ(reloadPosts, 1);
}

TEST_F(WatchDirectoryTest, WatchAppNotInstalledClearsAndPostsOnEveryCheck) {
    link(true, true, true);
    app().removeDataFromIwatch();
    const std::string first = stored();
    CoredataConstant::sharedDBManager().saveMessageList({"Hello"});

    watch().setAppInstalled(false);
    ASSERT_TRUE(WatchSession::waitUntilIdle());
    app().removeDataFromIwatch();
    EXPECT_EQ(templates(), 0u);
    EXPECT_EQ(reloadPosts, 1);
    EXPECT_EQ(stored(), first);

    app().removeDataFromIwatch();  // an empty store is left alone, the screens still reload
    EXPECT_EQ(reloadPosts, 2);
}

}  // namespace
}  // namespace tovan
