/*
 * Drives the notification centre and the older application-level notification calls, and checks
 * what reaches the user and the delegates. Tests add requests, simulate pushes and taps, move a
 * manual clock, and then compare the centre's lists with what two recording delegates stored.
 * Delegate calls are queued on the main loop, so a test has to run or drain that loop before it
 * reads a recording. The centre, the application and the clock are shared objects reached through
 * static calls, so a setting such as the delegate, the lock or the permission decision affects the
 * steps that follow it.
 */
#include "platform/notify/UserNotificationCenter.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "platform/base/Exception.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/notify/ApplicationNotifications.h"
#include "platform/ui/Application.h"
#include "tests/support/TovanTest.h"

namespace plat::notify {
namespace {

using ui::Application;

// Records every notification operation the application delegate answers, with the thread.
class RecordingAppDelegate : public ApplicationDidReceiveRemoteNotificationFetchCompletionHandler,
                             public ApplicationDidRegisterUserNotificationSettings,
                             public ApplicationDidReceiveLocalNotification,
                             public ApplicationHandleActionWithIdentifierForLocalNotificationCompletionHandler {
public:
    // The thread is noted along with the token, because registration may be started on another
    // thread and must still be answered on the main one.
    void applicationDidRegisterForRemoteNotificationsWithDeviceToken(Application&, const Bytes& t) override {
        onMain = RunLoop::main().isMainThread();
        token = t;
    }
    void applicationDidFailToRegisterForRemoteNotificationsWithError(Application&, int64_t code) override {
        onMain = RunLoop::main().isMainThread();
        failure = code;
    }
    void applicationDidReceiveRemoteNotificationFetchCompletionHandler(Application&, const Json& userInfo,
                                                                       std::function<void(BackgroundFetchResult)> c) override {
        remote.push_back(userInfo);
        // Answered before returning, with NoData because nothing is fetched here.
        c(BackgroundFetchResult::NoData);
    }
    void applicationDidRegisterUserNotificationSettings(Application&, const UserNotificationSettings& s) override {
        settings = s;
    }
    void applicationDidReceiveLocalNotification(Application&, const LocalNotification& n) override {
        local.push_back(n);
    }
    void applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(
        Application&, const std::string& identifier, const LocalNotification& n, std::function<void()> c) override {
        actions.push_back(identifier);
        // This is the same list that plain local notifications go to, so a test that counts those
        // after an action has to clear it first.
        local.push_back(n);
        c();
    }

    // Starts false, so a check for true also proves that a registration callback ran. The other
    // callbacks do not touch it.
    bool onMain = false;
    // Empty until a token arrives, which lets a test tell that no answer has come yet.
    std::optional<Bytes> token;
    std::optional<int64_t> failure;
    std::vector<Json> remote;
    std::optional<UserNotificationSettings> settings;
    std::vector<LocalNotification> local;
    std::vector<std::string> actions;
};

// Answers will-present at once with a configurable choice, but keeps the completion of a response
// so that the test decides when, and how often, it is called.
class RecordingCenterDelegate : public UserNotificationCenterWillPresentNotification,
                                public UserNotificationCenterDidReceiveNotificationResponse {
public:
    void userNotificationCenterWillPresentNotificationWithCompletionHandler(
        UserNotificationCenter&, const Notification& n, std::function<void(unsigned)> completion) override {
        presented.push_back(n);
        completion(presentAs);
    }
    void userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
        UserNotificationCenter&, const NotificationResponse& response, std::function<void()> completion) override {
        onMain = RunLoop::main().isMainThread();
        responses.push_back(response);
        // One slot only: a further response overwrites it, so a test that needs the earlier
        // completion must call it before the next response arrives.
        pendingCompletion = std::move(completion);
    }

