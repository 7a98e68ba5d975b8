/*
 * Sends the customer profile's requests to the service, one at a time, and reports results to the
 * caller's block. A request method calls beginOperation, which cancels the previous request and
 * keeps the new block, and then sends with a completion made by answerCheck for its tag. The
 * profile answer has a path of its own; the other answers go through the common error check.
 * webserviceResponceParseWithServicetag turns a reply into the block's arguments by tag. The
 * number in operation_ ties these steps together: an answer that carries an older number is
 * ignored.
 */
#include "core/net/BaseParser.h"
#include "core/net/ConnectionUtility.h"
#include "core/net/ProfileServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsSession.h"
#include "merchant/P2BTransactionBMO.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/JsonReader.h"
#include "platform/base/LooseValue.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"

namespace tovan {

namespace {

// Given to the block as the code when the profile request met no network, in place of a status
// from the service.
constexpr int64_t kNoNetwork = 123456789;
// A payment request handed over by another application.
constexpr int64_t kInAppPayment = 22;

}  // namespace

void CustomerProfile::callBlock(const std::any& result, int64_t code, int64_t tag) {
    // A copy: the block may start the next operation, which replaces the kept one.
    auto block = blockWebserviceCallback;
    // An empty block is skipped, so a request can be started without one.
    if (block) block(result, code, tag);
}

void CustomerProfile::cancelAllWebresponce() {
    // A new operation number silences whatever of the old one still arrives. The connection's
    // own completion is left in place: it may be the very call running now (an offline
    // answer arrives within the request), and it checks the number itself.
    ++operation_;
    if (webserviceProfile) webserviceProfile->removeConnection();
}

std::shared_ptr<ProfileServiceAccess> CustomerProfile::beginOperation(WebserviceBlock block) {
    // Must come first: it needs the old webserviceProfile to remove its connection, and it raises
    // operation_ before the new completion records it.
    cancelAllWebresponce();
    // One builder per request: a connection object runs one request.
    webserviceProfile = std::make_shared<ProfileServiceAccess>();
    blockWebserviceCallback = std::move(block);
    return webserviceProfile;
}

std::function<void(const std::optional<plat::net::HttpResponse>&, const std::optional<std::string>&,
                   const std::optional<plat::net::HttpError>&)>
CustomerProfile::answerCheck(int64_t tag) {
    // Weak, so that a waiting request does not keep the profile alive.
    std::weak_ptr<CustomerProfile> weak = shared_from_this();
    // Recorded when the completion is built, not when the answer comes. A completion built under
    // number 7 does nothing once another request has raised operation_ to 8.
    const uint64_t operation = operation_;
    return [weak, operation, tag](const std::optional<plat::net::HttpResponse>& response,
                                  const std::optional<std::string>& body,
                                  const std::optional<plat::net::HttpError>& error) {
        auto self = weak.lock();
        // An answer of a superseded operation is dropped.
        if (!self || self->operation_ != operation) return;
        if (tag == kProfileTag) {
            self->profileAnswerArrived(response, body, error);
        } else {
            self->checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(response, body, error, tag);
        }
    };
}

void CustomerProfile::webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) {
    // Without a reply the block is not called from here.
    if (!reply) return;
    switch (tag) {
        case kLimitsTag:
            // The limits are read into the profile first, and then the whole reply goes to the
            // block. A reply that cannot be read reaches it as kUnreadableAnswer with an empty
            // value.
            if (parserObjectForCustomerProfileLimits(*reply)) {
                callBlock(std::any(*reply), 0, tag);
            } else {
                callBlock(std::any(), kUnreadableAnswer, tag);
            }
            return;
        case kPhotoTag:
        case kLogoutTag:
        case kDeleteProfileTag:
        case kEmailTag:
            // The operation is closed before the block runs. In the opposite order, a request
            // started inside the block would be cancelled by this very call.
            cancelAllWebresponce();
            callBlock(std::any(), 0, tag);
            return;
        case kInitiatePSPTag:
        case kDeleteCardTag:
        case kUpdateCardTag:
        case kAddCardTag:
            // Closed before the block for the same reason as above; here the block also receives
            // the reply itself.
            cancelAllWebresponce();
            callBlock(std::any(*reply), 0, tag);
            return;
        default:
            return;
    }
}

