// Money for a group's settlement moves only as the operator's settlement rows say: the row's
// payer pays its receiver the row's amount once, its receiver (or the group's admin for them)
// asks the payer for it once; a member with a share that is not settled stays in the group;
// and the rows are as few as the balances allow, every balance ending at exactly zero.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "service/world/GroupLedger.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "service/routes/P2PRoutes.h"
#include "tests/support/LocalService.h"
#include "tests/support/OperatorClient.h"

namespace tovan::service {
namespace {

using test::OperatorClient;

constexpr const char* kSettlingKari = "91234567";
constexpr const char* kSettlingIngrid = "92345678";
constexpr const char* kSettlingLars = "93456789";  // admin of Middagsklubben
constexpr const char* kSettlingPer = "41234567";   // in Hytteturen only
constexpr int kSettlingDone = 9000;

class SettlementRulesTest : public test::LocalServiceTest {
protected:
    void SetUp() override {
        test::LocalServiceTest::SetUp();
        // Lars and Per, people of the ledger, log in as well.
        for (const auto& [number, first] : {std::pair{kSettlingLars, "Lars"}, std::pair{kSettlingPer, "Per"}}) {
            OperatorWorld::User person;
            person.mobileNumber = number;
            person.pin = "1111";
            person.firstName = first;
            ASSERT_TRUE(world().addNewcomer(person));
        }
        pins_ = {{kSettlingKari, "1357"}, {kSettlingIngrid, "2468"}, {kSettlingLars, "1111"}, {kSettlingPer, "1111"}};
    }
    OperatorWorld& world() { return service().world(); }

    // The person's phone, logged in on first use.
    OperatorClient& as(const std::string& number) {
        auto it = clients_.find(number);
        if (it == clients_.end()) {
            const std::string device = "6F1B2C3D-0000-4000-8000-0000" + number;
            it = clients_.emplace(number, OperatorClient(*running, device)).first;
            EXPECT_TRUE(it->second.connect());
            EXPECT_EQ(it->second.logIn(number, pins_.at(number)), 9000) << number;
        }
        return it->second;
    }
    std::string cardOf(const std::string& number) { return world().person(number)->cardId; }

    // A payment as the app sends it, naming what it pays by the id key.
    int approve(const char* path, const char* idKey, const std::string& from, const std::string& to,
                const std::string& amount, const std::string& id) {
        auto& client = as(from);
        return client.call(path, {{"transactionAmount", amount},
                                  {"transactionText", "Oppgjør"},
                                  {"receiverMobileNumber", client.seal(to)},
                                  {"surchargeFee", "0.00"},
                                  {"cardId", cardOf(from)},
                                  {idKey, id}});
    }
    // The payer's settlement payment.
    int pay(const std::string& from, const std::string& to, const std::string& amount, const std::string& row) {
        return approve("v1/payment/splitbill/approve", "expenseSettlementId", from, to, amount, row);
    }
    // Paying a request from the conversation with the one who asked.
    int payRequest(const std::string& from, const std::string& asker, const std::string& amount,
                   const std::string& requestId) {
        return approve("v1/payment/p2p/approve", "requestPaymentId", from, asker, amount, requestId);
    }
    // A settlement request: who asks, whom, how much, for which row.
    int ask(const std::string& by, const std::string& payer, const std::string& amount, const std::string& row) {
        auto& client = as(by);
        return client.call("splitBillPayment/requestPayment", {{"transactionAmount", amount},
                                                              {"transactionText", "Oppgjør"},
                                                              {"senderMobileNumber", client.seal(payer)},
                                                              {"expenseSettlementId", row}});
    }