    // With this default a notification that arrives in front is recorded but not shown, until a
    // test sets other options.
    unsigned presentAs = PresentationOptionNone;
    std::vector<Notification> presented;
    std::vector<NotificationResponse> responses;
    std::function<void()> pendingCompletion;
    bool onMain = false;
};

class NotificationCenterTest : public tovan::test::TovanTest {
protected:
    // The base set-up runs first, and the delegate is then attached to the shared application it
    // leaves behind.
    void SetUp() override {
        TovanTest::SetUp();
        appDelegate = std::make_shared<RecordingAppDelegate>();
        Application::sharedApplication().delegate = appDelegate;
    }

    UserNotificationCenter& center() { return UserNotificationCenter::currentNotificationCenter(); }

    // Returns the decision the centre holds, which need not be the grant passed in: once a
    // decision exists, a later call gets the earlier answer back.
    bool authorise(bool grant = true) {
        center().setPromptAnswer(grant);
        // -1 means no answer yet, 0 refused and 1 granted. It is atomic because the completion
        // runs off the main thread while this thread polls it.
        std::atomic<int> answer{-1};
        center().requestAuthorizationWithOptionsCompletionHandler(
            AuthorizationOptionBadge | AuthorizationOptionSound | AuthorizationOptionAlert,
            [&](bool granted, int64_t) { answer = granted ? 1 : 0; });
        // An EXPECT is used since a fatal ASSERT cannot stand in a function that returns a value.
        // On a timeout the test is marked failed and the result is false.
        EXPECT_TRUE(RunLoop::main().runUntil([&] { return answer >= 0; }, 5.0));
        return answer == 1;
    }

    // The identifier is repeated as transactionId and in the body, so a test can tell from a
    // recorded notification which request it came from. Without a trigger the request is delivered
    // at once rather than left pending.
    static NotificationRequest request(const std::string& id, const std::string& category = "",
                                       std::optional<NotificationTrigger> trigger = std::nullopt) {
        NotificationContent content;
        content.title = "DUEPAYMENT_TEXT";
        content.body = "body of " + id;
        content.categoryIdentifier = category;
        content.userInfo = {{"action", "P2B"}, {"transactionId", id}};
        return NotificationRequest::requestWithIdentifierContentTrigger(id, content, trigger);
    }

    // Waits for the centre's answer and then drains the main loop, so delegate calls caused by the
    // request have been made when it returns. A refusal is expected by passing its error code, as
    // the test without permission does with 1.
    void add(const NotificationRequest& r, int64_t expectedError = 0) {
        std::atomic<int64_t> error{-1};
        center().addNotificationRequestWithCompletionHandler(r, [&](int64_t e) { error = e; });
        // A fatal failure here leaves this helper only; the calling test carries on.
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return error >= 0; }, 5.0));
        EXPECT_EQ(error, expectedError);
        RunLoop::main().drain();
    }

    std::shared_ptr<RecordingAppDelegate> appDelegate;
};

