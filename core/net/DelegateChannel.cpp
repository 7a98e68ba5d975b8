#include "core/net/DelegateChannel.h"

#include <memory>
#include <optional>

#include "core/Localized.h"
#include "core/crypto/ChannelExchange.h"
#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/FinalizeChannelForDHA.h"
#include "core/net/GetConfigParametersParser.h"
#include "core/net/OpenChannelForDHA.h"
#include "core/net/RequestTokenParser.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilityServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "platform/base/JsonReader.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/PendingInAppPayment.h"
#include "ui/AlertView.h"

namespace tovan::DelegateChannel {

namespace {

using Response = std::optional<plat::net::HttpResponse>;
using Body = std::optional<std::string>;
using Error = std::optional<plat::net::HttpError>;

// Code of a server answer the chain cannot use (values out of range, no usable key).
constexpr int64_t kServerError = 12345678;

struct State {
    DelegateValues values;
    LaunchRecord record;
    // The channel key of an exchange whose finalisation has not been accepted yet.
    std::string pendingChannelKey;
    // Expires with this state, so a result computed for a process that was reset is dropped.
    std::shared_ptr<void> alive = std::make_shared<int>(0);
};

plat::ProcessLocal<State> gState;

State& state() { return gState.instance(); }

void hideIndicator() { Utils::showActivityIndicatorMessage(false, L("Loading...")); }

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }

// A payment request handed over by another application (merchant transaction type 22)
// receives the chain's failures instead of the user.
void reportToInAppCaller(int64_t code, const std::string& message) { checkErrorForInappWithErrorMessage(code, message); }

void offlineFailure() {
    delegate().openChannelDidFail();
    if (hasPendingInAppPayment()) {
        reportToInAppCaller(123456789, L("NETWORK_NOT_AVAILABLE"));
        return;
    }
    delegate().customAlertMessageButton(L("ERROR_TEXT"), L("NETWORK_NOT_AVAILABLE"), L("OK_BUTTON_TEXT"));
}

bool transportFailed(const Response& response, const Error& error) {
    return error.has_value() || !response || response->statusCode != 200;
}

void transportFailure(const Response& response, const Error& error, bool configurationStep) {
    delegate().openChannelDidFail();
    const int64_t status = response ? response->statusCode : 0;
    if (hasPendingInAppPayment()) {
        reportToInAppCaller(status, L("SERVER_PROCESSING_ERROR"));
        return;
    }
    std::string message;
    if (error) {
        message = Utils::transportErrorMessage("the start-up channel", *error);
    } else if (configurationStep) {
        message = L("SERVER_PROCESSING_ERROR");
    } else {
        message = Utils::getHTTPErrorCodeString(status);
    }
    delegate().customAlertMessageButton(L("ERROR_TEXT"), message, L("OK_BUTTON_TEXT"));
}

// A reply too large or nested too deep to read is no answer of the service: it ends the chain
// with the alert of an answer without a code (8787 would end it silently, and the person
// would wait at a blank screen for nothing).
int64_t chainCode(int64_t code, const Body& body) {
    if (code != 8787 || !body) return code;
    plat::JsonRefusal why = plat::JsonRefusal::None;
    if (plat::readJson(*body, &why)) return code;
    return why == plat::JsonRefusal::TooDeep || why == plat::JsonRefusal::TooLarge ? 0 : code;
}

void serverFailure(int64_t code) {
    delegate().openChannelDidFail();
    if (hasPendingInAppPayment()) {
        reportToInAppCaller(code, "");
        return;
    }
    Utils::showErrorMessage(code);
}

// A failed exchange leaves nothing behind, so the next opening starts a fresh one.
void clearExchange() {
    state().pendingChannelKey.clear();
    Utils::setSHA512EncryptedKey("");
    Utils::setDHAPrimeNumber("");
    Utils::setDHAGenerator("");
    Utils::setKeySharedByServer("");
    Utils::setKeySharedWithServer("");
    Utils::setCommonSecrectKey("");
}

std::shared_ptr<UtilityServiceAccess> serviceAccess(bool activityRequired) {
    auto access = std::make_shared<UtilityServiceAccess>();
    access->setIsActivityIndicatorRequired(activityRequired);
    // The transport shows the refused key itself; the chain still has to end.
    access->onRefusedTrust = [] { delegate().openChannelDidFail(); };
    return access;
}

void showUpdateAlert() {
    delegate().openChannelDidFail();
    AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("ERROR_TEXT"), L("APPLICATION_NEED_TO_UPDATE"), 1, L("CANCEL_BUTTON_TEXT"), std::nullopt,
        {L("UPDATE_NOW_TEXT")})
        ->showWithDismissHandler([](int64_t index, const std::string&) {
            if (index != 1) return;
            moveToAppStore();
            delegate().isPhoneDeactivated = false;
            delegate().offerFingerprintOnPinScreen();
        });
}