    // What has been made for the row: each entry's id, type, receiver and status.
    std::vector<std::string> madeFor(const std::string& row) {
        std::vector<std::string> out;
        for (const auto& e : world().ledger().entriesForSettlement(row))
            out.push_back(e.id + " " + e.type + " " + e.from + ">" + e.to + " " + e.amount + " " + e.status);
        return out;
    }
    // The id of the started settlement's row from one participant to another.
    std::string rowId(const std::string& groupId, const std::string& fromId, const std::string& toId) {
        const auto group = world().groups().group(groupId);
        for (const auto& t : group->settlement)
            if (t.fromId == fromId && t.toId == toId) return t.settlementId;
        return {};
    }
    plat::Json settlementSeenBy(const std::string& number, const std::string& groupId) {
        return as(number).post("SplitBillExpense/fetchSettlementExpense",
                               {{"groupId", groupId}})["splitBillExpenseSettlementDTOList"];
    }
    int startHytteturen() {
        return as(kSettlingKari).call("SplitBillParticipants/markAsSettled",
                                      {{"groupId", "301"}, {"settleAll", "True"}, {"hasSettled", "True"}});
    }
    int removeFromHytteturen(const std::string& participantId, const plat::Json& also = plat::Json::object()) {
        plat::Json body = {{"groupId", "301"}, {"deleteParticipantList", {participantId}}};
        body.update(also);
        return as(kSettlingKari).call("SplitBillGroup/editGroup", body);
    }

private:
    std::map<std::string, OperatorClient> clients_;
    std::map<std::string, std::string> pins_;
};

// Middagsklubben's row 7001: Kari owes Lars 350.00. Every step that is not the row's payer
// paying its receiver its amount, or its receiver asking its payer for it, is refused and
// leaves the row as it was; what is allowed happens once.
TEST_F(SettlementRulesTest, ARowIsPaidOnlyByItsPayerToItsReceiverItsAmountOnce) {
    const std::string row = "7001";
    std::string requestId;
    const struct {
        const char* name;
        std::function<int()> act;
        int code;
    } steps[] = {
        {"1 kr to Per", [&] { return pay(kSettlingKari, kSettlingPer, "1", row); }, GroupLedger::kNotTheRow},
        {"the amount to the wrong receiver", [&] { return pay(kSettlingKari, kSettlingIngrid, "350", row); },
         GroupLedger::kNotTheRow},
        {"a wrong amount to the receiver", [&] { return pay(kSettlingKari, kSettlingLars, "349.99", row); },
         GroupLedger::kNotTheRow},
        {"the receiver paying", [&] { return pay(kSettlingLars, kSettlingKari, "350", row); }, GroupLedger::kNotTheRow},
        {"another member paying", [&] { return pay(kSettlingIngrid, kSettlingLars, "350", row); },
         GroupLedger::kNotTheRow},
        {"someone outside the group", [&] { return pay(kSettlingPer, kSettlingLars, "350", row); }, kNoSuchRequest},
        {"a row never issued", [&] { return pay(kSettlingKari, kSettlingLars, "350", "7999"); }, kNoSuchRequest},
        {"the payer asking", [&] { return ask(kSettlingKari, kSettlingLars, "350", row); }, GroupLedger::kNotTheRow},
        {"the receiver asking for less", [&] { return ask(kSettlingLars, kSettlingKari, "300", row); },
         GroupLedger::kNotTheRow},
        {"the receiver asking another member", [&] { return ask(kSettlingLars, kSettlingIngrid, "350", row); },
         GroupLedger::kNotTheRow},
        {"a member, not the admin, asking for the receiver", [&] { return ask(kSettlingIngrid, kSettlingKari, "350", row); },
         GroupLedger::kNotTheRow},
        {"the receiver asking", [&] { return ask(kSettlingLars, kSettlingKari, "350.00", row); }, kSettlingDone},
        {"the receiver asking twice", [&] { return ask(kSettlingLars, kSettlingKari, "350", row); },
         GroupLedger::kRowSettled},
        {"the payer paying the receiver", [&] { return pay(kSettlingKari, kSettlingLars, "350", row); }, kSettlingDone},
        {"paid twice", [&] { return pay(kSettlingKari, kSettlingLars, "350", row); }, GroupLedger::kRowSettled},
        {"the request paid after the row", [&] { return payRequest(kSettlingKari, kSettlingLars, "350", requestId); },
         GroupLedger::kRowSettled},
        {"asked after it was paid", [&] { return ask(kSettlingLars, kSettlingKari, "350", row); },
         GroupLedger::kRowSettled},
    };
    for (const auto& step : steps) {
        const auto before = madeFor(row);
        EXPECT_EQ(step.act(), step.code) << step.name;
        if (step.code != kSettlingDone) {
            EXPECT_EQ(madeFor(row), before) << step.name;
        }
        if (requestId.empty() && !world().ledger().entriesForSettlement(row).empty())
            requestId = world().ledger().entriesForSettlement(row).front().id;
    }
    // One request, paid by the one payment of 350.00 from Kari to Lars.
    const auto made = madeFor(row);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0], requestId + " 300 93456789>91234567 350.00 6");
    EXPECT_EQ(made[1].substr(made[1].find(' ')), " 200 91234567>93456789 350.00 3");
    EXPECT_EQ(settlementSeenBy(kSettlingKari, "302")[0]["status"], "3");
    EXPECT_TRUE(world().ledger().entriesForSettlement("7002").empty()) << "Ingrid's row is untouched";
}

