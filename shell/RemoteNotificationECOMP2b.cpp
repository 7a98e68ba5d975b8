#include "shell/RemoteNotificationECOMP2b.h"

#include <memory>

#include "instore/InStoreWrapper.h"
#include "merchant/P2BTransactionBMO.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/base/Localization.h"
#include "platform/base/LooseValue.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/devices/AudioServices.h"
#include "platform/notify/ApplicationNotifications.h"
#include "platform/notify/UserNotificationCenter.h"
#include "shell/AppDelegate.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }

constexpr plat::devices::SystemSoundID kVibrate = 4095;

}  // namespace

std::string pushIdentifierText(const plat::Json& payload, const char* key) {
    if (!payload.is_object()) return {};
    auto it = payload.find(key);
    if (it == payload.end() || !(it->is_string() || it->is_number())) return {};
    return plat::loose::textOf(*it);
}

RemoteNotificationECOMP2b& RemoteNotificationECOMP2b::sharedNotificationManagerECOMP2b() {
    static std::unique_ptr<RemoteNotificationECOMP2b> instance;
    if (!instance) {
        instance.reset(new RemoteNotificationECOMP2b());
        plat::ProcessState::registerReset([] { instance.reset(); });
    }
    return *instance;
}

void AppDelegateExtension::processEcommP2bTransactionWithMerchantType(const plat::Json& aps,
                                                                     const std::string& action) {
    removeUIPopUpOnLogout();
    auto& handler = RemoteNotificationECOMP2b::sharedNotificationManagerECOMP2b();
    const auto& pending = delegate().objExternalPaymentRequest;
    if (pending && pending->isPaymentProcessStatus) {
        handler.setLocalNotificationForEcomP2bNotification(aps, action);
        return;
    }
    const bool active = plat::ui::Application::sharedApplication().applicationState() ==
                        plat::ui::ApplicationState::Active;
    if (action == "INVOICE") {
        if (active)
            handler.setLocalNotificationForEcomP2bNotification(aps, action);
        else
            handler.receiveEcomP2bNotificationWithHandleidentifierWithRequestType(aps, "TAPONNOTIFICATION", action);
    } else if (action == "ECOMM" || action == "P2B") {
        if (active) {
            plat::devices::AudioServices::playSystemSound(kVibrate);
            handler.receiveEcomP2bNotificationWithHandleidentifierWithRequestType(aps, "TAPONNOTIFICATION_FOREGROUND",
                                                                                  action);
        } else {
            handler.receiveEcomP2bNotificationWithHandleidentifierWithRequestType(aps, "TAPONNOTIFICATION", action);
        }
    }
}

void RemoteNotificationECOMP2b::receiveEcomP2bNotificationWithHandleidentifierWithRequestType(
    const plat::Json& payload, const std::string& identifier, const std::string& action) {
    const auto& pending = delegate().objExternalPaymentRequest;
    if (pending && MerchantTransactionCategory::isInstoreTransactiontype(pending->merchantTransactionType)) {
        InStoreWrapper::instance().updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(
            0, true, [payload, identifier, action] {
                sharedNotificationManagerECOMP2b().initilizeNotificationObjectAndHandleidentifierAndRequestType(
                    payload, identifier, action);
            });
        return;
    }
    initilizeNotificationObjectAndHandleidentifierAndRequestType(payload, identifier, action);
}

void RemoteNotificationECOMP2b::initilizeNotificationObjectAndHandleidentifierAndRequestType(
    const plat::Json& payload, const std::string& identifier, const std::string& action) {
    makeExternalPaymentNil();
    auto payment = std::make_shared<P2BTransactionBMO>();
    payment->merchant = std::make_shared<P2BMerchantInfo>();
    payment->transaction = std::make_shared<P2BTransactionInfo>();
    payment->isPaymentProcess = false;
    payment->transaction->tovanTransactionId = pushIdentifierText(payload, "transactionId");
    payment->transaction->tovanInvoiceId = pushIdentifierText(payload, "tovanInvoiceId");
    payment->merchantTransactionType = MerchantTransactionCategory::getTransactionTypeWithIdentifier(action, identifier);
    delegate().objExternalPaymentRequest = payment;
    if (identifier == "TAPONNOTIFICATION_FOREGROUND") getTransactionDetailForPayment(false);
}

void RemoteNotificationECOMP2b::getUserDetailsResponceWithStatusEcom(int64_t status) {
    if (status == 0) {
        delegate().isUserLogin = true;
        getTransactionDetailForPayment(true);
    } else {
        showErrorInWebserviceWithMessage(status, "");
    }
}

