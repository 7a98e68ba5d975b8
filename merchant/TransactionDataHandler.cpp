/*
 * Sends the merchant payment calls as POST requests and hands the outcome to the caller's
 * completion as a Response. A public method builds a JSON body and passes it to postPlain or
 * postTagged; both go through postRaw, which serializes it and adds the base address, and both
 * read the reply with BaseDataHandler::responseForReply. They share bmoObject, a weak link to the
 * payment at hand, which receives most replies and whose type picks the path for pending
 * transactions. Bodies with a missing required value are refused through the completion, while
 * in-store objects are cut short at the first empty value.
 */
#include "merchant/TransactionDataHandler.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "merchant/InAppPaymentProcessManager.h"
#include "merchant/P2BInvoiceSchedulePaymentRequest.h"
#include "merchant/P2BInvoiceSecureURLInfo.h"
#include "merchant/P2BRequest.h"
#include "merchant/P2BTransactionBMO.h"
#include "p2p/MerchantTransactionCategory.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

// Supplies the last part of the path. Reject also narrows the merchant types that pathForType
// accepts.
enum class PathKind { Reject, Approve, Authenticate };

// The path of a pending transaction's reject, approve or authenticate by its merchant
// transaction type; none when no path belongs to the type (nothing is sent then).
std::optional<std::string> pathForType(int64_t type, PathKind kind, bool* invoice = nullptr) {
    // An approve for an ecomm type becomes v1/payment/ecomm/approve; in-store types use the
    // two-part family instore/terminal.
    const char* verb = kind == PathKind::Reject ? "reject" : kind == PathKind::Approve ? "approve" : "authenticate";
    auto path = [verb](const char* family) { return std::string("v1/payment/") + family + "/" + verb; };
    // Cleared before the first return, so the caller reads a defined value whichever branch is
    // taken.
    if (invoice) *invoice = false;
    if (MerchantTransactionCategory::isTrancationTypeEcomm(type)) return path("ecomm");
    if (MerchantTransactionCategory::isTrancationTypeP2b(type)) return path("p2b");
    // Rejecting has a path only for the ecomm and p2b types above. This check must stay ahead of
    // the types below, or they would get a reject path too.
    if (kind == PathKind::Reject) return std::nullopt;
    if (MerchantTransactionCategory::isTrancationTypeInvoice(type)) {
        // Tells the approve call that its id is an invoice id and belongs in another field of the
        // request.
        if (invoice) *invoice = true;
        return path("invoice");
    }
    if (MerchantTransactionCategory::isTransactionTypeMiniStore(type)) return path("ministore");
    if (MerchantTransactionCategory::isInstoreTransactiontype(type)) return path("instore/terminal");
    return std::nullopt;
}

HeaderDictionary tokenHeader(const std::string& token) { return {{"Authorization", "Token " + token}}; }
// Reads the current token at the moment of the call; the other overload is for callers that were
// handed a token.
HeaderDictionary tokenHeader() { return tokenHeader(Utils::getTokenID()); }

// A literal body built key by key: a missing required value marks the body incomplete, so it
// is never sent with later keys silently dropped; optional values are left out when empty.
class LiteralBody {
public:
    // An empty value leaves the key out and marks the whole body incomplete. Later calls cannot
    // undo that, so callers check complete() once, after the last key.
    LiteralBody& required(const char* key, const std::string& value) {
        if (value.empty()) complete_ = false;
        else json_[key] = value;
        return *this;
    }
    LiteralBody& optional(const char* key, const std::string& value) {
        if (!value.empty()) json_[key] = value;
        return *this;
    }
    // Copies the inner object as it is now, so the inner body must be filled first; keys added to
    // it afterwards do not reach this one. A gap inside makes the outer body incomplete as well,
    // and an inner body with no keys is still written as an empty object.
    LiteralBody& section(const char* key, const LiteralBody& inner) {
        if (!inner.complete_) complete_ = false;
        json_[key] = inner.json_;
        return *this;
    }
    // Writes the value unchecked, empty text included, and does not affect completeness. It suits
    // constants and keys that must be present even when blank.
    LiteralBody& value(const char* key, plat::Json v) {
        json_[key] = std::move(v);
        return *this;
    }
    bool complete() const { return complete_; }
    const plat::Json& json() const { return json_; }

private:
    plat::Json json_ = plat::Json::object();
    bool complete_ = true;
};

// The answer for a request that is not sent. It reaches the caller through the same completion as
// a real reply, so a waiting screen still hears back.
std::shared_ptr<Response> refusal(std::shared_ptr<iSerializableProtocol> owner) {
    return BaseDataHandler::notSentResponse(std::move(owner));
}