TEST_F(NotificationCenterTest, AuthorisationAndSettingsAnswerOffTheMainThreadAndTheDecisionStands) {
    for (bool grant : {true, false}) {
        // Without the reset the second round would inherit the first decision. It also makes the
        // set-up steps below necessary again: this thread has to be bound as the main one and the
        // clock made manual.
        plat::ProcessState::resetAll();
        RunLoop::main().bindToCurrentThread();
        Clock::useManual();
        center().setPromptAnswer(grant);

        // The flags start at the opposite of what is expected, so a callback that leaves them
        // unwritten cannot pass the checks.
        std::atomic<bool> done{false}, onMain{true}, granted{!grant};
        center().requestAuthorizationWithOptionsCompletionHandler(
            AuthorizationOptionBadge | AuthorizationOptionSound | AuthorizationOptionAlert, [&](bool g, int64_t error) {
                EXPECT_EQ(error, 0);
                onMain = RunLoop::main().isMainThread();
                granted = g;
                // Set last, since the waiting thread reads the other two flags as soon as it sees
                // this one.
                done = true;
            });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 5.0));
        EXPECT_FALSE(onMain);
        EXPECT_EQ(granted, grant);

        // A second request keeps the first answer without asking again.
        center().setPromptAnswer(!grant);
        // In the first round the prompt would now refuse, yet the result is still true; in the
        // second it would grant, yet the result stays false. The count of 1 shows that the user
        // was asked once.
        EXPECT_EQ(authorise(!grant), grant);
        EXPECT_EQ(center().promptCount(), 1);

        // The settings are a whole structure and cannot be a simple atomic, so the lock guards
        // them between the callback's thread and the polling one.
        std::mutex m;
        std::optional<NotificationSettings> settings;
        std::atomic<bool> settingsOnMain{true};
        center().getNotificationSettingsWithCompletionHandler([&](const NotificationSettings& s) {
            // Written before the settings are stored, so it is final by the time the waiting
            // thread finds a value.
            settingsOnMain = RunLoop::main().isMainThread();
            std::lock_guard lock(m);
            settings = s;
        });
        ASSERT_TRUE(RunLoop::main().runUntil([&] { std::lock_guard lock(m); return settings.has_value(); }, 5.0));
        EXPECT_FALSE(settingsOnMain);
        EXPECT_EQ(settings->authorizationStatus, grant ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied);
        // The alert style follows the decision: a refusal leaves no style at all, not just a
        // denied status.
        EXPECT_EQ(settings->alertStyle, grant ? AlertStyle::Banner : AlertStyle::None);
    }
}

TEST_F(NotificationCenterTest, RemoteRegistrationDeliversTheTokenOrTheFailureOnTheMainLoop) {
    const Bytes token{0xde, 0xad, 0xbe, 0xef};
    ApplicationNotifications::setDeviceToken(token);
    // Started from another thread, as the authorisation answer does.
    std::thread([] { ApplicationNotifications::registerForRemoteNotifications(); }).join();
    EXPECT_FALSE(appDelegate->token.has_value());  // not inline: at a later turn of the main loop
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return appDelegate->token.has_value(); }, 5.0));
    EXPECT_EQ(*appDelegate->token, token);
    // The call came from a helper thread that has already ended, so the answer was carried over to
    // the main loop.
    EXPECT_TRUE(appDelegate->onMain);
    EXPECT_TRUE(ApplicationNotifications::isRegisteredForRemoteNotifications());

    // Clears the first registration, so the failure below is judged from an unregistered state.
    // The new delegate keeps the old token out of the checks.
    plat::ProcessState::resetAll();
    RunLoop::main().bindToCurrentThread();
    auto fresh = std::make_shared<RecordingAppDelegate>();
    Application::sharedApplication().delegate = fresh;
    ApplicationNotifications::setRemoteRegistrationFailure(3010);
    ApplicationNotifications::registerForRemoteNotifications();
    ASSERT_TRUE(RunLoop::main().runUntil([&] { return fresh->failure.has_value(); }, 5.0));
    EXPECT_EQ(*fresh->failure, 3010);
    EXPECT_FALSE(fresh->token.has_value());
    EXPECT_FALSE(ApplicationNotifications::isRegisteredForRemoteNotifications());
    // A failed attempt is counted too, although it leaves the application unregistered. The
    // successful one before the reset is no longer included.
    EXPECT_EQ(ApplicationNotifications::remoteRegistrationCount(), 1);
}

