#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/net/BaseDataHandler.h"
#include "merchant/P2BMerchantInfo.h"

namespace tovan {

class P2BTransactionBMO;

// The request layer of the person-to-business service: each operation builds its body, posts
// it with its headers to one path under the merchant base URL and calls its completion once
// with a Response whose result is the owner (bmoObject). The owner is held until the answer
// has been handled. Operations that read the owner expect a P2BTransactionBMO.
//
// A request whose required values are missing (an id, the amount, the card, the token), whose
// path depends on a merchant transaction type no path belongs to, or that has no transport, is
// not sent: the completion receives the not-sent client error "CE_998" before the operation
// returns. Without network the completion also runs before the operation returns ("CE_1234").
class TransactionDataHandler : public BaseDataHandler {
public:
    static std::shared_ptr<TransactionDataHandler> initWithSerializerAndWithDataAccesser(
        std::shared_ptr<iSerializerProtocol> serializer, std::shared_ptr<iDataAccessProtocol> accessor);

    // --- lists and details
    void fetchPurchaseListFromIndexToIndexWithCompletionHandler(int32_t from, int32_t to, ResponseCompletion completion);
    void fetchTransactionsForSaleUnitIdFromIndexToIndexWithCompletionHandler(const std::string& saleUnitId,
                                                                              int32_t from, int32_t to,
                                                                              ResponseCompletion completion);
    void fetchTransactionHistoryDetailsForTransactionIdWithCompletionHandler(const std::string& transactionId,
                                                                              ResponseCompletion completion);
    void fetchDuePaymentListFromIndexToIndexWithCompletionHandler(int32_t from, int32_t to,
                                                                   ResponseCompletion completion);
    void fetchArchivedPaymentListFromIndexToIndexWithCompletionHandler(int32_t from, int32_t to,
                                                                        ResponseCompletion completion);
    void fetchPendingTransactionDetailsForTransactionIdWithCompletionHandler(const std::string& transactionId,
                                                                              ResponseCompletion completion);

    // --- pending merchant transactions; the path follows the owner's merchant transaction type
    void rejectRequestForIdWithCompletionHandler(const std::string& transactionId, ResponseCompletion completion);
    // The id is the invoice id for an invoice. A success marks the owner's transaction for removal.
    void approveRequestForIdAndSeletedCardIdWithCompletionHandler(const std::string& id, const std::string& cardId,
                                                                   ResponseCompletion completion);
    void authenticatePushNotificationRequestForTransactionIdAnd3DSecureStatusWithCompletionHandler(
        const std::string& transactionId, bool secure3D, ResponseCompletion completion);
    void authenticateP2BRequestForTransactionIdAndPriceAndTransactionTextAnd3DSecureStatusWithCompletionHandler(
        const std::string& transactionId, const std::string& price, const std::string& text, bool secure3D,
        ResponseCompletion completion);

    // --- direct payments to a sale unit
    void fetchTrasnactionFeeP2BtransactionAndSalesIdAndSalesUnitNumberForTransactionAmountWithCompletionHandler(
        const std::string& token, const std::string& saleUnitId, const std::string& salesUnitNumber,
        const std::string& amount, ResponseCompletion completion);
    void approvePaymentforP2BSendTransactionAndTransactionInfoWithCompletionHandler(
        const std::string& token, const std::shared_ptr<P2BTransactionBMO>& payment, ResponseCompletion completion);
    void autheticatePaymentforP2BSendTransactionAndAutheticateStatusAndTransactionInfoWithCompletionHandler(
        const std::string& token, const std::string& status, const std::shared_ptr<P2BTransactionBMO>& payment,
        ResponseCompletion completion);

    // --- requests handed over by another application (the request's fields come from
    // InAppPaymentProcessManager)
    void validateMerchantForMerchantSerialNoWithCompletionHandler(const std::string& serialNumber,
                                                                  ResponseCompletion completion);
    void validateMerchantForInstoreSerialNoWithCompletionHandler(const std::string& serialNumber,
                                                                 ResponseCompletion completion);
    void validateInAppPaymentWithCompletionHandler(const std::string& serialNumber, ResponseCompletion completion);
    void approvePaymentforInAppTransactionAndTransactionInfoWithCompletionHandler(
        const std::string& token, const std::shared_ptr<P2BTransactionBMO>& payment, ResponseCompletion completion);
    void autheticatePaymentforInAppTransactionAutheticateStatusAndTransactionInfoWithCompletionHandler(
        const std::string& token, const std::string& status, const std::shared_ptr<P2BTransactionBMO>& payment,
        ResponseCompletion completion);

