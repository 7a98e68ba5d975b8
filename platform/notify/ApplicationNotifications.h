#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Types.h"
#include "platform/ui/Application.h"

namespace plat::notify {

// The older notification interface of the application object: settings with types and
// categories, local notifications, and the remote registration.

enum UserNotificationType : unsigned {
    UserNotificationTypeNone = 0,
    UserNotificationTypeBadge = 1u << 0,
    UserNotificationTypeSound = 1u << 1,
    UserNotificationTypeAlert = 1u << 2,
};

enum class UserNotificationActivationMode { Foreground = 0, Background = 1 };
enum class UserNotificationActionContext { Default = 0, Minimal = 1 };

struct UserNotificationAction {
    std::string identifier;
    std::string title;
    UserNotificationActivationMode activationMode = UserNotificationActivationMode::Background;
    bool destructive = false;
    bool authenticationRequired = false;
};

struct UserNotificationCategory {
    std::string identifier;
    std::map<UserNotificationActionContext, std::vector<UserNotificationAction>> actions;

    void setActionsForContext(std::vector<UserNotificationAction> list, UserNotificationActionContext context) {
        actions[context] = std::move(list);
    }
    std::vector<UserNotificationAction> actionsForContext(UserNotificationActionContext context) const {
        auto it = actions.find(context);
        return it == actions.end() ? std::vector<UserNotificationAction>{} : it->second;
    }
};

struct UserNotificationSettings {
    unsigned types = UserNotificationTypeNone;
    std::vector<UserNotificationCategory> categories;

    static UserNotificationSettings settingsForTypesCategories(unsigned types,
                                                               std::vector<UserNotificationCategory> categories) {
        return {types, std::move(categories)};
    }
};

struct LocalNotification {
    std::string alertBody;
    std::string alertTitle;
    Json userInfo = Json::object();
    std::string category;
    std::optional<double> fireDate;  // plat::Clock time; none: at once
    unsigned repeatInterval = 0;     // 0: no repetition
    std::string soundName;
    std::optional<int64_t> applicationIconBadgeNumber;
};

enum class BackgroundFetchResult { NewData = 0, NoData = 1, Failed = 2 };

// Optional operations of the application delegate (plat::ui::ApplicationDelegate) that concern
// notifications. Each is its own interface because a delegate that does not answer one is
// skipped. They are all called on the main thread.
class ApplicationDidReceiveRemoteNotificationFetchCompletionHandler : public virtual ui::ApplicationDelegate {
public:
    virtual void applicationDidReceiveRemoteNotificationFetchCompletionHandler(
        ui::Application& application, const Json& userInfo, std::function<void(BackgroundFetchResult)> completion) = 0;
};
// Called only when the fetch-completion variant above is not answered.
class ApplicationDidReceiveRemoteNotification : public virtual ui::ApplicationDelegate {
public:
    virtual void applicationDidReceiveRemoteNotification(ui::Application& application, const Json& userInfo) = 0;
};
class ApplicationDidRegisterUserNotificationSettings : public virtual ui::ApplicationDelegate {
public:
    virtual void applicationDidRegisterUserNotificationSettings(ui::Application& application,
                                                                const UserNotificationSettings& settings) = 0;
};
class ApplicationDidReceiveLocalNotification : public virtual ui::ApplicationDelegate {
public:
    virtual void applicationDidReceiveLocalNotification(ui::Application& application,
                                                        const LocalNotification& notification) = 0;
};
class ApplicationHandleActionWithIdentifierForRemoteNotificationCompletionHandler
    : public virtual ui::ApplicationDelegate {
public:
    virtual void applicationHandleActionWithIdentifierForRemoteNotificationCompletionHandler(
        ui::Application& application, const std::string& identifier, const Json& userInfo,
        std::function<void()> completion) = 0;
};
class ApplicationHandleActionWithIdentifierForLocalNotificationCompletionHandler
    : public virtual ui::ApplicationDelegate {
public:
    virtual void applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(
        ui::Application& application, const std::string& identifier, const LocalNotification& notification,
        std::function<void()> completion) = 0;
};

// The application's notification operations. Every call may come from any thread (the
// authorisation answer, on which the registration is usually started, arrives on the
// notification centre's queue); every answer reaches the shared application's delegate on the
// main thread, at a later turn of the main loop.
//
// Authorisation is shared with UserNotificationCenter: granting one grants the other.
class ApplicationNotifications {
public:
    // Registration for remote notifications. On the main loop the application is marked as
    // registered and its delegate receives applicationDidRegisterForRemoteNotificationsWithDeviceToken
    // with the device's token bytes, or applicationDidFailToRegisterForRemoteNotificationsWithError
    // when the driver set a failure (the application then stays unregistered).
    static void registerForRemoteNotifications();
    static bool isRegisteredForRemoteNotifications();

    // Older settings: asks the person when the authorisation is undecided; then, on the main
    // loop, the delegate's applicationDidRegisterUserNotificationSettings receives the settings
    // in force (the requested types when granted, no types when refused).
    static void registerUserNotificationSettings(const UserNotificationSettings& settings);
    static UserNotificationSettings currentUserNotificationSettings();

    // Older local notifications. A notification falls due at its fire date on plat::Clock
    // (at once without one). Due while the application is active: the delegate's
    // applicationDidReceiveLocalNotification; otherwise it is shown (presentedLocalNotifications)
    // until the person taps it or acts on it.
    static void scheduleLocalNotification(const LocalNotification& notification);
    static void presentLocalNotificationNow(const LocalNotification& notification);
    static std::vector<LocalNotification> scheduledLocalNotifications();
    static void cancelAllLocalNotifications();

    // --- the driver and tests
    static void setDeviceToken(Bytes token);  // 32 bytes 0x00 to 0x1f unless set
    // A failure code for every following registration (3010 in a simulator); nullopt to succeed.
    static void setRemoteRegistrationFailure(std::optional<int64_t> code);
    static int remoteRegistrationCount();
    static std::vector<LocalNotification> presentedLocalNotifications();
    // A tap (empty actionIdentifier) or an action on a shown older local notification, by
    // position in presentedLocalNotifications(); it is removed from the list and the delegate is
    // told on the main loop. False when there is no such notification.
    static bool simulateResponseToLocalNotification(size_t index, const std::string& actionIdentifier = "");
};

}  // namespace plat::notify
