#include <cstdio>
#include <memory>

#include "core/Localized.h"
#include "core/store/UtilsKeychain.h"
#include "merchant/P2BTransactionBMO.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/base/LooseValue.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Label.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/NotificationActions.h"
#include "shell/BaseTabViewController.h"
#include "shell/RemoteNotificationECOMP2b.h"
#include "shell/RemoteNotificationP2p.h"
#include "instore/InStoreWrapper.h"
#include "ui/AlertView.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

constexpr int64_t kBannerTag = 100200;
constexpr double kBannerSeconds = 3.0;

bool isMerchantAction(const std::string& action) { return action == "ECOMM" || action == "P2B" || action == "INVOICE"; }

std::string actionOf(const plat::Json& info) {
    if (!info.is_object()) return {};
    auto it = info.find("action");
    return it != info.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string alertText(const plat::Json& aps) {
    if (!aps.is_object() || !aps.contains("alert")) return {};
    const auto& alert = aps["alert"];
    if (alert.is_string()) return alert.get<std::string>();
    if (alert.is_object()) return alert.contains("body") ? plat::loose::textOf(alert["body"]) : std::string();
    return plat::loose::textOf(alert);
}

plat::Json apsOf(const plat::Json& userInfo) {
    if (userInfo.is_object() && userInfo.contains("aps") && userInfo["aps"].is_object()) return userInfo["aps"];
    return nullptr;
}

// The in-app banner: the push's text across the top of the key window for a few seconds.
// Tapping it does nothing.
void showBanner(const std::string& text) {
    auto* window = plat::ui::Application::sharedApplication().keyWindow();
    if (!window) return;
    if (auto old = window->viewWithTag(kBannerTag)) old->removeFromSuperview();
    auto banner = std::make_shared<plat::ui::Label>(plat::ui::Rect{0, 0, window->frame.size.width, 64});
    banner->tag = kBannerTag;
    banner->accessibilityIdentifier = "NotificationBanner";
    banner->setText(text);
    window->addSubview(banner);
    std::weak_ptr<plat::ui::View> weak = banner;
    plat::dispatchMainAfter(kBannerSeconds, [weak] {
        if (auto view = weak.lock()) view->removeFromSuperview();
    });
}

std::string hexText(const plat::Bytes& bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    char digits[3];
    for (uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", b);
        out += digits;
    }
    return out;
}

}  // namespace

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(plat::ui::Application&,
                                                                              const plat::Bytes& token) {
    strDeviceToken = hexText(token);
    if (!strDeviceToken.empty()) {
        Utils::setNotificationToken(strDeviceToken);
        showAlertForNewDeviceLoginWithCallerViewController(AppDelegateExtension::sharedManager().topViewController());
    }
    Utils::setNotificationTokenInKeychain(strDeviceToken);
    updateMyLocation();
}

void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(plat::ui::Application&, int64_t) {
    updateMyLocation();
}

void AppDelegate::applicationDidRegisterUserNotificationSettings(plat::ui::Application&,
                                                                 const plat::notify::UserNotificationSettings&) {
    plat::notify::ApplicationNotifications::registerForRemoteNotifications();
}

void AppDelegate::applicationDidReceiveRemoteNotificationFetchCompletionHandler(
    plat::ui::Application& application, const plat::Json& userInfo,
    std::function<void(plat::notify::BackgroundFetchResult)> completion) {
    processRemoteNotificationforTovanApplicatonApplication(apsOf(userInfo), application);
    if (completion) completion(plat::notify::BackgroundFetchResult::NoData);
}

void AppDelegate::userNotificationCenterWillPresentNotificationWithCompletionHandler(
    plat::notify::UserNotificationCenter&, const plat::notify::Notification& notification,
    std::function<void(unsigned)> completion) {
    processRemoteNotificationforTovanApplicatonApplication(apsOf(notification.request.content.userInfo),
                                                           plat::ui::Application::sharedApplication());
    if (completion) completion(plat::notify::PresentationOptionNone);
}

void AppDelegate::processRemoteNotificationforTovanApplicatonApplication(const plat::Json& aps,
                                                                         plat::ui::Application& application) {
    try {
        if (objExternalPaymentRequest &&
            MerchantTransactionCategory::isInstoreTransactiontype(objExternalPaymentRequest->merchantTransactionType))
            return;
        const std::string action = actionOf(aps);
        if (isMerchantAction(action)) {
            AppDelegateExtension::sharedManager().processEcommP2bTransactionWithMerchantType(aps, action);
            return;
        }
        if (application.applicationState() == plat::ui::ApplicationState::Active && isUserLogin)
            showBanner(alertText(aps));
    } catch (const std::exception&) {
        // A payload the handling cannot read is dropped.
    }
}

void AppDelegate::applicationHandleActionWithIdentifierForRemoteNotificationCompletionHandler(
    plat::ui::Application&, const std::string& identifier, const plat::Json& userInfo, std::function<void()> completion) {
    takeActionLocalNotifcationHandleActionWithIdentifier(apsOf(userInfo), identifier);
    if (completion) completion();
}

void AppDelegate::applicationHandleActionWithIdentifierForLocalNotificationCompletionHandler(
    plat::ui::Application&, const std::string& identifier, const plat::notify::LocalNotification& notification,
    std::function<void()> completion) {
    takeActionLocalNotifcationHandleActionWithIdentifier(notification.userInfo, identifier);
    if (completion) completion();
}

