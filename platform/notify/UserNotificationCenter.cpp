#include "platform/notify/UserNotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "platform/base/Exception.h"
#include "platform/base/JsonReader.h"
#include "platform/base/RunLoop.h"
#include "platform/notify/detail/NotifyState.h"
#include "platform/ui/Application.h"

namespace plat::notify {

using detail::state;

NotificationTrigger NotificationTrigger::triggerWithTimeIntervalRepeats(double timeInterval, bool repeats) {
    if (!(timeInterval > 0)) throw Exception(kInvalidArgumentException, "time interval must be greater than 0");
    if (repeats && timeInterval < 60)
        throw Exception(kInvalidArgumentException, "time interval must be at least 60 if repeating");
    return {Kind::TimeInterval, timeInterval, repeats};
}

namespace {

const NotificationCategory* findCategory(const std::vector<NotificationCategory>& categories, const std::string& id) {
    for (const auto& c : categories)
        if (c.identifier == id) return &c;
    return nullptr;
}

// Caller holds the mutex.
void addDelivered(detail::NotifyState& s, const Notification& notification) {
    auto& list = s.delivered;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Notification& n) { return n.request.identifier == notification.request.identifier; }),
               list.end());
    list.push_back(notification);
}

bool contentAvailable(const Notification& notification) {
    if (!notification.isRemote()) return false;
    const Json& info = notification.request.content.userInfo;
    if (!info.is_object() || !info.contains("aps") || !info["aps"].is_object()) return false;
    const Json& aps = info["aps"];
    auto it = aps.find("content-available");
    return it != aps.end() && it->is_number_integer() && it->get<int64_t>() == 1;
}

// What the content asks to be shown in front whatever the delegate chooses.
unsigned presentationDemandedByContent(const NotificationContent& content) {
    auto it = content.attributes.find("shouldAlwaysAlertWhileAppIsForeground");
    if (it == content.attributes.end()) return PresentationOptionNone;
    const bool always = it->is_boolean() ? it->get<bool>() : it->is_number() && it->get<double>() != 0;
    if (!always) return PresentationOptionNone;
    return PresentationOptionAlert | (content.sound.empty() ? PresentationOptionNone : PresentationOptionSound);
}

// Caller holds the mutex.
void recordForegroundPresentation(detail::NotifyState& s, const Notification& notification, unsigned options) {
    s.foregroundPresentations.push_back({notification.request.identifier, options});
    if (options & PresentationOptionAlert) addDelivered(s, notification);
}

// Main thread: a notification falls due.
void present(Notification notification) {
    auto& s = state();
    notification.date = Clock::now();
    ui::Weak<UserNotificationCenterDelegate> delegate;
    bool authorised;
    {
        std::lock_guard lock(s.mutex);
        delegate = s.delegate;
        authorised = s.status == AuthorizationStatus::Authorized;
    }
    const bool active = ui::Application::sharedApplication().applicationState() == ui::ApplicationState::Active;
    const bool fetch = contentAvailable(notification);

    if (!delegate && active) {
        if (notification.isRemote())
            detail::deliverRemoteToApplication(notification.request.content.userInfo);
        else if (authorised)
            detail::deliverLocalToApplication(detail::toLocalNotification(notification));
        return;
    }
    if (authorised) {
        if (!active) {
            std::lock_guard lock(s.mutex);
            addDelivered(s, notification);
        } else if (auto* willPresent = delegate.as<UserNotificationCenterWillPresentNotification>()) {
            auto called = std::make_shared<std::atomic<bool>>(false);
            willPresent->userNotificationCenterWillPresentNotificationWithCompletionHandler(
                UserNotificationCenter::currentNotificationCenter(), notification,
                [called, notification](unsigned options) {
                    if (called->exchange(true)) return;
                    auto& st = state();
                    std::lock_guard lock(st.mutex);
                    st.presentationOptions.push_back(options);
                    recordForegroundPresentation(
                        st, notification, options | presentationDemandedByContent(notification.request.content));
                });
        } else {
            std::lock_guard lock(s.mutex);
            recordForegroundPresentation(s, notification, presentationDemandedByContent(notification.request.content));
        }
    }
    if (fetch) detail::deliverRemoteToApplication(notification.request.content.userInfo);
}

