/*
 * Gives the paging loader two list sources, one over the people with their latest exchange and one
 * over the conversation with a single person. A source owns its model, passes refresh and next on
 * to it, and turns the model's list into JSON rows when the answer comes. The rows handed on
 * picture the model's entire list, not just the part fetched last. registerPeopleModels ties a
 * factory for each source to its type number.
 */
#include "people/PeopleModels.h"

#include "core/net/P2PCommonLazyLoader.h"
#include "p2p/P2PPaymentInfo.h"
#include "people/P2PPaymentManager.h"
#include "people/P2pUser.h"
#include "people/PeopleTransctionHistoryBMO.h"

namespace tovan {

namespace {

using Rows = P2PLazyListSource::Rows;

// Both sources build their rows here, so a people row and a conversation row carry a transaction
// under the same keys.
plat::Json transactionImage(const P2pTransactionInfo& t) {
    return {{"category", t.strCategory},         {"type", t.strType},
            {"transactionId", t.strTransactionId}, {"transactionStatus", t.strTransactionStatus},
            {"transactionAmount", t.strTransactionAmount}, {"message", t.strMessage},
            {"dateTime", t.strdateTime}};
}

// The loader's JSON image of the people rows: the person, the preview and the latest exchange.
Rows peopleImage(const P2PPaymentManager::Rows& rows) {
    Rows out;
    for (const auto& row : rows) {
        if (!row) continue;
        const P2pUser* person = row->p2pUser.get();
        // The transaction's fields come first and the person's are added to the same object; a row
        // without a transaction starts from an empty object and still appears.
        plat::Json image = row->transaction ? transactionImage(*row->transaction) : plat::Json::object();
        image["profileId"] = person ? person->strProfileId.value_or("") : "";
        image["userName"] = person ? person->strUserName.value_or("") : "";
        image["mobileNumber"] = person ? person->strMobileNumber.value_or("") : "";
        image["unreadCount"] = row->unreadCount;
        image["transactionSettlementText"] = row->transactionSettlementText;
        out.push_back(std::move(image));
    }
    return out;
}

// The loader's JSON image of the day sections: {day: [rows]}, oldest day first.
Rows sectionsImage(const std::shared_ptr<PeopleTransctionHistoryBMO::Sections>& sections) {
    Rows out;
    // Before the first reply the model has no section list at all, which reads here as no rows.
    if (!sections) return out;
    for (const auto& section : *sections) {
        plat::Json rows = plat::Json::array();
        for (const auto& row : section.rows) rows.push_back(transactionImage(*row));
        out.push_back({{section.day, std::move(rows)}});
    }
    return out;
}

// Type 7: the latest exchange with each person; the first page brings the totals.
class LatestPeopleSource : public P2PLazyListSource {
public:
    void refresh(const std::any&, PageBlock done) override {
        // The callback holds the manager itself, so the model lives until the answer is in, even
        // if this source is dropped meanwhile.
        manager_->refreshLatestTrasnactionListWithCompletionHandler([manager = manager_, done](std::shared_ptr<Response> response) {
            Page page = rowsPage(response, [&] { return peopleImage(manager->latestTransactionArray); });
            // The totals are read from the manager after its answer and go out as text, because
            // Extras values are looked up by their exact type.
            if (page.shown) {
                page.extras = Extras{{"total", std::to_string(manager->totalTransactionCount)},
                                     {"totalUnreadCount", std::to_string(manager->totalUnreadCount)}};
            }
            done(std::move(page));
        });
    }
    // The rows already shown are ignored: the manager keeps its own place in the paging.
    void next(const std::any&, const Rows&, PageBlock done) override {
        manager_->fetchNextTransactionRecordWithCompletionHandler([manager = manager_, done](std::shared_ptr<Response> response) {
            done(rowsPage(response, [&] { return peopleImage(manager->latestTransactionArray); }));
        });
    }
    // Hands out the model behind the JSON, so a screen can work on the real row objects instead of
    // their image.
    std::any model() const override { return manager_; }

private:
    std::shared_ptr<P2PPaymentManager> manager_ = std::make_shared<P2PPaymentManager>();
};

// Type 9: the payments and messages with one person, by day.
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
    std::function<void(std::shared_ptr<Response>)> rowsAnswer(PageBlock done) const {
        return [history = history_, done = std::move(done)](std::shared_ptr<Response> response) {
            done(rowsPage(response, [&] { return sectionsImage(history->transactionHistory); }));
        };
    }
    std::shared_ptr<PeopleTransctionHistoryBMO> history_ = std::make_shared<PeopleTransctionHistoryBMO>();
};

}  // namespace

// A factory call makes a new source with a new model, so paging state is not shared between two
// sources.
void registerPeopleModels() {
    P2PCommonLazyLoader::registerListSource(7, [] { return std::make_shared<LatestPeopleSource>(); });
    P2PCommonLazyLoader::registerListSource(9, [] { return std::make_shared<ConversationSource>(); });
}

}  // namespace tovan
