/*
 * Drives one merchant payment: it sends the service requests, chooses the approve, authenticate or
 * reject call by merchantTransactionType, and fills itself from the answers. Its own requests go
 * through a handler created for the call, which gets the payment as caller reference.
 * writeToObjectWithParams maps an answer, in part when a tag names the request, otherwise in full.
 * The in-store calls use the ordinary handler in the foreground and the lock-screen handler with a
 * fresh proof and nonce elsewhere. The payment must be owned by a shared_ptr, because the request
 * methods call shared_from_this.
 */
#include "merchant/P2BTransactionBMO.h"

#include <algorithm>
#include <cctype>

#include "core/Localized.h"
#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/DelegateChannel.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "instore/InStoreWrapper.h"
#include "merchant/TransactionDataHandler.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/base/Decimal.h"
#include "platform/base/Device.h"
#include "platform/base/LooseValue.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

// Treats an absent member and a null one alike, so callers need one test for both. The pointer
// looks into json and is valid only while that object lives unchanged.
const plat::Json* present(const plat::Json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && !it->is_null() ? &*it : nullptr;
}

// A tag is a member whose text equals its own name, as in {"TransactionFee": "TransactionFee"}.
// Null params, which the nested mappings pass, therefore carry no tag.
bool hasTag(const plat::Json& params, const char* tag) {
    if (!params.is_object()) return false;
    auto it = params.find(tag);
    return it != params.end() && it->is_string() && it->get<std::string>() == tag;
}

std::string lower(std::string text) {
    // tolower is undefined for negative values other than EOF, and a plain char of a UTF-8 text
    // can be negative, hence the cast. The text is folded byte by byte, so letters of several
    // bytes are not folded as letters.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A history row with what grouping needs: its model, its month label and the row itself.
struct HistoryRow {
    // The row as it was received; this, not the parsed model, ends up in the groups.
    plat::Json json;
    // None when the time stamp does not read; such a row sorts behind the dated ones.
    std::optional<plat::Date> date;
    std::string month;
};

// Lets a throwaway P2BTransactionInfo parse the row, so the date and the month label follow the
// same rules as a single transaction, then keeps just those two beside the raw row.
HistoryRow historyRow(const plat::Json& json) {
    P2BTransactionInfo model;
    model.writeToObjectWithParams(json, nullptr);
    HistoryRow row{json, model.transactionDate, model.transactionMonth};
    // A row whose time stamp does not read keeps a month label the service sent ready-made.
    if (!row.date && json.is_object()) row.month = plat::loose::nullSafeMember(json, "transactionMonth");
    return row;
}

}  // namespace

// The transaction is created empty at once, so callers can fill its fields without a null check.
// The merchant is shared with the caller, not copied, and may be null.
std::shared_ptr<P2BTransactionBMO> P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(
    int64_t type, std::shared_ptr<P2BMerchantInfo> merchant) {
    auto payment = std::make_shared<P2BTransactionBMO>();
    payment->merchantTransactionType = type;
    payment->merchant = std::move(merchant);
    payment->transaction = std::make_shared<P2BTransactionInfo>();
    return payment;
}

// The member-wise copy would still share the merchant and transaction records, so each of them is
// cloned as well. Later changes to those two records in either payment do not show in the other. A
// missing record stays missing.
std::shared_ptr<P2BTransactionBMO> P2BTransactionBMO::detachedCopy() const {
    auto copy = std::make_shared<P2BTransactionBMO>(*this);
    if (merchant) copy->merchant = std::make_shared<P2BMerchantInfo>(*merchant);
    if (transaction) copy->transaction = std::make_shared<P2BTransactionInfo>(*transaction);
    return copy;
}

// --- service operations

namespace {

// Makes a new ordinary handler per request, with the payment as its caller reference. The
// lock-screen counterpart is lockScreenHandlerFor.
std::shared_ptr<TransactionDataHandler> handlerFor(const std::shared_ptr<P2BTransactionBMO>& owner) {
    return P2PDataHandlerFactory::createTransactionDataHandlerForTypeWithCallerReference(0, owner);
}

}  // namespace

