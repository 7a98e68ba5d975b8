#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/net/BaseDataHandler.h"

namespace tovan {

class P2PPaymentInfo;

// The request layer of the person-to-person service on the session-based transport: profile
// look-up, the people list, its search and the conversation with one person, chat messages,
// the surcharge fee, sending money or paying a request, asking for money, 3-D Secure
// completion, rejecting a request and the details of a request or a transaction.
//
// Every operation posts one JSON object of texts to the person-to-person base URL with the
// operation's path and no headers of its own, and runs the common answer course: HTTP status
// other than 200 gives the status's client error code, an answer that is not JSON "CE_999",
// otherwise the answer's result is written into the owner (bmoObject) with the operation's
// tag as a parameters dictionary {tag: tag}. Mobile numbers of other people arrive encrypted.
//
// A value the body needs that is missing (an empty text, or no transaction) sends nothing: the
// completion receives the not-sent client error "CE_998" and the owner stays untouched. The
// same holds for a request-money or authenticate call of a type that has no path, and for a
// handler without a transport. Completions run once,
// on the main thread; the handler lives until its answer has been delivered.
class IP2PTransactionDataHandler : public BaseDataHandler {
public:
    // (the envelope, the whole answer dictionary: JSON null when the answer was not read)
    using AnswerCompletion = std::function<void(std::shared_ptr<Response>, const plat::Json& answer)>;
    using ResponseInfoCompletion = std::function<void(std::shared_ptr<ResponseInfo>)>;

    // The client error of a request that was not sent because a value it needs is missing.
    static constexpr const char* kIncompleteRequest = kNotSentClientErrorCode;

    IP2PTransactionDataHandler() = default;
    // A handler without owner.
    IP2PTransactionDataHandler(std::shared_ptr<iSerializerProtocol> s, std::shared_ptr<iDataAccessProtocol> accessor) {
        assignSerializerAndWithDataAccesser(std::move(s), std::move(accessor));
    }

    // "profile/searchP2PProfile", tag "SearchUser".
    void getUserInformationFromTovanAndMobileNumberWithCompletionHandler(const std::string& token,
                                                                         const std::string& encryptedMobileNumber,
                                                                         ResponseCompletion completion);
    // "chatV01/getAllRecentMessagesV01" with an empty search text, no tag.
    void fetchLatestP2PTransactionListListFromIndexToIndexWithCompletionHandler(int64_t startIndex, int64_t endIndex,
                                                                               ResponseCompletion completion);
    // "payment/getSurchargeFeeBeforePayment", tag "surchargeFee". Only for an owner that is a
    // P2PPaymentInfo: with any other owner nothing is sent and the completion never runs.
    void fetchSurchargeFeeofTransactionWithCompleteHandler(AnswerCompletion completion);
    // "v1/payment/p2p/approve", or "v1/payment/splitbill/approve" for type 12; tag "approvePayment".
    void approvePaymentForWithseletedCardIdAndTransactionInfoAndTokenIdAndSenderMobileNumberWithRequestTrasnactionIdWithCompleteHandler(
        const std::string& cardId, const std::shared_ptr<P2PPaymentInfo>& payment, const std::string& token,
        const std::string& encryptedMobileNumber, const std::string& requestId, AnswerCompletion completion);
    // "payment/requestPaymentV02" for types 2, 4, 8; "splitBillPayment/requestPayment" for 13,
    // 14; tag "requestMoney".
    void requestMoneyTransactionAndTransactionInfoWandSenderMobileNumberWithCompleteHandler(
        const std::string& token, const std::shared_ptr<P2PPaymentInfo>& payment,
        const std::string& encryptedMobileNumber, AnswerCompletion completion);
    // "v1/payment/p2p/authenticate" for types 1, 3, 5, 6, 7, 9; "v1/payment/splitbill/authenticate"
    // for 12; tag "autheticate". outcome and required are "true" or "false".
    void autheticatePaymentAutheticateStausHasAutheticateUrlAndTokenIdWithTrasnactionInformationAndSeletedCardIdAndNetstransactionIdAndRecevierMobileNumberWithCompleteHandler(
        const std::string& outcome, const std::string& required, const std::string& token,
        const std::shared_ptr<P2PPaymentInfo>& payment, const std::string& cardId,
        const std::string& netstransactionId, const std::string& encryptedMobileNumber, AnswerCompletion completion);
    // "payment/rejectRequestPayment", tag "rejectTransactionrequest".
    void rejectTransactionAndAuthTokenIdCompleteHandler(const std::string& requestId, const std::string& token,
                                                        ResponseInfoCompletion completion);
    // "chatV01/getUserDetailsV01", tag "requestTransactionDetail".
    void requestTransactionDetailAndAuthTokenIdCompleteHandler(const std::string& requestId, const std::string& token,
                                                               ResponseInfoCompletion completion);
    // "chatV01/getAllRecentMessagesV01", rows 0 to 50, tag "SearchTransaction".
    void transactionSearchCompleteHandler(const std::string& searchText, ResponseCompletion completion);
    // "chatV02/getMessagesByUserV02", tag "SearchTransaction".
    void retriveTransactionHistoryAndTokenIdAndProfileIdAndStartIndexAndEndIndexCompleteHandler(
        const std::string& encryptedMobileNumber, const std::string& token, const std::string& profileId,
        int64_t startIndex, int64_t endIndex, ResponseCompletion completion);
    // "payment/getTransactionDetailsV02", tag "TransactionDetail".
    void transactionDetailAndAuthTokenIdCompleteHandler(const std::string& transactionId, const std::string& token,
                                                        ResponseInfoCompletion completion);
    // "chatV01/sendMessageV01", tag "SendMessage"; the body carries the current request token,
    // not the token argument.
    void sendMessageAndAuthTokenIdAndreceiverMobileNumberCompleteHandler(const std::string& message,
                                                                        const std::string& token,
                                                                        const std::string& encryptedMobileNumber,
                                                                        ResponseInfoCompletion completion);

private:
    // Posts the body to the path and runs the common answer course. tag: empty for none.
    void post(const std::string& path, const plat::Json& body, const std::string& tag, AnswerCompletion done);
    // Sends nothing and answers kIncompleteRequest.
    void refuse(AnswerCompletion done);
};

}  // namespace tovan
