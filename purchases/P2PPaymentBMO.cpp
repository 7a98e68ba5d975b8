/*
 * Fetches one page of a payment list at a time and merges it into a single row list that other
 * holders share. Each load goes through loadFromIndex, which marks a request as under way;
 * writeToObjectWithParams then parks the reply instead of applying it, and the completion applies
 * it only on success. applyReply replaces or extends the rows depending on isDataRefreshNeeded, so
 * that flag must be right by the time the reply is applied.
 */
#include "purchases/P2PPaymentBMO.h"

#include "core/net/detail/PagedListRequest.h"
#include "merchant/P2BTransactionBMO.h"
#include "platform/base/LooseValue.h"

namespace tovan {

// Only picks index 0; the old rows go away because isDataRefreshNeeded is set, not because this
// method was called.
void P2PPaymentBMO::refreshDuePaymentListWithCompletionHandler(ResponseBlock completion) {
    loadDuePaymentListFromIndexWithCompletionHandler(0, std::move(completion));
}

void P2PPaymentBMO::loadDuePaymentListFromIndexWithCompletionHandler(int64_t index, ResponseBlock completion) {
    loadFromIndex("DUE_PAYMENT_LIST_URL", index, std::move(completion));
}

void P2PPaymentBMO::refreshArchivedPaymentListWithCompletionHandler(ResponseBlock completion) {
    loadArchivedPaymentListFromIndexWithCompletionHandler(0, std::move(completion));
}

void P2PPaymentBMO::loadArchivedPaymentListFromIndexWithCompletionHandler(int64_t index, ResponseBlock completion) {
    loadFromIndex("ARCHIVED_PAYMENT_LIST_URL", index, std::move(completion));
}

void P2PPaymentBMO::loadFromIndex(const char* endpointKey, int64_t index, ResponseBlock completion) {
    plat::Json page = {{"startIndex", index}};
    // Index 20 asks for 20 to 30.
    if (index + 10 != 0) page["endIndex"] = index + 10;
    // The completion holds this pointer, so the model outlives the request; the model must already
    // be owned by a shared_ptr.
    auto self = shared_from_this();
    // The reply is read into the model before its envelope is looked at; it is held until
    // then, so that an error answer to a first page does not empty the list the screen shows.
    requestUnderWay_ = true;
    pendingReply_.reset();
    detail::postListPage(detail::ListService::PersonToBusiness, endpointKey, {{"pageInfo", page}}, true, self,
                         [self, completion = std::move(completion)](std::shared_ptr<Response> response) {
                             self->requestUnderWay_ = false;
                             auto reply = std::move(self->pendingReply_);
                             // Moving from an optional leaves it engaged, so it is emptied
                             // explicitly.
                             self->pendingReply_.reset();
                             if (reply && response && response->isSuccess()) self->applyReply(*reply);
                             // Runs on failure too, and after the rows are updated, so the caller
                             // sees the new list.
                             if (completion) completion(response);
                         });
}

plat::Json P2PPaymentBMO::readObject(const plat::Json&) { return plat::Json::object(); }

void P2PPaymentBMO::writeToObjectWithParams(const plat::Json& json, const plat::Json&) {
    if (requestUnderWay_) {
        pendingReply_ = json;
        return;
    }
    applyReply(json);
}

namespace {

// The id a row is matched by: its transaction id, else its invoice id; which of the two.
std::pair<bool, std::string> matchKey(const P2BTransactionBMO& row) {
    if (!row.transaction) return {false, ""};
    if (!row.transaction->tovanTransactionId.empty()) return {true, row.transaction->tovanTransactionId};
    return {false, row.transaction->tovanInvoiceId};
}

}  // namespace

void P2PPaymentBMO::applyReply(const plat::Json& json) {
    if (!paymentArray) paymentArray = std::make_shared<Rows>();
    // Cleared in place rather than replaced by a new list, so holders of the shared pointer see
    // the change.
    if (isDataRefreshNeeded) paymentArray->clear();
    const plat::Json count = json.is_object() && json.contains("totalRequestCount") ? json["totalRequestCount"]
                                                                                     : plat::Json();
    totalRequestCount = std::to_string(count.is_null() ? 0 : plat::loose::integerValue(plat::loose::textOf(count)));
    for (const auto& element : detail::rowsOf(json, "transactions")) {
        transactionBMO = std::make_shared<P2BTransactionBMO>();
        transactionBMO->writeToObjectWithParams(element, nullptr);
        const auto key = matchKey(*transactionBMO);
        auto same = paymentArray->end();
        // An empty key must not match, or rows without ids would overwrite each other; they are
        // appended instead.
        if (!key.second.empty()) {
            same = std::find_if(paymentArray->begin(), paymentArray->end(), [&](const auto& held) {
                if (!held || !held->transaction) return false;
                const std::string& value =
                    key.first ? held->transaction->tovanTransactionId : held->transaction->tovanInvoiceId;
                return value == key.second;
            });
        }
        // Rows appended earlier in this loop are searched as well, so a repeat within one page
        // also merges. With 10 rows held, a page of 10 containing one known id gives 19.
        if (same != paymentArray->end()) *same = transactionBMO;
        else paymentArray->push_back(transactionBMO);
    }
    monthWiseGroupPaymentArray = paymentArray;
}

std::vector<plat::Json> P2PPaymentBMO::rowImages() const {
    std::vector<plat::Json> images;
    if (!paymentArray) return images;
    for (const auto& row : *paymentArray) {
        plat::Json image = plat::Json::object();
        if (row && row->transaction) {
            image["tovanTransactionId"] = row->transaction->tovanTransactionId;
            image["tovanInvoiceId"] = row->transaction->tovanInvoiceId;
        }
        // A row without a transaction still adds an empty object, which keeps image positions
        // equal to row positions.
        images.push_back(std::move(image));
    }
    return images;
}

}  // namespace tovan
