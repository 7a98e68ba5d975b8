#include "core/net/P2PCommonLazyLoader.h"

#include "merchant/P2BTransactionBMO.h"
#include "people/P2PPaymentManager.h"
#include "people/PeopleTransctionHistoryBMO.h"
#include "purchases/P2BMerchantSearchBMO.h"
#include "purchases/P2PPaymentBMO.h"
#include "purchases/PurchaseBMO.h"

namespace tovan {

namespace {

constexpr size_t kShortPage = 11;  // a purchase page of fewer rows is the last one

P2PCommonLazyLoader::Params paramsOf(const std::any& param) {
    if (const auto* map = std::any_cast<P2PCommonLazyLoader::Params>(&param)) return *map;
    return {};
}

std::string textOf(const std::any& param) {
    if (const auto* text = std::any_cast<std::string>(&param)) return *text;
    return {};
}

}  // namespace

P2PCommonLazyLoader::P2PCommonLazyLoader(int64_t type) : type_(type) {}

std::shared_ptr<P2PCommonLazyLoader> P2PCommonLazyLoader::initWithType(int64_t type) {
    return std::make_shared<P2PCommonLazyLoader>(type);
}

std::shared_ptr<ResponseInfo> P2PCommonLazyLoader::infoOf(const std::shared_ptr<Response>& response) {
    return response ? response->responseInfo : nullptr;
}

bool& P2PCommonLazyLoader::busyFlag() {
    return (type_ == 7 || type_ == 9 || type_ == 10) ? serverCallNotRequiredCheckerFlag : isLoading_;
}

bool P2PCommonLazyLoader::beginRequest() {
    bool& busy = busyFlag();
    if (busy) return false;
    busy = true;
    return true;
}

void P2PCommonLazyLoader::endRequest() { busyFlag() = false; }

std::function<void(std::shared_ptr<Response>)> P2PCommonLazyLoader::answer(
    std::function<void(const std::shared_ptr<Response>&)> handle) {
    // The answer is handled only while the loader lives, after the busy mark is cleared.
    return [this, alive = std::weak_ptr<bool>(alive_), handle = std::move(handle)](std::shared_ptr<Response> response) {
        if (alive.expired()) return;
        endRequest();
        handle(response);
    };
}

std::function<void(std::shared_ptr<Response>)> P2PCommonLazyLoader::rowsAnswer(
    CompletionHandler completion, std::function<Rows(const std::shared_ptr<Response>&)> rowsOf) {
    return answer([this, completion = std::move(completion), rowsOf = std::move(rowsOf)](
                      const std::shared_ptr<Response>& response) {
        if (response && response->isSuccess()) {
            dataArray_ = rowsOf(response);
            if (completion) completion(dataArray_, infoOf(response), std::nullopt);
        } else if (completion) {
            completion(std::nullopt, infoOf(response), std::nullopt);
        }
    });
}

void P2PCommonLazyLoader::refreshTableWithParamAndCompletionHandler(const std::any& param,
                                                                   CompletionHandler completion) {
    switch (type_) {
        case 1: refreshMerchantTransactionsWithCompletionHandler(std::move(completion)); break;
        case 2: refreshMerchantTransactionHistorytWithParamCompletionHandler(textOf(param), std::move(completion)); break;
        case 5: refreshDuePaymentListWithCompletionHandler(std::move(completion)); break;
        case 6: refreshArchivedPaymentListWithCompletionHandler(std::move(completion)); break;
        case 7: refreshLatestTranactionListWithCompletionHandler(std::move(completion)); break;
        case 9: refreshP2pTranactionHistoryWithCompletionHandler(paramsOf(param), std::move(completion)); break;
        case 10: refreshP2PMerchantSearchWithCompletionHandler(paramsOf(param), std::move(completion)); break;
        default: break;
    }
}

void P2PCommonLazyLoader::updateTableWithParamAndCompletionHandler(const std::any& param,
                                                                  CompletionHandler completion) {
    switch (type_) {
        case 1: updateMerchantTransactionsWithCompletionHandler(std::move(completion)); break;
        case 2: updateMerchantTransactionHistorytWithParamCompletionHandler(textOf(param), std::move(completion)); break;
        case 5: updateDuePaymentWithCompletionHandler(std::move(completion)); break;
        case 6: updateArchivedPaymentListWithCompletionHandler(std::move(completion)); break;
        case 7: updatePeopleLatestTransactionListWithCompletionHandler(std::move(completion)); break;
        case 9: updateP2pTrasnactionHisoryWithCompletionHandler(paramsOf(param), std::move(completion)); break;
        case 10: updateP2BMerchantSearchWithCompletionHandler(paramsOf(param), std::move(completion)); break;
        default: break;
    }
}

// Type 1.

void P2PCommonLazyLoader::refreshMerchantTransactionsWithCompletionHandler(CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!purchaseBMO_) purchaseBMO_ = std::make_shared<PurchaseBMO>();
    purchaseBMO_->refreshPurchaseListWithCompletionHandler(
        rowsAnswer(std::move(completion), [this](const std::shared_ptr<Response>& response) {
            const Rows& page = std::static_pointer_cast<PurchaseBMO>(response->result)->allPurchaseArray;
            serverCallNotRequiredCheckerFlag = page.size() < kShortPage;
            return page;
        }));
}