void exchangeFailed() {
    clearExchange();
    serverFailure(kServerError);
}

void agreementReached(const Completion& completion, const std::optional<ChannelExchange::Agreement>& agreement) {
    if (!agreement) {
        exchangeFailed();
        return;
    }
    Utils::setKeySharedWithServer(agreement->clientValue);
    Utils::setCommonSecrectKey(agreement->sharedSecret);
    state().pendingChannelKey = agreement->channelKey;
    finalizeChannelWithBlockWithCnonceCompletedHandler(true, agreement->cNonce, completion);
}

void openReply(const Completion& completion, const Response& response, const Body& body, const Error& error) {
    if (transportFailed(response, error)) {
        transportFailure(response, error, false);
        return;
    }
    OpenChannelForDHA reply;
    const int64_t code = chainCode(reply.parseJSONResponse(body), body);
    if (code != 9000) {
        serverFailure(code);
        return;
    }
    Utils::setDHAPrimeNumber(reply.primeNumber);
    Utils::setDHAGenerator(reply.generator);
    Utils::setKeySharedByServer(reply.keySharedByServer);
    // The exponentiations take long enough with a large group to freeze the screen, so they
    // run on a worker; the chain goes on here, on main, with the result.
    std::weak_ptr<void> process = state().alive;
    const bool started = ChannelExchange::agreeInBackground(
        {Utils::getDHAPrimeNumber(), Utils::getDHAGenerator(), Utils::getKeySharedByServer(), reply.length},
        [process, completion](std::optional<ChannelExchange::Agreement> agreement) {
            if (process.expired()) return;  // the process state was reset meanwhile (tests)
            agreementReached(completion, agreement);
        });
    if (!started) exchangeFailed();
}

void finalizeReply(bool activityRequired, const Completion& completion, const Response& response, const Body& body,
                   const Error& error) {
    if (transportFailed(response, error)) {
        clearExchange();
        transportFailure(response, error, false);
        return;
    }
    const int64_t code = chainCode(FinalizeChannelForDHA().parseJSONResponse(body), body);
    if (code != 9000 || state().pendingChannelKey.empty()) {
        clearExchange();
        serverFailure(code != 9000 ? code : kServerError);
        return;
    }
    Utils::setSHA512EncryptedKey(state().pendingChannelKey);
    state().pendingChannelKey.clear();
    getRequestTokenIsAactivityRequiredWithBlock(true, activityRequired, completion);
}

void tokenReply(bool fetchConfiguration, bool activityRequired, const Completion& completion,
                const Utils::WrappedPayloadKey& payloadKey, const Response& response, const Body& body,
                const Error& error) {
    if (transportFailed(response, error)) {
        transportFailure(response, error, false);
        hideIndicator();
        return;
    }
    RequestTokenParser reply;
    const int64_t code = chainCode(reply.parseJSONResponse(body), body);
    if (delegate().isAppNewDownload) {
        hideIndicator();
        values().appDownloadURL = reply.appDownloadURL;
        showUpdateAlert();
        return;
    }
    if (code != 9000) {
        hideIndicator();
        serverFailure(code);
        return;
    }
    // The key and the token it was sent with become current together.
    Utils::setRandomKey(payloadKey.key);
    Utils::setDeviceTokenId(reply.tokenID);
    if (completion) plat::dispatchMainAsync(completion);
    if (fetchConfiguration) getConfigParams(activityRequired);
    delegate().shareDhkKeyiWatch();
}