// This helper and the two after it turn a missing payment, merchant, card or value into empty
// text, which a LiteralBody treats as missing.
std::string serialOf(const std::shared_ptr<P2BTransactionBMO>& payment) {
    return payment && payment->merchant ? payment->merchant->serialNumber.value_or("") : "";
}
std::string saleUnitOf(const std::shared_ptr<P2BTransactionBMO>& payment) {
    return payment && payment->merchant ? payment->merchant->saleUnitId.value_or("") : "";
}
std::string cardOf(const std::shared_ptr<P2BTransactionBMO>& payment) {
    return payment && payment->selectedCard ? payment->selectedCard->strCardId : "";
}
// Without a transaction the reference is to one shared empty object, so callers can read fields
// without null checks. Otherwise it points into the payment and must not outlive it.
const P2BTransactionInfo& transactionOf(const std::shared_ptr<P2BTransactionBMO>& payment) {
    static const P2BTransactionInfo empty;
    return payment && payment->transaction ? *payment->transaction : empty;
}

// The in-app request's merchant, customer and transaction sections; the serial number and
// card are the caller's.
LiteralBody inAppBody(const std::string& serialNumber, const std::string& cardId, bool cardRequired) {
    const auto& request = InAppPaymentProcessManager::sharedManager();
    LiteralBody merchant, customer, transaction, support;
    merchant.optional("appId", request.appIdString)
        .optional("appIdentifier", request.appIdentifierString)
        .required("serialNumber", serialNumber);
    // Both are sent on every in-app request, and the flag goes as text, not as a JSON boolean.
    customer.value("deviceOS", "iOS").value("isSaleUnitDetailsRequired", "true");
    support.optional("orderId", request.orderIdString);
    transaction.required("action", request.actionString).required("amount", request.amountString);
    // Validation can go out before a card is known, but an approval without one makes the body
    // incomplete.
    if (cardRequired) transaction.required("paymentCardId", cardId);
    else transaction.optional("paymentCardId", cardId);
    // The support section has to be filled by now, since section() copies it. Without an order id
    // it goes out as an empty object.
    transaction.section("transactionSupportData", support).optional("transactionText", request.messageString);
    LiteralBody body;
    body.section("merchantInfo", merchant).section("customerInfo", customer).section("transactionInfo", transaction);
    return body;
}

// Uses the tag as both key and value. The object is not sent; it travels to responseForReply along
// with the reply.
plat::Json tagParams(const char* tag) { return plat::Json{{tag, tag}}; }

// An in-store body object: its keys in their order; a key without a value is left out together
// with every key after it.
class OrderedObject {
public:
    // Once a value is missing, the object accepts no more keys, even ones with values. With a
    // first value, no second and a third, only the first is written, so the order of the add calls
    // is part of the result.
    OrderedObject& add(const char* key, const std::optional<std::string>& value) {
        if (!value || value->empty()) stopped_ = true;
        if (!stopped_) json_[key] = *value;
        return *this;
    }
    const plat::Json& json() const { return json_; }

private:
    plat::Json json_ = plat::Json::object();
    bool stopped_ = false;
};

// A null merchant gives an empty object. A merchant without a terminalId sends only its
// merchantProvidedId, even if the serial number is known.
plat::Json instoreMerchantInfo(const std::shared_ptr<P2BMerchantInfo>& merchant) {
    OrderedObject info;
    info.add("merchantProvidedId", merchant ? merchant->merchantId : std::nullopt)
        .add("terminalId", merchant ? merchant->terminalId : std::nullopt)
        .add("terminalSerial", merchant ? merchant->serialNumber : std::nullopt);
    return info.json();
}

plat::Json instoreCustomerInfo() {
    OrderedObject info;
    info.add("tovanUserId", Utils::getAliasProfileIdKeyChain());
    return info.json();
}

// The amount text ("123.45", "89", "0.5") as øre, read exactly; none for anything else.
std::optional<std::string> exactOere(const std::string& text) {
    const auto dot = text.find('.');
    // Without a dot, find returns npos and the whole text counts as kroner.
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
    const auto digits = [](const std::string& t) {
        return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // Checking for digits first keeps signs, commas and spaces away from stoull, which would
    // accept some of them and throw on others. At most 15 digits of kroner times 100 fits easily
    // in 64 bits. "5." passes as 5 kroner, while ".5", "1,50" and "1.234" do not.
    if (whole.empty() || whole.size() > 15 || !digits(whole) || fraction.size() > 2 || !digits(fraction))
        return std::nullopt;
    // A single decimal digit counts tens of øre: "0.5" gives 50, "0.05" gives 5, "123.45" gives
    // 12345 and "89" gives 8900. Integer arithmetic avoids the rounding a double would bring.
    const uint64_t oere = std::stoull(whole) * 100 + (fraction.empty() ? 0 : std::stoull(fraction) * (fraction.size() == 1 ? 10 : 1));
    return std::to_string(oere);
}

// A lock-screen body: customer, merchant, client and (when given) transaction, in that order.
plat::Json lockScreenBody(const std::shared_ptr<P2BMerchantInfo>& merchant, const plat::Json& clientInfo,
                          const plat::Json* transaction = nullptr) {
    plat::Json body = plat::Json::object();
    body["customerInfo"] = instoreCustomerInfo();
    body["merchantInfo"] = instoreMerchantInfo(merchant);
    body["clientInfo"] = clientInfo;
    if (transaction) body["transactionInfo"] = *transaction;
    return body;
}

// The proof takes the place of the login token in the Authorization header, and the nonce travels
// beside it in a header of its own.
HeaderDictionary lockScreenHeaders(const std::string& proof, const std::string& nonce) {
    return {{"Authorization", "Token " + proof}, {"X-Client-Nonce", nonce}};
}

}  // namespace