TEST_F(NotificationCenterTest, DeliveredNotificationsAreListedAndAnActionReachesTheDelegateOnMain) {
    ASSERT_TRUE(authorise());
    auto centerDelegate = std::make_shared<RecordingCenterDelegate>();
    // The centre is handed a raw pointer, so the local shared pointer has to keep the recorder
    // alive while the centre can still call it.
    center().setDelegate(centerDelegate.get());
    // The category decides which action identifiers a notification accepts. A request refers to it
    // by name, so the name here must match the one passed to request().
    center().setNotificationCategories({NotificationCategory::categoryWithIdentifierActionsIntentIdentifiersOptions(
        "REQUEST_PAYMENT_FLOW",
        {NotificationAction::actionWithIdentifierTitleOptions("REJECT_ACTION", "REJECT_TEXT", ActionOptionForeground),
         NotificationAction::actionWithIdentifierTitleOptions("ACCEPT_ACTION", "ACCEPT_TEXT", ActionOptionForeground)},
        {"REJECT_ACTION", "ACCEPT_ACTION"}, CategoryOptionNone)});

    // In the background (never launched): shown and listed, oldest first.
    add(request("first", "REQUEST_PAYMENT_FLOW"));
    add(request("second"));
    auto delivered = center().deliveredNotifications();
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[0].request.identifier, "first");
    EXPECT_EQ(delivered[1].request.identifier, "second");
    // In the background the delegate is not asked how to present; the notifications went straight
    // to the list.
    EXPECT_TRUE(centerDelegate->presented.empty());

    EXPECT_FALSE(center().simulateResponse("first", "PAY_ACTION_LOCK_SCREEN_BACKGROUND"));  // not in its category
    EXPECT_FALSE(center().simulateResponse("missing"));
    // True means the response was accepted, not that the delegate has seen it; that happens when
    // the loop is drained. Responding also takes the notification off the delivered list.
    ASSERT_TRUE(center().simulateResponse("first", "ACCEPT_ACTION"));
    EXPECT_TRUE(centerDelegate->responses.empty());
    RunLoop::main().drain();
    ASSERT_EQ(centerDelegate->responses.size(), 1u);
    EXPECT_TRUE(centerDelegate->onMain);
    EXPECT_EQ(centerDelegate->responses[0].actionIdentifier, "ACCEPT_ACTION");
    EXPECT_EQ(centerDelegate->responses[0].notification.request.content.userInfo["transactionId"], "first");
    // The recorder has not called the completion yet, so the centre still counts one response as
    // unfinished.
    EXPECT_EQ(center().outstandingResponseCompletions(), 1);
    centerDelegate->pendingCompletion();
    centerDelegate->pendingCompletion();  // a second call is ignored
    EXPECT_EQ(center().outstandingResponseCompletions(), 0);

    // A plain tap; a dismissal without the custom dismiss option reaches nobody.
    ASSERT_EQ(center().deliveredNotifications().size(), 1u);
    ASSERT_TRUE(center().simulateResponse("second", NotificationDismissActionIdentifier));
    RunLoop::main().drain();
    // Still the one response from before: the dismissal was accepted and cleared the entry, but
    // the delegate was not told.
    EXPECT_EQ(centerDelegate->responses.size(), 1u);
    EXPECT_TRUE(center().deliveredNotifications().empty());

    // Replacement by identifier and removal.
    add(request("Tovan"));
    add(request("Tovan"));
    add(request("other"));
    // Three requests leave two entries, because the second Tovan took the place of the first.
    EXPECT_EQ(center().deliveredNotifications().size(), 2u);
    center().removeDeliveredNotificationsWithIdentifiers({"Tovan"});
    ASSERT_EQ(center().deliveredNotifications().size(), 1u);
    EXPECT_EQ(center().deliveredNotifications()[0].request.identifier, "other");
}