void configReply(const Response& response, const Body& body, const Error& error) {
    if (transportFailed(response, error)) {
        transportFailure(response, error, true);
        return;
    }
    GetConfigParametersParser reply;
    const int64_t code = chainCode(reply.parseJSONResponse(body), body);
    if (code != 9000) {
        serverFailure(code);
        return;
    }
    Utils::setContactURL(reply.contactURL);
    Utils::setCarouselURL(reply.carouselURL);
    Utils::setFaqURL(reply.faqURL);
    Utils::setPrivacyURL(reply.privacyURL);
    Utils::setTermsURL(reply.termsURL);
    Utils::setInactivityTimeoutPeriod(reply.inActivityTimeOutPeriod);
    Utils::setOtpFreezeTime(reply.OTPFreezeTime);
    Utils::setRedirectionURL(reply.PSPRedirectionURL);
    delegate().checkConnectivityAndSendSyncOrAsyncDataToWatch(
        {{"dataType", "InactivityLogout"}, {"inactivityTimeOut", std::to_string(Utils::getInActivityTimeoutPeriod())}});
    AppDelegateExtension::sharedManager().setInAppTransactionTimeoutMinutes(reply.inAppTransactionTimeout);
    if (delegate().objExternalPaymentRequest) AppDelegateExtension::sharedManager().validateMerchantForInappAfterUnuthKey();
    if (!delegate().isLuanchedApp) applicationFirstLaunchActivity();
}

}  // namespace

DelegateValues& values() { return state().values; }

void applicationFirstLaunchActivity() {
    ++state().record.firstLaunchActivity;
    delegate().applicationFirstLaunchActivity();
}

void checkErrorForInappWithErrorMessage(int64_t code, const std::string& message) {
    state().record.inAppErrors.emplace_back(code, message);
    AppDelegateExtension::sharedManager().reportInAppError(code, message);
}

void moveToAppStore() {
    ++state().record.moveToAppStore;
    delegate().moveToAppStore();
}

const LaunchRecord& launchRecord() { return state().record; }

void openChannelforDHA(Completion completion) { openChannelforDHACompletedHandler(true, std::move(completion)); }

void openChannelforDHACompletedHandler(bool activityRequired, Completion completion) {
    if (!Utils::getSHA512EncryptedKey().empty()) {
        getRequestTokenIsAactivityRequiredWithBlock(true, activityRequired, std::move(completion));
        return;
    }
    if (!delegate().IsInterNetAvailbaleOrnot) {
        offlineFailure();
        return;
    }
    serviceAccess(activityRequired)
        ->openChannelForDHACompletionBlock(deviceVendorIdentifier(),
                                           [completion](const Response& r, const Body& b, const Error& e) {
                                               openReply(completion, r, b, e);
                                           });
}

void finalizeChannelwithCnonceWithComplitionHandler(const std::string& cNonce, Completion completion) {
    finalizeChannelWithBlockWithCnonceCompletedHandler(true, cNonce, std::move(completion));
}

void finalizeChannelWithBlockWithCnonceCompletedHandler(bool activityRequired, const std::string& cNonce,
                                                        Completion completion) {
    if (!delegate().IsInterNetAvailbaleOrnot) {
        clearExchange();
        offlineFailure();
        return;
    }
    const std::string publicKey = GZOEncodeDecode::encodeByBase64(plat::toBytes(Utils::getKeySharedWithServer()));
    serviceAccess(activityRequired)
        ->finalizeTheChannelForDHASha512EncryptedStringWithCnonceCompletionBlock(
            deviceVendorIdentifier(), publicKey, cNonce,
            [activityRequired, completion](const Response& r, const Body& b, const Error& e) {
                finalizeReply(activityRequired, completion, r, b, e);
            });
}

void getRequestTokenIsAactivityRequiredWithBlock(bool fetchConfiguration, bool activityRequired,
                                                 Completion completion) {
    if (!Utils::isReachableOnNetWork()) {
        offlineFailure();
        return;
    }
    auto payloadKey = Utils::drawWrappedPayloadKey();
    if (!payloadKey) {
        serverFailure(kServerError);
        return;
    }
    serviceAccess(activityRequired)
        ->requestTokenforDeviceIDWithEncryptionKeyApplicationVersionCompletionBlock(
            deviceVendorIdentifier(), payloadKey->wrapped, kApplicationShortVersion,
            [fetchConfiguration, activityRequired, completion, key = *payloadKey](const Response& r, const Body& b,
                                                                                 const Error& e) {
                tokenReply(fetchConfiguration, activityRequired, completion, key, r, b, e);
            });
}

void getRequestTokenWithBlock(bool fetchConfiguration, Completion completion) {
    getRequestTokenIsAactivityRequiredWithBlock(fetchConfiguration, true, std::move(completion));
}

void getConfigParams(bool activityRequired) {
    serviceAccess(activityRequired)
        ->getConfigParametersForTokenIDCompletionBlock(
            Utils::getTokenID(), [](const Response& r, const Body& b, const Error& e) { configReply(r, b, e); });
}

void getConfigParams() { getConfigParams(true); }

}  // namespace tovan::DelegateChannel