void P2BTransactionBMO::loadTransactionHistoryForSalesUnitIdFromIndexToIndexWithCompletionHandler(
    const std::string& saleUnitId, int32_t from, int32_t to, ResponseBlock completion) {
    handlerFor(shared_from_this())
        ->fetchTransactionsForSaleUnitIdFromIndexToIndexWithCompletionHandler(saleUnitId, from, to,
                                                                              std::move(completion));
}

void P2BTransactionBMO::loadTransactionHistoryDetailsWithCompletionHandler(ResponseBlock completion) {
    // The request reads its id from the transaction, so an empty one is created when there is
    // none, and the id then goes out as that new record holds it.
    if (!transaction) transaction = std::make_shared<P2BTransactionInfo>();
    // Dropped before the request goes out, so an order id from earlier use is not taken for part
    // of the new details.
    transaction->orderId.clear();
    handlerFor(shared_from_this())
        ->fetchTransactionHistoryDetailsForTransactionIdWithCompletionHandler(transaction->tovanTransactionId,
                                                                              std::move(completion));
}

void P2BTransactionBMO::approveP2BSendTransactionwithCompletionHandler(ResponseBlock completion) {
    auto self = shared_from_this();
    // The payment is passed twice in effect: as the handler's caller reference and as the
    // transaction info the request is built from.
    handlerFor(self)->approvePaymentforP2BSendTransactionAndTransactionInfoWithCompletionHandler(
        Utils::getTokenID(), self, std::move(completion));
}

void P2BTransactionBMO::approveInappTransactionwithCompletionHandler(ResponseBlock completion) {
    auto self = shared_from_this();
    handlerFor(self)->approvePaymentforInAppTransactionAndTransactionInfoWithCompletionHandler(Utils::getTokenID(), self,
                                                                                               std::move(completion));
}

void P2BTransactionBMO::approveRequestWithCompletionHandler(ResponseBlock completion) {
    std::string id;
    // An invoice id wins over the transaction id. With invoice id "A1" and transaction id "T9" the
    // request names "A1"; with an empty invoice id it names "T9"; with no transaction the id stays
    // empty.
    if (transaction) id = transaction->tovanInvoiceId.empty() ? transaction->tovanTransactionId : transaction->tovanInvoiceId;
    handlerFor(shared_from_this())
        ->approveRequestForIdAndSeletedCardIdWithCompletionHandler(id, selectedCard ? selectedCard->strCardId : "",
                                                                   std::move(completion));
}

void P2BTransactionBMO::rejectRequestForTransactionIdWithCompletionHandler(const std::string& transactionId,
                                                                         ResponseBlock completion) {
    handlerFor(shared_from_this())->rejectRequestForIdWithCompletionHandler(transactionId, std::move(completion));
}

// Without a transaction the id goes out as empty text; the call is still made and the completion
// gets whatever the handler answers.
void P2BTransactionBMO::fetchPendingTransactionDetailWithCompletionHandler(ResponseBlock completion) {
    handlerFor(shared_from_this())
        ->fetchPendingTransactionDetailsForTransactionIdWithCompletionHandler(
            transaction ? transaction->tovanTransactionId : "", std::move(completion));
}

void P2BTransactionBMO::authenticateRequestFor3DSecureStatusWithCompletionHandler(bool secure3D,
                                                                                 ResponseBlock completion) {
    handlerFor(shared_from_this())
        ->authenticatePushNotificationRequestForTransactionIdAnd3DSecureStatusWithCompletionHandler(
            transaction ? transaction->tovanTransactionId : "", secure3D, std::move(completion));
}

void P2BTransactionBMO::initiateCheckOutWithCompletionHandler(ResponseBlock completion) {
    // Missing parts turn into empty texts: no transaction gives an empty transaction id, and no
    // merchant or a merchant without an id gives an empty sale-unit id.
    handlerFor(shared_from_this())
        ->initiateCheckOutForTransactionIdAndSalesUnitNumberWithCompletionHandler(
            transaction ? transaction->tovanTransactionId : "", merchant ? merchant->saleUnitId.value_or("") : "",
            std::move(completion));
}