// On a locked device an action that requires authentication waits for the unlock; one that does
// not runs at once and leaves the application in the background.
TEST_F(NotificationCenterTest, AuthenticationRequiredActionsWaitForTheUnlock) {
    ASSERT_TRUE(authorise());
    auto centerDelegate = std::make_shared<RecordingCenterDelegate>();
    center().setDelegate(centerDelegate.get());
    // The two actions differ only in whether they need authentication, so any difference in
    // delivery below comes from that option.
    center().setNotificationCategories({NotificationCategory::categoryWithIdentifierActionsIntentIdentifiersOptions(
        "LOCKED_CATEGORY",
        {NotificationAction::actionWithIdentifierTitleOptions("PAY", "PAY_TEXT", ActionOptionAuthenticationRequired),
         NotificationAction::actionWithIdentifierTitleOptions("LOOK", "LOOK_TEXT", ActionOptionNone)},
        {}, CategoryOptionNone)});
    Application::sharedApplication().enterBackground();
    center().setDeviceLocked(true);
    // Locking the device also withdraws access to protected data, which the application exposes as
    // a flag.
    EXPECT_FALSE(Application::sharedApplication().protectedDataAvailable);
    add(request("pay", "LOCKED_CATEGORY"));
    add(request("look", "LOCKED_CATEGORY"));
    // The response is accepted although the device is locked; it is held back rather than refused.
    ASSERT_TRUE(center().simulateResponse("pay", "PAY"));
    ASSERT_TRUE(center().simulateResponse("look", "LOOK"));
    RunLoop::main().drain();
    // PAY was chosen first, yet only LOOK has arrived. A held response does not block those behind
    // it.
    ASSERT_EQ(centerDelegate->responses.size(), 1u);
    EXPECT_EQ(centerDelegate->responses[0].actionIdentifier, "LOOK");
    EXPECT_EQ(Application::sharedApplication().applicationState(), ui::ApplicationState::Background);
    // Unlocking releases the held response to the main loop, so it still takes a drain to reach
    // the delegate.
    center().setDeviceLocked(false);
    RunLoop::main().drain();
    ASSERT_EQ(centerDelegate->responses.size(), 2u);
    EXPECT_EQ(centerDelegate->responses[1].actionIdentifier, "PAY");
}

TEST_F(NotificationCenterTest, TimeIntervalRequestsWaitOnTheClockAndCanBeReplacedOrRemoved) {
    ASSERT_TRUE(authorise());
    add(request("later", "", NotificationTrigger::triggerWithTimeIntervalRepeats(5, false)));
    ASSERT_EQ(center().pendingRequests().size(), 1u);
    // 4.9 seconds is just short of the 5 asked for. The next 0.1 reaches the limit, and being
    // exactly due is enough to deliver.
    Clock::advance(4.9);
    EXPECT_TRUE(center().deliveredNotifications().empty());
    Clock::advance(0.1);
    EXPECT_TRUE(center().pendingRequests().empty());
    ASSERT_EQ(center().deliveredNotifications().size(), 1u);

    // A newer request with the same identifier restarts the wait.
    add(request("again", "", NotificationTrigger::triggerWithTimeIntervalRepeats(5, false)));
    Clock::advance(3);
    // The first request would fall due at 5 seconds. Replacing it at 3 moves that to 8, so at 6
    // nothing new has been delivered and the single entry is still the one named later.
    add(request("again", "", NotificationTrigger::triggerWithTimeIntervalRepeats(5, false)));
    EXPECT_EQ(center().pendingRequests().size(), 1u);
    Clock::advance(3);
    EXPECT_EQ(center().deliveredNotifications().size(), 1u);
    center().removePendingNotificationRequestsWithIdentifiers({"again"});
    // Goes well past the 8 second mark, which shows that the removed request does not fire late.
    Clock::advance(10);
    EXPECT_TRUE(center().pendingRequests().empty());
    EXPECT_EQ(center().deliveredNotifications().size(), 1u);

    // An interval has to be above zero, and a repeating one of 30 seconds is refused although a
    // single one of 5 is accepted above.
    EXPECT_THROW(NotificationTrigger::triggerWithTimeIntervalRepeats(0, false), Exception);
    EXPECT_THROW(NotificationTrigger::triggerWithTimeIntervalRepeats(30, true), Exception);
}

TEST_F(NotificationCenterTest, RequestsAreRefusedAndNothingIsShownUntilAuthorised) {
    ASSERT_FALSE(authorise(false));
    // Refused when it is added, not when it falls due. Advancing 2 seconds, past its 1 second
    // trigger, confirms that nothing was kept waiting.
    add(request("x", "", NotificationTrigger::triggerWithTimeIntervalRepeats(1, false)), 1);
    add(request("y"), 1);
    Clock::advance(2);
    EXPECT_TRUE(center().pendingRequests().empty());
    EXPECT_TRUE(center().deliveredNotifications().empty());
    // A push has no completion to carry an error, so without permission it is simply not listed.
    center().simulateRemoteNotification({{"aps", {{"alert", "hello"}}}});
    RunLoop::main().drain();
    EXPECT_TRUE(center().deliveredNotifications().empty());
}

