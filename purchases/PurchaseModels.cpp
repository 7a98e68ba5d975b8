/*
 * Supplies the paging loader with the rows of four list types, each through a source that owns its
 * data model. A source's refresh asks the model for a first page and next asks for more; answer()
 * wraps the loader's block in a callback that turns the model's response into a Page. The purchase
 * source joins new rows to the held ones itself, while the payment and merchant sources read the
 * whole list from a model. registerPurchaseModels ties each type number to a factory, so the
 * registration must run before a loader of that type is made.
 */
#include "purchases/PurchaseModels.h"

#include "core/net/P2PCommonLazyLoader.h"
#include "merchant/P2BMerchantInfo.h"
#include "purchases/P2BMerchantSearchBMO.h"
#include "purchases/P2PPaymentBMO.h"
#include "purchases/PurchaseBMO.h"

namespace tovan {

namespace {

// A total that divides evenly costs one more request: after 22 purchases in two full pages, the
// third comes with 0 rows, and 0 < 11 marks the end.
constexpr size_t kShortPage = 11;  // a purchase page of fewer rows is the last one

// Type 1: the purchases, 11 at a time, until a short page.
class PurchaseSource : public P2PLazyListSource {
public:
    void refresh(const std::any&, PageBlock done) override {
        // Nothing is held over on a refresh, so the answer's rows alone make up the list.
        bmo_->refreshPurchaseListWithCompletionHandler(answer({}, std::move(done)));
    }
    void next(const std::any&, const Rows& held, PageBlock done) override {
        // The count of held rows is the index to go on from: two full pages held give 22.
        bmo_->loadPurchaseListFromIndexWithCompletionHandler(static_cast<int64_t>(held.size()), answer(held, std::move(done)));
    }
    std::any model() const override { return bmo_; }

private:
    // The page follows the rows held before it.
    static PurchaseBMO::ResponseBlock answer(Rows held, PageBlock done) {
        // The callback owns its copies of the rows and the block, because the answer can come
        // after next() has returned and its references are gone.
        return [held = std::move(held), done = std::move(done)](std::shared_ptr<Response> response) {
            // Set only inside the lambda below: if rowsPage does not run it, lastPage stays unset
            // instead of claiming more rows or an end.
            std::optional<bool> ended;
            Page page = rowsPage(response, [&] {
                const Rows& rows = std::static_pointer_cast<PurchaseBMO>(response->result)->pageRows;
                // Judged on the new page alone, not on the joined list: 22 held and 5 new give 27
                // rows and an end.
                ended = rows.size() < kShortPage;
                Rows all = held;
                all.insert(all.end(), rows.begin(), rows.end());
                return all;
            });
            page.lastPage = ended;
            done(std::move(page));
        };
    }
    std::shared_ptr<PurchaseBMO> bmo_ = std::make_shared<PurchaseBMO>();
};

// Types 5 and 6: due or archived payments with the count of waiting requests. The rows the
// screen works on are the model's own list (getPaymentBMO()->paymentArray), which the loader's
// rows mirror one for one.
class PaymentListSource : public P2PLazyListSource {
public:
    explicit PaymentListSource(bool archived) : archived_(archived) {}
    void refresh(const std::any&, PageBlock done) override {
        // One model serves both calls, so each sets the flag anew; otherwise a refresh after a
        // next() would still run with false.
        bmo_->setIsDataRefreshNeeded(true);
        if (archived_) bmo_->refreshArchivedPaymentListWithCompletionHandler(answer(std::move(done)));
        else bmo_->refreshDuePaymentListWithCompletionHandler(answer(std::move(done)));
    }
    void next(const std::any&, const Rows& held, PageBlock done) override {
        bmo_->setIsDataRefreshNeeded(false);
        const auto from = static_cast<int64_t>(held.size());
        if (archived_) bmo_->loadArchivedPaymentListFromIndexWithCompletionHandler(from, answer(std::move(done)));
        else bmo_->loadDuePaymentListFromIndexWithCompletionHandler(from, answer(std::move(done)));
    }
    std::any model() const override { return bmo_; }

private:
    static P2PPaymentBMO::ResponseBlock answer(PageBlock done) {
        return [done = std::move(done)](std::shared_ptr<Response> response) {
            Page page;
            page.info = infoOf(response);
            // On failure kept, shown and extras stay unset and the page carries just its info,
            // which differs from a successful answer with an empty list.
            if (response && response->isSuccess()) {
                auto result = std::static_pointer_cast<P2PPaymentBMO>(response->result);
                page.kept = result->rowImages();
                page.shown = page.kept;
                page.extras = Extras{{"totalRequestCount", result->totalRequestCount}};
            }
            done(std::move(page));
        };
    }
    bool archived_;
    std::shared_ptr<P2PPaymentBMO> bmo_ = std::make_shared<P2PPaymentBMO>();
};

// Type 10: the merchants found so far go to the screen whatever the answer; the screen reads
// them from the model handed on under "MerchantSearchValue".
class MerchantSearchSource : public P2PLazyListSource {
public:
    void refresh(const std::any& param, PageBlock done) override {
        bmo_->refreshP2BMerchantWithCompletionHandler(paramsOf(param), answer(std::move(done)));
    }
    void next(const std::any& param, const Rows&, PageBlock done) override {
        // The held rows are not passed on: the model is asked for its next record without an
        // index, so refresh and next must use the same model.
        bmo_->fetchNextRecordWithCompletionHandler(paramsOf(param), answer(std::move(done)));
    }
    std::any model() const override { return bmo_; }

private:
    P2BMerchantSearchBMO::ResponseBlock answer(PageBlock done) const {
        // Captures the model itself, not the source, so it lives until the answer has been
        // handled.
        return [bmo = bmo_, done = std::move(done)](std::shared_ptr<Response> response) {
            Page page;
            page.info = infoOf(response);
            // Set before the loop so that a missing merchantList gives an empty list to show, not
            // an unset one.
            page.shown = Rows{};
            for (const auto& merchant : bmo->merchantList.value_or(P2BMerchantSearchBMO::MerchantList{})) {
                page.shown->push_back({{"saleUnitId", merchant->saleUnitId.value_or("")},
                                       {"saleUnitName", merchant->saleUnitName.value_or("")}});
            }
            page.extras = Extras{{"MerchantSearchValue", bmo}};
            done(std::move(page));
        };
    }
    std::shared_ptr<P2BMerchantSearchBMO> bmo_ = std::make_shared<P2BMerchantSearchBMO>();
};

}  // namespace

void registerPurchaseModels() {
    // A factory and not an instance: each call builds a source with a model of its own, so two
    // loaders of one type do not mix their rows.
    P2PCommonLazyLoader::registerListSource(1, [] { return std::make_shared<PurchaseSource>(); });
    P2PCommonLazyLoader::registerListSource(5, [] { return std::make_shared<PaymentListSource>(false); });
    P2PCommonLazyLoader::registerListSource(6, [] { return std::make_shared<PaymentListSource>(true); });
    P2PCommonLazyLoader::registerListSource(10, [] { return std::make_shared<MerchantSearchSource>(); });
}

}  // namespace tovan
