#include "merchant/InterAppCommunicationManager.h"

#include <array>

#include "core/Localized.h"
#include "core/net/ErrorHandler.h"
#include "core/net/Response.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "instore/InStoreWrapper.h"
#include "merchant/InAppPaymentProcessManager.h"
#include "merchant/P2BTransactionBMO.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/base/Decimal.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/base/LooseValue.h"
#include "platform/base/UserDefaults.h"
#include "platform/net/Url.h"
#include "platform/ui/Application.h"
#include "shell/AppDelegate.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }
InAppPaymentProcessManager& request() { return InAppPaymentProcessManager::sharedManager(); }

constexpr int64_t kNoNetwork = 123456789;

std::shared_ptr<P2BTransactionBMO> pendingInApp() {
    const auto& pending = delegate().objExternalPaymentRequest;
    return pending && pending->merchantTransactionType == 22 ? pending : nullptr;
}

// Schemes that run code, reach the phone's own functions or read local data: an answer URL
// of another application never has one of them.
constexpr std::array kRefusedSchemes = {"file",   "data",     "javascript", "vbscript", "tel",      "telprompt",
                                        "sms",    "mms",      "mailto",     "facetime", "facetime-audio",
                                        "about",  "blob",     "content",    "app-settings", "itms-apps",
                                        "itms-services"};

// The operator's refusal of a request that the merchant's own app did not open.
constexpr int64_t kNotMerchantsApp = 8108;

// What the user reads of a validation's refusal: the service's words, else for a request the
// shop's own app did not open this application's; empty: the text of the code.
std::string refusalText(int64_t code, const std::string& message) {
    if (!message.empty()) return message;
    return code == kNotMerchantsApp ? L("IN_APP_NOT_FROM_SHOP_APP_TEXT") : std::string();
}

}  // namespace

InterAppCommunicationManager& InterAppCommunicationManager::sharedManager() {
    static std::unique_ptr<InterAppCommunicationManager> instance;
    if (!instance) {
        instance.reset(new InterAppCommunicationManager());
        plat::ProcessState::registerReset([] { instance.reset(); });
    }
    return *instance;
}

bool InterAppCommunicationManager::isAcceptableFallbackUrl(const std::string& url) {
    // Written as the URI syntax allows (no blank, control character or backslash, one user part
    // at most, a well-formed host and port): where it leaves something open, the system that
    // opens the answer could read another host than the one checked here.
    if (!plat::net::isWellFormedUrl(url)) return false;
    const auto parts = plat::net::parseUrl(url);
    if (!parts || (parts->host.empty() && parts->path.empty())) return false;
    for (const char* refused : kRefusedSchemes)
        if (parts->scheme == refused) return false;
    // The answer names the payment's status, order and transaction: never in clear text.
    if (parts->scheme == "http") return false;
    // An authority with a user part ("https://shop.example@evil.example/") shows one host and
    // goes to another.
    if (parts->userInfo) return false;
    // This application's own scheme would hand the answer back to this application.
    return !InAppPaymentProcessManager::isRegisteredScheme(url);
}

bool InterAppCommunicationManager::isShopsReturnAddress(const std::string& url, const std::string& website) {
    if (!isAcceptableFallbackUrl(url) || !plat::net::isWellFormedUrl(website)) return false;
    const auto answer = plat::net::parseUrl(url);
    const auto shop = plat::net::parseUrl(website);
    // Both hosts come lower-cased from the reader. A request can name any address; only the
    // operator knows which host is the shop's, and the outcome travels only encrypted. Another
    // port on the same host may be another program than the shop's.
    return answer && shop && answer->scheme == "https" && shop->scheme == "https" && !shop->host.empty() &&
           answer->host == shop->host && answer->effectivePort() == shop->effectivePort();
}

void InterAppCommunicationManager::merchantValidated(const std::optional<std::string>& website) {
    shopWebsite_ = website.value_or("");
}

// The limits are the request check's own: at least 1,00 kr, below 1 000 000 kr.
std::string InterAppCommunicationManager::amountRefusalText(const std::string& amount) {
    if (InAppPaymentProcessManager::isAmountValid(amount)) return {};
    if (amount.empty() || amount.find_first_not_of("0123456789") != std::string::npos)
        return L("IN_APP_AMOUNT_UNREADABLE_TEXT");
    const plat::Decimal kroner = plat::Decimal::fromString(amount + "e-2");
    if (!kroner.isNaN() && kroner < plat::Decimal(1)) {
        std::string text = L("IN_APP_AMOUNT_TOO_SMALL_TEXT");
        if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, Utils::convertCurrencyToLocale(kroner));
        return text;
    }
    return L("IN_APP_AMOUNT_TOO_LARGE_TEXT");
}

// --- step 1: the URL entry