// In Hytteturen the admin, Kari, asks Ingrid for what she owes Per: the request is hers, the
// money Per's, paid once and with the row's amount only.
TEST_F(SettlementRulesTest, TheAdminsRequestOnBehalfPaysTheRowsReceiver) {
    ASSERT_EQ(startHytteturen(), kSettlingDone);
    const std::string row = rowId("301", "3013", "3012");  // Ingrid owes Per 8.33
    ASSERT_FALSE(row.empty());
    ASSERT_EQ(ask(kSettlingKari, kSettlingIngrid, "8.33", row), kSettlingDone);
    const auto request = world().ledger().entriesForSettlement(row).front();
    EXPECT_EQ(request.from, kSettlingKari);
    EXPECT_EQ(request.to, kSettlingIngrid);

    EXPECT_EQ(payRequest(kSettlingIngrid, kSettlingKari, "8", request.id), GroupLedger::kNotTheRow);
    EXPECT_EQ(world().ledger().entry(request.id)->status, "5");
    ASSERT_EQ(payRequest(kSettlingIngrid, kSettlingKari, "8.33", request.id), kSettlingDone);
    EXPECT_EQ(payRequest(kSettlingIngrid, kSettlingKari, "8.33", request.id), GroupLedger::kRowSettled);

    const auto made = world().ledger().entriesForSettlement(row);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0].status, "6");
    EXPECT_EQ(made[1].type, "200");
    EXPECT_EQ(made[1].from, kSettlingIngrid);
    EXPECT_EQ(made[1].to, kSettlingPer) << "the money goes to the row's receiver, not to the admin who asked";
    EXPECT_EQ(made[1].amount, "8.33");
    for (const auto& e : world().ledger().conversation(kSettlingKari, kSettlingIngrid))
        EXPECT_FALSE(e.type == "200" && e.to == kSettlingKari) << "nothing reached Kari";
    for (const auto& seen : settlementSeenBy(kSettlingPer, "301")) {
        if (seen["expenseSettlementId"] == row) {
            EXPECT_EQ(seen["status"], "3");
        }
    }
}

// A member who pays or shares in an expense stays until the rows they are in are paid: the
// whole edit is refused (the rename with it); others come and go. Hytteturen's rows then
// bring every balance to exactly zero, Sofie's 75.00 to Per included.
TEST_F(SettlementRulesTest, AMemberWithAnUnsettledShareStaysInTheGroup) {
    const auto members = [&] { return world().groups().group("301")->participants.size(); };
    EXPECT_EQ(removeFromHytteturen("3014", {{"groupName", "Ny"}}), GroupLedger::kHoldsShare);
    EXPECT_EQ(members(), 4u);
    EXPECT_EQ(world().groups().group("301")->name, "Hytteturen");
    const std::string newcomer = "48000001";
    auto& kari = as(kSettlingKari);
    ASSERT_EQ(kari.call("SplitBillGroup/editGroup", {{"groupId", "301"}, {"unregisteredUsersList", {kari.seal(newcomer)}}}),
              kSettlingDone);
    ASSERT_EQ(members(), 5u);
    EXPECT_EQ(removeFromHytteturen(world().groups().group("301")->participants.back().participantId), kSettlingDone);
    EXPECT_EQ(members(), 4u);

    ASSERT_EQ(startHytteturen(), kSettlingDone);
    const auto group = world().groups().group("301");
    std::map<std::string, int64_t> net;
    for (const auto& e : group->expenses) {
        net[e.payerId] += e.oere;
        for (const auto& s : e.shares) net[s.participantId] -= s.oere;
    }
    for (const auto& t : group->settlement) {
        net[t.fromId] += t.oere;
        net[t.toId] -= t.oere;
    }
    for (const auto& [id, left] : net) EXPECT_EQ(left, 0) << id;
    EXPECT_EQ(rowId("301", "3014", "3012").empty(), false) << "Sofie owes Per";

    EXPECT_EQ(removeFromHytteturen("3013"), GroupLedger::kHoldsShare);
    ASSERT_EQ(pay(kSettlingIngrid, kSettlingPer, "8.33", rowId("301", "3013", "3012")), kSettlingDone);
    EXPECT_EQ(removeFromHytteturen("3013"), kSettlingDone) << "Ingrid's only row is paid";
    EXPECT_EQ(removeFromHytteturen("3014"), GroupLedger::kHoldsShare);
    EXPECT_EQ(removeFromHytteturen("3012"), GroupLedger::kHoldsShare) << "Per still waits for his money";

}