TEST_F(NotificationCenterTest, PushesInFrontGoToWillPresentAndInTheBackgroundToTheDeliveredList) {
    ASSERT_TRUE(authorise());
    auto centerDelegate = std::make_shared<RecordingCenterDelegate>();
    center().setDelegate(centerDelegate.get());
    // Title and body are read from the alert object and the category from its neighbour in aps.
    // The action entry has no field of its own and is reached through userInfo.
    const Json payload = {{"aps", {{"alert", {{"title", "T"}, {"body", "Pay 100"}}}, {"action", "P2B"},
                                   {"category", "REQUEST_PAYMENT_FLOW"}}}};

    // Launching makes the application active, and that is what routes the push to will-present
    // instead of directly to the list.
    Application::sharedApplication().launchWithOptions();
    ASSERT_EQ(Application::sharedApplication().applicationState(), ui::ApplicationState::Active);
    center().simulateRemoteNotification(payload);
    RunLoop::main().drain();
    ASSERT_EQ(centerDelegate->presented.size(), 1u);
    const auto& content = centerDelegate->presented[0].request.content;
    EXPECT_EQ(content.body, "Pay 100");
    EXPECT_EQ(content.title, "T");
    EXPECT_EQ(content.categoryIdentifier, "REQUEST_PAYMENT_FLOW");
    // The whole payload is kept, aps included, so application data can be read from it after a
    // tap.
    EXPECT_EQ(content.userInfo, payload);
    EXPECT_TRUE(centerDelegate->presented[0].isRemote());
    EXPECT_TRUE(center().deliveredNotifications().empty());  // presented with no options
    EXPECT_TRUE(appDelegate->remote.empty());                // not a content-available push

    centerDelegate->presentAs = PresentationOptionAlert;
    // The payload names no identifier, so the one returned here is the only way to find or answer
    // this notification later.
    const std::string shown = center().simulateRemoteNotification(payload);
    RunLoop::main().drain();
    ASSERT_EQ(center().deliveredNotifications().size(), 1u);
    EXPECT_EQ(center().deliveredNotifications()[0].request.identifier, shown);
    // Both answers are kept in order, including the one that showed nothing.
    EXPECT_EQ(center().presentationOptionsChosen(), (std::vector<unsigned>{PresentationOptionNone, PresentationOptionAlert}));

    // Background: listed without asking the delegate; content-available also wakes the application.
    Application::sharedApplication().enterBackground();
    Json silent = payload;
    silent["aps"]["content-available"] = 1;
    const std::string background = center().simulateRemoteNotification(silent);
    RunLoop::main().drain();
    // Still the two pushes that arrived in front; the background one added none.
    EXPECT_EQ(centerDelegate->presented.size(), 2u);
    EXPECT_EQ(center().deliveredNotifications().back().request.identifier, background);
    ASSERT_EQ(appDelegate->remote.size(), 1u);
    EXPECT_EQ(appDelegate->remote[0], silent);

    // This test registers no categories, so the named action is refused and the notification stays
    // listed. The plain tap that follows needs no category and is reported as the default action.
    ASSERT_TRUE(center().simulateResponse(background, "ANY") == false);
    ASSERT_TRUE(center().simulateResponse(background));
    RunLoop::main().drain();
    ASSERT_EQ(centerDelegate->responses.size(), 1u);
    EXPECT_EQ(centerDelegate->responses[0].actionIdentifier, NotificationDefaultActionIdentifier);
    EXPECT_EQ(centerDelegate->responses[0].notification.request.content.userInfo["aps"]["action"], "P2B");
}

// A delegate that does not answer will-present.
class SilentCenterDelegate : public UserNotificationCenterDelegate {};

