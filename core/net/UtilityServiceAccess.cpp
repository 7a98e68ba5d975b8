#include "core/net/UtilityServiceAccess.h"

#include "core/crypto/UtilsCrypto.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/TemplateBody.h"
#include "core/net/detail/ServicePost.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "platform/base/Device.h"
#include "platform/base/RunLoop.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

using detail::endpoint;
using detail::p2pPath;

void UtilityServiceAccess::requestTokenforDeviceIDWithEncryptionKeyApplicationVersionCompletionBlock(
    const std::string& deviceID, const std::string& encryptionKey, const std::string& applicationVersion,
    CompletionBlock completion) {
    TemplateBody body;
    body.add("deviceID", deviceID)
        .add("encryptionKey", encryptionKey)
        .add("applicationVersion", applicationVersion)
        .add("deviceOS", "iOS");
    detail::postRequest(*this, endpoint("REQUEST_UNAUTHORIZED_TOKEN_URL"), body.text(), true, std::move(completion));
}

void UtilityServiceAccess::generateOTPforTokenIDForMobileNumberIsForProfileReactivationCompletionBlock(
    const std::string& tokenID, const std::string& mobileNumber, bool isForProfileReactivation,
    CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", tokenID).add("mobileNumber", mobileNumber);
    if (isForProfileReactivation) body.add("profileReactivation", "true");
    detail::postRequest(*this, endpoint("GENERATE_OTP_URL"), body.text(), true, std::move(completion));
}

void UtilityServiceAccess::validateOTPforTokenIDWithOtpNumberMobileNumberCompletionBlock(
    const std::string& tokenID, const std::string& otpCode, const std::string& mobileNumber,
    CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", tokenID).add("otpCode", otpCode).add("mobileNumber", mobileNumber);
    detail::postRequest(*this, endpoint("VALIDATE_OTP_URL"), body.text(), true, std::move(completion));
}

void UtilityServiceAccess::getConfigParametersForTokenIDCompletionBlock(const std::string& tokenID,
                                                                        CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", tokenID).add("languageCode", Utils::getCurrentLanguageCode());
    detail::postRequest(*this, endpoint("GET_CONFIG_PARAMETERS_URL"), body.text(), true, std::move(completion));
}

void UtilityServiceAccess::logOutP2PForTokenIDCompletionBlock(const std::string& tokenID, CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", tokenID);
    detail::postRequest(*this, endpoint("LOGOUT_P2P_URL"), body.text(), true, std::move(completion));
}

void UtilityServiceAccess::
    loginP2PForTokenIDWithPINNumberApplVersionDeviceIdEmailMobileNumberEncryptionKeyNotificationTokenIsForTermsWithTouchTokenCompletionBlock(
        const std::string& tokenID, const std::string& pinNumber, const std::string& applicationVersion,
        const std::string& deviceID, const std::string&, const std::string& mobileNumber,
        const std::string& encryptionKey, const std::string& notificationToken, bool isForTerms,
        const std::optional<std::string>& touchToken, CompletionBlock completion) {
    const std::string deviceOS = plat::Device::systemVersion();
    const std::string languageCode = Utils::getCurrentLanguageCode();
    const std::string forcedBankID = std::to_string(Utils::getBankIDStatus());
    const std::string touch = touchToken.value_or("");
    TemplateBody body;
    auto common = [&] {
        body.add("tokenID", tokenID)
            .add("pinNumber", pinNumber)
            .add("applicationVersion", applicationVersion)
            .add("deviceID", deviceID)
            .add("encryptionKey", encryptionKey)
            .add("deviceOS", deviceOS)
            .add("devicePlatform", "iOS")
            .add("mobileNumber", mobileNumber)
            .add("notificationToken", notificationToken);
    };
    if (!isForTerms && Utils::getBankidAuthReqFor1026()) {
        common();
        body.add("forcedBankIDAuthenticated", forcedBankID)
            .add("languageCode", languageCode)
            .add("touchToken", touch)
            .add("isLockScreenTokenRequired", "true");
        Utils::setBankidAuthReqFor1026(false);
    } else if (isForTerms && Utils::getBankIDStatus() != 0) {
        common();
        body.add("isTermsConditionsAccepted", "true")
            .add("languageCode", languageCode)
            .add("forcedBankIDAuthenticated", forcedBankID)
            .add("touchToken", touch)
            .add("isLockScreenTokenRequired", "true");
    } else if (isForTerms) {
        body.add("tokenID", tokenID)
            .add("pinNumber", pinNumber)
            .add("deviceID", deviceID)
            .add("encryptionKey", encryptionKey)
            .add("deviceOS", deviceOS)
            .add("devicePlatform", "iOS")
            .add("mobileNumber", mobileNumber)
            .add("notificationToken", notificationToken)
            .add("isTermsConditionsAccepted", "true")
            .add("languageCode", languageCode)
            .add("applicationVersion", applicationVersion)
            .add("touchToken", touch)
            .add("isLockScreenTokenRequired", "true");
    } else {
        common();
        body.add("languageCode", languageCode).add("touchToken", touch).add("isLockScreenTokenRequired", "true");
    }
    detail::postRequest(*this, endpoint("LOGIN_P2P_USER_URL"), body.text(), true, std::move(completion));
}

