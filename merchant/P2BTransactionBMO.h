#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/Response.h"
#include "core/net/iSerializableProtocol.h"
#include "merchant/P2BMerchantInfo.h"
#include "merchant/P2BTransactionInfo.h"
#include "onboarding/CardInfoBO.h"

namespace tovan {

// One merchant payment under way: the merchant, its transaction, how it was started and the
// card to pay with; also the transaction history of a sale unit, page by page. Every service
// operation makes its own merchant data handler with this object as owner; the Response
// handed to each completion carries this object as its result. Main thread only.
class P2BTransactionBMO : public iSerializableProtocol, public std::enable_shared_from_this<P2BTransactionBMO> {
public:
    using ResponseBlock = std::function<void(std::shared_ptr<Response>)>;

    P2BTransactionBMO() = default;
    // A payment of the type for the merchant, with a new empty transaction and no card.
    static std::shared_ptr<P2BTransactionBMO> initWithTransactionTypeAndSalesUnitInfo(
        int64_t type, std::shared_ptr<P2BMerchantInfo> merchant);
    // A copy with a merchant and a transaction of its own: a reply written into it changes
    // nothing that the holders of this one show or pay (a history's shop, a list's row).
    std::shared_ptr<P2BTransactionBMO> detachedCopy() const;

    std::string purchaseSettlementText;
    std::shared_ptr<P2BMerchantInfo> merchant;
    std::shared_ptr<P2BTransactionInfo> transaction;
    std::shared_ptr<CardInfoBO> selectedCard;
    bool isPaymentProcess = false;        // the flow has started
    bool isValidateMerchant = false;      // the in-app merchant validation has been started
    bool isPaymentProcessStatus = false;  // the detail fetch has started
    std::string surchrgeFee;
    bool tovanPinRequired = false;
    std::string netsTransactionId;
    bool secureValidationRequired = false;
    // What kind of merchant payment this is and how it was started; 22 is a payment request
    // handed over by another application.
    int64_t merchantTransactionType = 0;
    int64_t enumAplicationNavigation = 0;
    uint64_t instoreTransactionCancelReason = 0;
    // The history grouped by month: one-entry groups {month label: [rows]}, newest month first.
    std::vector<plat::Json> datewiseGroupedTransactionArray;
    // Every history row loaded so far, in load order; none before the first page.
    std::optional<std::vector<plat::Json>> transactionHistoryContainerArray;

    void setTransactionHistoryContainerArray(std::optional<std::vector<plat::Json>> rows) {
        transactionHistoryContainerArray = std::move(rows);
    }
    void setInstoreTransactionCancelReason(uint64_t reason) { instoreTransactionCancelReason = reason; }
    // The card becomes the logged-in profile's default card, or none when it has none.
    void setDefaultcard();

    // --- service operations
    void loadTransactionHistoryForSalesUnitIdFromIndexToIndexWithCompletionHandler(const std::string& saleUnitId,
                                                                                   int32_t from, int32_t to,
                                                                                   ResponseBlock completion);
    // Clears the transaction's order id first: the reply brings it when there is one.
    void loadTransactionHistoryDetailsWithCompletionHandler(ResponseBlock completion);
    void approveP2BSendTransactionwithCompletionHandler(ResponseBlock completion);
    void approveInappTransactionwithCompletionHandler(ResponseBlock completion);
    // The invoice id when the transaction has one, else the transaction id; the selected card.
    void approveRequestWithCompletionHandler(ResponseBlock completion);
    void rejectRequestForTransactionIdWithCompletionHandler(const std::string& transactionId, ResponseBlock completion);
    void fetchPendingTransactionDetailWithCompletionHandler(ResponseBlock completion);
    void authenticateRequestFor3DSecureStatusWithCompletionHandler(bool secure3D, ResponseBlock completion);
    void initiateCheckOutWithCompletionHandler(ResponseBlock completion);
    void fetchTrasnactionFeeWithCompletionHandler(ResponseBlock completion);
    void getSurchrgeFeeOftheTrasnactionWithCompletionHandler(ResponseBlock completion);
    void validateAppPaymentWithHandler(ResponseBlock completion);
    void validateMerchantWithCompletionHandler(ResponseBlock completion);
    void archiveTransactionwithCompletionHandler(ResponseBlock completion);
    void fetchInvoiceDetailwithCompletionHandler(ResponseBlock completion);
    // The Response's result is a P2BInvoiceSecureURLInfo.
    void fetchInvoiceSecureURLWithCompletionHandler(ResponseBlock completion);
    void scheduleInvoicePaymentWithCompletionHandler(ResponseBlock completion);
    void autheticateInappTransactionWithCompletionHandler(bool secure3D, ResponseBlock completion);
    void autheticateP2BSendTrasnactionWithCompletionHandler(bool secure3D, ResponseBlock completion);

    // --- in-store payments: while the application is active the requests go out as usual; while
    // it is not (lock screen) they block until answered and carry a fresh proof and nonce. When
    // no random bytes can be had for them nothing is sent and the completion gets a client error.
    void validateInstoreMerchant(ResponseBlock completion);
    // Sets the state to 27 (active) or 33 (not active) when the reply arrives, whatever it is.
    void fetchInstorePendingTransactionDetailWithCompletionHandler(ResponseBlock completion);
    void approveInstoreTransaction(ResponseBlock completion);
    void updateInstoreTransactionWithComplehandler(uint64_t reason, ResponseBlock completion);
    plat::Json getClientInfoForLockScreenPayment() const;
    // Base64 of SHA-512 over the lock-screen token and 32 fresh random bytes, and the Base64 of
    // those bytes; none when the random source fails.
    static std::optional<std::pair<std::string, std::string>> lockScreenProofAndNonce();

    // --- dispatch by merchant transaction type
    // 1-3 direct, 22 in-app, 26-36 the in-store coordinator, any other the request's approve.
    void approveTransaction(ResponseBlock completion);
    void autheticateTrasnactionWithAutheticationStatusWithCompleteHandler(bool secure3D, ResponseBlock completion);
    // 4-15 reject, invoices archive; any other type does nothing and never completes.
    void rejectTrasnactionRequest(ResponseBlock completion);
    void responseProcessApproveTransactionWithCompleteHandeler(std::shared_ptr<Response> response,
                                                               const ResponseBlock& completion);
    void responseProcessRejectTransactionWithCompleteHandeler(std::shared_ptr<Response> response,
                                                              const ResponseBlock& completion);
    void responseAutheticateTransactionWithCompleteHandeler(std::shared_ptr<Response> response,
                                                            const ResponseBlock& completion);

    // --- history and texts
    // Adds a page of rows and regroups every row loaded so far by month.
    void createDateWiseSortedArrayofDictionariesFromDataArray(const plat::Json& rows);
    // The one-line settlement text of a purchase; the time text is not used.
    std::string createPurchaseMessageFromTransctionAmountTransactionTimeStampAndTransactionStatus(
        const std::string& amountText, const std::string& timeStamp, int64_t status) const;
    std::string checkForBusinessUserStatus() const;
    static std::string getFailureReason(uint64_t reason);

    plat::Json readObject(const plat::Json& params) override;
    // The reply mapping, chosen by the service tag in the parameters.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;
};

}  // namespace tovan
