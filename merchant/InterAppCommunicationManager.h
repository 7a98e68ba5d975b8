#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/AlertView.h"
#include "shell/AppDelegateExtension.h"

namespace tovan {

class InAppPaymentProcessManager;
class Response;

// Carries a payment request that another application handed over by URL from the URL to its
// one answer: the registration check, a new pending payment (type 22), the merchant's
// validation before the PIN login, the payment's validation after it, the hand-over to the
// payment screen, and the answer through the caller's fallback URL with a status code. Main
// thread only.
//
// Each request gets at most one answer: the first answer ends the request (the timer stops and
// the request's fields are emptied), and any later answer until the next request is dropped.
// The fallback URL is opened only when it is a well-formed absolute URL of another application;
// a URL the URI syntax refuses (a broken escape, a bad character in host or user part, a second
// "@", a bad address literal, a port not of digits, a backslash), one of this application's own
// scheme or of a system scheme (file, data, javascript, tel, sms, ...), an http: URL (the answer
// would travel in clear) and one whose authority holds a user part are never opened. Once the
// merchant check is asked, and for every success, the answer names the payment's outcome: it is
// opened only over https on the host and port of the website the operator registered for the
// merchant; otherwise (another host or port, a merchant refused or without a website) nothing
// leaves the phone. When nothing is opened the user is told to return to the shop, unless the
// answer follows a refusal, whose alert has said why already. A URL of another scheme than this
// application's is no request and changes nothing.
class InterAppCommunicationManager : public AppDelegateExtension, public plat::ui::AlertViewClickedButtonAtIndex {
public:
    // The tag of every alert of this flow; dismissing one sends the answer.
    static constexpr int64_t kAlertTag = 100121;

    static InterAppCommunicationManager& sharedManager();

    // The status the dismissal of the flow's next alert answers with; 0 after every answer.
    int32_t intErrorTag = 0;

    // --- the URL entry (the opening application's identifier is already stored)
    void handleOpenUrl(const std::string& url);
    // The user has registered on this phone; otherwise answers "302" at once and says NO.
    bool movebackToInappApplicationForInactiveProfile();
    void initilizeExternalPayment(InAppPaymentProcessManager& request);
    void initilizeInappObject(InAppPaymentProcessManager& request);

    // --- validation before and after the login
    void validateInappMerchant();
    void getUserDetailsResponceWithStatusInapp(int64_t status);
    void getTransactionDetailForPayment(bool fromLogin);
    void processInAppRegistrationForResponse(const std::shared_ptr<Response>& response);
    void transactionRegisterErrorWithErrortag(const std::string& message, int64_t code);
    // The order was paid by the transaction: the calling application gets that payment's
    // result ("100" with its id).
    void answerPaidWithTransactionId(const std::string& transactionId);

    // --- answers
    void paymentCompletedWithSuccessAndMessageWithErrorCode(bool success, const std::string& message,
                                                            const std::string& errorCode);
    void openFallbackUrlWithStatusIsSuccessAndMessageWithInAppErrorCode(bool success, const std::string& message,
                                                                      const std::string& inAppErrorCode);
    void handleInAppTransactionTimeout();
    void handleMaxLoginAttempsReached();
    void fordMessage();

    // --- errors reported from outside, server codes and the flow's alert
    void checkErrorForInappWithErrorMessage(int64_t code, const std::string& message);
    void handleServerErrorCodeWithTag(int64_t code, int64_t tag);
    void showAlertWithMessageWithTag(const std::string& message, int64_t tag);
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;

    // A request has arrived that has not been answered yet.
    bool isAnswerPending() const { return answerPending_; }
    // An absolute URL of another application that an answer may be sent to.
    static bool isAcceptableFallbackUrl(const std::string& url);
    // An acceptable https URL on the host and port of the shop's registered https website
    // (letter case aside): where an answer with the payment's outcome may be sent.
    static bool isShopsReturnAddress(const std::string& url, const std::string& website);
    // Why a request's amount (øre, blanks removed) cannot be paid, in the person's words; empty
    // when it can.
    static std::string amountRefusalText(const std::string& amount);
    // The merchant check answered for the request under way: answers go only to the host of
    // the merchant's website (none when it names none).
    void merchantValidated(const std::optional<std::string>& website);

private:
    InterAppCommunicationManager() = default;

    bool answerPending_ = false;
    // The request's merchant check has been asked: from then on an answer goes only to the
    // registered host (shopWebsite_, empty until the check succeeds).
    bool merchantAsked_ = false;
    std::string shopWebsite_;
    // The answer under way follows a refusal the person has just read in the flow's alert.
    bool answeringRefusal_ = false;
};

}  // namespace tovan