void InterAppCommunicationManager::handleOpenUrl(const std::string& url) {
    // A URL of another scheme is no payment request: the request under way, its alert and its
    // answer stay as they are.
    if (!url.empty() && !InAppPaymentProcessManager::isRegisteredScheme(url)) return;
    auto& r = request();
    // Whatever came before, this is the request the next answer belongs to.
    answerPending_ = true;
    merchantAsked_ = false;
    shopWebsite_.clear();
    if (url.empty()) {
        r.setErrorMessageString(L("IN_APP_INPUT_IS_NOT_VALID"));
        intErrorTag = InAppPaymentProcessManager::kStatusInvalidRequest;
        showAlertWithMessageWithTag(L("IN_APP_INPUT_IS_NOT_VALID"), kAlertTag);
        return;
    }
    const int refused = r.readRequestURL(url, r.appIdentifierString);
    if (refused != 0) {
        intErrorTag = refused;
        // A request refused for its amount says why; any other broken item, that it is broken.
        std::string text = refused == InAppPaymentProcessManager::kStatusInvalidRequest ? amountRefusalText(r.amountString) : "";
        if (text.empty()) text = L("IN_APP_INPUT_IS_NOT_VALID");
        showAlertWithMessageWithTag(text, kAlertTag);
        return;
    }
    if (!movebackToInappApplicationForInactiveProfile()) return;
    initilizeExternalPayment(r);
}

bool InterAppCommunicationManager::movebackToInappApplicationForInactiveProfile() {
    const std::string mobile = Utils::getMobileNumberFromKeychain();
    const bool registered = !plat::UserDefaults::standard().stringForKey("Application Launched First Time").empty() &&
                            !mobile.empty() && mobile != "123456789";
    if (registered) return true;
    intErrorTag = InAppPaymentProcessManager::kStatusNotRegistered;
    openFallbackUrlWithStatusIsSuccessAndMessageWithInAppErrorCode(false, "", "302");
    return false;
}

// --- step 3: the new pending payment

void InterAppCommunicationManager::initilizeExternalPayment(InAppPaymentProcessManager& r) {
    const auto& pending = delegate().objExternalPaymentRequest;
    if (pending && MerchantTransactionCategory::isInstoreTransactiontype(pending->merchantTransactionType))
        InStoreWrapper::instance().updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(0, true, nullptr);
    initilizeInappObject(r);
}

void InterAppCommunicationManager::initilizeInappObject(InAppPaymentProcessManager& r) {
    makeExternalPaymentNil();
    auto merchant = std::make_shared<P2BMerchantInfo>();
    merchant->serialNumber = r.merchantSerialNumberString;
    merchant->merchantType = 3;
    auto payment = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(22, merchant);
    // Øre to kroner with two decimals; the amount passed the request's digit check.
    const int64_t ore = plat::loose::integerValue(r.amountString);
    payment->transaction->amount = std::to_string(ore / 100) + "." + (ore % 100 < 10 ? "0" : "") + std::to_string(ore % 100);
    payment->transaction->transactionText = r.messageString;
    payment->transaction->orderId = r.orderIdString;
    delegate().objExternalPaymentRequest = payment;
}

// --- step 5: merchant validation before the login

void InterAppCommunicationManager::validateInappMerchant() {
    auto payment = pendingInApp();
    // One validation per request; a second call shows nothing that nobody would hide.
    if (!payment || payment->isValidateMerchant) return;
    showLoader();
    payment->isValidateMerchant = true;
    merchantAsked_ = true;
    payment->validateMerchantWithCompletionHandler([this, payment](std::shared_ptr<Response> response) {
        hideLoader();
        if (pendingInApp() != payment) return;  // replaced or answered meanwhile
        if (response && response->isSuccess()) {
            merchantValidated(payment->merchant ? payment->merchant->merchantWebsite : std::nullopt);
            AppDelegateExtension::sharedManager().startInAppTransactionTimer();
            delegate().startTime = Utils::systemUpTime();
            return;
        }
        makeExternalPaymentNil();
        auto info = response ? response->responseInfo : std::make_shared<ResponseInfo>();
        intErrorTag = ErrorHandler::instance().generateInAppSpecificErrorCodeFromResponse(info);
        // The in-app code is for the shop's answer; the person reads the service's reason, or
        // the text of the service's own code when it gives none.
        const int64_t code = plat::loose::integerValue(info->responseCode);
        const std::string text = refusalText(code, info->responseMessage);
        if (!text.empty()) showAlertWithMessageWithTag(text, kAlertTag);
        else handleServerErrorCodeWithTag(code, kAlertTag);
    });
}

// --- step 6: after the login