void P2BTransactionBMO::fetchTrasnactionFeeWithCompletionHandler(ResponseBlock completion) {
    // The argument order matters, since all four are texts and a swap would still compile: token,
    // sale-unit id, serial number, amount. The amount is passed as the transaction holds it,
    // without conversion.
    handlerFor(shared_from_this())
        ->fetchTrasnactionFeeP2BtransactionAndSalesIdAndSalesUnitNumberForTransactionAmountWithCompletionHandler(
            Utils::getTokenID(), merchant ? merchant->saleUnitId.value_or("") : "",
            merchant ? merchant->serialNumber.value_or("") : "", transaction ? transaction->amount : "",
            std::move(completion));
}

// The same request as fetchTrasnactionFeeWithCompletionHandler under a second name, so a change
// there applies here too.
void P2BTransactionBMO::getSurchrgeFeeOftheTrasnactionWithCompletionHandler(ResponseBlock completion) {
    fetchTrasnactionFeeWithCompletionHandler(std::move(completion));
}

void P2BTransactionBMO::validateAppPaymentWithHandler(ResponseBlock completion) {
    handlerFor(shared_from_this())
        ->validateInAppPaymentWithCompletionHandler(merchant ? merchant->serialNumber.value_or("") : "",
                                                    std::move(completion));
}

void P2BTransactionBMO::validateMerchantWithCompletionHandler(ResponseBlock completion) {
    handlerFor(shared_from_this())
        ->validateMerchantForMerchantSerialNoWithCompletionHandler(merchant ? merchant->serialNumber.value_or("") : "",
                                                                   std::move(completion));
}

// Works on the invoice id, not the transaction id; rejectTrasnactionRequest uses it as the way to
// turn down an invoice.
void P2BTransactionBMO::archiveTransactionwithCompletionHandler(ResponseBlock completion) {
    handlerFor(shared_from_this())
        ->archiveTransactionForInvoiceIdWithCompletionHandler(transaction ? transaction->tovanInvoiceId : "",
                                                              std::move(completion));
}

void P2BTransactionBMO::fetchInvoiceDetailwithCompletionHandler(ResponseBlock completion) {
    handlerFor(shared_from_this())
        ->fetchInvoiceDetailForInvoiceIdWithCompletionHandler(transaction ? transaction->tovanInvoiceId : "",
                                                              std::move(completion));
}

void P2BTransactionBMO::fetchInvoiceSecureURLWithCompletionHandler(ResponseBlock completion) {
    // Sends both the invoice id and the invoice address held by the transaction, so the
    // transaction should have been filled before this call; otherwise both go out empty.
    handlerFor(shared_from_this())
        ->fetchInvoiceSecureURLForInvoiceIdAndURLWithCompletionHandler(transaction ? transaction->tovanInvoiceId : "",
                                                                       transaction ? transaction->invoiceURL : "",
                                                                       std::move(completion));
}

void P2BTransactionBMO::scheduleInvoicePaymentWithCompletionHandler(ResponseBlock completion) {
    // Passes no value of its own; the payment reaches the handler only as caller reference.
    handlerFor(shared_from_this())->schedulePaymentWithCompletionHandler(std::move(completion));
}

void P2BTransactionBMO::autheticateInappTransactionWithCompletionHandler(bool secure3D, ResponseBlock completion) {
    auto self = shared_from_this();
    // The in-app service reads the capitalised texts.
    handlerFor(self)->autheticatePaymentforInAppTransactionAutheticateStatusAndTransactionInfoWithCompletionHandler(
        Utils::getTokenID(), secure3D ? "True" : "False", self, std::move(completion));
}

void P2BTransactionBMO::autheticateP2BSendTrasnactionWithCompletionHandler(bool secure3D, ResponseBlock completion) {
    auto self = shared_from_this();
    // Lower-case texts here, unlike the in-app call above, so the two calls cannot share one
    // conversion.
    handlerFor(self)->autheticatePaymentforP2BSendTransactionAndAutheticateStatusAndTransactionInfoWithCompletionHandler(
        Utils::getTokenID(), secure3D ? "true" : "false", self, std::move(completion));
}

// --- dispatch

