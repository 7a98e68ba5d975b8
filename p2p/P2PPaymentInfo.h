#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/net/Response.h"
#include "core/net/ResponseInfo.h"
#include "core/net/iSerializableProtocol.h"
#include "p2p/P2pTransactionInfo.h"

namespace tovan {

class CardInfoBO;
class P2pUser;

// One person-to-person payment being made (counterpart, kind, transaction and the card that
// pays), or one row of the people list. The data handler writes its answers into it.
class P2PPaymentInfo : public iSerializableProtocol, public std::enable_shared_from_this<P2PPaymentInfo> {
public:
    using ResponseBlock = std::function<void(std::shared_ptr<Response>)>;
    using ResponseInfoBlock = std::function<void(std::shared_ptr<ResponseInfo>)>;

    P2PPaymentInfo() = default;
    // A payment of that type to or from the person, with a new, empty transaction.
    P2PPaymentInfo(int64_t type, std::shared_ptr<P2pUser> user);
    static std::shared_ptr<P2PPaymentInfo> initWithTransactionTypeAndSalesUnitInfo(int64_t type,
                                                                                   std::shared_ptr<P2pUser> user);

    // One-line preview of a people-list row.
    std::string transactionSettlementText;
    std::shared_ptr<P2pUser> p2pUser;
    int64_t unreadCount = 0;
    // A request received by push: YES once the application has started to process it.
    bool isPaymentProcess = false;
    std::shared_ptr<P2pTransactionInfo> transaction;
    // Who started the payment and whether it sends, requests or accepts money (0 to 15).
    int64_t transactionType = 0;
    std::shared_ptr<CardInfoBO> selectedCard;
    // How the payment screens were reached: 1 contact search, 2 people tab conversation, 3
    // people tab payment, 5 push request after the PIN screen, 6 group settlement, 8 push
    // request over the current screen; 0 otherwise.
    int32_t enumAplicationNavigation = 0;

    // The profile's default card, or none.
    void setDefaultCard();
    void removeSeletcdCard() { selectedCard.reset(); }
    // A non-empty text becomes the message unchanged; an empty one the default of the type.
    void updateTransactionMessage(const std::string& text);

    // --- service operations: each makes a data handler with this payment as its owner; the
    // completion runs once on the main thread.
    void getTransactionFeeOfTransactonWithCompleteHandler(ResponseBlock completion);
    void approvePaymentForTransaction(ResponseBlock completion);
    void autheticatePaymentStatusCompleteHandler(bool outcome, ResponseInfoBlock completion);
    void requestPaymentToUserWithCompleteHandler(ResponseBlock completion);
    // Fetches a received request's details into the person and the transaction.
    void requestTransactionDetailCompleteHandler(const std::string& requestId, ResponseInfoBlock completion);
    // Send and accept types approve, request types ask for money; any other type does nothing
    // and never calls the block.
    void processPaymentWithCompleteHandler(ResponseBlock completion);
    void processApprovePaymentResponceCompletehandler(std::shared_ptr<Response> response, const ResponseBlock& completion);
    void processRequestMoneyPaymentResponceCompletehandler(std::shared_ptr<Response> response,
                                                           const ResponseBlock& completion);

    plat::Json readObject(const plat::Json& params) override;
    // By the tag: "surchargeFee", "approvePayment" and "autheticate" go to the transaction,
    // "requestMoney" stores nothing, "requestTransactionDetail" reads the first of "users";
    // anything else is a people-list row.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;

    // The preview of a row from its transaction (direction, kind, amount or message).
    static std::string previewText(const P2pTransactionInfo& transaction);

private:
    // The counterpart's mobile number encrypted under the payload key; empty when there is none.
    std::string encryptedCounterpartNumber() const;
    std::string selectedCardId() const;
};

}  // namespace tovan