void P2PCommonLazyLoader::updateMerchantTransactionsWithCompletionHandler(CompletionHandler completion) {
    if (serverCallNotRequiredCheckerFlag) {
        if (completion) completion(std::nullopt, nullptr, std::nullopt);
        return;
    }
    if (!beginRequest()) return;
    if (!purchaseBMO_) purchaseBMO_ = std::make_shared<PurchaseBMO>();
    purchaseBMO_->loadPurchaseListFromIndexWithCompletionHandler(
        static_cast<int64_t>(dataArray_.size()),
        rowsAnswer(std::move(completion), [this](const std::shared_ptr<Response>& response) {
            const Rows& page = std::static_pointer_cast<PurchaseBMO>(response->result)->allPurchaseArray;
            serverCallNotRequiredCheckerFlag = page.size() < kShortPage;
            Rows rows = std::move(dataArray_);  // reassigned from the result at once
            rows.insert(rows.end(), page.begin(), page.end());
            return rows;
        }));
}

// Type 2.

void P2PCommonLazyLoader::refreshMerchantTransactionHistorytWithParamCompletionHandler(const std::string& saleUnitId,
                                                                                      CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!transactionBMO_) transactionBMO_ = std::make_shared<P2BTransactionBMO>();
    transactionBMO_->setTransactionHistoryContainerArray(std::nullopt);
    transactionBMO_->loadTransactionHistoryForSalesUnitIdFromIndexToIndexWithCompletionHandler(
        saleUnitId, 0, 50, rowsAnswer(std::move(completion), [this](const std::shared_ptr<Response>&) {
            return transactionBMO_->datewiseGroupedTransactionArray;
        }));
}

void P2PCommonLazyLoader::updateMerchantTransactionHistorytWithParamCompletionHandler(const std::string& saleUnitId,
                                                                                     CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!transactionBMO_) transactionBMO_ = std::make_shared<P2BTransactionBMO>();
    int64_t held = 0;
    for (const auto& group : dataArray_) {
        if (!group.is_object()) continue;
        for (const auto& [label, rows] : group.items()) {
            if (rows.is_array()) held += static_cast<int64_t>(rows.size());
        }
    }
    const auto from = static_cast<int32_t>(held);
    transactionBMO_->loadTransactionHistoryForSalesUnitIdFromIndexToIndexWithCompletionHandler(
        saleUnitId, from, static_cast<int32_t>(from + 50u),
        rowsAnswer(std::move(completion), [this](const std::shared_ptr<Response>&) {
            return transactionBMO_->datewiseGroupedTransactionArray;
        }));
}

// Types 5 and 6.

void P2PCommonLazyLoader::processPaymentListResponseWithHandler(const std::shared_ptr<Response>& response,
                                                               const CompletionHandler& completion) {
    if (response && response->isSuccess()) {
        auto result = std::static_pointer_cast<P2PPaymentBMO>(response->result);
        dataArray_ = result->paymentArray;
        Extras extras;
        if (result->totalRequestCount) extras["totalRequestCount"] = *result->totalRequestCount;
        if (completion) completion(result->monthWiseGroupPaymentArray, infoOf(response), std::move(extras));
    } else if (completion) {
        completion(std::nullopt, infoOf(response), std::nullopt);
    }
}

void P2PCommonLazyLoader::refreshDuePaymentListWithCompletionHandler(CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!paymentBMO_) paymentBMO_ = std::make_shared<P2PPaymentBMO>();
    paymentBMO_->setIsDataRefreshNeeded(true);
    paymentBMO_->refreshDuePaymentListWithCompletionHandler(
        answer([this, completion](const std::shared_ptr<Response>& response) { processPaymentListResponseWithHandler(response, completion); }));
}

void P2PCommonLazyLoader::updateDuePaymentWithCompletionHandler(CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!paymentBMO_) paymentBMO_ = std::make_shared<P2PPaymentBMO>();
    paymentBMO_->setIsDataRefreshNeeded(false);
    paymentBMO_->loadDuePaymentListFromIndexWithCompletionHandler(
        static_cast<int64_t>(dataArray_.size()),
        answer([this, completion](const std::shared_ptr<Response>& response) { processPaymentListResponseWithHandler(response, completion); }));
}