void P2BTransactionBMO::approveTransaction(ResponseBlock completion) {
    auto self = shared_from_this();
    // The block holds the payment strongly, so it stays alive until the answer has been passed on,
    // even if the caller lets go of it meanwhile.
    auto done = [self, completion = std::move(completion)](std::shared_ptr<Response> response) {
        self->responseProcessApproveTransactionWithCompleteHandeler(std::move(response), completion);
    };
    const int64_t type = merchantTransactionType;
    // The tests run in this order and the first match wins, so a type that fits two groups goes to
    // the earlier one. What matches none, such as a plain request, falls through to
    // approveRequestWithCompletionHandler.
    if (MerchantTransactionCategory::isTrancationP2bSend(type)) approveP2BSendTransactionwithCompletionHandler(done);
    else if (type == 22) approveInappTransactionwithCompletionHandler(done);
    else if (MerchantTransactionCategory::isInstoreTransactiontype(type))
        InStoreWrapper::instance().approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
            false, false, done);
    else approveRequestWithCompletionHandler(done);
}

void P2BTransactionBMO::autheticateTrasnactionWithAutheticationStatusWithCompleteHandler(bool secure3D,
                                                                                      ResponseBlock completion) {
    auto self = shared_from_this();
    auto done = [self, completion = std::move(completion)](std::shared_ptr<Response> response) {
        self->responseAutheticateTransactionWithCompleteHandeler(std::move(response), completion);
    };
    const int64_t type = merchantTransactionType;
    // Keep this chain in step with approveTransaction: a payment approved on one route is
    // authenticated on the same one. The in-store call is shared by both and told apart by its
    // first flag, false for approving and true here, with the 3-D Secure outcome as the second.
    if (MerchantTransactionCategory::isTrancationP2bSend(type)) autheticateP2BSendTrasnactionWithCompletionHandler(secure3D, done);
    else if (type == 22) autheticateInappTransactionWithCompletionHandler(secure3D, done);
    else if (MerchantTransactionCategory::isInstoreTransactiontype(type))
        InStoreWrapper::instance().approveTransactionWithAutheticationRequiredForAutheticationStatusWithCompletionHandler(
            true, secure3D, done);
    else authenticateRequestFor3DSecureStatusWithCompletionHandler(secure3D, done);
}

void P2BTransactionBMO::rejectTrasnactionRequest(ResponseBlock completion) {
    auto self = shared_from_this();
    auto done = [self, completion = std::move(completion)](std::shared_ptr<Response> response) {
        self->responseProcessRejectTransactionWithCompleteHandeler(std::move(response), completion);
    };
    const int64_t type = merchantTransactionType;
    // E-commerce and P2B requests are rejected by transaction id, while an invoice is archived by
    // its invoice id instead.
    if (MerchantTransactionCategory::isTrancationTypeEcomm(type) || MerchantTransactionCategory::isTrancationTypeP2b(type))
        rejectRequestForTransactionIdWithCompletionHandler(transaction ? transaction->tovanTransactionId : "", done);
    else if (MerchantTransactionCategory::isTrancationTypeInvoice(type)) archiveTransactionwithCompletionHandler(done);
}

void P2BTransactionBMO::responseProcessApproveTransactionWithCompleteHandeler(std::shared_ptr<Response> response,
                                                                            const ResponseBlock& completion) {
    if (completion) completion(std::move(response));
}

void P2BTransactionBMO::responseProcessRejectTransactionWithCompleteHandeler(std::shared_ptr<Response> response,
                                                                           const ResponseBlock& completion) {
    if (completion) completion(std::move(response));
}

void P2BTransactionBMO::responseAutheticateTransactionWithCompleteHandeler(std::shared_ptr<Response> response,
                                                                         const ResponseBlock& completion) {
    if (completion) completion(std::move(response));
}

// --- history and texts

