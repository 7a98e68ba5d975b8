#include "people/P2PPaymentManager.h"

#include <gtest/gtest.h>

#include "p2p/P2PPaymentInfo.h"
#include "people/P2pUser.h"
#include "people/PeopleTransctionHistoryBMO.h"
#include "platform/base/RunLoop.h"
#include "service/world/P2PLedger.h"
#include "tests/p2p/P2PFixture.h"
#include "tests/support/ServicePaths.h"

namespace tovan {
namespace {

using Rows = P2PPaymentManager::Rows;

std::shared_ptr<P2PPaymentInfo> row(const std::string& profileId, const std::string& name, const std::string& number) {
    auto r = std::make_shared<P2PPaymentInfo>();
    r->p2pUser = std::make_shared<P2pUser>();
    r->p2pUser->strProfileId = profileId;
    if (!name.empty()) r->p2pUser->strUserName = name;
    r->p2pUser->strMobileNumber = number;
    return r;
}

std::vector<std::string> names(const Rows& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r->p2pUser->strUserName.value_or(r->p2pUser->strMobileNumber.value_or("")));
    return out;
}

// A people row as the service sends it: the number encrypted under the session's payload key.
plat::Json user(const std::string& profileId, const std::string& first, const std::string& last,
                const std::string& number) {
    return {{"profileId", profileId}, {"name", last.empty() ? first : first + " " + last},
            {"mobileNumber", Utils::encryptData(number)}, {"category", "Received"}, {"type", "100"}, {"message", "Hei"}};
}

class P2PPaymentManagerTest : public test::P2PServiceTest {
protected:
    std::shared_ptr<P2PPaymentManager> manager = std::make_shared<P2PPaymentManager>();

    std::shared_ptr<Response> page(bool refresh) {
        return run<std::shared_ptr<Response>>([&](auto done) {
            if (refresh) manager->refreshLatestTrasnactionListWithCompletionHandler(done);
            else manager->fetchNextTransactionRecordWithCompletionHandler(done);
        });
    }
    std::pair<std::string, std::string> lastWindow() {
        const plat::Json body = plat::Json::parse(requestsAt(test::kRecentPeople).back().body);
        return {body["startIndex"], body["endIndex"]};
    }
    // Rows held without the server: the people a search runs over.
    void hold(Rows rows) { manager->latestTransactionArray = std::move(rows); }

    // One search step; the local matches it gave.
    Rows step(const std::string& text) {
        Rows local;
        manager->searchTransactionCompletionHandlerLocalWithtTransactionSearchServer(
            text, [&](Rows rows) { local = std::move(rows); },
            [this](Rows rows, std::shared_ptr<Response> response) {
                serverAnswers.push_back({std::move(rows), std::move(response)});
            });
        return local;
    }
    std::vector<std::pair<Rows, std::shared_ptr<Response>>> serverAnswers;

