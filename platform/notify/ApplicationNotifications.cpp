#include "platform/notify/ApplicationNotifications.h"

#include <algorithm>

#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/notify/detail/NotifyState.h"

namespace plat::notify {

namespace detail {

namespace {
void setDefaultToken(NotifyState& s) {
    s.token = Bytes(32);
    for (size_t i = 0; i < s.token.size(); ++i) s.token[i] = static_cast<uint8_t>(i);
}

ProcessLocal<NotifyState> gState(setDefaultToken);

std::shared_ptr<ui::ApplicationDelegate> applicationDelegate() {
    return ui::Application::sharedApplication().delegate;
}
}  // namespace

bool NotifyState::decide(unsigned options) {
    if (status == AuthorizationStatus::NotDetermined) {
        ++prompts;
        status = promptAnswer ? AuthorizationStatus::Authorized : AuthorizationStatus::Denied;
        grantedOptions = promptAnswer ? options : 0;
    }
    return status == AuthorizationStatus::Authorized;
}

bool NotifyState::offersLegacyAction(const std::string& category, const std::string& action) const {
    for (const auto& legacy : legacyCategories) {
        if (legacy.identifier != category) continue;
        for (const auto& [context, actions] : legacy.actions)
            for (const auto& a : actions)
                if (a.identifier == action) return true;
    }
    return false;
}

NotifyState& state() { return gState.instance(); }

SerialQueue& centreQueue() {
    static SerialQueue* queue = new SerialQueue("notification centre");
    return *queue;
}

LocalNotification toLocalNotification(const Notification& notification) {
    LocalNotification local;
    local.alertBody = notification.request.content.body;
    local.alertTitle = notification.request.content.title;
    local.userInfo = notification.request.content.userInfo;
    local.category = notification.request.content.categoryIdentifier;
    local.soundName = notification.request.content.sound;
    local.applicationIconBadgeNumber = notification.request.content.badge;
    return local;
}

void deliverRemoteToApplication(const Json& userInfo) {
    auto delegate = applicationDelegate();
    auto& application = ui::Application::sharedApplication();
    if (auto* fetch = dynamic_cast<ApplicationDidReceiveRemoteNotificationFetchCompletionHandler*>(delegate.get()))
        fetch->applicationDidReceiveRemoteNotificationFetchCompletionHandler(application, userInfo,
                                                                             [](BackgroundFetchResult) {});
    else if (auto* plain = dynamic_cast<ApplicationDidReceiveRemoteNotification*>(delegate.get()))
        plain->applicationDidReceiveRemoteNotification(application, userInfo);
}

void deliverLocalToApplication(const LocalNotification& notification) {
    auto delegate = applicationDelegate();
    if (auto* local = dynamic_cast<ApplicationDidReceiveLocalNotification*>(delegate.get()))
        local->applicationDidReceiveLocalNotification(ui::Application::sharedApplication(), notification);
}

void deliverActionToApplication(const std::string& action, const Notification& notification,
                                std::function<void()> completion) {
    auto delegate = applicationDelegate();
    auto& application = ui::Application::sharedApplication();
    if (notification.isRemote()) {
        if (auto* handler =
                dynamic_cast<ApplicationHandleActionWithIdentifierForRemoteNotificationCompletionHandler*>(delegate.get()))
            handler->applicationHandleActionWithIdentifierForRemoteNotificationCompletionHandler(
                application, action, notification.request.content.userInfo, std::move(completion));
    } else if (auto* handler =
                   dynamic_cast<ApplicationHandleActionWithIdentifierForLocalNotificationCompletionHandler*>(
                       delegate.get())) {
        handler->applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(
            application, action, toLocalNotification(notification), std::move(completion));
    }
}

}  // namespace detail

using detail::state;

void ApplicationNotifications::registerForRemoteNotifications() {
    auto& s = state();
    std::optional<int64_t> failure;
    Bytes token;
    {
        std::lock_guard lock(s.mutex);
        ++s.registrations;
        failure = s.registrationFailure;
        token = s.token;
        if (!failure) s.registered = true;
    }
    RunLoop::main().post([failure, token] {
        auto& application = ui::Application::sharedApplication();
        auto delegate = application.delegate;
        if (failure) {
            if (delegate) delegate->applicationDidFailToRegisterForRemoteNotificationsWithError(application, *failure);
            return;
        }
        if (delegate) delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(application, token);
    });
}

bool ApplicationNotifications::isRegisteredForRemoteNotifications() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.registered;
}

