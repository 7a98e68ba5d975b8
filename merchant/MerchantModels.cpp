/*
 * Connects merchant classes to two lower-layer registries: a data handler class and a factory for
 * the history list source. Each source owns one transaction model that both its refresh and its
 * paging calls load into, so every page handed back is read from that shared model.
 */
#include "merchant/MerchantModels.h"

#include "core/net/P2PCommonLazyLoader.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/TransactionDataHandler.h"

namespace tovan {

namespace {

// Type 2: the transactions of one sale unit (param: its id), 50 at a time, grouped by month.
class SaleUnitHistorySource : public P2PLazyListSource {
public:
    void refresh(const std::any& param, PageBlock done) override {
        // The old history is dropped before the load from index 0; next() leaves it in place.
        bmo_->setTransactionHistoryContainerArray(std::nullopt);
        load(textOf(param), 0, std::move(done));
    }
    void next(const std::any& param, const Rows& held, PageBlock done) override {
        // The start index is the number of transactions held, not of rows: two months with 30 and
        // 20 entries give 50, so the next load asks for 50 to 100.
        int64_t count = 0;
        for (const auto& group : held) {
            if (!group.is_object()) continue;
            for (const auto& item : group.items()) {
                if (item.value().is_array()) count += static_cast<int64_t>(item.value().size());
            }
        }
        load(textOf(param), static_cast<int32_t>(count), std::move(done));
    }
    std::any model() const override { return bmo_; }

private:
    void load(const std::string& saleUnitId, int32_t from, PageBlock done) {
        // The callback holds its own reference, so the model outlives this source if the answer
        // comes late.
        auto bmo = bmo_;
        bmo_->loadTransactionHistoryForSalesUnitIdFromIndexToIndexWithCompletionHandler(
            saleUnitId, from, static_cast<int32_t>(from + 50u), [bmo, done = std::move(done)](std::shared_ptr<Response> response) {
                done(rowsPage(response, [&] { return bmo->datewiseGroupedTransactionArray; }));
            });
    }
    std::shared_ptr<P2BTransactionBMO> bmo_ = std::make_shared<P2BTransactionBMO>();
};

}  // namespace

void registerMerchantModels() {
    P2PDataHandlerFactory::registerTransactionDataHandlerClass<TransactionDataHandler>();
    P2PCommonLazyLoader::registerListSource(2, [] { return std::make_shared<SaleUnitHistorySource>(); });
}

}  // namespace tovan
