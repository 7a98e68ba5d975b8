#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/BaseBO.h"
#include "onboarding/CardInfoBO.h"
#include "platform/base/Decimal.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Object.h"

namespace tovan {

class ProfileServiceAccess;

// The screen told about the buttons of the send-limit alerts. Every operation is optional:
// a delegate offers one by also deriving from its interface below.
class CustomerProfile_delegate : public virtual plat::ui::Object {};
class CustomerProfileAlertViewTagWithClickedButtonAtIndex : public virtual CustomerProfile_delegate {
public:
    // tag 100025; index 0 cancel, 1 the first other button, 2 the second.
    virtual void alertViewTagWithClickedButtonAtIndex(int64_t tag, int64_t buttonIndex) = 0;
};
class CustomerProfileWebServiceCompleteSucess : public virtual CustomerProfile_delegate {
public:
    virtual void webServiceCompleteSucess(int64_t tag) = 0;
};
class CustomerProfileWebServiceErrorWithWebserviceTagWithErrorMessage : public virtual CustomerProfile_delegate {
public:
    virtual void webServiceErrorWithWebserviceTagWithErrorMessage(int64_t code, int64_t tag,
                                                                  const std::string& message) = 0;
};

// What the service reports of the logged-in user. A profile answer is read into a copy of
// these and takes effect only when the whole answer could be read.
struct CustomerProfileFields {
    std::string firstName;
    std::string lastName;
    // Clear text; also set by identification and reactivation before any profile exists.
    std::string mobileNumber;
    std::string emailAddress;
    std::string accountNumber;  // 11 digits, clear text
    std::string strBalanceLimit;
    std::string strtotalAvailableLimit;
    std::string strDefaultpayment;
    std::string receiverbankIDAmountLimit;  // decimal text
    std::string senderbankIDAmountLimit;    // decimal text: the yearly send limit of the send check
    std::optional<std::string> transferLimitText;
    std::string currentYear;
    std::string maxReceivedAmountWithBankId;
    std::string maxReceivedAmountWithoutBankId;
    std::string maxSentAmountWithBankId;
    std::string maxSentAmountWithoutBankId;
    std::string maxDailySentTransactionCountLimit;   // integer text
    std::string maxWeeklySentTransactionCountLimit;  // integer text
    // Status of the registered card; none or "100" lets the yearly send check pass.
    std::optional<std::string> paymentCardStatus = std::string();
    std::optional<std::string> strCardNumber;  // the default card's number for display
    std::optional<std::string> strCardType;    // the default card's scheme
    std::optional<std::string> accountNumberDisplay;
    // The registered number as the keychain keeps it: set by the keychain functions and the
    // launch sequence, never by an answer.
    std::string strUserMobileNumber;
    int64_t statusCode = 0;  // "errorCode" of the last profile answer, 8787 after an unreadable one
    std::optional<plat::Decimal> maxYearlySendLimit;
    std::optional<plat::Decimal> maxYearlyReceiveLimit;
    int64_t maxWeeklySendLimit = 0;  // whole kroner
    std::optional<plat::Decimal> yearlySentAmount;
    std::optional<plat::Decimal> yearlyReceiveAmount;
    int64_t weeklySentAmount = 0;  // whole kroner
    int64_t dailySentTransactionCount = 0;
    int64_t weeklySentTransactionCount = 0;
    int64_t dailyRequestPaymentCountLimit = 0;
    int64_t weeklyRequestPaymentCountLimit = 0;
    int64_t dailyRequestPaymentCount = 0;
    int64_t weeklyRequestPaymentCount = 0;
    int64_t intTotalLoyatyCount = 0;
    bool isCardExpire = false;
    bool isBankIDAuthenticated = false;
    bool isForcedBankIDAuthenticationRequired = false;
    bool isCardExpirationAlertRequired = false;
    // Something the profile shows has changed; the next screen that shows it fetches it again.
    bool isUserdetailmodified = false;
    std::vector<std::shared_ptr<CardInfoBO>> paymentCardInfoArray;
    std::shared_ptr<CardInfoBO> creditCard;  // the registered card of "paymentCardInfo"
    int32_t accountSatus = 300;
    int32_t invoiceStatus = 0;  // 1 opted for invoices, 2 not, 3 anything else
    bool isImageLoaded = false;
    std::string profilePhotoId;  // empty: no photo
    std::string ProfilePhotoUpdatedTime;
    int64_t maxNumberOfPaymentCard = 0;
    int64_t profileId = 0;  // set by the profile screens
};

// The logged-in user, one per process. Filled by the profile fetch (tag 1538) and the limits
// fetch (tag 1539), cleared by logout. Also sends the profile and card requests of the screens
// and runs the send and request limit checks.
//
// One request slot: starting any operation cancels the pending one, whose block is then never
// called, and keeps only the new block. Every block is called at most once per operation, with
// (answer or nothing, error code, service tag): 0 success, 123456789 no network, the HTTP
// status or transport code after a transport failure, 8787 for an unreadable answer, else the
// service's code. Main thread only.
class CustomerProfile : public BaseBO,
                        public CustomerProfileFields,
                        public plat::ui::AlertViewClickedButtonAtIndex,
                        public std::enable_shared_from_this<CustomerProfile> {
public:
    using WebserviceBlock = BaseBO::WebserviceCallback;

    static constexpr int64_t kProfileTag = 1538;
    static constexpr int64_t kLimitsTag = 1539;
    static constexpr int64_t kPhotoTag = 1541;
    static constexpr int64_t kLogoutTag = 1542;
    static constexpr int64_t kDeleteProfileTag = 1543;
    static constexpr int64_t kEmailTag = 1550;
    static constexpr int64_t kInitiatePSPTag = 1564;
    static constexpr int64_t kDeleteCardTag = 1565;
    static constexpr int64_t kUpdateCardTag = 1566;
    static constexpr int64_t kAddCardTag = 1567;
    static constexpr int64_t kSendLimitAlertTag = 100025;
    static constexpr int64_t kRequestLimitAlertTag = 9090;

    static std::shared_ptr<CustomerProfile> customerProfileShareInstance();

    plat::ui::Weak<CustomerProfile_delegate> callBackUserDetail;
    void setCallBackUserDetail(CustomerProfile_delegate* delegate) { callBackUserDetail = delegate; }

    // --- fetches
    void getUserdetailfromWebservice(WebserviceBlock block);
    void getUserLimitsdetailfromWebservice(WebserviceBlock block);
    // Reads a profile answer and calls the block: (none, 0, 1538) after a full read, (none,
    // 8787, 1538) for an answer that cannot be read (nothing of it is kept). A service status
    // other than 9000 takes the error path: 1031 and 1003 end the session, 4060 opens the
    // service-down screen, any other code is shown and logs out, and the block is not called;
    // while a payment handed over by another application is pending, only the block hears it.
    void parserObjectForCustomerProfile(const std::optional<std::string>& body);
    // Reads the top-level members of a limits answer. False (nothing kept) when it cannot be read.
    bool parserObjectForCustomerProfileLimits(const plat::Json& answer);
    void webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) override;