// Nor does a whole group go while one of its rows is unpaid: Middagsklubben, settled by
// everybody, is deleted by its admin only once every row is paid.
TEST_F(SettlementRulesTest, AGroupWithAnUnpaidRowIsNotDeleted) {
    const std::map<std::string, std::string> numbers = {{"3021", kSettlingLars}, {"3022", kSettlingKari}, {"3023", kSettlingIngrid}};
    const auto deleteDinner = [&] { return as(kSettlingLars).call("SplitBillGroup/deleteGroup", {{"groupId", "302"}}); };
    const auto rows = world().groups().group("302")->settlement;
    ASSERT_FALSE(rows.empty());
    for (const auto& t : rows) {
        EXPECT_EQ(deleteDinner(), GroupLedger::kHoldsShare);
        ASSERT_TRUE(world().groups().group("302"));
        char amount[32];
        std::snprintf(amount, sizeof amount, "%lld.%02lld", static_cast<long long>(t.oere / 100),
                      static_cast<long long>(t.oere % 100));
        ASSERT_EQ(pay(numbers.at(t.fromId), numbers.at(t.toId), amount, t.settlementId), kSettlingDone);
    }
    EXPECT_EQ(deleteDinner(), kSettlingDone);
    EXPECT_FALSE(world().groups().group("302"));
}

// A member who deletes her profile with a row unpaid stays in the group, nameless, and her row
// is owed no more: nobody can pay it, so it does not hold the group for good.
TEST_F(SettlementRulesTest, ARowOfADeletedProfileIsOwedNoMore) {
    const auto deleteDinner = [&] { return as(kSettlingLars).call("SplitBillGroup/deleteGroup", {{"groupId", "302"}}); };
    ASSERT_EQ(pay(kSettlingKari, kSettlingLars, "350.00", "7001"), kSettlingDone);
    EXPECT_EQ(deleteDinner(), GroupLedger::kHoldsShare) << "Ingrid's row 7002 is unpaid";
    ASSERT_EQ(as(kSettlingIngrid).call("profile/deleteP2PProfile", plat::Json::object()), kSettlingDone);
    const plat::Json members =
        as(kSettlingLars).post("SplitBillParticipants/fetchAllParticipants", {{"groupId", "302"}})["participantList"];
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[2].value("splitBillParticipantId", ""), "3023");
    EXPECT_EQ(members[2].value("userFirstNaam", "x") + members[2].value("mobileNumber", "x") +
                  members[2].value("unregisteredMobileNumber", "x"),
              "");
    EXPECT_EQ(deleteDinner(), kSettlingDone);
}

// A group holds its admin and at most 19 more, as many as the settlement's exact search is
// made for.
TEST_F(SettlementRulesTest, AGroupHoldsAtMostTwentyPeople) {
    auto& kari = as(kSettlingKari);
    auto create = [&](int others) {
        plat::Json numbers = plat::Json::array();
        for (int i = 0; i < others; ++i) numbers.push_back(kari.seal("480001" + std::to_string(10 + i)));
        return kari.call("SplitBillGroup/createGroup", {{"groupName", "Stor"}, {"unregisteredUsersList", numbers}});
    };
    EXPECT_EQ(create(20), GroupLedger::kBadRequest);
    EXPECT_EQ(create(19), kSettlingDone);
}