void P2BTransactionBMO::createDateWiseSortedArrayofDictionariesFromDataArray(const plat::Json& rows) {
    // The groups are rebuilt from scratch on each call, from the rows kept so far plus the new
    // ones. With 20 rows kept and a page of 10 loaded, 30 rows are grouped again, so a month that
    // spans two pages still forms one group.
    datewiseGroupedTransactionArray.clear();
    if (!transactionHistoryContainerArray) transactionHistoryContainerArray.emplace();
    std::vector<HistoryRow> working;
    for (const auto& row : *transactionHistoryContainerArray) working.push_back(historyRow(row));
    if (rows.is_array()) {
        for (const auto& row : rows) {
            // A null row is neither grouped nor kept, so it does not come back on the next
            // rebuild.
            if (row.is_null()) continue;
            working.push_back(historyRow(row));
            transactionHistoryContainerArray->push_back(row);
        }
    }
    // Newest first; rows without a readable time stamp after every dated row, in load order.
    std::vector<HistoryRow> sorted = working;
    // Strict comparison keeps this a valid ordering: two undated rows, or two with equal dates,
    // compare as equal, and the stable sort then leaves them in load order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const HistoryRow& a, const HistoryRow& b) {
        if (a.date && b.date) return *a.date > *b.date;
        return a.date.has_value() && !b.date.has_value();
    });
    // The sorted copy decides only the order of the groups; the rows are taken out of working, in
    // load order. Loaded as 5 January, 3 February, 20 January, they give February first, then
    // January holding the 5th before the 20th.
    for (const auto& row : sorted) {
        // Labels that differ only in letter case fall into one group, which carries the spelling
        // of its first row in sorted order.
        const std::string key = lower(row.month);
        plat::Json taken = plat::Json::array();
        std::vector<HistoryRow> rest;
        for (auto& candidate : working) {
            if (lower(candidate.month) == key) taken.push_back(std::move(candidate.json));
            else rest.push_back(std::move(candidate));
        }
        // Taken rows leave the working list, so each row lands in one group only.
        working = std::move(rest);
        // Nothing is left for this label because an earlier row of the same month has already
        // collected it.
        if (taken.empty()) continue;
        auto group = std::find_if(datewiseGroupedTransactionArray.begin(), datewiseGroupedTransactionArray.end(),
                                  [&](const plat::Json& g) { return g.contains(row.month); });
        if (group != datewiseGroupedTransactionArray.end()) {
            for (auto& r : taken) (*group)[row.month].push_back(std::move(r));
        } else {
            datewiseGroupedTransactionArray.push_back(plat::Json::object({{row.month, std::move(taken)}}));
        }
    }
}

std::string P2BTransactionBMO::createPurchaseMessageFromTransctionAmountTransactionTimeStampAndTransactionStatus(
    const std::string& amountText, const std::string&, int64_t status) const {
    // Joins the localized text, the fixed " kr " and the amount as given: with amount "150,00" and
    // status 3 the result is the YOU_SENT text followed by " kr 150,00".
    auto withAmount = [&amountText](const char* key) { return L(key) + " kr " + amountText; };
    switch (status) {
        case 2: case 13: case 17: return withAmount("REFUNDED_TEXT");
        case 3: case 10: return withAmount("YOU_SENT");
        case 5: return L("PAYMENT_PENDING_TEXT");
        case 7: return withAmount("PAYMENT_CANCELLED_TEXT");
        // The same text as for status 7 but without an amount. Statuses with no case of their own,
        // 0 among them, read as failed.
        case 14: case 16: return L("PAYMENT_CANCELLED_TEXT");
        default: return L("PAYMENT_FAILED_TEXT");
    }
}

std::string P2BTransactionBMO::checkForBusinessUserStatus() const {
    // A payment without a merchant counts as status 0 and so ends at the in-progress text.
    const int64_t status = merchant ? merchant->status : 0;
    // An active merchant yields the bare code, not a text to show, so callers can tell it from the
    // localized messages below.
    if (status == 100) return "100";
    if (status == 200 || status == 300) return L("FRAUD_MESSAGE");
    if (status == 400) return L("INACTIVE_PROFILE_TEXT");
    return L("PROFILE_INPROGRESS_TEXT");
}

std::string P2BTransactionBMO::getFailureReason(uint64_t reason) {
    switch (reason) {
        case 0: return "USER_CANCEL";
        case 2: return "TOVAN_TIMEOUT";
        case 3: return "ECR_TIMEOUT";
        // Reason 1 and every value without its own case share this word.
        default: return "ECR_CANCEL";
    }
}

// --- in-store payments