void InterAppCommunicationManager::getUserDetailsResponceWithStatusInapp(int64_t status) {
    if (status == 0) {
        delegate().isUserLogin = true;
        getTransactionDetailForPayment(true);
    } else if (status == kNoNetwork) {
        intErrorTag = InAppPaymentProcessManager::kStatusOtherFailure;
        showAlertWithMessageWithTag(L("IN_APP_NETWORK_UNAVAILABLE_TEXT"), kAlertTag);
    } else if (status == 7000) {
        intErrorTag = InAppPaymentProcessManager::kStatusServiceRefused;
        handleServerErrorCodeWithTag(7000, kAlertTag);
    } else {
        intErrorTag = InAppPaymentProcessManager::kStatusOtherFailure;
        handleServerErrorCodeWithTag(status, kAlertTag);
    }
}

// --- step 7: payment validation

void InterAppCommunicationManager::getTransactionDetailForPayment(bool fromLogin) {
    auto payment = pendingInApp();
    if (!payment) return;
    showLoader();
    // A session already open skips the merchant's own check: this validation is it.
    merchantAsked_ = true;
    auto validate = [this, payment] {
        delegate().isActivitTimeOut = true;
        plat::NotificationCenter::defaultCenter().post("Inactivity Logout");
        payment->isValidateMerchant = true;
        payment->isPaymentProcess = true;
        payment->isPaymentProcessStatus = true;
        payment->validateAppPaymentWithHandler([this, payment](std::shared_ptr<Response> response) {
            hideLoader();
            if (pendingInApp() != payment) return;
            if (response && response->isSuccess())
                merchantValidated(payment->merchant ? payment->merchant->merchantWebsite : std::nullopt);
            processInAppRegistrationForResponse(response);
        });
    };
    if (fromLogin) {
        validate();
    } else {
        dismissPreviousPayment([validate](bool) { validate(); });
    }
}

void InterAppCommunicationManager::processInAppRegistrationForResponse(const std::shared_ptr<Response>& response) {
    // The operator has paid this order already: nothing is paid again. The shop's app gets the
    // first payment's result, and the person hears that the request was handled before.
    if (auto payment = pendingInApp(); response && response->isSuccess() && payment && payment->transaction &&
                                       payment->transaction->isPaid()) {
        answerPaidWithTransactionId(payment->transaction->tovanTransactionId);
        showAlertWithMessageWithTag(L("REQUEST_ALREADY_SERVED"), kAlertTag);
        return;
    }
    if (response && response->isSuccess()) {
        plat::dispatchMainAfter(0.5, [this] {
            if (pendingInApp()) startProcessPayment();
        });
        return;
    }
    auto info = response ? response->responseInfo : std::make_shared<ResponseInfo>();
    int64_t code = plat::loose::integerValue(info->responseCode);
    if (code == 0 && info->isClientError()) code = kNoNetwork;
    transactionRegisterErrorWithErrortag(info->responseMessage, code);
}

void InterAppCommunicationManager::transactionRegisterErrorWithErrortag(const std::string& message, int64_t code) {
    hideLoader();
    if (code == 9136) {
        intErrorTag = 9136;
        plat::dispatchMainAfter(0.5, [this] {
            if (pendingInApp()) startProcessPayment();
        });
        return;
    }
    intErrorTag = ((code >= 6001 && code <= 6006) || (code >= 9135 && code <= 9137))
                      ? InAppPaymentProcessManager::kStatusValidationRefused
                      : InAppPaymentProcessManager::kStatusOtherFailure;
    if (code == 7000 || code == 8105) intErrorTag = InAppPaymentProcessManager::kStatusServiceRefused;
    if (code == 8107 || code == 8108) intErrorTag = InAppPaymentProcessManager::kStatusMerchantRefused;
    const std::string text = refusalText(code, message);
    if (!text.empty()) showAlertWithMessageWithTag(text, kAlertTag);
    else handleServerErrorCodeWithTag(code, kAlertTag);
}

// --- step 8 and 10: the answer

void InterAppCommunicationManager::answerPaidWithTransactionId(const std::string& transactionId) {
    request().setTransactionIdString(transactionId);
    paymentCompletedWithSuccessAndMessageWithErrorCode(true, "", "100");
}

void InterAppCommunicationManager::paymentCompletedWithSuccessAndMessageWithErrorCode(bool success,
                                                                                   const std::string& message,
                                                                                   const std::string& errorCode) {
    request().setErrorMessageString(message);
    intErrorTag = 0;
    openFallbackUrlWithStatusIsSuccessAndMessageWithInAppErrorCode(success, message, success ? "100" : errorCode);
}