// The attribute adds to the delegate's choice and does not replace it: an alert is added, and a
// sound as well if the content has one.
TEST_F(NotificationCenterTest, AlwaysAlertAttributeShowsTheNotificationInFrontWhateverTheDelegateChooses) {
    ASSERT_TRUE(authorise());
    Application::sharedApplication().launchWithOptions();
    auto recording = std::make_shared<RecordingCenterDelegate>();
    auto silent = std::make_shared<SilentCenterDelegate>();
    const unsigned alertAndSound = PresentationOptionAlert | PresentationOptionSound;
    struct Case {
        const char* id;
        // False installs the delegate without a will-present method, so delegateChooses then has
        // no effect.
        bool answersWillPresent;
        unsigned delegateChooses;
        std::optional<Json> always;  // the attribute's value; none: not set
        // Empty means the content has no sound, in which case the attribute adds the alert alone.
        std::string sound;
        unsigned shown;
    };
    // In the numeric case the value 1 counts as true, so the delegate's Badge gains Alert and both
    // are expected. An explicit false behaves as if the attribute were not set.
    const Case cases[] = {
        {"plain", true, PresentationOptionNone, std::nullopt, "default", PresentationOptionNone},
        {"delegate alerts", true, PresentationOptionAlert, std::nullopt, "", PresentationOptionAlert},
        {"always", true, PresentationOptionNone, Json(true), NotificationSoundDefault, alertAndSound},
        {"always, silent", true, PresentationOptionNone, Json(true), "", PresentationOptionAlert},
        {"always as number", true, PresentationOptionBadge, Json(1), "", PresentationOptionAlert | PresentationOptionBadge},
        {"always off", true, PresentationOptionNone, Json(false), "default", PresentationOptionNone},
        {"no will-present", false, PresentationOptionNone, std::nullopt, "default", PresentationOptionNone},
        {"no will-present, always", false, PresentationOptionNone, Json(true), "default", alertAndSound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        if (c.answersWillPresent)
            center().setDelegate(recording.get());
        else
            center().setDelegate(silent.get());
        recording->presentAs = c.delegateChooses;
        // Emptied for each case, so the size checked at the end, 0 or 1, belongs to this case
        // alone.
        center().removeAllDeliveredNotifications();
        auto r = request(c.id);
        r.content.sound = c.sound;
        // The attribute has no field on the content and is set by its key, so a misspelt name
        // would not be caught by the compiler.
        if (c.always) r.content.setValueForKey(*c.always, "shouldAlwaysAlertWhileAppIsForeground");
        add(r);

        const auto shown = center().foregroundPresentations();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().identifier, c.id);
        EXPECT_EQ(shown.back().options, c.shown);
        const auto delivered = center().deliveredNotifications();
        // The list depends on the alert option: cases expected to show nothing leave it empty,
        // while those with an alert add one entry.
        EXPECT_EQ(delivered.size(), (c.shown & PresentationOptionAlert) ? 1u : 0u);
    }
    // A presentation is recorded for each case, even when nothing was shown or the delegate could
    // not be asked.
    EXPECT_EQ(center().foregroundPresentations().size(), std::size(cases));
    // What the delegate itself chose is still recorded as it answered.
    EXPECT_EQ(center().presentationOptionsChosen().size(), 6u);
    // Index 2 is the case named always: the delegate answered None although an alert and a sound
    // were shown.
    EXPECT_EQ(center().presentationOptionsChosen()[2], PresentationOptionNone);
}

