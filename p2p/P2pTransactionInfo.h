#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/net/ResponseInfo.h"
#include "core/net/iSerializableProtocol.h"
#include "platform/base/Decimal.h"
#include "platform/base/Formatters.h"
#include "platform/ui/Color.h"

namespace tovan {

class P2pUser;

// One person-to-person money movement or chat message: a row of the people list and of a
// conversation, the transaction half of a payment being made, and the object the data
// handler writes the fee, approve, authenticate, reject and detail answers into. An empty
// text stands for a value the server has not sent.
class P2pTransactionInfo : public iSerializableProtocol, public std::enable_shared_from_this<P2pTransactionInfo> {
public:
    using ResponseInfoBlock = std::function<void(std::shared_ptr<ResponseInfo>)>;

    std::string strMessage;
    std::string strdateTime;  // "dd.MM.yyyy hh:mm:ss a" as the server sends it
    std::string strDate;      // day key "dd.MM.yyyy", set by the conversation model
    std::string strCategory;  // "Sent" for a row the user originated
    std::string strType;      // "100" chat message, "200" money transfer, "300" money request
    std::string strTransactionId;
    // Money: 1 sent, 2 refunded, 3 completed, 4 rejected. Requests: 5 pending, 6 accepted,
    // 7 rejected, 8 failed, 9 cancelled.
    std::string strTransactionStatus;
    std::string strTransactionAmount;  // kroner, decimal text
    std::string strTransactionFee;     // kroner, decimal text
    std::string strCardType;
    std::string strCardNumber;  // "x." and the last four characters
    std::string strRequestId;
    std::optional<plat::Date> dateMessage;
    std::string strAccountNumber;
    std::string autheticateUrl;
    std::string netstransactionId;
    bool isAutheticateRequired = false;
    bool isKLVAccount = false;

    // Contributes nothing to request bodies.
    plat::Json readObject(const plat::Json& params) override;
    // Fills the model from a reply by the tag in the parameters ({tag: tag}): "surchargeFee",
    // "rejectTransactionrequest", "approvePayment", "TransactionDetail", or any other (row).
    // Absent and null values leave their fields as they are.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;

    // Rejects the received request with that id; the completion receives the answer's status.
    // The row becomes rejected ("7") only when the service answered 9000.
    void rejectTransactionCompleteHandler(const std::string& requestId, ResponseInfoBlock completion);
    // Reads card type, masked card number, account number and fee of the transaction.
    void getTransactionDetailCompleteHandler(const std::string& transactionId, ResponseInfoBlock completion);

    // How the row's state is shown.
    struct StatusPresentation {
        std::string statusImage;               // "pending", "delivered" or "rejected"
        std::string transactionStatusMessage;  // localised
        plat::ui::Color textColor;
    };
    // The presentation for the row with that counterpart, or none when the row shows no status.
    // Reads the BankID state and receive limits of the logged-in profile.
    std::optional<StatusPresentation> getTransactonStatusWithProfileId(const P2pUser& counterpart) const;

    // The logged-in user's side of the received-money rows.
    struct ReceiveLimits {
        bool isBankIDAuthenticated = false;
        std::optional<plat::Decimal> yearlyReceiveAmount;  // none until the profile is loaded
        std::string receiverbankIDAmountLimit;
    };
    std::optional<StatusPresentation> getTransactonStatusWithProfileId(const P2pUser& counterpart,
                                                                      const ReceiveLimits& limits) const;
    // Received money is held for BankID: the year's received amount plus this amount is
    // strictly above the limit. Never while the year's amount is unknown, nor for a limit or an
    // amount that is not a number.
    static bool isOverReceiveLimit(const ReceiveLimits& limits, const std::string& amount);

    // "x." and the last four characters of a card number; the whole number after "x." when it
    // is shorter; the empty text for an empty number.
    static std::string maskedCardNumber(const std::string& number);
};

}  // namespace tovan