std::shared_ptr<TransactionDataHandler> TransactionDataHandler::initWithSerializerAndWithDataAccesser(
    std::shared_ptr<iSerializerProtocol> serializer, std::shared_ptr<iDataAccessProtocol> accessor) {
    auto handler = std::make_shared<TransactionDataHandler>();
    handler->assignSerializerAndWithDataAccesser(std::move(serializer), std::move(accessor));
    return handler;
}

// Null when the owner is gone or is not a payment. Callers then go on with type 0 instead of the
// payment's own.
std::shared_ptr<P2BTransactionBMO> TransactionDataHandler::payment() const {
    return std::dynamic_pointer_cast<P2BTransactionBMO>(bmoObject.lock());
}

// Without a data manager this returns and done is not run. That is why postPlain and postTagged
// test for it first and answer with a refusal themselves.
void TransactionDataHandler::postRaw(const std::string& path, const HeaderDictionary& headers, const plat::Json& body,
                                     std::function<void(int64_t, std::optional<std::string>)> done) {
    if (!dataManager) return;
    // Without a serializer the request goes out with no body text at all, not with an empty
    // object.
    const std::optional<std::string> text = serializer ? serializer->serialize(body) : std::optional<std::string>();
    dataManager->sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(Utils::getP2BBaseURL() + path, headers,
                                                                        text, std::move(done));
}

// Sends a request whose reply needs no tag. The reply is read into result when one is given,
// otherwise into bmoObject; with Mark::OnSuccess a successful reply also flags the owner's
// transaction for removal.
void TransactionDataHandler::postPlain(const std::string& path, const HeaderDictionary& headers,
                                       const plat::Json& body, ResponseCompletion completion, Mark mark,
                                       std::shared_ptr<iSerializableProtocol> result) {
    // bmoObject is weak, so it is locked here and the callback holds the strong pointer. The owner
    // then lives until the reply has been read into it.
    auto owner = bmoObject.lock();
    if (!dataManager) {
        if (completion) completion(refusal(result ? result : owner));
        return;
    }
    // The callback captures the serializer and the owner, not this handler, so it can still finish
    // if the handler is released while the request is under way.
    postRaw(path, headers, body,
            [owner, result, s = serializer, mark, completion = std::move(completion)](int64_t status,
                                                                                     std::optional<std::string> text) {
                auto response = BaseDataHandler::responseForReply(status, text, result ? result : owner, nullptr, s.get());
                // The flag is set before the completion runs, so a screen that refreshes its list
                // there already sees it. A failed reply leaves the transaction alone.
                if (mark == Mark::OnSuccess && response && response->isSuccess()) {
                    auto payment = std::dynamic_pointer_cast<P2BTransactionBMO>(owner);
                    if (payment && payment->transaction) payment->transaction->isNeedTobeRemoved = true;
                }
                if (completion) completion(response);
            });
}

// The counterpart of postPlain for replies that need params to be read. The reply goes into
// bmoObject, and the owner's transaction is not flagged for removal here.
void TransactionDataHandler::postTagged(const std::string& path, const HeaderDictionary& headers,
                                        const plat::Json& body, const plat::Json& params,
                                        ResponseCompletion completion) {
    auto owner = bmoObject.lock();
    if (!dataManager) {
        if (completion) completion(refusal(owner));
        return;
    }
    postRaw(path, headers, body,
            [owner, s = serializer, params, completion = std::move(completion)](int64_t status,
                                                                              std::optional<std::string> text) {
                auto response = BaseDataHandler::responseForReply(status, text, owner, params, s.get());
                if (completion) completion(response);
            });
}

// Reads a reply that is already at hand, in the same way as a sent request's reply, and returns
// the result directly. Nothing is sent and no completion is involved.
std::shared_ptr<Response> TransactionDataHandler::processResponseForStatusAndDataString(
    const plat::Json& params, int64_t status, const std::optional<std::string>& text) {
    return BaseDataHandler::responseForReply(status, text, bmoObject.lock(), params, serializer.get());
}

// --- in-store payments