    // The search route answers these people, whatever is asked.
    void searchAnswers(plat::Json users) {
        service().setRoute(test::kRecentPeople, [users](const service::Request&) {
            return service::Reply::json(
                {{"responseInfo", {{"responseCode", "9000"}}}, {"result", {{"users", users}, {"total", "99"}}}});
        });
    }
};

// The demo user's people, page by page from the service's history: the first page asks 0 to
// 10, each next one from the rows held to that number plus 10.
TEST_F(P2PPaymentManagerTest, PagesTheServicesHistory) {
    ASSERT_TRUE(page(true)->isSuccess());
    EXPECT_EQ(lastWindow(), std::make_pair(std::string("0"), std::string("10")));
    const int64_t people = service::P2PLedger::kDemoHistoryPeople + 1;  // and Per, who asked for money
    EXPECT_EQ(manager->totalTransactionCount, people);
    EXPECT_GT(manager->totalUnreadCount, 0);
    ASSERT_EQ(manager->latestTransactionArray.size(), 11u);
    EXPECT_EQ(manager->latestTransactionArray[0]->transaction->strTransactionId, "R1001");  // newest first
    EXPECT_EQ(manager->latestTransactionArray[0]->unreadCount, 1);
    EXPECT_EQ(manager->latestTransactionArray[0]->p2pUser->strUserName, "Per Olsen");
    EXPECT_EQ(manager->latestTransactionArray[0]->p2pUser->strMobileNumber, kPer);
    EXPECT_EQ(manager->latestTransactionArray[0]->p2pUser->strProfileId, "2001");

    ASSERT_TRUE(page(false)->isSuccess());
    EXPECT_EQ(lastWindow(), std::make_pair(std::string("11"), std::string("21")));
    ASSERT_TRUE(page(false)->isSuccess());
    EXPECT_EQ(manager->latestTransactionArray.size(), static_cast<size_t>(people));
    int64_t unread = 0, waiting = 0;
    for (const auto& r : manager->latestTransactionArray) {
        unread += r->unreadCount;
        const auto& t = *r->transaction;
        waiting += t.strCategory == "Received" && t.strType == "300" && t.strTransactionStatus == "5";
    }
    EXPECT_EQ(unread, manager->totalUnreadCount);
    EXPECT_EQ(waiting, 4);  // Per's, Åse's, Emma's and Tiril's requests

    // A refresh replaces the rows with the first page again.
    ASSERT_TRUE(page(true)->isSuccess());
    EXPECT_EQ(manager->latestTransactionArray.size(), 11u);
    EXPECT_FALSE(manager->isDataRefreshNeeded);
}

// Opening a conversation reads what the person sent: the next refresh counts it no longer.
TEST_F(P2PPaymentManagerTest, OpeningAConversationReadsIt) {
    page(true);
    const int64_t unread = manager->totalUnreadCount;
    auto history = std::make_shared<PeopleTransctionHistoryBMO>();
    PeopleTransctionHistoryBMO::Params params{{"user", person(kPer, "Per Olsen", "2001")}};
    run<std::shared_ptr<Response>>([&](auto done) { history->refreshLatestTransactionListWithCompletionHandler(params, done); });
    page(true);
    EXPECT_EQ(manager->totalUnreadCount, unread - 1);
    EXPECT_EQ(manager->latestTransactionArray[0]->unreadCount, 0);
}

TEST_F(P2PPaymentManagerTest, NextPageStartsAtTheRowsHeld) {
    // Pages of 10 and 3 rows of 23: the pages asked are 0/10, 10/20, then 13/23.
    auto sizes = std::make_shared<std::vector<int>>(std::vector<int>{10, 3, 0});
    service().setRoute(test::kRecentPeople, [sizes](const service::Request&) {
        const int count = sizes->empty() ? 0 : sizes->front();
        if (!sizes->empty()) sizes->erase(sizes->begin());
        plat::Json users = plat::Json::array();
        for (int i = 0; i < count; ++i) users.push_back(user(std::to_string(3000 + i), "P", "", "40000000"));
        return service::Reply::json(
            {{"responseInfo", {{"responseCode", "9000"}}}, {"result", {{"users", users}, {"total", 23}}}});
    });
    page(true);
    page(false);
    EXPECT_EQ(lastWindow(), std::make_pair(std::string("10"), std::string("20")));
    page(false);
    EXPECT_EQ(lastWindow(), std::make_pair(std::string("13"), std::string("23")));
    EXPECT_EQ(manager->latestTransactionArray.size(), 13u);
    EXPECT_EQ(manager->totalTransactionCount, 23);
}

// A refresh that fails keeps the rows and counts it had, whether the service refused it (its
// body carries an empty list) or the transfer failed; the block gets the failure to show.
TEST_F(P2PPaymentManagerTest, AFailedRefreshKeepsTheList) {
    page(true);
    const int64_t total = manager->totalTransactionCount;
    const struct {
        const char* name;
        service::Reply reply;
        const char* code;
    } failures[] = {
        {"refused", service::Reply::json({{"responseInfo", {{"responseCode", "1000"}}}, {"result", {{"users", plat::Json::array()}}}}), "1000"},
        {"transfer", service::Reply::json({}, 500), ""},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.name);
        service().setCannedReply(test::kRecentPeople, f.reply);
        auto response = page(true);
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->isSuccess());
        EXPECT_EQ(response->responseInfo->responseCode, f.code);
        EXPECT_EQ(manager->latestTransactionArray.size(), 11u);
        EXPECT_EQ(manager->totalTransactionCount, total);
        EXPECT_FALSE(manager->isWebServiceprogress);
    }
    // A reply without "total" counts 0 people.
    service().setCannedReply(test::kRecentPeople, service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}, {"result", {{"users", plat::Json::array()}}}}));
    page(true);
    EXPECT_EQ(manager->totalTransactionCount, 0);
    EXPECT_TRUE(manager->latestTransactionArray.empty());
}

