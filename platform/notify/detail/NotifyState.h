#pragma once
#include <functional>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/RunLoop.h"
#include "platform/notify/ApplicationNotifications.h"
#include "platform/notify/UserNotificationCenter.h"

namespace plat::notify::detail {

// State shared by the centre and the application's older interface: one authorisation, one
// set of shown notifications.
struct NotifyState {
    std::mutex mutex;

    AuthorizationStatus status = AuthorizationStatus::NotDetermined;
    unsigned grantedOptions = 0;
    bool promptAnswer = true;
    int prompts = 0;
    AlertStyle alertStyle = AlertStyle::Banner;

    ui::Weak<UserNotificationCenterDelegate> delegate;
    std::vector<NotificationCategory> categories;
    struct Pending {
        NotificationRequest request;
        uint64_t task = 0;
    };
    std::vector<Pending> pending;
    std::vector<Notification> delivered;
    std::vector<unsigned> presentationOptions;
    std::vector<UserNotificationCenter::ForegroundPresentation> foregroundPresentations;
    int outstandingResponses = 0;
    // Responses to actions that need the device unlocked, chosen while it was locked; they run
    // in order once it is unlocked.
    std::vector<std::function<void()>> awaitingUnlock;
    uint64_t nextRemote = 1;

    Bytes token;
    std::optional<int64_t> registrationFailure;
    int registrations = 0;
    bool registered = false;
    std::vector<UserNotificationCategory> legacyCategories;
    struct Scheduled {
        LocalNotification notification;
        uint64_t task = 0;
        uint64_t id = 0;
    };
    std::vector<Scheduled> scheduledLocal;
    std::vector<LocalNotification> presentedLocal;
    uint64_t nextLocal = 1;

    // Caller holds the mutex. Asks the person while undecided; true when authorised.
    bool decide(unsigned options);
    // Caller holds the mutex. Whether an older-style category of that identifier has the action.
    bool offersLegacyAction(const std::string& category, const std::string& action) const;
};

NotifyState& state();
// The centre's own queue; lives as long as the process.
SerialQueue& centreQueue();

// Main thread: hand a notification to the application delegate's older operations.
void deliverRemoteToApplication(const Json& userInfo);
void deliverLocalToApplication(const LocalNotification& notification);
void deliverActionToApplication(const std::string& action, const Notification& notification,
                                std::function<void()> completion);
LocalNotification toLocalNotification(const Notification& notification);

}  // namespace plat::notify::detail