// Main thread: a time-interval request falls due.
void fire(const std::string& identifier, uint64_t task) {
    auto& s = state();
    std::optional<NotificationRequest> due;
    {
        std::lock_guard lock(s.mutex);
        auto it = std::find_if(s.pending.begin(), s.pending.end(), [&](const auto& p) {
            return p.request.identifier == identifier && p.task == task;
        });
        if (it == s.pending.end()) return;
        due = it->request;
        if (due->trigger && due->trigger->repeats) {
            const double interval = due->trigger->timeInterval;
            auto next = std::make_shared<uint64_t>(0);
            *next = RunLoop::main().postAfter(interval, [identifier, next] { fire(identifier, *next); });
            it->task = *next;
        } else {
            s.pending.erase(it);
        }
    }
    present(Notification{0, *due});
}

// Caller holds the mutex.
void cancelPending(detail::NotifyState& s, const std::string& identifier) {
    for (auto it = s.pending.begin(); it != s.pending.end();) {
        if (it->request.identifier == identifier) {
            RunLoop::main().cancel(it->task);
            it = s.pending.erase(it);
        } else {
            ++it;
        }
    }
}

// Hands the values to the completion, when there is one, on the centre's queue.
template <class Completion, class... Values>
void replyLater(Completion completion, Values... values) {
    detail::centreQueue().async([completion = std::move(completion), values...] {
        if (completion) completion(values...);
    });
}

NotificationContent contentOfPush(const Json& userInfo) {
    NotificationContent content;
    content.userInfo = userInfo;
    if (!userInfo.is_object() || !userInfo.contains("aps") || !userInfo["aps"].is_object()) return content;
    const Json& aps = userInfo["aps"];
    if (auto it = aps.find("alert"); it != aps.end()) {
        if (it->is_string()) {
            content.body = it->get<std::string>();
        } else if (it->is_object()) {
            auto text = [&](const char* key) {
                auto f = it->find(key);
                return f != it->end() && f->is_string() ? f->get<std::string>() : std::string();
            };
            content.title = text("title");
            content.subtitle = text("subtitle");
            content.body = text("body");
        }
    }
    if (auto it = aps.find("badge"); it != aps.end() && it->is_number_integer()) content.badge = it->get<int64_t>();
    if (auto it = aps.find("sound"); it != aps.end() && it->is_string()) content.sound = it->get<std::string>();
    if (auto it = aps.find("category"); it != aps.end() && it->is_string())
        content.categoryIdentifier = it->get<std::string>();
    return content;
}

}  // namespace

UserNotificationCenter::UserNotificationCenter() = default;

UserNotificationCenter& UserNotificationCenter::currentNotificationCenter() {
    // Stateless handle: the state lives in detail::state() and is reset with the process.
    static UserNotificationCenter* center = new UserNotificationCenter();
    return *center;
}

void UserNotificationCenter::setDelegate(ui::Weak<UserNotificationCenterDelegate> delegate) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.delegate = delegate;
}

UserNotificationCenterDelegate* UserNotificationCenter::delegate() const {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.delegate.get();
}

void UserNotificationCenter::requestAuthorizationWithOptionsCompletionHandler(
    unsigned options, std::function<void(bool, int64_t)> completion) {
    auto& s = state();
    bool granted;
    {
        std::lock_guard lock(s.mutex);
        granted = s.decide(options);
    }
    replyLater(std::move(completion), granted, int64_t{0});
}

