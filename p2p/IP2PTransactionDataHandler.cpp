/*
 * Builds the JSON bodies of the person-to-person payment and chat requests and sends them to the
 * service. The public methods check their texts with allPresent, choose a path and extra fields
 * from the transaction type where that matters, and hand the body to post. What must not be sent
 * goes to refuse, which answers with a not-sent response instead. Completions come in three
 * shapes: the full answer, the Response, or its responseInfo; withResponse and withInfo adapt the
 * last two to the first, so post and refuse deal with one shape only.
 */
#include "p2p/IP2PTransactionDataHandler.h"

#include "core/net/TemplateBody.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "p2p/MerchantTransactionCategory.h"
#include "p2p/P2PPaymentInfo.h"
#include "platform/base/RunLoop.h"

namespace tovan {

namespace {

using Types = MerchantTransactionCategory;

// Type 12 takes the split-bill paths when a payment is approved or authenticated, and its body
// then carries expenseSettlementId. Both methods test it before the accept types, so it wins over
// them.
bool isSettlementPayment(int64_t type) { return type == 12; }
bool isAcceptType(int64_t type) { return Types::isP2PAcceptTrasnactionRequest(type); }
bool isSendPeopleType(int64_t type) { return Types::isP2PSendMoneyPeopleTrasnactionType(type); }
bool isRequestPeopleType(int64_t type) { return Types::isP2PRequestMoneyPeopleTrasnactionType(type); }
// The settlement requests: request types that are not the plain people ones.
bool isSettlementRequest(int64_t type) {
    // Subtracting the people types keeps this test and isRequestPeopleType from both being true,
    // so a money request has exactly one path to take.
    return Types::isP2PRequestTrasnactionType(type) && !Types::isP2PRequestMoneyPeopleTrasnactionType(type);
}

// True when every value is a non-empty text: a body that lacks one is never sent.
bool allPresent(std::initializer_list<const std::string*> values) {
    // The list holds addresses, so no text is copied, and none of them may be null. Only emptiness
    // is tested: "0" and a single space both count as present.
    for (const auto* v : values) {
        if (v->empty()) return false;
    }
    return true;
}

// Drops the JSON answer for callers that want the Response alone. An empty completion is accepted
// and simply not called.
IP2PTransactionDataHandler::AnswerCompletion withResponse(BaseDataHandler::ResponseCompletion completion) {
    return [completion = std::move(completion)](std::shared_ptr<Response> response, const plat::Json&) {
        if (completion) completion(std::move(response));
    };
}

IP2PTransactionDataHandler::AnswerCompletion withInfo(IP2PTransactionDataHandler::ResponseInfoCompletion completion) {
    return [completion = std::move(completion)](std::shared_ptr<Response> response, const plat::Json&) {
        // Without a response the caller receives a null info, so completions passed through here
        // must allow for null.
        if (completion) completion(response ? response->responseInfo : nullptr);
    };
}

}  // namespace

// Common way out for the requests that passed their checks. The body is serialized and posted to
// the base URL plus path; the reply becomes a Response and, where it can be read, a JSON answer,
// and both go to done. On a failed reply done is still called, with the answer left as JSON null.
void IP2PTransactionDataHandler::post(const std::string& path, const plat::Json& body, const std::string& tag,
                                      AnswerCompletion done) {
    // With no data manager there is nothing to send through, but the caller still gets its
    // completion by way of refuse.
    if (!dataManager) return refuse(std::move(done));
    // The tag travels to responseForReply as parameters; an empty tag, as in the
    // recent-transactions fetch, sends JSON null instead.
    const plat::Json params = tag.empty() ? plat::Json() : plat::Json{{tag, tag}};
    const std::optional<std::string> text = serializer ? serializer->serialize(body) : TemplateBody::write(body);
    // The reply handler does not capture this, so it reads nothing from the data handler, which
    // may be gone by the time the reply comes. The business object is kept as a weak reference and
    // locked on arrival, so a pending request does not prolong its life and responseForReply may
    // be given null.
    dataManager->sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(
        Utils::getP2PBaseURL() + path, {}, text,
        [owner = bmoObject, s = serializer, accessor = dataManager, params, done = std::move(done)](
            int64_t status, std::optional<std::string> reply) {
            auto response = BaseDataHandler::responseForReply(status, reply, owner.lock(), params, s.get());
            plat::Json answer;
            // The whole answer goes with a delivered, readable reply only.
            if (status == 200 && response && !response->responseInfo->isClientError()) {
                std::string error;
                // The reply is parsed here a second time because Response does not hand on the
                // whole object. Without a serializer the answer stays null even at status 200.
                auto parsed = s ? s->deSerializeWithOptionsAndResponseError(reply, 0, &error) : std::nullopt;
                // Only a JSON object is passed on: a reply of [1] parses, yet leaves the answer
                // null.
                if (parsed && parsed->is_object()) answer = std::move(*parsed);
            }
            if (done) done(std::move(response), answer);
        });
}

// Answers a request that is not sent. The response is built at once, but the completion is queued
// on the main loop, so it does not run inside the call being refused and the caller can finish its
// own work first.
void IP2PTransactionDataHandler::refuse(AnswerCompletion done) {
    auto response = notSentResponse(bmoObject.lock());
    plat::dispatchMainAsync([response, done = std::move(done)] {
        if (done) done(response, plat::Json());
    });
}

void IP2PTransactionDataHandler::getUserInformationFromTovanAndMobileNumberWithCompletionHandler(
    const std::string& token, const std::string& encryptedMobileNumber, ResponseCompletion completion) {
    if (!allPresent({&token, &encryptedMobileNumber})) return refuse(withResponse(std::move(completion)));
    // The number is sent as it was given, without being encrypted here, and as a list of one
    // because the field takes several.
    plat::Json body = {{"tokenID", token},
                       {"isImageNotRequired", "Y"},
                       {"searchMobileNumbers", plat::Json::array({encryptedMobileNumber})}};
    post("profile/searchP2PProfile", body, "SearchUser", withResponse(std::move(completion)));
}

// Uses the same service path as transactionSearchCompleteHandler, but with the caller's range and
// an empty search text. The indices are not checked here and travel as text: 0 and 20 become "0"
// and "20".
void IP2PTransactionDataHandler::fetchLatestP2PTransactionListListFromIndexToIndexWithCompletionHandler(
    int64_t startIndex, int64_t endIndex, ResponseCompletion completion) {
    const std::string token = Utils::getTokenID();
    if (!allPresent({&token})) return refuse(withResponse(std::move(completion)));
    plat::Json body = {{"tokenID", token},
                       {"startIndex", std::to_string(startIndex)},
                       {"endIndex", std::to_string(endIndex)},
                       {"searchText", ""},
                       {"isImageNotRequired", "Y"}};
    post("chatV01/getAllRecentMessagesV01", body, "", withResponse(std::move(completion)));
}

void IP2PTransactionDataHandler::fetchSurchargeFeeofTransactionWithCompleteHandler(AnswerCompletion completion) {
    auto payment = std::dynamic_pointer_cast<P2PPaymentInfo>(bmoObject.lock());
    if (!payment) return;
    const std::string token = Utils::getTokenID();
    // A payment without a transaction yields an empty amount, which the next check turns into a
    // refusal instead of a null access.
    const std::string amount = payment->transaction ? payment->transaction->strTransactionAmount : std::string();
    if (!allPresent({&token, &amount})) return refuse(std::move(completion));
    post("payment/getSurchargeFeeBeforePayment", {{"tokenID", token}, {"transactionAmount", amount}}, "surchargeFee",
         std::move(completion));
}

// Sends the payment of a chosen card. Type 12 with requestId "77" goes to the split-bill path with
// expenseSettlementId "77"; an accept type stays on the p2p path and adds requestPaymentId; other
// types go there with no id. The id comes from the argument, while the authenticate and request
// methods read strRequestId from the transaction.
void IP2PTransactionDataHandler::
    approvePaymentForWithseletedCardIdAndTransactionInfoAndTokenIdAndSenderMobileNumberWithRequestTrasnactionIdWithCompleteHandler(
        const std::string& cardId, const std::shared_ptr<P2PPaymentInfo>& payment, const std::string& token,
        const std::string& encryptedMobileNumber, const std::string& requestId, AnswerCompletion completion) {
    if (!payment || !payment->transaction) return refuse(std::move(completion));
    const P2pTransactionInfo& t = *payment->transaction;
    const int64_t type = payment->transactionType;
    // The fee must be present as well, so a payment without a fee has to carry a text such as "0";
    // an empty fee refuses the whole payment.
    if (!allPresent({&token, &t.strTransactionAmount, &t.strMessage, &encryptedMobileNumber, &t.strTransactionFee,
                     &cardId})) {
        return refuse(std::move(completion));
    }
    plat::Json body = {{"tokenID", token},
                       {"transactionAmount", t.strTransactionAmount},
                       {"transactionText", t.strMessage},
                       {"receiverMobileNumber", encryptedMobileNumber},
                       {"surchargeFee", t.strTransactionFee},
                       {"cardId", cardId}};
    std::string path = "v1/payment/p2p/approve";
    if (isSettlementPayment(type)) {
        // A settlement needs its id, so an empty one refuses the payment before anything is sent.
        if (requestId.empty()) return refuse(std::move(completion));
        body["expenseSettlementId"] = requestId;
        path = "v1/payment/splitbill/approve";
    } else if (isAcceptType(type)) {
        // The request paid; its id may be empty when the opener had none.
        body["requestPaymentId"] = requestId;
    }
    post(path, body, "approvePayment", std::move(completion));
}

// Asks another person for money, so there is neither card nor fee in the body, and the number
// travels as senderMobileNumber where a payment uses receiverMobileNumber. People requests use the
// first path and settlement requests the split-bill one.
void IP2PTransactionDataHandler::requestMoneyTransactionAndTransactionInfoWandSenderMobileNumberWithCompleteHandler(
    const std::string& token, const std::shared_ptr<P2PPaymentInfo>& payment, const std::string& encryptedMobileNumber,
    AnswerCompletion completion) {
    if (!payment || !payment->transaction) return refuse(std::move(completion));
    const P2pTransactionInfo& t = *payment->transaction;
    const int64_t type = payment->transactionType;
    // Checked before the body is built: a payment type that strays in here would otherwise go out
    // as a plain people request.
    if (!isRequestPeopleType(type) && !isSettlementRequest(type)) return refuse(std::move(completion));
    if (!allPresent({&token, &t.strTransactionAmount, &t.strMessage, &encryptedMobileNumber})) {
        return refuse(std::move(completion));
    }
    plat::Json body = {{"tokenID", token},
                       {"transactionAmount", t.strTransactionAmount},
                       {"transactionText", t.strMessage},
                       {"senderMobileNumber", encryptedMobileNumber}};
    std::string path = "payment/requestPaymentV02";
    if (isSettlementRequest(type)) {
        if (t.strRequestId.empty()) return refuse(std::move(completion));
        body["expenseSettlementId"] = t.strRequestId;
        path = "splitBillPayment/requestPayment";
    }
    post(path, body, "requestMoney", std::move(completion));
}

// Sends the card check's result together with the payment's own data. It admits three kinds of
// type, and the kind decides path and id: settlement, accept, or a payment to people, which adds
// no id. The amount, message and fee are read from the transaction again, so it should not change
// between approval and this call.
void IP2PTransactionDataHandler::
    autheticatePaymentAutheticateStausHasAutheticateUrlAndTokenIdWithTrasnactionInformationAndSeletedCardIdAndNetstransactionIdAndRecevierMobileNumberWithCompleteHandler(
        const std::string& outcome, const std::string& required, const std::string& token,
        const std::shared_ptr<P2PPaymentInfo>& payment, const std::string& cardId,
        const std::string& netstransactionId, const std::string& encryptedMobileNumber, AnswerCompletion completion) {
    if (!payment || !payment->transaction) return refuse(std::move(completion));
    const P2pTransactionInfo& t = *payment->transaction;
    const int64_t type = payment->transactionType;
    // Stricter than approval, which treats an unknown type as a plain payment; here such a type is
    // refused.
    if (!isSettlementPayment(type) && !isSendPeopleType(type) && !isAcceptType(type)) {
        return refuse(std::move(completion));
    }
    if (!allPresent({&outcome, &required, &token, &t.strTransactionAmount, &t.strMessage, &t.strTransactionFee,
                     &encryptedMobileNumber, &cardId, &netstransactionId})) {
        return refuse(std::move(completion));
    }
    plat::Json body = {{"tokenID", token},
                       {"transactionAmount", t.strTransactionAmount},
                       {"transactionText", t.strMessage},
                       {"surchargeFee", t.strTransactionFee},
                       {"receiverMobileNumber", encryptedMobileNumber},
                       {"cardId", cardId},
                       {"netsTransactionId", netstransactionId},
                       {"secureValidationRequired", outcome},
                       {"authenticated3dsecure", required}};
    std::string path = "v1/payment/p2p/authenticate";
    if (isSettlementPayment(type)) {
        // For a settlement an empty id refuses the request, whereas the accept branch below sends
        // its id even when empty.
        if (t.strRequestId.empty()) return refuse(std::move(completion));
        body["expenseSettlementId"] = t.strRequestId;
        path = "v1/payment/splitbill/authenticate";
    } else if (isAcceptType(type)) {
        body["requestPaymentId"] = t.strRequestId;
    }
    post(path, body, "autheticate", std::move(completion));
}

void IP2PTransactionDataHandler::rejectTransactionAndAuthTokenIdCompleteHandler(const std::string& requestId,
                                                                                const std::string& token,
                                                                                ResponseInfoCompletion completion) {
    if (!allPresent({&requestId, &token})) return refuse(withInfo(std::move(completion)));
    // The key for the request's id differs from path to path: requestPaymentId here, requestID in
    // the detail request below. They cannot be swapped.
    post("payment/rejectRequestPayment", {{"tokenID", token}, {"requestPaymentId", requestId}},
         "rejectTransactionrequest", withInfo(std::move(completion)));
}

void IP2PTransactionDataHandler::requestTransactionDetailAndAuthTokenIdCompleteHandler(
    const std::string& requestId, const std::string& token, ResponseInfoCompletion completion) {
    if (!allPresent({&requestId, &token})) return refuse(withInfo(std::move(completion)));
    post("chatV01/getUserDetailsV01", {{"tokenID", token}, {"requestID", requestId}}, "requestTransactionDetail",
         withInfo(std::move(completion)));
}

// Fetches a fixed window, "0" to "50", of the entries matching the text. The search text is not
// among the required values, so an empty one is sent too.
void IP2PTransactionDataHandler::transactionSearchCompleteHandler(const std::string& searchText,
                                                                  ResponseCompletion completion) {
    const std::string token = Utils::getTokenID();
    if (!allPresent({&token})) return refuse(withResponse(std::move(completion)));
    plat::Json body = {{"tokenID", token},
                       {"startIndex", "0"},
                       {"endIndex", "50"},
                       {"searchText", searchText},
                       {"isImageNotRequired", "Y"}};
    post("chatV01/getAllRecentMessagesV01", body, "SearchTransaction", withResponse(std::move(completion)));
}

void IP2PTransactionDataHandler::retriveTransactionHistoryAndTokenIdAndProfileIdAndStartIndexAndEndIndexCompleteHandler(
    const std::string& encryptedMobileNumber, const std::string& token, const std::string& profileId,
    int64_t startIndex, int64_t endIndex, ResponseCompletion completion) {
    // Both the number and the profile id are required: having just one of them is not enough to
    // send the request.
    if (!allPresent({&encryptedMobileNumber, &token, &profileId})) return refuse(withResponse(std::move(completion)));
    plat::Json body = {{"tokenID", token},
                       {"startIndex", std::to_string(startIndex)},
                       {"endIndex", std::to_string(endIndex)},
                       {"mobileNumber", encryptedMobileNumber},
                       {"profileID", profileId}};
    // Carries the same tag as the text search, so the tag alone does not tell the two replies
    // apart.
    post("chatV02/getMessagesByUserV02", body, "SearchTransaction", withResponse(std::move(completion)));
}

void IP2PTransactionDataHandler::transactionDetailAndAuthTokenIdCompleteHandler(const std::string& transactionId,
                                                                                const std::string& token,
                                                                                ResponseInfoCompletion completion) {
    if (!allPresent({&transactionId, &token})) return refuse(withInfo(std::move(completion)));
    // Here the id goes under transactionDetailId, and the caller receives only the responseInfo,
    // not the JSON answer.
    post("payment/getTransactionDetailsV02", {{"tokenID", token}, {"transactionDetailId", transactionId}},
         "TransactionDetail", withInfo(std::move(completion)));
}

void IP2PTransactionDataHandler::sendMessageAndAuthTokenIdAndreceiverMobileNumberCompleteHandler(
    const std::string& message, const std::string&, const std::string& encryptedMobileNumber,
    ResponseInfoCompletion completion) {
    // The token is read from the session at the time of sending. When it is empty, or the message
    // or number is, the message is refused and the completion still runs.
    const std::string token = Utils::getTokenID();
    if (!allPresent({&token, &message, &encryptedMobileNumber})) return refuse(withInfo(std::move(completion)));
    post("chatV01/sendMessageV01", {{"tokenID", token}, {"message", message}, {"mobileNumber", encryptedMobileNumber}},
         "SendMessage", withInfo(std::move(completion)));
}

}  // namespace tovan