TEST_F(P2PPaymentManagerTest, AnOverlappingLoadIsIgnored) {
    int first = 0, second = 0;
    manager->refreshLatestTrasnactionListWithCompletionHandler([&](auto) { ++first; });
    manager->fetchNextTransactionRecordWithCompletionHandler([&](auto) { ++second; });
    manager->refreshLatestTrasnactionListWithCompletionHandler([&](auto) { ++second; });
    waitFor([&] { return first == 1; });
    EXPECT_EQ(second, 0);
    EXPECT_EQ(requestsTo(test::kRecentPeople), 1u);
    EXPECT_EQ(manager->latestTransactionArray.size(), 11u);  // the refresh's page, not appended to
}

TEST_F(P2PPaymentManagerTest, LocalSearchIgnoresCaseAndDiacritics) {
    hold({row("1", "Øystein Haugen", "48700000"), row("2", "Åse Lien", "98700001"), row("3", "Per Olsen", "41234567"),
          row("4", "", "45678901")});
    const struct {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"Øystein", {"Øystein Haugen"}},
        {"øYSTEIN", {"Øystein Haugen"}},
        {"Oystein", {"Øystein Haugen"}},
        {"Ostein", {}},  // folding drops marks, not letters
        {"ÅSE", {"Åse Lien"}},
        {"ase", {"Åse Lien"}},
        {"Øystein,Haugen", {"Øystein Haugen"}},  // a comma reads as a blank
        {"00000", {"Øystein Haugen"}},
        {"4567", {"Per Olsen", "45678901"}},
        {"e", {"Øystein Haugen", "Åse Lien", "Per Olsen"}},
        {"", {"Øystein Haugen", "Åse Lien", "Per Olsen", "45678901"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(step(c.text)), c.found) << c.text;
    EXPECT_EQ(names(step(P2PPaymentManager::kCancelSearch)).size(), 4u);
    EXPECT_FALSE(manager->searchTransactionArray);
}

// Only a name or an eight-character mobile number of two characters or more goes to the
// server, 1.5 s after the last step; every step starts the wait again.
TEST_F(P2PPaymentManagerTest, ServerSearchWaitsForAPauseInTyping) {
    hold({row("2101", "Øystein Haugen", "48700000")});
    searchAnswers(plat::Json::array());
    const struct {
        const char* text;
        bool sent;
    } cases[] = {{"Ø", false},        {"Øy", true},           {"Anne-Lise Ek", true}, {"41234567", true},
                 {"+4741234567", false}, {"31234567", false}, {"4123456", false},     {"a1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        service().clearRequestLog();
        step(c.text);
        plat::Clock::advance(P2PPaymentManager::kServerSearchDelay);
        if (c.sent) {
            waitFor([&] { return requestsTo(test::kRecentPeople) == 1; });
            EXPECT_EQ(plat::Json::parse(requestsAt(test::kRecentPeople)[0].body)["searchText"], c.text);
        } else {
            plat::RunLoop::main().drain();
            EXPECT_EQ(requestsTo(test::kRecentPeople), 0u);
        }
    }

    service().clearRequestLog();
    step("Øy");
    plat::Clock::advance(1.0);
    step("Øys");
    plat::Clock::advance(1.0);
    EXPECT_EQ(requestsTo(test::kRecentPeople), 0u);
    plat::Clock::advance(0.5);
    waitFor([&] { return requestsTo(test::kRecentPeople) == 1; });
    EXPECT_EQ(plat::Json::parse(requestsAt(test::kRecentPeople)[0].body)["searchText"], "Øys");
}

// Server hits replace the held row of the same profile at its place and add the others; an
// empty text then lists the whole open search, hits included; closing the search drops them.
TEST_F(P2PPaymentManagerTest, ServerHitsMergeByProfileId) {
    hold({row("2101", "Øystein Haugen", "48700000"), row("2102", "Øyvind Lie", "98700001")});
    searchAnswers({user("2102", "Øyvind", "Lie-Berg", "98700001"), user("4444", "Øydis", "Moe", "48700044"),
                   user("0", "Øyunn", "Ny", "48700045")});
    step("Øy");
    plat::Clock::advance(P2PPaymentManager::kServerSearchDelay);
    waitFor([&] { return serverAnswers.size() == 1; });
    EXPECT_TRUE(serverAnswers[0].second->isSuccess());
    EXPECT_EQ(names(serverAnswers[0].first),
              (std::vector<std::string>{"Øystein Haugen", "Øyvind Lie-Berg", "Øydis Moe", "Øyunn Ny"}));
    EXPECT_EQ(names(step("")).size(), 4u);
    EXPECT_EQ(manager->latestTransactionArray.size(), 2u);  // the people rows are untouched
    EXPECT_EQ(names(step(P2PPaymentManager::kCancelSearch)),
              (std::vector<std::string>{"Øystein Haugen", "Øyvind Lie"}));
    EXPECT_EQ(manager->totalTransactionCount, 0);  // a search reply's total is not the list's
}

// An answer for a text the field no longer shows is neither merged nor delivered: after a
// further step, and after the search was closed.
TEST_F(P2PPaymentManagerTest, ALateAnswerForAnOlderTextIsDropped) {
    hold({row("2101", "Øystein Haugen", "48700000")});
    searchAnswers({user("4444", "Øydis", "Moe", "48700044")});
    for (const char* next : {"Øyd", P2PPaymentManager::kCancelSearch}) {
        SCOPED_TRACE(next);
        service().clearRequestLog();
        step("Øy");
        plat::Clock::advance(P2PPaymentManager::kServerSearchDelay);  // the request is on its way
        step(next);
        waitFor([&] { return requestsTo(test::kRecentPeople) == 1; });
        EXPECT_TRUE(serverAnswers.empty());
        if (manager->searchTransactionArray) {
            EXPECT_EQ(manager->searchTransactionArray->size(), 1u);
        }
        step(P2PPaymentManager::kCancelSearch);
    }
    // The cancel token while the timer is armed sends nothing.
    service().clearRequestLog();
    step("Øy");
    step(P2PPaymentManager::kCancelSearch);
    plat::Clock::advance(P2PPaymentManager::kServerSearchDelay);
    plat::RunLoop::main().drain();
    EXPECT_EQ(requestsTo(test::kRecentPeople), 0u);
    EXPECT_TRUE(manager->shouldCallBack);
}

// A failed search still hands the local matches to the server block, with the failure.
TEST_F(P2PPaymentManagerTest, AFailedSearchHandsOnTheLocalMatches) {
    hold({row("2101", "Øystein Haugen", "48700000")});
    service().setCannedReply(test::kRecentPeople, service::Reply::json({}, 503));
    step("Øys");
    plat::Clock::advance(P2PPaymentManager::kServerSearchDelay);
    waitFor([&] { return serverAnswers.size() == 1; });
    EXPECT_EQ(names(serverAnswers[0].first), std::vector<std::string>{"Øystein Haugen"});
    EXPECT_EQ(serverAnswers[0].second->responseInfo->clientErrorCode, "CE_1000");
}

}  // namespace
}  // namespace tovan