    // --- profile and card requests of the screens; they change nothing here
    void updateUserPhotoWithBlock(const std::string& base64Photo, WebserviceBlock block);
    void logOutApplicationWithBlock(WebserviceBlock block);
    void deleteApplicationWithBlock(WebserviceBlock block);
    void updateMailIdWithBLock(const std::string& email, WebserviceBlock block);
    void initiatePSPwithBLock(WebserviceBlock block);
    void deletePaymentCardIdWithBlock(const std::string& cardId, WebserviceBlock block);
    void updatePaymentCardWithCardBOWithBlock(const std::string& pspTransactionId, const CardInfoBO& card,
                                              WebserviceBlock block);
    void addMorePaymentCardWithBlock(const std::string& pspTransactionId, WebserviceBlock block);
    // Cancels the pending request and drops its block.
    void cancelAllWebresponce();

    // Clears the user after logout or deletion; sends nothing.
    void makeCustomerProfileobjectNilAfterlogout();

    // --- readers
    std::shared_ptr<CardInfoBO> getDefaultCard() const;
    std::string getCardTypeName() const;  // small logo name of strCardType
    std::shared_ptr<plat::Image> getCardType() const;
    bool isImageAvailable() const { return !profilePhotoId.empty(); }
    std::optional<std::string> getProfileImage() const { return profileImage_; }
    // Stores the picture's file path and marks the picture loaded.
    void setProfileImage(const std::string& path) {
        profileImage_ = path;
        isImageLoaded = true;
    }
    void setIsUserdetailmodified(bool modified) { isUserdetailmodified = modified; }
    static int32_t getInvoiceStatusFromServerValue(const std::string& value);
    // "12345678903" -> "1234.56.78903"; texts under 11 characters stay as they are.
    static std::string accountNumberForDisplay(const std::string& accountNumber);

    // --- limit checks (no request goes out)
    // The amount is decimal text with "."; true when the payment may go on, else false after
    // an alert (tag 100025) naming the limit that was hit.
    bool checkUserAmountValidationBeforMakePayment(const std::string& amount);
    // True when one more money request may be sent, else false after an alert (tag 9090).
    bool checkRequestPaymentLimits(const std::any& unused = {});
    std::shared_ptr<plat::ui::AlertView> showAlertWithAlertMessageWithCancelbuttonWithFirstButtonWithSecondButtonWithTag(
        const std::string& title, const std::string& message, const std::string& cancel,
        const std::optional<std::string>& first, const std::optional<std::string>& second, int64_t tag);
    void alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) override;

private:
    // Starts the operation of the slot: cancels the pending one and returns the new request
    // builder and the completion that reads its answer under the tag.
    std::shared_ptr<ProfileServiceAccess> beginOperation(WebserviceBlock block);
    std::function<void(const std::optional<plat::net::HttpResponse>&, const std::optional<std::string>&,
                       const std::optional<plat::net::HttpError>&)>
    answerCheck(int64_t tag);
    void profileAnswerArrived(const std::optional<plat::net::HttpResponse>& response,
                              const std::optional<std::string>& body,
                              const std::optional<plat::net::HttpError>& error);
    void profileErrorPath(int64_t status);
    void callBlock(const std::any& result, int64_t code, int64_t tag);

    std::shared_ptr<ProfileServiceAccess> webserviceProfile;
    uint64_t operation_ = 0;  // the slot's current operation; answers of older ones are dropped
    std::optional<std::string> profileImage_;
};

}  // namespace tovan