void RemoteNotificationECOMP2b::getTransactionDetailForPayment(bool resumedAfterLogin) {
    auto& d = delegate();
    if (!d.isUserLogin || !d.objExternalPaymentRequest) return;
    d.armInactivityLogout();
    showLoader();
    d.objExternalPaymentRequest->isPaymentProcess = true;
    if (!resumedAfterLogin) dismissPreviousPayment([](bool) {});
    callWebservceDetailOfPushNotificationEcom_P2b();
}

void RemoteNotificationECOMP2b::callWebservceDetailOfPushNotificationEcom_P2b() {
    auto& d = delegate();
    auto payment = d.objExternalPaymentRequest;
    if (!d.isUserLogin || !payment) return;
    const bool invoice = MerchantTransactionCategory::isTrancationTypeInvoice(payment->merchantTransactionType);
    const std::string id = invoice ? payment->transaction->tovanInvoiceId : payment->transaction->tovanTransactionId;
    // A push without an id names no request: asking the server about it could only fail.
    if (id.empty()) {
        navigateToHomeScreen();
        return;
    }
    payment->isPaymentProcess = true;
    payment->isPaymentProcessStatus = true;
    auto answer = [](std::shared_ptr<Response> response) {
        sharedNotificationManagerECOMP2b().processPendingTransactionDetailResponse(response);
    };
    if (invoice)
        payment->fetchInvoiceDetailwithCompletionHandler(answer);
    else
        payment->fetchPendingTransactionDetailWithCompletionHandler(answer);
}

void RemoteNotificationECOMP2b::processPendingTransactionDetailResponse(const std::shared_ptr<Response>& response) {
    auto& d = delegate();
    if (response && response->isSuccess()) {
        const auto& payment = d.objExternalPaymentRequest;
        if (payment && payment->transaction && payment->transaction->tovanTransactionStatus == 5) {
            plat::dispatchMainAfter(0.5, [] { sharedNotificationManagerECOMP2b().startProcessPayment(); });
        } else {
            showErrorInWebserviceWithMessage(212121, plat::Localization::localizedString("REQUEST_ALREADY_SERVED"));
        }
        return;
    }
    d.objExternalPaymentRequest.reset();
    hideLoader();
    int64_t code = 0;
    std::string message;
    if (response && response->responseInfo) {
        const auto& info = *response->responseInfo;
        code = plat::loose::integerValue(info.responseCode.empty() ? info.clientErrorCode : info.responseCode);
        message = info.responseMessage;
    }
    showErrorInWebserviceWithMessage(code, message);
}

void RemoteNotificationECOMP2b::setLocalNotificationForEcomP2bNotification(const plat::Json& payload,
                                                                          const std::string& action) {
    std::string body;
    if (payload.is_object() && payload.contains("alert")) {
        const auto& alert = payload["alert"];
        if (alert.is_string())
            body = alert.get<std::string>();
        else if (alert.is_object())
            body = plat::loose::textOfMember(alert, "body");
    }
    std::string category = "REQUEST_PAYMENT_FLOW";
    if (action == "INVOICE") {
        const bool reminder = payload.is_object() && payload.contains("category") && payload["category"].is_string() &&
                              payload["category"].get<std::string>() == "INVOICE_REMINDER";
        category = reminder ? "INVOICE_REMINDER" : "INVOICE_REQUEST_PAYMENT";
    }
    if (Utils::isDeviceVersionGreaterEqualiOS10()) {
        plat::notify::NotificationContent content;
        content.title = plat::Localization::localizedString("DUEPAYMENT_TEXT");
        content.body = body;
        content.userInfo = payload;
        content.sound = plat::notify::NotificationSoundDefault;
        content.setValueForKey(true, "shouldAlwaysAlertWhileAppIsForeground");
        content.categoryIdentifier = category;
        plat::notify::UserNotificationCenter::currentNotificationCenter().addNotificationRequestWithCompletionHandler(
            plat::notify::NotificationRequest::requestWithIdentifierContentTrigger("Tovan", content, std::nullopt),
            nullptr);
        return;
    }
    cancelAllLocalNotification();
    plat::devices::AudioServices::playSystemSound(kVibrate);
    plat::notify::LocalNotification notification;
    notification.alertBody = body;
    notification.userInfo = payload;
    notification.category = category;
    notification.fireDate = plat::Clock::now() + 1.0;
    plat::notify::ApplicationNotifications::scheduleLocalNotification(notification);
}

void RemoteNotificationECOMP2b::cancelAllLocalNotification() {
    plat::notify::ApplicationNotifications::cancelAllLocalNotifications();
}

}  // namespace tovan