void InterAppCommunicationManager::openFallbackUrlWithStatusIsSuccessAndMessageWithInAppErrorCode(
    bool success, const std::string&, const std::string& inAppErrorCode) {
    intErrorTag = 0;
    hideLoader();
    AppDelegateExtension::sharedManager().invalidateTimer();
    // One answer per request: a second answer (the payment screen's failure ending after a
    // cancel or a time-out) would reach the caller twice, or a later caller with this order.
    if (!answerPending_) return;
    answerPending_ = false;
    auto& r = request();
    if (!success) makeExternalPaymentNil();
    r.setErrorMessageString(L(success ? "IN_APP_PAYMENT_SUCCESS_MESSAGE_TEXT" : "IN_APP_PAYMENT_FAILED_MESSAGE_TEXT"));
    // From the merchant check on, and on every success, the answer tells the payment's outcome
    // and goes only to the shop's registered host. A refusal before it (a broken request, an
    // unknown action, a phone not registered) tells nothing of a payment and goes where the
    // request asked, when that is an address an answer may go to.
    const bool outcome = success || merchantAsked_;
    const bool acceptable = outcome ? isShopsReturnAddress(r.fallbackUrlString, shopWebsite_)
                                    : isAcceptableFallbackUrl(r.fallbackUrlString);
    const std::string answer = acceptable ? r.getFallbackUrlWithIsSuccessStatusWithErrorCode(success, inAppErrorCode) : "";
    if (!answer.empty()) {
        plat::ui::Application::sharedApplication().openURL(answer);
    } else if (!answeringRefusal_) {
        // Nothing sent: the user goes back to the shop; dismissing this alert answers nothing.
        // After a refusal the person has read why already, and there was no payment to report.
        showAlertWithMessageWithTag(L(outcome ? "IN_APP_RESULT_NOT_SENT_TEXT" : "IN_APP_NO_RETURN_ADDRESS_TEXT"), 0);
    }
    delegate().objExternalPaymentRequest.reset();
    r.clearAllData();
    r.setTransactionIdString("");
}

void InterAppCommunicationManager::handleInAppTransactionTimeout() {
    openFallbackUrlWithStatusIsSuccessAndMessageWithInAppErrorCode(false, "", "401");
}

void InterAppCommunicationManager::handleMaxLoginAttempsReached() {
    intErrorTag = InAppPaymentProcessManager::kStatusPinAttemptsUsed;
    showAlertWithMessageWithTag(L("PIN_MAX_ATTEMPT_REACHED_TEXT"), kAlertTag);
}

void InterAppCommunicationManager::fordMessage() {
    intErrorTag = InAppPaymentProcessManager::kStatusServiceRefused;
    showAlertWithMessageWithTag(L("ERROR_CODE_7000"), kAlertTag);
}

// --- step 11 and 12: alerts and errors

void InterAppCommunicationManager::checkErrorForInappWithErrorMessage(int64_t code, const std::string& message) {
    intErrorTag = code == 304 ? InAppPaymentProcessManager::kStatusUnknownAction
                              : InAppPaymentProcessManager::kStatusOtherFailure;
    if (message.empty()) {
        const std::string text = Utils::getErrorMessage(code);
        if (!text.empty()) showAlertWithMessageWithTag(text, kAlertTag);
        return;
    }
    showAlertWithMessageWithTag(message, kAlertTag);
    if (code == 1003 || code == 1031) {
        makeExternalPaymentNil();
        delegate().logoutAppDueToOtherDevice(code == 1031);
    } else if (code == 4060) {
        delegate().logoutAppDueToServerDown();
    }
}

void InterAppCommunicationManager::handleServerErrorCodeWithTag(int64_t code, int64_t tag) {
    hideLoader();
    if (code == 4060) {
        // The service is down: the service-down screen, and no answer.
        answerPending_ = false;
        delegate().logoutAppDueToServerDown();
        return;
    }
    std::string text = Utils::getErrorMessage(code);
    if (text.empty()) text = L("SERVER_PROCESSING_ERROR");
    showAlertWithMessageWithTag(text, tag);
}

void InterAppCommunicationManager::showAlertWithMessageWithTag(const std::string& message, int64_t tag) {
    hideLoader();
    // Titled by what it is about: the person came from a shop's app, and the word "Alert"
    // told her nothing of that.
    auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        L("IN_APP_ALERT_TITLE_TEXT"), message, this, std::nullopt, {L("OK")});
    alert->tag = tag;
    delegate().setSharedAlertView(alert);
    alert->show();
}

void InterAppCommunicationManager::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t) {
    if (alertView.tag != kAlertTag) return;
    auto& coordinator = AppDelegateExtension::sharedManager();
    if (coordinator.isScreenFromPasscodeScreen) {
        coordinator.isScreenFromPasscodeScreen = false;
        plat::NotificationCenter::defaultCenter().post("gotoHome");
    }
    answeringRefusal_ = true;
    openFallbackUrlWithStatusIsSuccessAndMessageWithInAppErrorCode(false, "", std::to_string(intErrorTag));
    answeringRefusal_ = false;
}

}  // namespace tovan