namespace {

std::shared_ptr<TransactionDataHandler> lockScreenHandlerFor(const std::shared_ptr<P2BTransactionBMO>& owner) {
    return P2PDataHandlerFactory::createTransactionDataHandlerForLockScreenPaymentWithCallerReference(0, owner);
}

// The answer to a request that could not be made safely: nothing was sent.
std::shared_ptr<Response> notSent(const std::shared_ptr<P2BTransactionBMO>& owner) {
    auto response = Response::initWithEmptyResult(owner);
    if (!response) {
        response = std::make_shared<Response>();
        // The error code is written through responseInfo below, so a response built by hand needs
        // one of its own.
        response->responseInfo = std::make_shared<ResponseInfo>();
    }
    response->responseInfo->setClientErrorCode("CE_1000");
    return response;
}

// Runs send with a fresh proof and nonce, or answers the completion that nothing was sent.
void withProof(const std::shared_ptr<P2BTransactionBMO>& owner, const P2BTransactionBMO::ResponseBlock& completion,
               const std::function<void(const std::string& proof, const std::string& nonce)>& send) {
    const auto proof = P2BTransactionBMO::lockScreenProofAndNonce();
    if (!proof) {
        // The completion is answered at once, inside the caller's own call, rather than later as
        // for a request that went out.
        if (completion) completion(notSent(owner));
        return;
    }
    // Runs before withProof returns, which is why the callers' blocks may capture their locals by
    // reference.
    send(proof->first, proof->second);
}

}  // namespace

std::optional<std::pair<std::string, std::string>> P2BTransactionBMO::lockScreenProofAndNonce() {
    const auto random = Utils::generateRandomData(32);
    // A short result counts as a failure too, so no proof is built on fewer than 32 random bytes;
    // withProof then answers CE_1000.
    if (!random || random->size() != 32) return std::nullopt;
    plat::Bytes material = plat::toBytes(Utils::getLockScreenToken());
    material.insert(material.end(), random->begin(), random->end());
    // The proof is the SHA-512 hash of the token bytes followed by the random bytes, and the nonce
    // is those same 32 bytes in base64, 44 characters with padding. Recomputing the proof takes
    // the same token, the same nonce and the same order.
    return std::make_pair(Utils::hashDataWithSHA512(material), GZOEncodeDecode::encodeByBase64(*random));
}

plat::Json P2BTransactionBMO::getClientInfoForLockScreenPayment() const {
    return plat::Json{{"deviceId", deviceVendorIdentifier()},
                      {"devicePlatform", "iOS"},
                      {"applicationVersion", DelegateChannel::kApplicationShortVersion},
                      {"deviceOS", plat::Device::systemVersion()}};
}

void P2BTransactionBMO::validateInstoreMerchant(ResponseBlock completion) {
    auto self = shared_from_this();
    if (Utils::isApplicationforeground()) {
        handlerFor(self)->validateMerchantForInstoreTokenIdAndMerchantInfoWithCompletionHandler(Utils::getTokenID(), merchant,
                                                                                               std::move(completion));
        return;
    }
    // The completion is copied here, not moved as in the foreground branch, because either
    // withProof or the block may have to call it.
    withProof(self, completion, [&](const std::string& proof, const std::string& nonce) {
        lockScreenHandlerFor(self)->validateMerchantForLockScreenAndCnonceAndMerchantInfoAndClientInfoWithCompletionHandler(
            proof, nonce, merchant, getClientInfoForLockScreenPayment(), completion);
    });
}

void P2BTransactionBMO::fetchInstorePendingTransactionDetailWithCompletionHandler(ResponseBlock completion) {
    auto self = shared_from_this();
    // Read once, when the request starts, so the route taken and the type set on the answer agree
    // even if the app changes state while waiting.
    const bool active = Utils::isApplicationforeground();
    auto done = [self, active, completion = std::move(completion)](std::shared_ptr<Response> response) {
        // The type is set before the completion runs, so the completion already sees 27 or 33. It
        // is set whatever the response says.
        self->merchantTransactionType = active ? 27 : 33;
        if (completion) completion(std::move(response));
    };
    if (active) {
        handlerFor(self)->fetchPendingTransactionDetailsForTransactionIdWithCompletionHandler(
            transaction ? transaction->tovanTransactionId : "", std::move(done));
        return;
    }
    // The wrapped block is passed, not the bare completion, so the type becomes 33 even when no
    // proof could be made and nothing was sent.
    withProof(self, done, [&](const std::string& proof, const std::string& nonce) {
        lockScreenHandlerFor(self)
            ->lockScreenInstoreTransactionRequestDetailAndCnonceAndTransactonInfoAndClientInfoWithCompletionHandler(
                proof, nonce, self, getClientInfoForLockScreenPayment(), done);
    });
}