// The rows shown before the settlement starts follow every change of the expenses, though the
// search behind them runs only when a balance moved.
TEST(SettlementTransfers, TheRowsShownFollowEveryChangeOfTheExpenses) {
    const std::string kari = kSettlingKari;
    GroupLedger ledger;
    const auto rows = [&] { return ledger.settlementList(kari, "301", {}).members["splitBillExpenseSettlementDTOList"]; };
    // Every balance of the group's expenses ends at zero after the rows.
    const auto settles = [&](const plat::Json& list) {
        std::map<std::string, int64_t> left;
        const auto group = ledger.group("301");
        for (const auto& e : group->expenses) {
            left[e.payerId] += e.oere;
            for (const auto& share : e.shares) left[share.participantId] -= share.oere;
        }
        for (const auto& row : list) {
            const std::string amount = row["amount"].get<std::string>();
            const size_t dot = amount.find('.');
            const int64_t oere = std::stoll(amount.substr(0, dot)) * 100 + std::stoll(amount.substr(dot + 1));
            left[row["splitBillParticipantFrom"].get<std::string>()] += oere;
            left[row["splitBillParticipantTo"].get<std::string>()] -= oere;
        }
        return std::all_of(left.begin(), left.end(), [](const auto& entry) { return entry.second == 0; });
    };
    const plat::Json before = rows();
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(settles(before));
    EXPECT_EQ(rows(), before);

    // Ingrid paid 400.00 that Per owes her alone.
    const plat::Json added = {{"groupId", "301"}, {"splitBillParticipantId", "3013"}, {"expenseAmount", "400"},
                              {"distributionMode", "200"}, {"burden", "-1"},
                              {"splitBillExpenseUserMappingViewDTOLst",
                               {{{"splitBillParticipantId", "3012"}, {"amount", "400.00"}, {"isActive", "true"}}}}};
    ASSERT_EQ(ledger.addExpense(kari, added).code, kSettlingDone);
    const plat::Json after = rows();
    EXPECT_NE(after, before);
    EXPECT_TRUE(settles(after));

    const std::string id = ledger.group("301")->expenses.back().expenseId;
    ASSERT_EQ(ledger.removeExpense(kari, {{"groupId", "301"}, {"removeExpensesList", {id}}}).code, kSettlingDone);
    EXPECT_EQ(rows(), before);
}

// The fewest transfers for a set of balances in øre, and every balance exactly zero after them.
TEST(SettlementTransfers, FewestTransfersBringEveryBalanceToZero) {
    // Four copies of +5/+4/-4/-3/-2 kr at scales that never mix: twenty members, eight
    // positive, so at most eight sets netting to zero and twelve transfers.
    std::vector<int64_t> twenty;
    for (int64_t scale : {1, 10, 100, 1000})
        for (int64_t kroner : {5, 4, -4, -3, -2}) twenty.push_back(kroner * 100 * scale);
    const struct {
        const char* name;
        std::vector<int64_t> oere;
        size_t fewest;
    } cases[] = {
        {"+5/+4/-4/-3/-2 kr", {500, 400, -400, -300, -200}, 3},
        {"nothing owed", {0, 0, 0}, 0},
        {"one claim, two debts", {-10000, 30000, -20000}, 2},
        {"three pairs", {100, -300, 200, -100, 300, -200}, 3},
        {"single øre", {1, 1, 1, -3}, 3},
        {"one member settled", {2500, 0, -2500}, 1},
        {"twenty members", twenty, 12},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, int64_t>> balances;
        std::map<std::string, int64_t> left;
        for (size_t i = 0; i < c.oere.size(); ++i) {
            balances.emplace_back("p" + std::to_string(i), c.oere[i]);
            left["p" + std::to_string(i)] = c.oere[i];
        }
        const auto transfers = GroupLedger::fewestTransfers(balances);
        EXPECT_EQ(transfers.size(), c.fewest) << c.name;
        for (const auto& t : transfers) {
            EXPECT_GT(t.oere, 0) << c.name;
            EXPECT_LT(left[t.fromId], 0) << c.name << ": only a debtor pays";
            EXPECT_GT(left[t.toId], 0) << c.name << ": only a creditor receives";
            left[t.fromId] += t.oere;
            left[t.toId] -= t.oere;
        }
        for (const auto& [id, value] : left) EXPECT_EQ(value, 0) << c.name << ", " << id;
    }
}

}  // namespace
}  // namespace tovan::service
