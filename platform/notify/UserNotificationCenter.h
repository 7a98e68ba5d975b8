#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/notify/NotificationTypes.h"
#include "platform/ui/Object.h"

namespace plat::notify {

class UserNotificationCenter;

// The centre's delegate. Its operations are optional, each in its own interface below; both
// are called on the main thread.
class UserNotificationCenterDelegate : public virtual ui::Object {};

// A notification arriving while the application is active. The completion (any thread, once)
// says what to show; PresentationOptionAlert keeps it in the delivered list. A delegate that
// does not answer this has nothing shown. Content whose attribute
// "shouldAlwaysAlertWhileAppIsForeground" is set is shown as an alert (with its sound, when
// it has one) whatever the delegate answers.
class UserNotificationCenterWillPresentNotification : public virtual UserNotificationCenterDelegate {
public:
    virtual void userNotificationCenterWillPresentNotificationWithCompletionHandler(
        UserNotificationCenter& center, const Notification& notification,
        std::function<void(unsigned presentationOptions)> completion) = 0;
};
// The person tapped a delivered notification, chose one of its actions, or dismissed it (the
// latter only for categories with CategoryOptionCustomDismissAction).
class UserNotificationCenterDidReceiveNotificationResponse : public virtual UserNotificationCenterDelegate {
public:
    virtual void userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
        UserNotificationCenter& center, const NotificationResponse& response, std::function<void()> completion) = 0;
};

// The user-notification centre. One per process (currentNotificationCenter), headless and
// deterministic; the driver and tests play the person and the push service.
//
// Threads:
// - Every operation may be called from any thread.
// - Completions of requestAuthorization, getNotificationSettings, getNotificationCategories,
//   getPending/getDeliveredNotifications and addNotificationRequest run on the centre's own
//   serial queue ("notification centre"), never on the main thread, in the order asked.
// - Delegate operations run on the main thread. A notification is presented at a later turn of
//   the main loop than the call that caused it (request added, trigger fired, push simulated).
//
// Presentation. Nothing is shown before notifications are authorised (local requests are then
// refused with error 1). A notification that falls due while the shared application is active goes to
// the delegate's will-present operation. Otherwise it is delivered (listed until tapped,
// dismissed or removed). When the centre has no delegate that answers, the older operations of
// the application delegate are called instead (ApplicationNotifications.h), as the platform
// does for applications that never adopted the centre.
//
// A remote notification whose "aps" has "content-available" = 1 also reaches the application
// delegate's fetch-completion operation, in front or not.
class UserNotificationCenter {
public:
    static UserNotificationCenter& currentNotificationCenter();

    void setDelegate(ui::Weak<UserNotificationCenterDelegate> delegate);
    UserNotificationCenterDelegate* delegate() const;

    // While undecided the person is asked (answer set with setPromptAnswer, granted unless
    // told otherwise); afterwards the decision stands and is answered without asking.
    // errorCode is 0; granted says whether notifications are allowed.
    void requestAuthorizationWithOptionsCompletionHandler(
        unsigned options, std::function<void(bool granted, int64_t errorCode)> completion);
    void getNotificationSettingsWithCompletionHandler(std::function<void(const NotificationSettings&)> completion);

    // Replaces the whole set.
    void setNotificationCategories(std::vector<NotificationCategory> categories);

    // A request with the identifier of a pending or delivered one replaces it. A request
    // without a trigger falls due at once; a time-interval trigger falls due on plat::Clock.
    // errorCode 0 on success; 1 (not allowed) when notifications are not authorised, and the
    // request is dropped.
    void addNotificationRequestWithCompletionHandler(const NotificationRequest& request,
                                                     std::function<void(int64_t errorCode)> completion);
    void removePendingNotificationRequestsWithIdentifiers(const std::vector<std::string>& identifiers);
    void removeAllPendingNotificationRequests();
    void removeDeliveredNotificationsWithIdentifiers(const std::vector<std::string>& identifiers);
    void removeAllDeliveredNotifications();

    // --- synchronous views for tests and the driver (any thread)
    std::vector<NotificationCategory> categories() const;
    std::vector<NotificationRequest> pendingRequests() const;      // in order added
    std::vector<Notification> deliveredNotifications() const;      // oldest first
    NotificationSettings settings() const;

    // --- the driver and tests
    void setPromptAnswer(bool grant);
    int promptCount() const;
    // Decides the authorisation without asking (e.g. the person changed it in the settings).
    void setAuthorizationStatus(AuthorizationStatus status);
    // Alert style once authorised (Banner unless set).
    void setAlertStyle(AlertStyle style);
    // A push arrives with this user information (the payload with its "aps"); returns the
    // identifier of its notification, for simulateResponse. A payload nested deeper than the
    // JSON reader's depth limit never reaches the application (no phone delivers one); the
    // answer is then empty.
    std::string simulateRemoteNotification(const Json& userInfo);
    // The person acts on a delivered notification: NotificationDefaultActionIdentifier for a
    // tap, NotificationDismissActionIdentifier to dismiss, or the identifier of an action of
    // its category. The notification leaves the delivered list and the response reaches the
    // delegate at the next turn of the main loop. False (and nothing happens) when no delivered
    // notification has that identifier or its category has no such action.
    // An action that requires authentication, chosen while the device is locked, reaches the
    // application only once the device is unlocked (setDeviceLocked(false)).
    bool simulateResponse(const std::string& notificationIdentifier,
                          const std::string& actionIdentifier = NotificationDefaultActionIdentifier);
    // Locks or unlocks the device (the application's protectedDataAvailable follows); unlocking
    // lets the responses that waited for it through, in the order they were chosen.
    void setDeviceLocked(bool locked);
    // Presentation options the delegate chose, one entry per will-present completion.
    std::vector<unsigned> presentationOptionsChosen() const;
    // How each notification that fell due while the application was active and the centre had
    // a delegate was shown: the delegate's choice, widened by the content's attributes;
    // PresentationOptionNone when nothing was shown. In the order they fell due.
    struct ForegroundPresentation {
        std::string identifier;
        unsigned options = PresentationOptionNone;
    };
    std::vector<ForegroundPresentation> foregroundPresentations() const;
    // Response completions handed to the delegate and not called yet.
    int outstandingResponseCompletions() const;

    struct State;

private:
    UserNotificationCenter();
    friend class ApplicationNotifications;
};

}  // namespace plat::notify