void P2BTransactionBMO::approveInstoreTransaction(ResponseBlock completion) {
    auto self = shared_from_this();
    if (Utils::isApplicationforeground()) {
        // Always names the transaction id, unlike approveRequestWithCompletionHandler, which
        // prefers an invoice id.
        handlerFor(self)->approveRequestForIdAndSeletedCardIdWithCompletionHandler(
            transaction ? transaction->tovanTransactionId : "", selectedCard ? selectedCard->strCardId : "",
            std::move(completion));
        return;
    }
    withProof(self, completion, [&](const std::string& proof, const std::string& nonce) {
        lockScreenHandlerFor(self)
            ->lockScreenInstoreApproveTransactionAndCnonceAndTransactonInfoAndClientInfoWithCompletionHandler(
                proof, nonce, self, getClientInfoForLockScreenPayment(), completion);
    });
}

void P2BTransactionBMO::updateInstoreTransactionWithComplehandler(uint64_t reason, ResponseBlock completion) {
    auto self = shared_from_this();
    // Worked out before the branch, so both routes report the same word for the same reason.
    const std::string word = getFailureReason(reason);
    if (Utils::isApplicationforeground()) {
        handlerFor(self)->updateInstoreTransactionAndFailureReasonAndMerchantInfoWithCompletionHandler(
            Utils::getAuthToken(), word, self, std::move(completion));
        return;
    }
    withProof(self, completion, [&](const std::string& proof, const std::string& nonce) {
        lockScreenHandlerFor(self)
            ->lockScreenUpdateFailureTransactionAndCnonceAndFailureReasonAndTransactonInfoAndClientInfoWithCompletionHandler(
                proof, nonce, word, self, getClientInfoForLockScreenPayment(), completion);
    });
}

void P2BTransactionBMO::setDefaultcard() {
    // Replaces a card chosen earlier. The approve requests read the card id from selectedCard, so
    // call this before approving when the default card is meant to pay.
    selectedCard = CustomerProfile::customerProfileShareInstance()->getDefaultCard();
}

plat::Json P2BTransactionBMO::readObject(const plat::Json&) { return plat::Json::object(); }