NotificationSettings UserNotificationCenter::settings() const {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    NotificationSettings settings;
    settings.authorizationStatus = s.status;
    if (s.status == AuthorizationStatus::NotDetermined) return settings;
    auto setting = [&](unsigned option) {
        return (s.status == AuthorizationStatus::Authorized && (s.grantedOptions & option)) ? NotificationSetting::Enabled
                                                                                          : NotificationSetting::Disabled;
    };
    settings.badgeSetting = setting(AuthorizationOptionBadge);
    settings.soundSetting = setting(AuthorizationOptionSound);
    settings.alertSetting = setting(AuthorizationOptionAlert);
    settings.alertStyle = settings.alertSetting == NotificationSetting::Enabled ? s.alertStyle : AlertStyle::None;
    return settings;
}

void UserNotificationCenter::getNotificationSettingsWithCompletionHandler(
    std::function<void(const NotificationSettings&)> completion) {
    replyLater(std::move(completion), settings());
}

void UserNotificationCenter::setNotificationCategories(std::vector<NotificationCategory> categories) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.categories = std::move(categories);
}

std::vector<NotificationCategory> UserNotificationCenter::categories() const {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.categories;
}

void UserNotificationCenter::addNotificationRequestWithCompletionHandler(const NotificationRequest& request,
                                                                         std::function<void(int64_t)> completion) {
    auto& s = state();
    int64_t error = 0;
    {
        std::lock_guard lock(s.mutex);
        if (s.status != AuthorizationStatus::Authorized) {
            error = 1;
        } else {
            cancelPending(s, request.identifier);
            if (!request.trigger) {
                RunLoop::main().post([request] { present(Notification{0, request}); });
            } else {
                auto task = std::make_shared<uint64_t>(0);
                const std::string identifier = request.identifier;
                *task = RunLoop::main().postAfter(request.trigger->timeInterval,
                                                  [identifier, task] { fire(identifier, *task); });
                s.pending.push_back({request, *task});
            }
        }
    }
    replyLater(std::move(completion), error);
}

std::vector<NotificationRequest> UserNotificationCenter::pendingRequests() const {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<NotificationRequest> out;
    for (const auto& p : s.pending) out.push_back(p.request);
    return out;
}

void UserNotificationCenter::removePendingNotificationRequestsWithIdentifiers(const std::vector<std::string>& identifiers) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (const auto& id : identifiers) cancelPending(s, id);
}

void UserNotificationCenter::removeAllPendingNotificationRequests() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (const auto& p : s.pending) RunLoop::main().cancel(p.task);
    s.pending.clear();
}

std::vector<Notification> UserNotificationCenter::deliveredNotifications() const {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.delivered;
}

void UserNotificationCenter::removeDeliveredNotificationsWithIdentifiers(const std::vector<std::string>& identifiers) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto& list = s.delivered;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Notification& n) {
                                  return std::find(identifiers.begin(), identifiers.end(), n.request.identifier) !=
                                         identifiers.end();
                              }),
               list.end());
}

void UserNotificationCenter::removeAllDeliveredNotifications() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.delivered.clear();
}

void UserNotificationCenter::setPromptAnswer(bool grant) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.promptAnswer = grant;
}

int UserNotificationCenter::promptCount() const {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.prompts;
}

void UserNotificationCenter::setAuthorizationStatus(AuthorizationStatus status) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.status = status;
    s.grantedOptions = status == AuthorizationStatus::Authorized
                           ? AuthorizationOptionBadge | AuthorizationOptionSound | AuthorizationOptionAlert
                           : 0;
}

void UserNotificationCenter::setAlertStyle(AlertStyle style) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.alertStyle = style;
}

std::string UserNotificationCenter::simulateRemoteNotification(const Json& userInfo) {
    // Copying and reading a JSON value recurse once per level, so an unbounded payload would
    // exhaust the stack of whoever handles it.
    if (jsonDepth(userInfo) > JsonLimits::kDefaultMaxDepth) return {};
    auto& s = state();
    NotificationRequest request;
    {
        std::lock_guard lock(s.mutex);
        request.identifier = "remote-" + std::to_string(s.nextRemote++);
    }
    request.content = contentOfPush(userInfo);
    request.trigger = NotificationTrigger{NotificationTrigger::Kind::Push, 0, false};
    RunLoop::main().post([request] { present(Notification{0, request}); });
    return request.identifier;
}

