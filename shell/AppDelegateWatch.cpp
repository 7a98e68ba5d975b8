#include <functional>
#include <memory>
#include <string>

#include "core/Localized.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilsSession.h"
#include "core/store/CoredataConstant.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/PasscodeNewViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"

namespace tovan {

namespace {

using plat::Json;
using plat::devices::WatchSession;

constexpr const char* kWatchDirectoryKey = "k_WATCH_DIRECTORY_URL";
constexpr const char* kRemoveContactsNotification = "RemoveAllContactAfterLoginiatch";
constexpr const char* kReloadWatchDataNotification = "RELOAD_WATCH_DATA";
constexpr double kAfterDismissDelay = 0.3;

// "dataType" of a watch message; the empty text when it has none.
std::string dataTypeOf(const Json& message) {
    if (!message.is_object()) return "";
    auto it = message.find("dataType");
    return it != message.end() && it->is_string() ? it->get<std::string>() : "";
}

// Read at the moment of sending; callable from the session's queue (the session values and
// the keychain are locked). Before the first exchange the channel key is the empty text.
Json dhKeyMessage() {
    Json message = Json::object();
    message["dataType"] = "DHKey";
    message["DHKey"] = Utils::getSHA512EncryptedKey();
    message["DeviceID"] = deviceVendorIdentifier();
    message["MobileNumber"] = Utils::getMobileNumberFromKeychain();
    message["NotificationToken"] = Utils::getNotificationTokenFromKeychain();
    message["inactivityTimeOut"] = std::to_string(Utils::getInActivityTimeoutPeriod());
    return message;
}

}  // namespace

void AppDelegate::setupWatchKitSession() {
    if (WatchSession::isSupported()) {
        watchKitSession = &WatchSession::defaultSession();
        watchKitSession->setDelegate(this);
        watchKitSession->activateSession();
    }
    isLoginFromWatch = false;
}

bool AppDelegate::isWatchKitSessionAvailable() const {
    if (!watchKitSession) return false;
    return watchKitSession->isPaired() && watchKitSession->isReachable() && watchKitSession->isWatchAppInstalled();
}

void AppDelegate::checkConnectivityAndSendSyncOrAsyncDataToWatch(const Json& message) {
    if (!watchKitSession || !watchKitSession->isPaired() || !watchKitSession->isWatchAppInstalled()) return;
    if (watchKitSession->isReachable())
        sendSyncronousDatatoWatch(message);
    else
        sendMessagetoWatch(message);
}

void AppDelegate::sendSyncronousDatatoWatch(const Json& message) {
    if (!watchKitSession) return;
    watchKitSession->sendMessageReplyHandlerErrorHandler(message, [](const Json&) {}, [](int64_t) {});
}

// The session keeps every queued transfer; only the newest of each kind should reach the watch.
void AppDelegate::sendMessagetoWatch(const Json& message) {
    if (!watchKitSession || !watchKitSession->isPaired() || !watchKitSession->isWatchAppInstalled()) return;
    const std::string kind = dataTypeOf(message);
    for (const auto& transfer : watchKitSession->outstandingUserInfoTransfers())
        if (dataTypeOf(transfer->userInfo) == kind) transfer->cancel();
    watchKitSession->transferUserInfo(message);
}

void AppDelegate::sendSyncronousDatatoWatchWithCallbackCallBackHandler(const Json& message,
                                                                       std::function<void(const Json&)> callBackHandler,
                                                                       std::function<void(const Json&)> lateHandler) {
    // Every call is answered exactly once, so a screen waiting with its overlay never waits
    // for good: after the alert when the watch is away, on the watch's reply or send error, or
    // as "Error" when nothing came within the time-out. The watch's own reply after that is
    // not lost: the watch may have applied the message, and the phone's store must follow.
    auto callBack = std::make_shared<std::function<void(const Json&)>>(std::move(callBackHandler));
    auto answered = std::make_shared<bool>(false);
    auto finish = [callBack, answered](const Json& status) {
        if (*answered) return;
        *answered = true;
        if (*callBack) (*callBack)(Json{{"Status", status}});
    };
    if (!isWatchKitSessionAvailable()) {
        customAlertMessageButton(L("Alert"), L("CONFIGURE_IWATCH_MESSAGE"), L("OK_BUTTON_TEXT"));
        plat::dispatchMainAsync([finish] { finish("Error"); });
        return;
    }
    auto answer = [finish](Json status) {
        plat::dispatchMainAsync([finish, status = std::move(status)] { finish(status); });
    };
    auto late = std::make_shared<std::function<void(const Json&)>>(std::move(lateHandler));
    auto watchAnswer = [finish, answered, late](Json status) {
        plat::dispatchMainAsync([finish, answered, late, status = std::move(status)] {
            if (*answered) {
                if (*late) (*late)(Json{{"Status", status}});
                return;
            }
            finish(status);
        });
    };
    const Json setting = plat::Settings::value("watchReplyTimeoutSeconds");
    const double timeout = setting.is_number() && setting.get<double>() > 0 ? setting.get<double>() : 10.0;
    plat::dispatchMainAfter(timeout, [finish] { finish("Error"); });
    watchKitSession->sendMessageReplyHandlerErrorHandler(
        message,
        [watchAnswer](const Json& reply) {
            // A reply without a textual status counts as a failed synchronisation.
            auto it = reply.is_object() ? reply.find("Status") : reply.end();
            watchAnswer(reply.is_object() && it != reply.end() && it->is_string() ? *it : Json("Error"));
        },
        [answer](int64_t code) {
            answer(code == plat::devices::WatchErrorPayloadTooLarge ? "7009" : "Error");
        });
}

void AppDelegate::shareDhkKeyiWatch() { checkConnectivityAndSendSyncOrAsyncDataToWatch(dhKeyMessage()); }

// --- receiving, on the session's queue

namespace {

// The watch login touches screens, alerts and the session state: it runs on main while the
// session's queue waits. Reading the application's state there too keeps it consistent.
void watchLoginFromSessionQueue(AppDelegate& app) {
    plat::dispatchMainSync([&app] {
        if (plat::ui::Application::sharedApplication().applicationState() == plat::ui::ApplicationState::Active)
            app.showPasscodeScreenWhenapplicationLoginIwatch();
        else
            app.isLoginFromWatch = true;
    });
}

}  // namespace

void AppDelegate::sessionDidReceiveMessage(WatchSession&, const Json& message) {
    if (dataTypeOf(message) == "loginFromiWatch") watchLoginFromSessionQueue(*this);
}

void AppDelegate::sessionDidReceiveMessageReplyHandler(WatchSession&, const Json& message,
                                                       std::function<void(const Json& reply)> replyHandler) {
    const std::string kind = dataTypeOf(message);
    if (kind == "loginFromiWatch")
        watchLoginFromSessionQueue(*this);
    else if (kind == "NOMOBILENUMBERPRESENT" && replyHandler)
        replyHandler(dhKeyMessage());
}

void AppDelegate::sessionDidReceiveUserInfo(WatchSession&, const Json& userInfo) {
    const std::string kind = dataTypeOf(userInfo);
    if (kind == "loginFromiWatch")
        watchLoginFromSessionQueue(*this);
    else if (kind == "openIwatch")
        plat::dispatchMainSync([this] { applicationIsActiveIwatch = true; });
}

void AppDelegate::sessionDidFinishUserInfoTransferError(WatchSession&, const plat::devices::UserInfoTransfer&, int64_t) {}

// --- main thread

namespace {

// A PIN screen on top is put back into its login state; any other top screen gets the
// first-launch routing, which leads to the PIN screen or the introduction.
void routeAfterWatchLogin(AppDelegate& app) {
    auto top = AppDelegateExtension::sharedManager().topViewController();
    if (auto pin = std::dynamic_pointer_cast<PasscodeNewViewController>(top)) {
        pin->setSelectScreen(2);
        return;
    }
    app.applicationFirstLaunchActivity();
}

}  // namespace

void AppDelegate::showPasscodeScreenWhenapplicationLoginIwatch() {
    // Once the session has ended here the watch login is spent; left set, every later
    // activation of a new session would end that one too.
    isLoginFromWatch = false;
    plat::NotificationCenter::defaultCenter().post(kRemoveContactsNotification);
    removeAllAlert();
    auto& coordinator = AppDelegateExtension::sharedManager();
    coordinator.makeExternalPaymentNil();
    coordinator.dismissAllViewController([this](bool done) {
        isUserLogin = false;
        Utils::setDeviceTokenId("");
        if (done) plat::dispatchMainAfter(kAfterDismissDelay, [] { routeAfterWatchLogin(AppDelegate::sharedDelegate()); });
    });
}

void AppDelegate::removeDataFromIwatch() {
    if (!WatchSession::isSupported() || !watchKitSession) return;
    auto& center = plat::NotificationCenter::defaultCenter();
    if (!watchKitSession->isWatchAppInstalled()) {
        clearAllDataFromPhone();
        center.post(kReloadWatchDataNotification);
        return;
    }
    auto& defaults = plat::UserDefaults::standard();
    const std::string current = watchKitSession->watchDirectoryURL();
    const std::string stored = defaults.stringForKey(kWatchDirectoryKey);
    if (stored.empty()) {
        defaults.setObject(kWatchDirectoryKey, current);
        return;
    }
    if (stored == current) return;
    clearAllDataFromPhone();
    defaults.setObject(kWatchDirectoryKey, current);
    center.post(kReloadWatchDataNotification);
}

void AppDelegate::clearAllDataFromPhone() {
    if (!WatchSession::isSupported()) return;
    auto& store = CoredataConstant::sharedDBManager();
    auto context = store.managedObjectContext();
    bool holdsAny = false;
    for (const char* entity : {"MessageTemplate", "FavoriteContact", "Maximumprice"}) {
        auto objects = CoredataConstant::retriveMessageTemplateWithmanagedObjectContextRetivevalue(entity, context);
        if (objects && !objects->empty()) {
            holdsAny = true;
            break;
        }
    }
    if (holdsAny) store.clearAlltheData();
}

}  // namespace tovan
