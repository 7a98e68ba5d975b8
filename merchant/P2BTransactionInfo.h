#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/net/iSerializableProtocol.h"
#include "platform/base/Formatters.h"
#include "platform/ui/Color.h"

namespace tovan {

// One capture or refund in a merchant transaction's log.
class SubTransactionInfo : public iSerializableProtocol {
public:
    std::string dateTime;  // "dd.MM.yyyy"
    std::string amount;    // kroner for display in nb_NO ("123,45")
    std::string tovanTransactionId;
    int32_t enumTransactionStatus = 0;

    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;
};

// A merchant transaction as the server reports it: a payment request, a checkout, an invoice,
// an in-app or mini store payment, or a row of the purchase history. Status 5 is pending and
// payable. Texts are empty until a reply fills them; later replies overwrite only what they
// carry.
class P2BTransactionInfo : public iSerializableProtocol {
public:
    std::string amount;  // kroner with two decimals and "." ("123.45")
    int64_t category = 0;
    std::string checkOutTime;  // "dd.MM.yyyy - HH:mm", as the receipt writes its times
    std::string orderId;
    std::string statusText;
    std::string totalCapturedAmount;
    std::string totalRefundedAmount;
    std::vector<SubTransactionInfo> transactionLogHistory;
    std::string transactionText;
    std::string cardType;
    std::string receiverAccountNumber;  // decrypted
    std::string senderCardNumber;       // masked: "x.xx" and the last two characters
    std::string secure3dUrl;
    std::string transactionTimeStamp;  // "dd.MM.yyyy - HH:mm" once read
    std::string tovanTransactionId;
    int32_t tovanTransactionStatus = 0;
    int64_t transactionType = 0;
    // 0 already checked out, 1 not checked out, 2 not applicable, 3 unknown.
    int32_t checkOutStatus = 0;
    std::optional<plat::Date> transactionDate;
    std::string transactionMonth;  // translated month name, a blank, the year
    std::string dueDate;           // "dd.MM.yyyy - HH:mm"
    std::optional<plat::Date> dueDateFromServer;
    std::string invoiceURL;
    // When set it stands for the transaction in approve requests.
    std::string tovanInvoiceId;
    std::string dueIn;  // days, decimal text
    bool is3DAuthenticationRequired = false;
    std::string duePaymentMonth;
    bool isNeedTobeRemoved = false;
    std::string zudodedReceiptURL;
    std::string transactionSource;

    // How lists and receipts show a status number.
    struct TransactionStatus {
        plat::ui::Color transactionColor;
        std::string transactionImage;  // image name
        std::string ShowCard;          // "1": show the card row
        std::optional<plat::ui::Color> transactionSatusColor;
    };
    static TransactionStatus getTransactionStatus(int64_t status);
    // Whether the operator reports the transaction paid (3 and 10; 6 paid, shown dimmed).
    bool isPaid() const { return tovanTransactionStatus == 3 || tovanTransactionStatus == 6 || tovanTransactionStatus == 10; }
    // The small card-scheme image for `cardType`; empty for an unknown scheme.
    std::string getCardType() const;
    // Nothing for JSON null and the texts "<null>" and "(null)"; the value otherwise.
    static std::optional<plat::Json> nilCheckConverter(const plat::Json& value);
    static std::string relativeDateStringForDateWithFormat(plat::Date date, const std::string& format);

    plat::Json readObject(const plat::Json& params) override;
    // The service tags "P2bSendApprove", "P2bSendAutheticate" and "P2bInappApprove" read the
    // few members of those replies (an in-app approve also its status: an order the operator
    // had paid already comes back paid); anything else reads a whole transaction. An absent or null
    // member leaves its field, except that a whole transaction empties `secure3dUrl` first.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;

private:
    void writeShortReply(const plat::Json& json, const std::string& tag);
    void writeFullReply(const plat::Json& json);
};

}  // namespace tovan
