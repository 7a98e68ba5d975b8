#pragma once
#include <string>

#include "core/net/BankIdStep.h"
#include "core/net/ConnectionUtility.h"

namespace tovan {

// Requests of start-up, one-time code, login and BankID on the person-to-person service.
// One object per request; the completion receives the raw answer unchanged.
class UtilityServiceAccess : public ConnectionUtility {
public:
    void requestTokenforDeviceIDWithEncryptionKeyApplicationVersionCompletionBlock(
        const std::string& deviceID, const std::string& encryptionKey, const std::string& applicationVersion,
        CompletionBlock completion);
    // mobileNumber arrives encrypted.
    void generateOTPforTokenIDForMobileNumberIsForProfileReactivationCompletionBlock(
        const std::string& tokenID, const std::string& mobileNumber, bool isForProfileReactivation,
        CompletionBlock completion);
    // otpCode and mobileNumber arrive encrypted.
    void validateOTPforTokenIDWithOtpNumberMobileNumberCompletionBlock(const std::string& tokenID,
                                                                       const std::string& otpCode,
                                                                       const std::string& mobileNumber,
                                                                       CompletionBlock completion);
    void getConfigParametersForTokenIDCompletionBlock(const std::string& tokenID, CompletionBlock completion);
    void logOutP2PForTokenIDCompletionBlock(const std::string& tokenID, CompletionBlock completion);
    // pinNumber, mobileNumber and encryptionKey arrive encrypted; email is not sent.
    void loginP2PForTokenIDWithPINNumberApplVersionDeviceIdEmailMobileNumberEncryptionKeyNotificationTokenIsForTermsWithTouchTokenCompletionBlock(
        const std::string& tokenID, const std::string& pinNumber, const std::string& applicationVersion,
        const std::string& deviceID, const std::string& email, const std::string& mobileNumber,
        const std::string& encryptionKey, const std::string& notificationToken, bool isForTerms,
        const std::optional<std::string>& touchToken, CompletionBlock completion);
    // The address of a BankID page opened for the step.
    void getBankOrBankidMobileUrlCompletionBlock(bool bankIdMobile, BankIdStep step, CompletionBlock completion);
    void validateBankIDURLForTokenIDResponseStatusMobileNumberCompletionBlock(const std::string& tokenID,
                                                                              const std::string& responseStatus,
                                                                              const std::string& mobileNumber,
                                                                              CompletionBlock completion);
    // No request: 1.0 s later the canned answer of the resource "getTutorial".
    void getTutorialDataForURLCompletionBlock(const std::string& url, CompletionBlock completion);
    void openChannelForDHACompletionBlock(const std::string& deviceID, CompletionBlock completion);
    void finalizeTheChannelForDHASha512EncryptedStringWithCnonceCompletionBlock(const std::string& deviceID,
                                                                                const std::string& publicKey,
                                                                                const std::string& cNonce,
                                                                                CompletionBlock completion);
    // Sends the info card id remembered from the login answer; the argument is not used.
    void getActiveInfoCardDetailsForTokenIDWithInfoCardIdCompletionBlock(const std::string& tokenID,
                                                                         const std::string& infoCardId,
                                                                         CompletionBlock completion);
    // Sends nothing, and never calls the block, while no request token is held.
    void updateNotificationTokenWithCallBackBlock(const std::string& notificationToken, CompletionBlock completion);

};

}  // namespace tovan