void UtilityServiceAccess::getBankOrBankidMobileUrlCompletionBlock(bool bankIdMobile, BankIdStep step,
                                                                   CompletionBlock completion) {
    std::string mobile = Utils::getMobileNumberFromKeychain();
    if (mobile.empty() || mobile == "123456789") mobile = Utils::getMobileNumber();
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID())
        .add("mobileNumber", Utils::encryptData(mobile))
        .addFlag("bankIdMobile", bankIdMobile)
        .add("devicePlatform", "iOS")
        .add("bankIdStep", bankIdStepName(step));
    detail::postRequest(*this, p2pPath("utility/getBankIdURL"), body.text(), false, std::move(completion));
}

void UtilityServiceAccess::validateBankIDURLForTokenIDResponseStatusMobileNumberCompletionBlock(
    const std::string& tokenID, const std::string& responseStatus, const std::string& mobileNumber,
    CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", tokenID)
        .add("responseStatus", responseStatus)
        .add("mobileNumber", Utils::encryptData(mobileNumber));
    detail::postRequest(*this, endpoint("VALIDATE_BANKID_URL"), body.text(), true, std::move(completion));
}

void UtilityServiceAccess::getTutorialDataForURLCompletionBlock(const std::string&, CompletionBlock completion) {
    auto self = shared_from_this();
    plat::dispatchMainAfter(1.0, [self, completion = std::move(completion)] {
        self->demoServiceResponse({completion, "getTutorial", std::nullopt});
    });
}

void UtilityServiceAccess::openChannelForDHACompletionBlock(const std::string& deviceID, CompletionBlock completion) {
    TemplateBody body;
    body.add("deviceID", deviceID);
    detail::postRequest(*this, endpoint("OPEN_CHANNEL_FOR_DHA_URL"), body.text(), true, std::move(completion));
}

void UtilityServiceAccess::finalizeTheChannelForDHASha512EncryptedStringWithCnonceCompletionBlock(
    const std::string& deviceID, const std::string& publicKey, const std::string& cNonce,
    CompletionBlock completion) {
    TemplateBody body;
    body.add("deviceID", deviceID).add("publicKey", publicKey).add("cNonce", cNonce);
    detail::postRequest(*this, endpoint("FINALIZE_CHANNEL_FOR_DHA_URL"), body.text(), true, std::move(completion));
}

void UtilityServiceAccess::getActiveInfoCardDetailsForTokenIDWithInfoCardIdCompletionBlock(
    const std::string& tokenID, const std::string&, CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", tokenID).add("infoCardId", Utils::getInfoCardId());
    detail::postRequest(*this, p2pPath("login/getActiveInfoCardDetails"), body.text(), true, std::move(completion));
}

void UtilityServiceAccess::updateNotificationTokenWithCallBackBlock(const std::string& notificationToken,
                                                                    CompletionBlock completion) {
    const std::string token = Utils::getTokenID();
    if (token.empty()) return;
    TemplateBody body;
    body.add("tokenID", token)
        .add("notificationToken", notificationToken)
        .add("deviceID", deviceVendorIdentifier())
        .add("languageCode", Utils::getCurrentLanguageCode());
    detail::postRequest(*this, p2pPath("login/UpdateNotificationToken"), body.text(), false, std::move(completion));
}

}  // namespace tovan