void P2PCommonLazyLoader::refreshArchivedPaymentListWithCompletionHandler(CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!paymentBMO_) paymentBMO_ = std::make_shared<P2PPaymentBMO>();
    paymentBMO_->setIsDataRefreshNeeded(true);
    paymentBMO_->refreshArchivedPaymentListWithCompletionHandler(
        answer([this, completion](const std::shared_ptr<Response>& response) { processPaymentListResponseWithHandler(response, completion); }));
}

void P2PCommonLazyLoader::updateArchivedPaymentListWithCompletionHandler(CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!paymentBMO_) paymentBMO_ = std::make_shared<P2PPaymentBMO>();
    paymentBMO_->setIsDataRefreshNeeded(false);
    paymentBMO_->loadArchivedPaymentListFromIndexWithCompletionHandler(
        static_cast<int64_t>(dataArray_.size()),
        answer([this, completion](const std::shared_ptr<Response>& response) { processPaymentListResponseWithHandler(response, completion); }));
}

// Type 7.

void P2PCommonLazyLoader::refreshLatestTranactionListWithCompletionHandler(CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!peopleLatest_) peopleLatest_ = std::make_shared<P2PPaymentManager>();
    peopleLatest_->refreshLatestTrasnactionListWithCompletionHandler(answer([this, completion](const std::shared_ptr<Response>& response) {
        if (response && response->isSuccess()) {
            auto result = std::static_pointer_cast<P2PPaymentManager>(response->result);
            dataArray_ = result->latestTransactionArray;
            Extras extras{{"total", std::to_string(result->totalTransactionCount)},
                          {"totalUnreadCount", std::to_string(result->totalUnreadCount)}};
            if (completion) completion(dataArray_, infoOf(response), std::move(extras));
        } else if (completion) {
            completion(std::nullopt, infoOf(response), std::nullopt);
        }
    }));
}

void P2PCommonLazyLoader::updatePeopleLatestTransactionListWithCompletionHandler(CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!peopleLatest_) peopleLatest_ = std::make_shared<P2PPaymentManager>();
    peopleLatest_->fetchNextTransactionRecordWithCompletionHandler(
        rowsAnswer(std::move(completion), [](const std::shared_ptr<Response>& response) {
            return std::static_pointer_cast<P2PPaymentManager>(response->result)->latestTransactionArray;
        }));
}

// Type 9.

void P2PCommonLazyLoader::refreshP2pTranactionHistoryWithCompletionHandler(const Params& params,
                                                                          CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!history_) history_ = std::make_shared<PeopleTransctionHistoryBMO>();
    history_->refreshLatestTransactionListWithCompletionHandler(
        params, rowsAnswer(std::move(completion), [](const std::shared_ptr<Response>& response) {
            return std::static_pointer_cast<PeopleTransctionHistoryBMO>(response->result)->transactionHistory;
        }));
}

void P2PCommonLazyLoader::updateP2pTrasnactionHisoryWithCompletionHandler(const Params& params,
                                                                         CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!history_) history_ = std::make_shared<PeopleTransctionHistoryBMO>();
    history_->fetchNextTransactionRecordWithCompletionHandler(
        params, rowsAnswer(std::move(completion), [](const std::shared_ptr<Response>& response) {
            return std::static_pointer_cast<PeopleTransctionHistoryBMO>(response->result)->transactionHistory;
        }));
}

// Type 10: the current merchant list goes to the screen whatever the answer.

void P2PCommonLazyLoader::refreshP2PMerchantSearchWithCompletionHandler(const Params& params,
                                                                       CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!merchantSearch_) merchantSearch_ = std::make_shared<P2BMerchantSearchBMO>();
    merchantSearch_->refreshP2BMerchantWithCompletionHandler(params, answer([this, completion](const std::shared_ptr<Response>& response) {
        if (completion) {
            completion(merchantSearch_->merchantList, infoOf(response),
                       Extras{{"MerchantSearchValue", merchantSearch_}});
        }
    }));
}

void P2PCommonLazyLoader::updateP2BMerchantSearchWithCompletionHandler(const Params& params,
                                                                      CompletionHandler completion) {
    if (!beginRequest()) return;
    if (!merchantSearch_) merchantSearch_ = std::make_shared<P2BMerchantSearchBMO>();
    merchantSearch_->fetchNextRecordWithCompletionHandler(params, answer([this, completion](const std::shared_ptr<Response>& response) {
        if (completion) {
            completion(merchantSearch_->merchantList, infoOf(response),
                       Extras{{"MerchantSearchValue", merchantSearch_}});
        }
    }));
}

}  // namespace tovan