void TransactionDataHandler::validateMerchantForInstoreTokenIdAndMerchantInfoWithCompletionHandler(
    const std::string& token, const std::shared_ptr<P2BMerchantInfo>& merchant, ResponseCompletion completion) {
    // The token given by the caller is used here, not the stored one that tokenHeader() reads.
    postTagged("v1/payment/instore/terminal/validatemerchant", tokenHeader(token),
               plat::Json{{"merchantInfo", instoreMerchantInfo(merchant)}}, tagParams("InstoreValidateMerchant"),
               std::move(completion));
}

// The lock-screen form of the merchant check: proof and nonce replace the token, and customer and
// client details join the merchant. There is no transaction section yet, but the reply is read
// under the same tag as the in-store check.
void TransactionDataHandler::validateMerchantForLockScreenAndCnonceAndMerchantInfoAndClientInfoWithCompletionHandler(
    const std::string& proof, const std::string& nonce, const std::shared_ptr<P2BMerchantInfo>& merchant,
    const plat::Json& clientInfo, ResponseCompletion completion) {
    postTagged("v1/payment/instore/terminal/lockscreen/validatemerchant", lockScreenHeaders(proof, nonce),
               lockScreenBody(merchant, clientInfo),
               tagParams("InstoreValidateMerchant"), std::move(completion));
}

// Asks for the details of a lock-screen payment. The amount is sent as the text the transaction
// holds, whereas the approve and failure calls convert it to øre.
void TransactionDataHandler::
    lockScreenInstoreTransactionRequestDetailAndCnonceAndTransactonInfoAndClientInfoWithCompletionHandler(
        const std::string& proof, const std::string& nonce, const std::shared_ptr<P2BTransactionBMO>& payment,
        const plat::Json& clientInfo, ResponseCompletion completion) {
    OrderedObject transaction;
    transaction.add("tovanTransactionId", transactionOf(payment).tovanTransactionId).add("amount", transactionOf(payment).amount);
    // A null payment is allowed: transactionOf then reads the empty transaction, and the merchant
    // section becomes an empty object.
    const plat::Json body = lockScreenBody(payment ? payment->merchant : nullptr, clientInfo, &transaction.json());
    postTagged("v1/payment/instore/terminal/lockscreen/requestdetails", lockScreenHeaders(proof, nonce), body, nullptr,
               std::move(completion));
}

// Approves a lock-screen payment with its amount in øre, so "89" kroner is sent as "8900".
void TransactionDataHandler::
    lockScreenInstoreApproveTransactionAndCnonceAndTransactonInfoAndClientInfoWithCompletionHandler(
        const std::string& proof, const std::string& nonce, const std::shared_ptr<P2BTransactionBMO>& payment,
        const plat::Json& clientInfo, ResponseCompletion completion) {
    // An amount that is not a decimal number of kroner is not sent.
    const auto oere = exactOere(transactionOf(payment).amount);
    if (!oere) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    OrderedObject transaction;
    transaction.add("tovanTransactionId", transactionOf(payment).tovanTransactionId).add("amount", oere);
    const plat::Json body = lockScreenBody(payment ? payment->merchant : nullptr, clientInfo, &transaction.json());
    postTagged("v1/payment/instore/terminal/lockscreen/approve", lockScreenHeaders(proof, nonce), body, nullptr,
               std::move(completion));
}

// Reports why a lock-screen payment failed. It keeps the approval's rule on amounts: one that
// exactOere cannot read is refused before anything is sent.
void TransactionDataHandler::
    lockScreenUpdateFailureTransactionAndCnonceAndFailureReasonAndTransactonInfoAndClientInfoWithCompletionHandler(
        const std::string& proof, const std::string& nonce, const std::string& failureReason,
        const std::shared_ptr<P2BTransactionBMO>& payment, const plat::Json& clientInfo, ResponseCompletion completion) {
    const auto oere = exactOere(transactionOf(payment).amount);
    if (!oere) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    OrderedObject transaction;
    // The reason comes last, so a missing transaction id leaves out the amount and the reason too.
    transaction.add("tovanTransactionId", transactionOf(payment).tovanTransactionId)
        .add("amount", oere)
        .add("updateFor", failureReason);
    const plat::Json body = lockScreenBody(payment ? payment->merchant : nullptr, clientInfo, &transaction.json());
    postTagged("v1/payment/instore/terminal/lockscreen/updatetransaction", lockScreenHeaders(proof, nonce), body,
               tagParams("InstoreValidateMerchant"), std::move(completion));
}

// Reports an in-store failure with a token instead of a proof and nonce. No amount is sent, so
// there is none to convert or refuse.
void TransactionDataHandler::updateInstoreTransactionAndFailureReasonAndMerchantInfoWithCompletionHandler(
    const std::string& token, const std::string& failureReason, const std::shared_ptr<P2BTransactionBMO>& payment,
    ResponseCompletion completion) {
    OrderedObject transaction;
    transaction.add("tovanTransactionId", transactionOf(payment).tovanTransactionId).add("updateFor", failureReason);
    postTagged("v1/payment/instore/terminal/updatetransaction", tokenHeader(token),
               plat::Json{{"transactionInfo", transaction.json()}}, tagParams("TransactionFailReason"), std::move(completion));
}

