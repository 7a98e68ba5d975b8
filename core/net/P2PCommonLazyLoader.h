#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/Response.h"
#include "core/net/ResponseInfo.h"

namespace tovan {

class PurchaseBMO;
class P2BTransactionBMO;
class P2PPaymentBMO;
class P2PPaymentManager;
class PeopleTransctionHistoryBMO;
class P2BMerchantSearchBMO;

// Pages one server list for one screen: refresh from the start, or the next page. The list
// type is fixed at creation: 1 purchases, 2 history of a sale unit, 5 due payments, 6
// archived payments, 7 latest transactions with people, 9 history with one person, 10
// merchant search; other types do nothing. Only the purchase list ends, on a page of 10 rows
// or fewer. At most one request per loader is under way: a call made while one is running
// is dropped, and its completion never runs. Main thread only.
class P2PCommonLazyLoader {
public:
    using Rows = std::vector<plat::Json>;
    using Extras = std::map<std::string, std::any>;
    using Params = std::map<std::string, std::any>;
    // (rows to show or nothing, the answer's status or nothing, extra values or nothing)
    using CompletionHandler = std::function<void(std::optional<Rows> rows, std::shared_ptr<ResponseInfo> info,
                                                 std::optional<Extras> extras)>;

    explicit P2PCommonLazyLoader(int64_t type);
    static std::shared_ptr<P2PCommonLazyLoader> initWithType(int64_t type);

    int64_t type() const { return type_; }
    // Type 1: the last page has been loaded. Types 7, 9 and 10: a request is under way.
    bool serverCallNotRequiredCheckerFlag = false;

    Rows fetchDataArray() const { return dataArray_; }
    std::shared_ptr<P2PPaymentBMO> getPaymentBMO() const { return paymentBMO_; }

    // param: type 2 the sale-unit id (std::string); types 9 and 10 a Params map ("user",
    // "P2BMerchanSearchtext"); other types none.
    void refreshTableWithParamAndCompletionHandler(const std::any& param, CompletionHandler completion);
    void updateTableWithParamAndCompletionHandler(const std::any& param, CompletionHandler completion);

    void updateMerchantTransactionsWithCompletionHandler(CompletionHandler completion);
    void refreshMerchantTransactionsWithCompletionHandler(CompletionHandler completion);
    void updateMerchantTransactionHistorytWithParamCompletionHandler(const std::string& saleUnitId,
                                                                    CompletionHandler completion);
    void refreshMerchantTransactionHistorytWithParamCompletionHandler(const std::string& saleUnitId,
                                                                     CompletionHandler completion);
    void updateDuePaymentWithCompletionHandler(CompletionHandler completion);
    void refreshDuePaymentListWithCompletionHandler(CompletionHandler completion);
    void updateArchivedPaymentListWithCompletionHandler(CompletionHandler completion);
    void refreshArchivedPaymentListWithCompletionHandler(CompletionHandler completion);
    void refreshLatestTranactionListWithCompletionHandler(CompletionHandler completion);
    void updatePeopleLatestTransactionListWithCompletionHandler(CompletionHandler completion);
    void refreshP2pTranactionHistoryWithCompletionHandler(const Params& params, CompletionHandler completion);
    void updateP2pTrasnactionHisoryWithCompletionHandler(const Params& params, CompletionHandler completion);
    void processPaymentListResponseWithHandler(const std::shared_ptr<Response>& response,
                                               const CompletionHandler& completion);
    void updateP2BMerchantSearchWithCompletionHandler(const Params& params, CompletionHandler completion);
    void refreshP2PMerchantSearchWithCompletionHandler(const Params& params, CompletionHandler completion);

    std::shared_ptr<P2PPaymentManager> p2pPeopleLatestTransaction() const { return peopleLatest_; }
    void setP2pPeopleLatestTransaction(std::shared_ptr<P2PPaymentManager> manager) { peopleLatest_ = std::move(manager); }
    std::shared_ptr<PeopleTransctionHistoryBMO> transactionHistory() const { return history_; }
    void setTransactionHistory(std::shared_ptr<PeopleTransctionHistoryBMO> bmo) { history_ = std::move(bmo); }

private:
    // Marks a request as under way; false (drop the call) when one already is.
    bool beginRequest();
    void endRequest();
    // The flag that marks a request as under way for this list type.
    bool& busyFlag();
    std::function<void(std::shared_ptr<Response>)> answer(
        std::function<void(const std::shared_ptr<Response>&)> handle);
    // The common answer: on success the list becomes rowsOf(answer) and goes to the screen with
    // the status; otherwise the screen gets no rows and the status.
    std::function<void(std::shared_ptr<Response>)> rowsAnswer(
        CompletionHandler completion, std::function<Rows(const std::shared_ptr<Response>&)> rowsOf);
    static std::shared_ptr<ResponseInfo> infoOf(const std::shared_ptr<Response>& response);

    int64_t type_;
    Rows dataArray_;
    bool isLoading_ = false;  // types 1, 2, 5 and 6; types 7, 9 and 10 use the flag above
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::shared_ptr<PurchaseBMO> purchaseBMO_;
    std::shared_ptr<P2BTransactionBMO> transactionBMO_;
    std::shared_ptr<P2PPaymentBMO> paymentBMO_;
    std::shared_ptr<P2PPaymentManager> peopleLatest_;
    std::shared_ptr<PeopleTransctionHistoryBMO> history_;
    std::shared_ptr<P2BMerchantSearchBMO> merchantSearch_;
};

}  // namespace tovan
