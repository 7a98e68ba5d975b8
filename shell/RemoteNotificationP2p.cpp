#include "shell/RemoteNotificationP2p.h"

#include <memory>

#include "instore/InStoreWrapper.h"
#include "merchant/P2BTransactionBMO.h"
#include "p2p/MerchantTransactionCategory.h"
#include "p2p/P2PPaymentInfo.h"
#include "platform/base/Localization.h"
#include "platform/base/LooseValue.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "shell/AppDelegate.h"
#include "shell/RemoteNotificationECOMP2b.h"

namespace tovan {

namespace {

AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }

int64_t codeOf(const std::shared_ptr<ResponseInfo>& info) {
    return info ? plat::loose::integerValue(info->responseCode) : 0;
}

// The pending request to answer while a user is logged in, or none. A push without an id
// names no request: asking the server about it could only fail, so it leads home instead.
std::shared_ptr<P2PPaymentInfo> requestToAnswer(RemoteNotificationP2p& handler) {
    auto& d = delegate();
    auto request = d.objExternalPaymentP2p;
    if (!d.isUserLogin || !request) return nullptr;
    if (!request->transaction || request->transaction->strRequestId.empty()) {
        handler.navigateToHomeScreen();
        return nullptr;
    }
    return request;
}

}  // namespace

RemoteNotificationP2p& RemoteNotificationP2p::sharedNotificationManagerP2P() {
    static std::unique_ptr<RemoteNotificationP2p> instance;
    if (!instance) {
        instance.reset(new RemoteNotificationP2p());
        plat::ProcessState::registerReset([] { instance.reset(); });
    }
    return *instance;
}

void RemoteNotificationP2p::receiveP2PNotificationWithHandleidentifier(const plat::Json& payload,
                                                                      const std::string& identifier) {
    const auto& pending = delegate().objExternalPaymentRequest;
    if (pending && MerchantTransactionCategory::isInstoreTransactiontype(pending->merchantTransactionType)) {
        InStoreWrapper::instance().updateTransactionForBackendUpdateTransactionRequiredWithCompletionHandler(
            0, true, [payload, identifier] {
                sharedNotificationManagerP2P().initilizeP2PNotificationAndIdentifier(payload, identifier);
            });
        return;
    }
    initilizeP2PNotificationAndIdentifier(payload, identifier);
}

void RemoteNotificationP2p::initilizeP2PNotificationAndIdentifier(const plat::Json& payload,
                                                                  const std::string& identifier) {
    auto& d = delegate();
    d.objExternalPaymentRequest.reset();
    auto request = std::make_shared<P2PPaymentInfo>();
    request->isPaymentProcess = false;
    request->transaction = std::make_shared<P2pTransactionInfo>();
    request->transaction->strRequestId = pushIdentifierText(payload, "requestId");
    if (identifier == "REJECT_ACTION") request->transactionType = 11;
    else if (identifier == "ACCEPT_ACTION") request->transactionType = 6;
    d.objExternalPaymentP2p = request;
}

void RemoteNotificationP2p::getUserDetailsResponceWithStatusP2P(int64_t status) {
    if (status == 0) {
        delegate().isUserLogin = true;
        processTransaction(true);
    } else {
        showErrorInWebserviceWithMessage(status, "");
    }
}

void RemoteNotificationP2p::processTransaction(bool resumedAfterLogin) {
    auto& d = delegate();
    if (!d.isUserLogin || !d.objExternalPaymentP2p) return;
    showLoader();
    d.armInactivityLogout();
    d.objExternalPaymentP2p->isPaymentProcess = true;
    if (d.objExternalPaymentP2p->transactionType == 11)
        rejectP2pRequest();
    else if (d.objExternalPaymentP2p->transactionType == 6)
        getP2PNotificationDetail(resumedAfterLogin);
}

void RemoteNotificationP2p::getP2PNotificationDetail(bool resumedAfterLogin) {
    auto request = requestToAnswer(*this);
    if (!request) return;
    if (!resumedAfterLogin) dismissPreviousPayment([](bool) {});
    request->requestTransactionDetailCompleteHandler(
        request->transaction->strRequestId, [request](std::shared_ptr<ResponseInfo> info) {
            auto& self = sharedNotificationManagerP2P();
            if (info && info->isSuccess()) {
                if (request->transaction && request->transaction->strTransactionStatus == "5")
                    plat::dispatchMainAfter(0.5, [] { sharedNotificationManagerP2P().startProcessPayment(); });
                else
                    self.showErrorInWebserviceWithMessage(1, plat::Localization::localizedString("REQUEST_ALREADY_SERVED"));
                return;
            }
            self.showErrorInWebserviceWithMessage(codeOf(info), "");
        });
}

void RemoteNotificationP2p::rejectP2pRequest() {
    auto request = requestToAnswer(*this);
    if (!request) return;
    request->transaction->rejectTransactionCompleteHandler(
        request->transaction->strRequestId, [](std::shared_ptr<ResponseInfo> info) {
            auto& self = sharedNotificationManagerP2P();
            self.navigateToHomeScreen();
            if (!info || !info->isSuccess()) self.showErrorInWebserviceWithMessage(codeOf(info), "");
        });
}

void RemoteNotificationP2p::rejectP2pTransactionSucessful() { navigateToHomeScreen(); }

void RemoteNotificationP2p::webServiceErrorWithWebserviceTagWithErrorMessage(int64_t code, int64_t,
                                                                             const std::string&) {
    showErrorInWebserviceWithMessage(code, "");
    navigateToHomeScreen();
}

}  // namespace tovan