// Takes the same token route as the in-store update, without proof, nonce or client details.
void TransactionDataHandler::updateLockScreenInstoreTransactionAndFailureReasonAndMerchantInfoWithCompletionHandler(
    const std::string& token, const std::string& failureReason, const std::shared_ptr<P2BTransactionBMO>& payment,
    ResponseCompletion completion) {
    updateInstoreTransactionAndFailureReasonAndMerchantInfoWithCompletionHandler(token, failureReason, payment,
                                                                                 std::move(completion));
}

// --- lists and details

void TransactionDataHandler::fetchPurchaseListFromIndexToIndexWithCompletionHandler(int32_t from, int32_t to,
                                                                                   ResponseCompletion completion) {
    // Here the page range is the whole body; the sale unit list below nests it inside a larger
    // request instead.
    P2BPageInfoRequest page;
    page.startIndex = from;
    page.endIndex = to;
    postPlain("v2/merchant/transaction/latest", tokenHeader(), page.readObject(nullptr), std::move(completion));
}

// Fetches one sale unit's transactions. The range and the sale unit id go into the page and
// merchant sections that a new P2BRequest already holds.
void TransactionDataHandler::fetchTransactionsForSaleUnitIdFromIndexToIndexWithCompletionHandler(
    const std::string& saleUnitId, int32_t from, int32_t to, ResponseCompletion completion) {
    P2BRequest request;
    request.pageInfoRequest->startIndex = from;
    request.pageInfoRequest->endIndex = to;
    request.merchantInfoRequest->saleUnitId = saleUnitId;
    postPlain("v2/merchant/transaction", tokenHeader(), request.readObject(nullptr), std::move(completion));
}

void TransactionDataHandler::fetchTransactionHistoryDetailsForTransactionIdWithCompletionHandler(
    const std::string& transactionId, ResponseCompletion completion) {
    P2BTransactionRequest transaction;
    transaction.tovanTransactionId = transactionId;
    postPlain("v2/merchant/transaction/details", tokenHeader(), transaction.readObject(nullptr),
              std::move(completion));
}

// Takes the same page body as the latest purchases; only the path selects due payments.
void TransactionDataHandler::fetchDuePaymentListFromIndexToIndexWithCompletionHandler(int32_t from, int32_t to,
                                                                                     ResponseCompletion completion) {
    P2BPageInfoRequest page;
    page.startIndex = from;
    page.endIndex = to;
    postPlain("v2/merchant/transaction/due", tokenHeader(), page.readObject(nullptr), std::move(completion));
}

// Again the plain page body, with the path selecting the archive.
void TransactionDataHandler::fetchArchivedPaymentListFromIndexToIndexWithCompletionHandler(
    int32_t from, int32_t to, ResponseCompletion completion) {
    P2BPageInfoRequest page;
    page.startIndex = from;
    page.endIndex = to;
    postPlain("v2/merchant/transaction/archive", tokenHeader(), page.readObject(nullptr), std::move(completion));
}

// For a transaction still waiting for an answer. The body is the same as for history details, but
// the path is the payment request's, not the merchant history's.
void TransactionDataHandler::fetchPendingTransactionDetailsForTransactionIdWithCompletionHandler(
    const std::string& transactionId, ResponseCompletion completion) {
    P2BTransactionRequest transaction;
    transaction.tovanTransactionId = transactionId;
    postPlain("v1/payment/request/details", tokenHeader(), transaction.readObject(nullptr), std::move(completion));
}

// --- pending merchant transactions