TEST_F(NotificationCenterTest, WithoutACentreDelegatePushesAndTapsReachTheApplicationDelegate) {
    ASSERT_TRUE(authorise());
    Application::sharedApplication().launchWithOptions();
    // The alert is a plain string here, not an object. With no centre delegate set, the push
    // reaches the application delegate even though it is not marked content-available.
    center().simulateRemoteNotification({{"aps", {{"alert", "in front"}}}});
    RunLoop::main().drain();
    ASSERT_EQ(appDelegate->remote.size(), 1u);
    EXPECT_EQ(appDelegate->remote[0]["aps"]["alert"], "in front");

    Application::sharedApplication().enterBackground();
    add(request("local"));
    // A plain tap on a request made through the centre arrives as an older local notification,
    // with body and userInfo carried over.
    ASSERT_TRUE(center().simulateResponse("local"));
    RunLoop::main().drain();
    ASSERT_EQ(appDelegate->local.size(), 1u);
    EXPECT_EQ(appDelegate->local[0].userInfo["transactionId"], "local");
    EXPECT_EQ(appDelegate->local[0].alertBody, "body of local");
}

TEST_F(NotificationCenterTest, OlderSettingsAndLocalNotifications) {
    UserNotificationCategory category;
    category.identifier = "REQUEST_PAYMENT_FLOW";
    category.setActionsForContext({{"ACCEPT_ACTION", "ACCEPT_TEXT", UserNotificationActivationMode::Foreground, false, false}},
                                  UserNotificationActionContext::Default);
    ApplicationNotifications::registerUserNotificationSettings(UserNotificationSettings::settingsForTypesCategories(
        UserNotificationTypeBadge | UserNotificationTypeSound | UserNotificationTypeAlert, {category}));
    // The older call raises the same permission prompt that the centre counts, so the two share
    // one question to the user.
    EXPECT_EQ(center().promptCount(), 1);
    RunLoop::main().drain();
    ASSERT_TRUE(appDelegate->settings.has_value());
    // 7 is the three requested types combined as flags.
    EXPECT_EQ(appDelegate->settings->types, 7u);
    EXPECT_EQ(ApplicationNotifications::currentUserNotificationSettings().categories.size(), 1u);

    // Falls due one second later; in the background it is shown until tapped.
    LocalNotification n;
    n.alertBody = "Pay";
    n.category = "REQUEST_PAYMENT_FLOW";
    n.userInfo = {{"action", "P2B"}};
    // Taken from the manual clock, so the notification falls due only when the test advances that
    // clock.
    n.fireDate = Clock::now() + 1.0;
    ApplicationNotifications::scheduleLocalNotification(n);
    EXPECT_EQ(ApplicationNotifications::scheduledLocalNotifications().size(), 1u);
    Clock::advance(1.0);
    EXPECT_TRUE(ApplicationNotifications::scheduledLocalNotifications().empty());
    ASSERT_EQ(ApplicationNotifications::presentedLocalNotifications().size(), 1u);
    // Index 0 is the position in the presented list. REJECT_ACTION is not in the category, so the
    // response is refused and the entry stays for the next attempt.
    EXPECT_FALSE(ApplicationNotifications::simulateResponseToLocalNotification(0, "REJECT_ACTION"));
    ASSERT_TRUE(ApplicationNotifications::simulateResponseToLocalNotification(0, "ACCEPT_ACTION"));
    RunLoop::main().drain();
    EXPECT_EQ(appDelegate->actions, std::vector<std::string>{"ACCEPT_ACTION"});
    EXPECT_TRUE(ApplicationNotifications::presentedLocalNotifications().empty());

    // Cancelled before it falls due: never shown. While active: straight to the delegate.
    ApplicationNotifications::scheduleLocalNotification(n);
    ApplicationNotifications::cancelAllLocalNotifications();
    Clock::advance(5);
    EXPECT_TRUE(ApplicationNotifications::presentedLocalNotifications().empty());
    Application::sharedApplication().launchWithOptions();
    // The accepted action above stored its notification here too, so without clearing the count
    // below would be 2.
    appDelegate->local.clear();
    ApplicationNotifications::presentLocalNotificationNow(n);
    RunLoop::main().drain();
    ASSERT_EQ(appDelegate->local.size(), 1u);
    EXPECT_EQ(appDelegate->local[0].alertBody, "Pay");
}

}  // namespace
}  // namespace plat::notify