bool UserNotificationCenter::simulateResponse(const std::string& notificationIdentifier,
                                              const std::string& actionIdentifier) {
    auto& s = state();
    Notification notification;
    bool customDismiss = false;
    bool needsUnlock = false;
    {
        std::lock_guard lock(s.mutex);
        auto it = std::find_if(s.delivered.begin(), s.delivered.end(),
                               [&](const Notification& n) { return n.request.identifier == notificationIdentifier; });
        if (it == s.delivered.end()) return false;
        notification = *it;
        const std::string& categoryId = notification.request.content.categoryIdentifier;
        const NotificationCategory* category = findCategory(s.categories, categoryId);
        customDismiss = category && (category->options & CategoryOptionCustomDismissAction);
        if (actionIdentifier != NotificationDefaultActionIdentifier &&
            actionIdentifier != NotificationDismissActionIdentifier) {
            const bool known = category && std::any_of(category->actions.begin(), category->actions.end(),
                                                       [&](const auto& a) { return a.identifier == actionIdentifier; });
            if (!known && !s.offersLegacyAction(categoryId, actionIdentifier)) return false;
            if (category)
                for (const auto& action : category->actions)
                    if (action.identifier == actionIdentifier && (action.options & ActionOptionAuthenticationRequired))
                        needsUnlock = true;
        }
        s.delivered.erase(it);
    }
    auto respond = [notification, actionIdentifier, customDismiss] {
        auto& st = state();
        ui::Weak<UserNotificationCenterDelegate> delegate;
        {
            std::lock_guard lock(st.mutex);
            delegate = st.delegate;
        }
        const bool dismiss = actionIdentifier == NotificationDismissActionIdentifier;
        if (delegate) {
            auto* receiver = delegate.as<UserNotificationCenterDidReceiveNotificationResponse>();
            if (!receiver || (dismiss && !customDismiss)) return;
            {
                std::lock_guard lock(st.mutex);
                ++st.outstandingResponses;
            }
            auto called = std::make_shared<std::atomic<bool>>(false);
            receiver->userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
                UserNotificationCenter::currentNotificationCenter(), NotificationResponse{notification, actionIdentifier},
                [called] {
                    if (called->exchange(true)) return;
                    auto& inner = state();
                    std::lock_guard lock(inner.mutex);
                    --inner.outstandingResponses;
                });
            return;
        }
        if (dismiss) return;
        if (actionIdentifier == NotificationDefaultActionIdentifier) {
            if (notification.isRemote())
                detail::deliverRemoteToApplication(notification.request.content.userInfo);
            else
                detail::deliverLocalToApplication(detail::toLocalNotification(notification));
        } else {
            detail::deliverActionToApplication(actionIdentifier, notification, [] {});
        }
    };
    if (needsUnlock && !ui::Application::sharedApplication().protectedDataAvailable) {
        std::lock_guard lock(s.mutex);
        s.awaitingUnlock.push_back(respond);
        return true;
    }
    RunLoop::main().post(respond);
    return true;
}

void UserNotificationCenter::setDeviceLocked(bool locked) {
    ui::Application::sharedApplication().protectedDataAvailable = !locked;
    if (locked) return;
    auto& s = state();
    std::vector<std::function<void()>> waiting;
    {
        std::lock_guard lock(s.mutex);
        waiting.swap(s.awaitingUnlock);
    }
    for (auto& respond : waiting) RunLoop::main().post(std::move(respond));
}

std::vector<unsigned> UserNotificationCenter::presentationOptionsChosen() const {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.presentationOptions;
}

std::vector<UserNotificationCenter::ForegroundPresentation> UserNotificationCenter::foregroundPresentations() const {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.foregroundPresentations;
}

int UserNotificationCenter::outstandingResponseCompletions() const {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.outstandingResponses;
}

}  // namespace plat::notify