void CustomerProfile::profileAnswerArrived(const std::optional<plat::net::HttpResponse>& response,
                                           const std::optional<std::string>& body,
                                           const std::optional<plat::net::HttpError>& error) {
    // Cleared on each current profile answer, failed ones included.
    isUserdetailmodified = false;
    // No network and a broken exchange reach the block once and end there: only a status
    // the service itself sent can end the session.
    if (body && *body == ConnectionUtility::kInternetNotAvailable) {
        // The offline mark arrives as the body, so it is tested before the exchange; otherwise it
        // could be reported under a general failure code.
        callBlock(std::any(), kNoNetwork, kProfileTag);
        return;
    }
    if (error || !response || response->statusCode != 200) {
        callBlock(std::any(), failureCodeOfExchange(response, error), kProfileTag);
        return;
    }
    // Only an exchange with status 200 gets this far. The body may still be absent, which is left
    // to the parser.
    parserObjectForCustomerProfile(body);
}

void CustomerProfile::profileErrorPath(int64_t status) {
    auto& app = AppDelegate::sharedDelegate();
    // During an in-app payment the status goes to the block, with no message and no logout from
    // here. In the cases below it is the other way round: the block is not called.
    if (app.objExternalPaymentRequest && app.objExternalPaymentRequest->merchantTransactionType == kInAppPayment) {
        callBlock(std::any(), status, kProfileTag);
        return;
    }
    switch (status) {
        // These two statuses end the session alike and differ only in the flag passed on.
        case 1031: app.logoutAppDueToOtherDevice(true); return;
        case 1003: app.logoutAppDueToOtherDevice(false); return;
        // Shows its message and leaves the session open, unlike the default case.
        case 4060: Utils::showErrorMessage(4060); return;
        default:
            Utils::showErrorMessage(status);
            // The pending external payment is dropped before the logout starts.
            AppDelegateExtension::sharedManager().makeExternalPaymentNil();
            AppDelegateExtension::sharedManager().logoutApplication();
            return;
    }
}

void CustomerProfile::getUserdetailfromWebservice(WebserviceBlock block) {
    // The request methods below keep this order: beginOperation first, then answerCheck with the
    // tag. A completion built earlier would carry the old number, and its answer would be dropped.
    auto service = beginOperation(std::move(block));
    service->getUserDetail(answerCheck(kProfileTag));
}

void CustomerProfile::getUserLimitsdetailfromWebservice(WebserviceBlock block) {
    auto service = beginOperation(std::move(block));
    service->getUserLimitsDetail(answerCheck(kLimitsTag));
}

void CustomerProfile::updateUserPhotoWithBlock(const std::string& base64Photo, WebserviceBlock block) {
    auto service = beginOperation(std::move(block));
    service->updateProfilePicWithBase64PhotoStringCompletionBlock(base64Photo, answerCheck(kPhotoTag));
}

void CustomerProfile::logOutApplicationWithBlock(WebserviceBlock block) {
    auto service = beginOperation(std::move(block));
    service->logOutFromTovanApplication(answerCheck(kLogoutTag));
}

void CustomerProfile::deleteApplicationWithBlock(WebserviceBlock block) {
    auto service = beginOperation(std::move(block));
    service->deleteProfileFromApplication(answerCheck(kDeleteProfileTag));
}

void CustomerProfile::updateMailIdWithBLock(const std::string& email, WebserviceBlock block) {
    auto service = beginOperation(std::move(block));
    service->updateMailIdWithBlock(email, answerCheck(kEmailTag));
}

void CustomerProfile::initiatePSPwithBLock(WebserviceBlock block) {
    auto service = beginOperation(std::move(block));
    service->initializePSPForTokenIdCompletionBlock(Utils::getTokenID(), answerCheck(kInitiatePSPTag));
}

void CustomerProfile::deletePaymentCardIdWithBlock(const std::string& cardId, WebserviceBlock block) {
    auto service = beginOperation(std::move(block));
    service->deletePaymentCardIdCompletionBlock(cardId, answerCheck(kDeleteCardTag));
}

void CustomerProfile::updatePaymentCardWithCardBOWithBlock(const std::string& pspTransactionId, const CardInfoBO& card,
                                                           WebserviceBlock block) {
    auto service = beginOperation(std::move(block));
    // The status sent is the fixed text "OK"; the card's id and its two flags come from the given
    // card.
    service->updatePaymentCardTransationIdWithStatusWithCardIdWithBlock(
        pspTransactionId, "OK", card.strCardId, card.isDefaultCard, card.isCardExpired, answerCheck(kUpdateCardTag));
}

void CustomerProfile::addMorePaymentCardWithBlock(const std::string& pspTransactionId, WebserviceBlock block) {
    auto service = beginOperation(std::move(block));
    service->addMorePaymentCardForPaymentWithBlock(pspTransactionId, answerCheck(kAddCardTag));
}

}  // namespace tovan
