#include "people/PeopleModels.h"

#include "core/net/P2PCommonLazyLoader.h"
#include "people/P2PPaymentManager.h"
#include "people/PeopleTransctionHistoryBMO.h"

namespace tovan {

namespace {

// Type 7: the latest exchange with each person; the first page brings the totals.
class LatestPeopleSource : public P2PLazyListSource {
public:
    void refresh(const std::any&, PageBlock done) override {
        manager_->refreshLatestTrasnactionListWithCompletionHandler([done](std::shared_ptr<Response> response) {
            Page page = rowsPage(response, [&] {
                return std::static_pointer_cast<P2PPaymentManager>(response->result)->latestTransactionArray;
            });
            if (page.shown) {
                auto result = std::static_pointer_cast<P2PPaymentManager>(response->result);
                page.extras = Extras{{"total", std::to_string(result->totalTransactionCount)},
                                     {"totalUnreadCount", std::to_string(result->totalUnreadCount)}};
            }
            done(std::move(page));
        });
    }
    void next(const std::any&, const Rows&, PageBlock done) override {
        manager_->fetchNextTransactionRecordWithCompletionHandler([done](std::shared_ptr<Response> response) {
            done(rowsPage(response, [&] {
                return std::static_pointer_cast<P2PPaymentManager>(response->result)->latestTransactionArray;
            }));
        });
    }
    std::any model() const override { return manager_; }

private:
    std::shared_ptr<P2PPaymentManager> manager_ = std::make_shared<P2PPaymentManager>();
};

// Type 9: the payments and messages with one person.
class ConversationSource : public P2PLazyListSource {
public:
    void refresh(const std::any& param, PageBlock done) override {
        history_->refreshLatestTransactionListWithCompletionHandler(paramsOf(param), rowsAnswer(std::move(done)));
    }
    void next(const std::any& param, const Rows&, PageBlock done) override {
        history_->fetchNextTransactionRecordWithCompletionHandler(paramsOf(param), rowsAnswer(std::move(done)));
    }
    std::any model() const override { return history_; }

private:
    static std::function<void(std::shared_ptr<Response>)> rowsAnswer(PageBlock done) {
        return [done = std::move(done)](std::shared_ptr<Response> response) {
            done(rowsPage(response, [&] {
                return std::static_pointer_cast<PeopleTransctionHistoryBMO>(response->result)->transactionHistory;
            }));
        };
    }
    std::shared_ptr<PeopleTransctionHistoryBMO> history_ = std::make_shared<PeopleTransctionHistoryBMO>();
};

}  // namespace

void registerPeopleModels() {
    P2PCommonLazyLoader::registerListSource(7, [] { return std::make_shared<LatestPeopleSource>(); });
    P2PCommonLazyLoader::registerListSource(9, [] { return std::make_shared<ConversationSource>(); });
}

}  // namespace tovan
