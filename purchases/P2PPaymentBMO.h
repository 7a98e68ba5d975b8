#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/net/Response.h"
#include "core/net/iSerializableProtocol.h"

namespace tovan {

class P2BTransactionBMO;

// The merchant payments that wait for the user (the due list: payment requests, e-commerce
// requests and invoices), or those the user removed (the archived list), a page at a time,
// with the number of waiting requests. Main thread only.
class P2PPaymentBMO : public iSerializableProtocol, public std::enable_shared_from_this<P2PPaymentBMO> {
public:
    using ResponseBlock = std::function<void(std::shared_ptr<Response>)>;
    using Rows = std::vector<std::shared_ptr<P2BTransactionBMO>>;
    using SharedRows = std::shared_ptr<Rows>;

    // Every row read so far. One list object, shared with whoever holds it (the paging loader,
    // the due screen): a row taken out there is gone here too. None before the first reply.
    SharedRows paymentArray;
    // The list handed to the loader's caller: the very same object as paymentArray.
    SharedRows monthWiseGroupPaymentArray;
    // Waiting requests on the server, as decimal text ("0" when the reply has none).
    std::string totalRequestCount;
    // YES: the next reply replaces every row (a first page); NO: it adds to them.
    bool isDataRefreshNeeded = false;
    std::shared_ptr<P2BTransactionBMO> transactionBMO;

    void setPaymentArray(SharedRows rows) { paymentArray = std::move(rows); }
    void setMonthWiseGroupPaymentArray(SharedRows rows) { monthWiseGroupPaymentArray = std::move(rows); }
    void setTotalRequestCount(std::string count) { totalRequestCount = std::move(count); }
    void setIsDataRefreshNeeded(bool needed) { isDataRefreshNeeded = needed; }
    void setTransactionBMO(std::shared_ptr<P2BTransactionBMO> row) { transactionBMO = std::move(row); }

    // Rows 0 to 10, and `index` to `index` + 10. A reply changes the rows only when it reports
    // success: an error answer leaves the rows and the count as they were.
    void refreshDuePaymentListWithCompletionHandler(ResponseBlock completion);
    void loadDuePaymentListFromIndexWithCompletionHandler(int64_t index, ResponseBlock completion);
    void refreshArchivedPaymentListWithCompletionHandler(ResponseBlock completion);
    void loadArchivedPaymentListFromIndexWithCompletionHandler(int64_t index, ResponseBlock completion);

    plat::Json readObject(const plat::Json& params) override;
    // Reads a reply and applies it at once (see applyReply).
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;
    // Applies a reply: a first page replaces the rows, a row of a known transaction id (an
    // invoice: invoice id) replaces that row in place, any other is appended; the count
    // becomes the reply's.
    void applyReply(const plat::Json& json);

    // The rows as the paging loader keeps them: one entry per row with its ids.
    std::vector<plat::Json> rowImages() const;

private:
    void loadFromIndex(const char* endpointKey, int64_t index, ResponseBlock completion);
    // The reply of the request under way, applied once its envelope reports success.
    std::optional<plat::Json> pendingReply_;
    bool requestUnderWay_ = false;
};

}  // namespace tovan
