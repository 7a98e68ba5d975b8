/*
 * Asks the phone's reader for a fingerprint, and asks the service to turn fingerprint login on or
 * off. An evaluation first checks that the reader can work at all, then reports the outcome to the
 * caller's block and queues an alert for the failures that have a text. Enabling turns the PIN
 * into an HMAC proof and sends that with its nonce; a request that cannot be built is answered
 * locally. The shared instance serves the queued alerts, while the object that receives a token is
 * a separate one.
 */
#include "onboarding/TouchId.h"

#include "core/Localized.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/ApplicationDataHandler.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "platform/base/LooseValue.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/security/LocalAuthentication.h"
#include "platform/ui/AlertView.h"
#include "shell/AppDelegate.h"

namespace tovan {

namespace {

using plat::security::LAContext;
using plat::security::LAPolicy;

plat::ProcessLocal<std::shared_ptr<TouchId>> gShared;

// The alert for a failed evaluation; none for a cancel or an unknown code.
const char* alertKeyForError(int64_t code) {
    using namespace plat::security;
    // The keys are string literals, so the returned pointer is still valid when the alert block
    // runs later on the main queue.
    switch (code) {
    case LAErrorTouchIDNotEnrolled: return "TOUCH_ID_NOT_ENROLLED_TEXT";
    case LAErrorTouchIDNotAvailable: return "TOUCH_ID_NOT_AVAILABLE_TEXT";
    case LAErrorPasscodeNotSet: return "PASSCODE_IS_NOT_SET_TEXT";
    case LAErrorUserFallback: return "TOUCH_ID_NOT_AVAILABLE_TEXT";
    case LAErrorAuthenticationFailed: return "AUTHENTICATION_FAILED_TEXT";
    default: return nullptr;
    }
}

}  // namespace

std::shared_ptr<TouchId> TouchId::shareInstance() {
    // The lock covers both the test and the creation, so two threads asking for the first time get
    // the same object.
    std::lock_guard lock(gShared.mutex());
    auto& shared = gShared.get();
    if (!shared) shared = std::make_shared<TouchId>();
    return shared;
}

bool TouchId::canAuthenticateByTouchId() const {
    // The error code is dropped: the caller learns just whether an evaluation is possible now.
    int64_t error = 0;
    return LAContext().canEvaluatePolicyError(LAPolicy::DeviceOwnerAuthenticationWithBiometrics, &error);
}

void TouchId::showTouchidAutheticationError(const std::string& message) {
    auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        L("ERROR_TEXT"), message, nullptr, L("OK_BUTTON_TEXT"));
    AppDelegate::sharedDelegate().setSharedAlertView(alert);
    alert->show();
}

void TouchId::validateForTouchIdWithCompletionHandler(std::function<void(bool)> completion) {
    LAContext context;
    // No password button in the prompt.
    context.localizedFallbackTitle = "";
    const std::string reason = L("UNLOCK_TOVAN");
    int64_t error = 0;
    if (!context.canEvaluatePolicyError(LAPolicy::DeviceOwnerAuthenticationWithBiometrics, &error)) {
        plat::dispatchMainAsync([] {
            Utils::resetTouchIdTokenInKeyChain();
            auto& defaults = plat::UserDefaults::standard();
            defaults.setBool("TOUCHID_TOKEN_KEY_DELETE_REQUIRED_FROM_SERVER", true);
            defaults.synchronize();
            TouchId::shareInstance()->showTouchidAutheticationError(L("PLEASE_ENROLL_FINGERS_WITH_TOUCH_ID"));
        });
        return;
    }
    context.evaluatePolicyLocalizedReasonReply(
        LAPolicy::DeviceOwnerAuthenticationWithBiometrics, reason,
        [completion = std::move(completion)](bool success, int64_t code) {
            // The alert is queued on main while the block is called right here, so the caller can
            // hear of the failure before the alert shows. A cancel has no key: no alert, but the
            // block still gets false.
            if (!success) {
                if (const char* key = alertKeyForError(code)) {
                    plat::dispatchMainAsync(
                        [key] { TouchId::shareInstance()->showTouchidAutheticationError(L(key)); });
                }
            }
            if (completion) completion(success);
        });
}

void TouchId::authenticateTouchIdWithPINWithCompletionHandler(const std::string& pin, ResponseBlock completion) {
    auto handler = P2PDataHandlerFactory::createApplictionDataHandlerForType(1);
    // Without a handler neither the random bytes nor the encryption is attempted; the test below
    // then catches the three cases together.
    const auto nonce = handler ? Utils::generateRandomData(32) : std::nullopt;
    const plat::Bytes encryptedPin = handler ? Utils::encryptDataToData(pin) : plat::Bytes();
    if (!handler || !nonce || encryptedPin.empty()) {
        // No service layer, no random bytes or no payload key: nothing is sent, and the PIN
        // screen waiting for the answer hears so.
        auto response = BaseDataHandler::notSentResponse(std::make_shared<TouchId>());
        // Queued rather than called directly, so the block does not run inside this call and the
        // caller meets the same order as with a real answer.
        plat::dispatchMainAsync([completion, response] {
            if (completion) completion(response);
        });
        return;
    }
    // The key of the HMAC is the encoded nonce text, not the 32 raw bytes, and that same text is
    // sent along. Keying with the raw bytes would give a proof that does not match the nonce in
    // the request.
    const std::string clientNonce = Utils::encryptKeyData(*nonce);
    const std::string proof =
        AppDelegate::sharedDelegate().doHmacSha512ToStringKeyData(encryptedPin, plat::toBytes(clientNonce));
    handler->authenticateTouchIdFromServerWithPinClientNonceWithCompletionHandler(proof, clientNonce,
                                                                                 std::move(completion));
}

void TouchId::disableTouchIdWithCompletionHandler(ResponseBlock completion) {
    // The request keeps its own result object; the handler need not outlive the call.
    if (auto handler = P2PDataHandlerFactory::createApplictionDataHandlerForType(1)) {
        handler->disableTouchIdFromServerWithCompletionHandler(std::move(completion));
    }
}

plat::Json TouchId::readObject(const plat::Json&) { return plat::Json::object(); }

void TouchId::writeToObjectWithParams(const plat::Json& json, const plat::Json&) {
    // An answer that is not an object, or has no such member, leaves the token as it was.
    if (json.is_object() && json.contains("touchIdToken")) {
        touchIdToken = plat::loose::nullSafeMember(json, "touchIdToken");
    }
}

}  // namespace tovan