    // --- invoices and check-out
    // Marks the owner's transaction for removal only when the service archived it ("9000").
    void archiveTransactionForInvoiceIdWithCompletionHandler(const std::string& invoiceId,
                                                             ResponseCompletion completion);
    void fetchInvoiceDetailForInvoiceIdWithCompletionHandler(const std::string& invoiceId,
                                                             ResponseCompletion completion);
    // The Response's result is a new P2BInvoiceSecureURLInfo, not the owner.
    void fetchInvoiceSecureURLForInvoiceIdAndURLWithCompletionHandler(const std::string& invoiceId,
                                                                      const std::string& invoiceUrl,
                                                                      ResponseCompletion completion);
    void schedulePaymentWithCompletionHandler(ResponseCompletion completion);
    void initiateCheckOutForTransactionIdAndSalesUnitNumberWithCompletionHandler(const std::string& transactionId,
                                                                                  const std::string& saleUnitId,
                                                                                  ResponseCompletion completion);

    // --- in-store payments at a shop's terminal. The lock-screen forms prove the device's
    // right with a proof and nonce made for each request; their bodies go out as serialised.
    void validateMerchantForInstoreTokenIdAndMerchantInfoWithCompletionHandler(
        const std::string& token, const std::shared_ptr<P2BMerchantInfo>& merchant, ResponseCompletion completion);
    void validateMerchantForLockScreenAndCnonceAndMerchantInfoAndClientInfoWithCompletionHandler(
        const std::string& proof, const std::string& nonce, const std::shared_ptr<P2BMerchantInfo>& merchant,
        const plat::Json& clientInfo, ResponseCompletion completion);
    void lockScreenInstoreTransactionRequestDetailAndCnonceAndTransactonInfoAndClientInfoWithCompletionHandler(
        const std::string& proof, const std::string& nonce, const std::shared_ptr<P2BTransactionBMO>& payment,
        const plat::Json& clientInfo, ResponseCompletion completion);
    void lockScreenInstoreApproveTransactionAndCnonceAndTransactonInfoAndClientInfoWithCompletionHandler(
        const std::string& proof, const std::string& nonce, const std::shared_ptr<P2BTransactionBMO>& payment,
        const plat::Json& clientInfo, ResponseCompletion completion);
    void lockScreenUpdateFailureTransactionAndCnonceAndFailureReasonAndTransactonInfoAndClientInfoWithCompletionHandler(
        const std::string& proof, const std::string& nonce, const std::string& failureReason,
        const std::shared_ptr<P2BTransactionBMO>& payment, const plat::Json& clientInfo, ResponseCompletion completion);
    void updateInstoreTransactionAndFailureReasonAndMerchantInfoWithCompletionHandler(
        const std::string& token, const std::string& failureReason, const std::shared_ptr<P2BTransactionBMO>& payment,
        ResponseCompletion completion);
    void updateLockScreenInstoreTransactionAndFailureReasonAndMerchantInfoWithCompletionHandler(
        const std::string& token, const std::string& failureReason, const std::shared_ptr<P2BTransactionBMO>& payment,
        ResponseCompletion completion);

    // --- merchant search
    void fetchSearchMerchListFromWebServiceforTokenIdAndSearchTextWithStartIndexAndEndIndexAndLatituteAndLongituteWithCompletionHandler(
        const std::string& token, const std::string& searchText, int64_t start, int64_t end,
        const std::string& latitude, const std::string& longitude, ResponseCompletion completion);
    void fetchMerchantDetailsWithTokenIdSearchTextCompletionHandler(const std::string& token,
                                                                    const std::string& searchText,
                                                                    ResponseCompletion completion);

    // The tagged answer mapping: the reply written into the owner with the parameters.
    std::shared_ptr<Response> processResponseForStatusAndDataString(const plat::Json& params, int64_t status,
                                                                    const std::optional<std::string>& text);

private:
    enum class Mark { None, OnSuccess };
    void postPlain(const std::string& path, const HeaderDictionary& headers, const plat::Json& body,
                   ResponseCompletion completion, Mark mark = Mark::None,
                   std::shared_ptr<iSerializableProtocol> result = nullptr);
    void postTagged(const std::string& path, const HeaderDictionary& headers, const plat::Json& body,
                    const plat::Json& params, ResponseCompletion completion);
    void postRaw(const std::string& path, const HeaderDictionary& headers, const plat::Json& body,
                 std::function<void(int64_t, std::optional<std::string>)> done);
    std::shared_ptr<P2BTransactionBMO> payment() const;
};

}  // namespace tovan