void ApplicationNotifications::registerUserNotificationSettings(const UserNotificationSettings& settings) {
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        s.decide(settings.types);
        s.legacyCategories = settings.categories;
    }
    RunLoop::main().post([] {
        auto& application = ui::Application::sharedApplication();
        if (auto* d = dynamic_cast<ApplicationDidRegisterUserNotificationSettings*>(application.delegate.get()))
            d->applicationDidRegisterUserNotificationSettings(application, currentUserNotificationSettings());
    });
}

UserNotificationSettings ApplicationNotifications::currentUserNotificationSettings() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    UserNotificationSettings settings;
    if (s.status == AuthorizationStatus::Authorized)
        settings.types = s.grantedOptions & (UserNotificationTypeBadge | UserNotificationTypeSound | UserNotificationTypeAlert);
    settings.categories = s.legacyCategories;
    return settings;
}

namespace {

// Main thread: an older local notification falls due.
void fireLocal(const LocalNotification& notification) {
    auto& s = state();
    if (ui::Application::sharedApplication().applicationState() == ui::ApplicationState::Active) {
        detail::deliverLocalToApplication(notification);
        return;
    }
    std::lock_guard lock(s.mutex);
    if (s.status == AuthorizationStatus::Authorized) s.presentedLocal.push_back(notification);
}

}  // namespace

void ApplicationNotifications::scheduleLocalNotification(const LocalNotification& notification) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    const uint64_t id = s.nextLocal++;
    const double delay = notification.fireDate ? *notification.fireDate - Clock::now() : 0.0;
    const uint64_t task = RunLoop::main().postAfter(delay, [id] {
        auto& st = state();
        std::optional<LocalNotification> due;
        {
            std::lock_guard inner(st.mutex);
            auto it = std::find_if(st.scheduledLocal.begin(), st.scheduledLocal.end(),
                                   [&](const auto& e) { return e.id == id; });
            if (it == st.scheduledLocal.end()) return;
            due = it->notification;
            st.scheduledLocal.erase(it);
        }
        fireLocal(*due);
    });
    s.scheduledLocal.push_back({notification, task, id});
}

void ApplicationNotifications::presentLocalNotificationNow(const LocalNotification& notification) {
    RunLoop::main().post([notification] { fireLocal(notification); });
}

std::vector<LocalNotification> ApplicationNotifications::scheduledLocalNotifications() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<LocalNotification> out;
    for (const auto& e : s.scheduledLocal) out.push_back(e.notification);
    return out;
}

void ApplicationNotifications::cancelAllLocalNotifications() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    for (const auto& e : s.scheduledLocal) RunLoop::main().cancel(e.task);
    s.scheduledLocal.clear();
}

void ApplicationNotifications::setDeviceToken(Bytes token) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.token = std::move(token);
}

void ApplicationNotifications::setRemoteRegistrationFailure(std::optional<int64_t> code) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.registrationFailure = code;
}

int ApplicationNotifications::remoteRegistrationCount() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.registrations;
}

std::vector<LocalNotification> ApplicationNotifications::presentedLocalNotifications() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.presentedLocal;
}

bool ApplicationNotifications::simulateResponseToLocalNotification(size_t index, const std::string& actionIdentifier) {
    auto& s = state();
    LocalNotification notification;
    {
        std::lock_guard lock(s.mutex);
        if (index >= s.presentedLocal.size()) return false;
        notification = s.presentedLocal[index];
        if (!actionIdentifier.empty() && !s.offersLegacyAction(notification.category, actionIdentifier)) return false;
        s.presentedLocal.erase(s.presentedLocal.begin() + static_cast<std::ptrdiff_t>(index));
    }
    RunLoop::main().post([notification, actionIdentifier] {
        if (actionIdentifier.empty()) {
            detail::deliverLocalToApplication(notification);
            return;
        }
        auto& application = ui::Application::sharedApplication();
        if (auto* handler = dynamic_cast<ApplicationHandleActionWithIdentifierForLocalNotificationCompletionHandler*>(
                application.delegate.get()))
            handler->applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(
                application, actionIdentifier, notification, [] {});
    });
    return true;
}

}  // namespace plat::notify