void TransactionDataHandler::rejectRequestForIdWithCompletionHandler(const std::string& transactionId,
                                                                     ResponseCompletion completion) {
    auto owner = payment();
    // The path follows the type of the payment in bmoObject, not the id, so the two must belong
    // together.
    auto path = pathForType(owner ? owner->merchantTransactionType : 0, PathKind::Reject);
    // Types that cannot be rejected, such as invoices, end here: the completion gets a refusal and
    // nothing is sent.
    if (!path || transactionId.empty()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    P2BTransactionRequest transaction;
    transaction.tovanTransactionId = transactionId;
    postPlain(*path, tokenHeader(), transaction.readObject(nullptr), std::move(completion));
}

// Approves a pending transaction or invoice with the chosen card. The path and the meaning of id
// both follow from the type of the payment in bmoObject, and a successful reply flags that payment
// for removal.
void TransactionDataHandler::approveRequestForIdAndSeletedCardIdWithCompletionHandler(const std::string& id,
                                                                                       const std::string& cardId,
                                                                                       ResponseCompletion completion) {
    auto owner = payment();
    bool invoice = false;
    auto path = pathForType(owner ? owner->merchantTransactionType : 0, PathKind::Approve, &invoice);
    // All three are needed; an empty card id is refused here and not left for the service to turn
    // down.
    if (!path || id.empty() || cardId.empty()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    P2BTransactionRequest transaction;
    // For an invoice type the id goes into tovanInvoiceId, and for the other types into
    // tovanTransactionId. The invoice flag from pathForType decides, so path and field stay in
    // step.
    if (invoice) transaction.tovanInvoiceId = id;
    else transaction.tovanTransactionId = id;
    transaction.paymentCardId = cardId;
    postPlain(*path, tokenHeader(), transaction.readObject(nullptr), std::move(completion), Mark::OnSuccess);
}

// Completes the authentication step of a pending payment, on a path chosen by type just as for
// approval. A successful reply flags the payment for removal.
void TransactionDataHandler::authenticatePushNotificationRequestForTransactionIdAnd3DSecureStatusWithCompletionHandler(
    const std::string& transactionId, bool secure3D, ResponseCompletion completion) {
    auto owner = payment();
    auto path = pathForType(owner ? owner->merchantTransactionType : 0, PathKind::Authenticate);
    if (!path || transactionId.empty()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    P2BRequest request;
    request.pageInfoRequest = nullptr;
    request.transactionInfoRequest->tovanTransactionId = transactionId;
    // The outcome is sent as a number: 2 when 3-D Secure was used and 1 when it was not.
    request.authInfoRequest->status = secure3D ? 2 : 1;
    postPlain(*path, tokenHeader(), request.readObject(nullptr), std::move(completion), Mark::OnSuccess);
}

// Processes a payment from values shown on screen, so the price is first turned from display form
// into a plain decimal.
void TransactionDataHandler::
    authenticateP2BRequestForTransactionIdAndPriceAndTransactionTextAnd3DSecureStatusWithCompletionHandler(
        const std::string& transactionId, const std::string& price, const std::string& text, bool secure3D,
        ResponseCompletion completion) {
    std::string amount;
    // Spaces are dropped and a comma becomes a dot: "1 234,50" turns into "1234.50". An empty
    // price stays empty and is refused below as a missing amount.
    for (char c : price) {
        if (c == ' ') continue;
        amount += c == ',' ? '.' : c;
    }
    LiteralBody body;
    // The text is written with value() after its fallback is applied, so an empty one cannot make
    // the body incomplete. The 3-D Secure outcome goes as the words true or false.
    body.required("tokenID", Utils::getTokenID())
        .required("netsTransactionId", transactionId)
        .value("transactionText", text.empty() ? "tovan" : text)
        .value("authenticatedVia3dSecure", secure3D ? "true" : "false")
        .required("transactionAmount", amount);
    if (!body.complete()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    // The headers are empty because the token is already in the body as tokenID.
    postPlain("v1/payment/process", {}, body.json(), std::move(completion), Mark::OnSuccess);
}

// --- direct payments

void TransactionDataHandler::
    fetchTrasnactionFeeP2BtransactionAndSalesIdAndSalesUnitNumberForTransactionAmountWithCompletionHandler(
        const std::string& token, const std::string& saleUnitId, const std::string& salesUnitNumber,
        const std::string& amount, ResponseCompletion completion) {
    // The sales unit number may be left out, but without a token, an amount or a sale unit id the
    // fee is not asked for.
    LiteralBody body;
    body.required("tokenID", token)
        .required("transactionAmount", amount)
        .optional("salesUnitNumber", salesUnitNumber)
        .required("saleUnitId", saleUnitId);
    if (!body.complete()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    // The token is in the body only. The tag goes along so that the reply can be read as a fee.
    postTagged("payment/surchargeFee", {}, body.json(), tagParams("TransactionFee"), std::move(completion));
}

// Approves a direct payment from the payment object passed in, while the reply is still read into
// bmoObject. A null payment has no sale unit, amount or card, so it ends as a refusal.
void TransactionDataHandler::approvePaymentforP2BSendTransactionAndTransactionInfoWithCompletionHandler(
    const std::string& token, const std::shared_ptr<P2BTransactionBMO>& payment, ResponseCompletion completion) {
    const auto& transaction = transactionOf(payment);
    LiteralBody body;
    // Token, sale unit, amount and card must be there; number, text and surcharge are left out
    // when empty. The token goes in both the body and the header.
    body.required("tokenID", token)
        .required("saleUnitId", saleUnitOf(payment))
        .optional("salesUnitNumber", serialOf(payment))
        .optional("transactionText", transaction.transactionText)
        .optional("surchargeFee", payment ? payment->surchrgeFee : "")
        .required("transactionAmount", transaction.amount)
        .required("paymentCardId", cardOf(payment));
    if (!body.complete()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    postTagged("v1/payment/p2bDirect/approve", tokenHeader(token), body.json(), tagParams("P2bSendApprove"),
               std::move(completion));
}

// Second step of a direct payment, after approval. It needs the netsTransactionId held by the
// payment, and is refused while that is still empty.
void TransactionDataHandler::
    autheticatePaymentforP2BSendTransactionAndAutheticateStatusAndTransactionInfoWithCompletionHandler(
        const std::string& token, const std::string& status, const std::shared_ptr<P2BTransactionBMO>& payment,
        ResponseCompletion completion) {
    const auto& transaction = transactionOf(payment);
    LiteralBody body;
    body.required("tokenID", token)
        .required("authenticatedVia3dSecure", status)
        .optional("transactionText", transaction.transactionText)
        .required("netsTransactionId", payment ? payment->netsTransactionId : "")
        .required("transactionAmount", transaction.amount);
    if (!body.complete()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    postTagged("v1/payment/p2bDirect/authenticate", tokenHeader(token), body.json(), tagParams("P2bSendAutheticate"),
               std::move(completion));
}

// --- in-app requests

void TransactionDataHandler::validateMerchantForMerchantSerialNoWithCompletionHandler(const std::string& serialNumber,
                                                                                     ResponseCompletion completion) {
    // The app's own identity comes from the shared in-app manager, so its request details should
    // be set before this call. Missing app ids are left out, but a missing token or serial number
    // stops the request.
    const auto& request = InAppPaymentProcessManager::sharedManager();
    LiteralBody body;
    body.required("tokenID", Utils::getTokenID())
        .optional("appId", request.appIdString)
        .optional("appIdentifier", request.appIdentifierString)
        .value("deviceOS", "iOS")
        .required("serialNumber", serialNumber);
    if (!body.complete()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    postPlain("validate/v01/inApp", tokenHeader(), body.json(), std::move(completion));
}

// Uses the same request and path as the in-app check; only the source of the serial number
// differs.
void TransactionDataHandler::validateMerchantForInstoreSerialNoWithCompletionHandler(const std::string& serialNumber,
                                                                                    ResponseCompletion completion) {
    validateMerchantForMerchantSerialNoWithCompletionHandler(serialNumber, std::move(completion));
}

// Checks an in-app request before approval. It offers the stored card id but does not insist on
// it, so a customer without one can still get past this step.
void TransactionDataHandler::validateInAppPaymentWithCompletionHandler(const std::string& serialNumber,
                                                                      ResponseCompletion completion) {
    LiteralBody body = inAppBody(serialNumber, Utils::getCardID(), false);
    if (!body.complete()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    postTagged("v1/payment/inapp/validate", tokenHeader(), body.json(), tagParams("P2bInappvalidate"),
               std::move(completion));
}

void TransactionDataHandler::approvePaymentforInAppTransactionAndTransactionInfoWithCompletionHandler(
    const std::string& token, const std::shared_ptr<P2BTransactionBMO>& payment, ResponseCompletion completion) {
    // Unlike validation, this uses the card selected on the payment and requires it. Action,
    // amount and message still come from the shared manager, not from the payment.
    LiteralBody body = inAppBody(serialOf(payment), cardOf(payment), true);
    if (!body.complete()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    postTagged("v1/payment/inapp/approve", tokenHeader(token), body.json(), tagParams("P2bInappApprove"),
               std::move(completion));
}

// Finishes an in-app payment after approval, with the transaction id from the payment and the
// action from the shared manager.
void TransactionDataHandler::
    autheticatePaymentforInAppTransactionAutheticateStatusAndTransactionInfoWithCompletionHandler(
        const std::string& token, const std::string& status, const std::shared_ptr<P2BTransactionBMO>& payment,
        ResponseCompletion completion) {
    LiteralBody transaction, authentication, body;
    transaction.required("tovanTransactionId", transactionOf(payment).tovanTransactionId)
        .required("action", InAppPaymentProcessManager::sharedManager().actionString);
    authentication.required("3DSecureStatus", status);
    // The inner bodies are complete by this point, as section() copies them. A gap in either one,
    // such as an empty status, shows up in the single check below.
    body.section("transactionInfo", transaction).section("authenticationInfo", authentication);
    if (!body.complete()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    postTagged("v1/payment/inapp/authenticate", tokenHeader(token), body.json(), tagParams("P2bInappAutheticate"),
               std::move(completion));
}

// --- invoices and check-out

void TransactionDataHandler::archiveTransactionForInvoiceIdWithCompletionHandler(const std::string& invoiceId,
                                                                                 ResponseCompletion completion) {
    P2BTransactionRequest transaction;
    transaction.tovanInvoiceId = invoiceId;
    // Only an archive the service confirmed may take the invoice off the due list.
    postPlain("v1/payment/invoice/archive", tokenHeader(), transaction.readObject(nullptr), std::move(completion),
              Mark::OnSuccess);
}

// Sends the same invoice body as archiving, but on the details path and without asking for the
// transaction to be flagged.
void TransactionDataHandler::fetchInvoiceDetailForInvoiceIdWithCompletionHandler(const std::string& invoiceId,
                                                                                 ResponseCompletion completion) {
    P2BTransactionRequest transaction;
    transaction.tovanInvoiceId = invoiceId;
    postPlain("v1/payment/invoice/details", tokenHeader(), transaction.readObject(nullptr), std::move(completion));
}

void TransactionDataHandler::fetchInvoiceSecureURLForInvoiceIdAndURLWithCompletionHandler(
    const std::string& invoiceId, const std::string& invoiceUrl, ResponseCompletion completion) {
    // The reply fills this fresh object instead of the payment in bmoObject. The refusal below
    // carries it too, so the completion gets the same kind of result either way.
    auto result = std::make_shared<P2BInvoiceSecureURLInfo>();
    LiteralBody info, body;
    info.required("tovanInvoiceId", invoiceId).optional("invoiceURL", invoiceUrl);
    body.section("invoiceInfo", info);
    if (!body.complete()) {
        if (completion) completion(refusal(result));
        return;
    }
    // Mark::None is spelled out because result comes after it in the parameter list.
    postPlain("v1/merchant/invoice/geturl", tokenHeader(), body.json(), std::move(completion), Mark::None, result);
}

// Schedules payment of the invoice in bmoObject. Invoice id, card and date are each set only when
// present, and the request is sent whichever of them are missing.
void TransactionDataHandler::schedulePaymentWithCompletionHandler(ResponseCompletion completion) {
    auto owner = payment();
    const auto& transaction = transactionOf(owner);
    P2BInvoiceSchedulePaymentRequest schedule;
    if (!transaction.tovanInvoiceId.empty()) schedule.tovanInvoiceId = transaction.tovanInvoiceId;
    if (auto card = cardOf(owner); !card.empty()) schedule.paymentCardId = card;
    // dueDateFromServer is optional and must be tested before it is dereferenced; without it the
    // schedule keeps its default date.
    if (transaction.dueDateFromServer)
        schedule.scheduledDateString =
            Utils::relativeDateStringForDateWithFormat(*transaction.dueDateFromServer, "dd.MM.yyyy HH:mm:ss:SSS");
    postPlain("v1/payment/invoice/schedulePayment", tokenHeader(), schedule.readObject(nullptr),
              std::move(completion));
}

// Starts a check-out for a transaction. The second id is sent as saleUnitId, and an empty value
// for either one refuses the call.
void TransactionDataHandler::initiateCheckOutForTransactionIdAndSalesUnitNumberWithCompletionHandler(
    const std::string& transactionId, const std::string& saleUnitId, ResponseCompletion completion) {
    LiteralBody body;
    body.required("transactionId", transactionId).required("saleUnitId", saleUnitId);
    if (!body.complete()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    postPlain("v1/payment/p2b/checkout", tokenHeader(), body.json(), std::move(completion));
}

// --- merchant search

void TransactionDataHandler::
    fetchSearchMerchListFromWebServiceforTokenIdAndSearchTextWithStartIndexAndEndIndexAndLatituteAndLongituteWithCompletionHandler(
        const std::string& token, const std::string& searchText, int64_t start, int64_t end,
        const std::string& latitude, const std::string& longitude, ResponseCompletion completion) {
    // Only a missing token can refuse a search. An empty search text is left out, the page limits
    // are sent as text, and the location keys are present even when blank.
    LiteralBody body;
    body.required("tokenID", token)
        .value("pageInfo", {{"endIndex", std::to_string(end)}, {"startIndex", std::to_string(start)}})
        .optional("searchString", searchText)
        .value("locationInfo", {{"latitude", latitude}, {"longitude", longitude}});
    if (!body.complete()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    // The search text rides along with the reply, so the code reading it can tell which search it
    // answers.
    postTagged("saleUnit/searchWithLocation", {}, body.json(), plat::Json{{"Searchtext", searchText}},
               std::move(completion));
}

// Uses the search path with a fixed first page, 0 to 20, and a blank location. Its own tag sets
// the reply apart from that of an ordinary search.
void TransactionDataHandler::fetchMerchantDetailsWithTokenIdSearchTextCompletionHandler(const std::string& token,
                                                                                        const std::string& searchText,
                                                                                        ResponseCompletion completion) {
    LiteralBody body;
    body.required("tokenID", token)
        .value("pageInfo", {{"endIndex", "20"}, {"startIndex", "0"}})
        .optional("searchString", searchText)
        .value("locationInfo", {{"latitude", ""}, {"longitude", ""}});
    if (!body.complete()) {
        if (completion) completion(refusal(bmoObject.lock()));
        return;
    }
    postTagged("saleUnit/searchWithLocation", {}, body.json(), tagParams("fetchMerchantDetails"),
               std::move(completion));
}

}  // namespace tovan