void P2BTransactionBMO::writeToObjectWithParams(const plat::Json& json, const plat::Json& params) {
    if (!json.is_object()) return;
    // Creates the transaction on first need, so an answer without transaction data does not leave
    // an empty record behind.
    auto transactionOrNew = [this] {
        if (!transaction) transaction = std::make_shared<P2BTransactionInfo>();
        return transaction;
    };
    // Each tagged branch takes its own members and returns, so the full mapping below cannot touch
    // the rest of the payment. A fee answer, for example, changes surchrgeFee and leaves merchant
    // and transaction alone.
    if (hasTag(params, "TransactionFee")) {
        if (auto v = present(json, "surchargeFee")) surchrgeFee = plat::loose::textOf(*v);
        return;
    }
    if (hasTag(params, "P2bSendApprove")) {
        if (auto v = present(json, "netsTransactionId")) netsTransactionId = plat::loose::textOf(*v);
        // The tag is handed on with params, so the transaction can map the same partial answer its
        // own way; the full mapping passes null instead.
        transactionOrNew()->writeToObjectWithParams(json, params);
        return;
    }
    if (hasTag(params, "P2bSendAutheticate")) {
        transactionOrNew()->writeToObjectWithParams(json, params);
        return;
    }
    if (hasTag(params, "P2bInappvalidate") || hasTag(params, "InstoreValidateMerchant")) {
        if (auto v = present(json, "merchantInfo")) {
            if (!merchant) merchant = std::make_shared<P2BMerchantInfo>();
            // The existing merchant is updated in place: members the answer lacks keep their
            // values, and other holders of the record see the change.
            merchant->writeToObjectWithParams(*v, nullptr);
        }
        // An order the operator has paid already comes back with the payment that paid it;
        // any other transaction of the answer is not taken.
        if (auto v = present(json, "transactionInfo"); v && hasTag(params, "P2bInappvalidate")) {
            // Read into a scratch record first, so an unpaid answer leaves the live transaction
            // untouched. From a paid one only the status and the id are copied, and the amount and
            // other fields stay.
            P2BTransactionInfo answered;
            answered.writeToObjectWithParams(*v, nullptr);
            if (answered.isPaid() && !answered.tovanTransactionId.empty()) {
                transactionOrNew()->tovanTransactionStatus = answered.tovanTransactionStatus;
                transaction->tovanTransactionId = answered.tovanTransactionId;
            }
        }
        return;
    }
    if (hasTag(params, "P2bInappApprove")) {
        if (auto v = present(json, "transactionInfo")) transactionOrNew()->writeToObjectWithParams(*v, params);
        return;
    }
    // The full mapping.
    tovanPinRequired = false;
    if (auto v = present(json, "merchantInfo")) {
        if (!merchant) merchant = std::make_shared<P2BMerchantInfo>();
        merchant->writeToObjectWithParams(*v, nullptr);
    }
    if (auto v = present(json, "transactionInfo")) {
        auto t = transactionOrNew();
        t->writeToObjectWithParams(*v, nullptr);
        // Without both an amount and a time stamp the earlier settlement text stays. The values
        // are the transaction's own after the merge, so either may come from a previous answer.
        if (!t->amount.empty() && !t->transactionTimeStamp.empty()) {
            purchaseSettlementText = createPurchaseMessageFromTransctionAmountTransactionTimeStampAndTransactionStatus(
                Utils::convertCurrencyToLocale(plat::Decimal::fromString(t->amount)), t->transactionTimeStamp,
                t->tovanTransactionStatus);
        }
    }
    // Customer data is stored on the transaction too, and creates one when there is none.
    if (auto v = present(json, "customerInfo")) transactionOrNew()->writeToObjectWithParams(*v, nullptr);
    if (auto v = present(json, "authenticationInfo"); v && v->is_object()) {
        // The flag was cleared at the start of the full mapping, so an answer without an
        // authentication type, or with another one, turns the PIN off again.
        if (auto type = present(*v, "authenticationType")) tovanPinRequired = plat::loose::textOf(*type) == "TOVAN_PIN";
    }
    // Adds to the rows already kept; a second page extends the history instead of replacing it.
    if (auto v = present(json, "transactionList")) createDateWiseSortedArrayofDictionariesFromDataArray(*v);
    // Only fills a transaction that exists by now. It has to follow the transactionInfo and
    // customerInfo steps, which may create it, or the invoice data of a first answer would be
    // dropped.
    if (auto v = present(json, "invoiceInfo"); v && transaction) transaction->writeToObjectWithParams(*v, nullptr);
    if (auto v = present(json, "surchargeFee")) surchrgeFee = plat::loose::textOf(*v);
    if (auto v = present(json, "netsTransactionId")) netsTransactionId = plat::loose::textOf(*v);
    // Any text other than exactly "false" turns this on, and an absent member keeps the earlier
    // value.
    if (auto v = present(json, "secureValidationRequired")) secureValidationRequired = plat::loose::textOf(*v) != "false";
    if (present(json, "terminalUrl") && transaction) transaction->writeToObjectWithParams(json, nullptr);
    // A transaction id at the top level means the answer itself is the transaction. A new record
    // replaces the old one, dropping what the steps above wrote to it, while other holders of the
    // old record keep it unchanged.
    if (present(json, "tovanTransactionId")) {
        transaction = std::make_shared<P2BTransactionInfo>();
        transaction->writeToObjectWithParams(json, nullptr);
    }
    // Both members are required before the answer is read as a merchant. The new record replaces
    // the current one, so fields missing from the answer fall back to their defaults rather than
    // keeping old values.
    if (present(json, "saleUnitId") && present(json, "saleUnitName")) merchant = P2BMerchantInfo::merchantFromJson(json);
}

}  // namespace tovan