void AppDelegate::takeActionLocalNotifcationHandleActionWithIdentifier(const plat::Json& info,
                                                                       const std::string& identifier) {
    const std::string action = actionOf(info);
    if (isMerchantAction(action)) {
        RemoteNotificationECOMP2b::sharedNotificationManagerECOMP2b()
            .receiveEcomP2bNotificationWithHandleidentifierWithRequestType(info, identifier, action);
    } else if (action == "INSTORE_NOTIFICATION_CATEGORY") {
        InStoreWrapper::instance().handleInstoreNotitifcationWithDicInfo(identifier, info);
    } else if (identifier == "REJECT_ACTION" || identifier == "ACCEPT_ACTION") {
        RemoteNotificationP2p::sharedNotificationManagerP2P().receiveP2PNotificationWithHandleidentifier(info,
                                                                                                        identifier);
    }
}

void AppDelegate::userNotificationCenterDidReceiveNotificationResponseWithCompletionHandler(
    plat::notify::UserNotificationCenter&, const plat::notify::NotificationResponse& response,
    std::function<void()> completion) {
    const plat::Json& userInfo = response.notification.request.content.userInfo;
    const plat::Json aps = apsOf(userInfo);
    const std::string& identifier = response.actionIdentifier;
    bool isKnown = false;
    for (std::string_view k : kNotificationActionIdentifiers) isKnown = isKnown || identifier == k;
    if (isKnown) {
        takeActionLocalNotifcationHandleActionWithIdentifier(aps.is_null() ? userInfo : aps, identifier);
    } else if (!aps.is_null()) {
        takeActionLocalNotifcationHandleActionWithIdentifier(aps, "TAPONNOTIFICATION");
    } else if (actionOf(userInfo) == "INSTORE_NOTIFICATION_CATEGORY") {
        takeActionOntapOnlocalNotification(userInfo);
    } else {
        takeActionLocalNotifcationHandleActionWithIdentifier(userInfo, "TAPONNOTIFICATION");
    }
    if (completion) completion();
}

void AppDelegate::applicationDidReceiveLocalNotification(plat::ui::Application&,
                                                         const plat::notify::LocalNotification& notification) {
    const plat::Json& userInfo = notification.userInfo;
    const std::string action = actionOf(userInfo);
    if (action == "INSTORE_NOTIFICATION_CATEGORY") {
        takeActionOntapOnlocalNotification(userInfo);
        return;
    }
    const auto& category = notification.category;
    const bool paymentCategory =
        category == "REQUEST_PAYMENT_FLOW" || category == "INVOICE_REQUEST_PAYMENT" || category == "INVOICE_REMINDER";
    if (!paymentCategory || !isMerchantAction(action)) return;
    if (!objExternalPaymentRequest || !objExternalPaymentRequest->isPaymentProcessStatus)
        RemoteNotificationECOMP2b::sharedNotificationManagerECOMP2b()
            .receiveEcomP2bNotificationWithHandleidentifierWithRequestType(userInfo, "TAPONNOTIFICATION", action);
}

void AppDelegate::takeActionOntapOnlocalNotification(const plat::Json& userInfo) {
    const std::string type =
        userInfo.is_object() ? plat::loose::textOfMember(userInfo, "INSTORE_NOTIFICATION_TYPE") : std::string();
    std::string identifier;
    if (type == "WAITING_FORAMOUNT") identifier = "WAITING_FORAMOUNT";
    else if (type == "TRANSACTION_AVAILABEL") identifier = "VIEW_INSTORE_PAYMENT_TOVAN";
    else if (type == "TRANSACTION_SUCCESSFUL") identifier = "VIEW_RECEIPT_TOVAN";
    else if (type == "TRANSACTION_FAIL" || type == "TERMINALFAIL") identifier = "TRANSACTION_FAIL";
    else return;
    InStoreWrapper::instance().handleInstoreNotitifcationWithDicInfo(identifier, userInfo);
}

void AppDelegate::updateNotificationToken() { AppDelegateExtension::sharedManager().updateNotificationToken(); }

void AppDelegate::showAlertForNewDeviceLoginWithCallerViewController(
    const std::shared_ptr<plat::ui::ViewController>& caller) {
    if (strDeviceToken.empty() || !isUserLogin) return;
    if (Utils::isApplicationforeground() && isLoginFromNewDevice) {
        isLoginFromNewDevice = false;
        std::weak_ptr<plat::ui::ViewController> weakCaller = caller;
        AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
            L("ALERT_MOVE_PUSH_NOTIFICATION_TO_ANOTHER_DEVICE_HEADING"),
            L("ALERT_MOVE_PUSH_NOTIFICATION_TO_ANOTHER_DEVICE_TEXT"), 1, L("CANCEL_BUTTON_TEXT"), std::nullopt,
            {L("OK_BUTTON_TEXT")})
            ->showWithDismissHandler([weakCaller](int64_t index, const std::string&) {
                auto& app = AppDelegate::sharedDelegate();
                if (index == 1) {
                    plat::UserDefaults::standard().setObject("Application Regster for Notifications",
                                                             "RegisterforNotificaions");
                    app.updateNotificationToken();
                }
                // A payment waiting for BankID is asked for once the move question is answered.
                if (!app.isBankIdRequired) return;
                if (auto* tab = dynamic_cast<BaseTabViewController*>(weakCaller.lock().get()))
                    tab->showBankIdAutheticationForPendingTransaction();
            });
        return;
    }
    if (notificationTokenDuringLogin != strDeviceToken) updateNotificationToken();
}

}  // namespace tovan
