/*
 * Exercises how an expense travels from the app's ExpensesBO to the local service and back, and
 * how the service's GroupLedger judges what it receives. The fixture tests load a demo group as
 * the current one, send requests through run(), then compare the recorded request bodies, the
 * returned codes and the service's own state. The ledger tests skip the network and hand JSON
 * bodies straight to a fresh GroupLedger. In the fixture tests the group, with its participants
 * and burden, has to be loaded before an expense is split, because the split takes its rows and
 * the bearer of a leftover øre from there.
 */
#include <gtest/gtest.h>

#include "expenses/ExpensesBO.h"
#include "expenses/ExpensesServiceAccess.h"
#include "expenses/SplitSettlementBO.h"
#include "groups/GroupBO.h"
#include "core/net/UtilsSession.h"
#include "groups/GroupInfoBase.h"
#include "platform/base/LooseValue.h"
#include "platform/net/Reachability.h"
#include "service/world/GroupLedger.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "tests/groups/GroupFixture.h"

namespace tovan {
namespace {

// The helpers lean on each other in order: openDemoGroup makes a group current, newExpense then
// splits over that group without being handed it, and tally reads the outcome from the service's
// world instead of the app's copy.
class ExpenseRequestsTest : public test::GroupServiceTest {
protected:
    // The demo group as the app holds it: current, with its participants from the service.
    std::shared_ptr<GroupBO> openDemoGroup(const std::string& id) {
        // Only the id is filled in; participants and burden come from two requests, and both must
        // answer code 0 before a test can count on them.
        GroupInfoBase row;
        row.strGroupId = id;
        auto group = GroupBO::createGroupshareInstance(row);
        EXPECT_EQ(run([&](auto block) { group->webserviceCallgetAllParticipantForGroup(block); }).code, 0);
        EXPECT_EQ(run([&](auto block) { group->webServiceCallFetchGroupBurden(block); }).code, 0);
        // Drops the loading requests from the log so that a later count starts at zero. The
        // offline test, which expects a count of 0, depends on this.
        service().clearRequestLog();
        return group;
    }
    // A new expense of the user's, split equally among the rows left active.
    std::shared_ptr<ExpensesBO> newExpense(const std::string& total, const std::string& inactiveId) {
        auto expense = std::make_shared<ExpensesBO>();
        expense->intDisbutionValue = ExpensesBO::kEqual;
        expense->strTotalAmount = total;
        expense->strExpenseName = "Mat";
        // 3011 is the user's own participant id in group 301, so the expense counts as paid by the
        // user.
        expense->strSplitBillParticipantId = "3011";
        // Fills arrExpensesDistribution from the current group, so it has to run before the loop;
        // over an empty list the loop would switch nobody off.
        expense->getAllexpensesList();
        // Ids are compared as text because a row may hold them as a number or as a string. An id
        // that fits no row leaves everybody active.
        for (auto& row : expense->arrExpensesDistribution)
            if (plat::loose::textOf((*row)["splitBillParticipantId"]) == inactiveId) (*row)["isActive"] = "false";
        // Runs last because the shares depend on who is still active: 100 with one of four rows
        // switched off is divided by three, not by four.
        expense->spiltEquallyOnAmountEdit(total, true);
        return expense;
    }
    // Burden per participant id in øre, so 0.01 in a request body shows up as 1 here. The map is a
    // copy, a snapshot of the moment of the call. The group id must be known to the service, since
    // the lookup is dereferenced at once.
    std::map<std::string, int64_t> tally(const std::string& groupId) {
        return service().world().groups().group(groupId)->burden;
    }
    // Lists the top-level keys in the order the body holds them. Comparing the result with a
    // vector therefore fixes the order of the keys as well as their names.
    static std::vector<std::string> keysOf(const plat::Json& body) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : body.items()) keys.push_back(key);
        return keys;
    }
};

// Add, distribution, edit and remove as the service receives them, the service's tally
// following the corrections.
TEST_F(ExpenseRequestsTest, ExpenseRoadAgainstTheService) {
    auto group = openDemoGroup("301");
    const std::string token = Utils::getTokenID();

    // 1234.5 among three, nothing left over: the inactive row is not sent, no burden.
    auto plain = newExpense("1234.5", "3014");
    EXPECT_EQ(run([&](auto block) { plain->AddExpensensewithCompletionBlock(block); }).code, 0);
    // The body is taken from the service's log, so these checks see what was sent and not what the
    // expense object holds.
    plat::Json body = lastBodyAt("SplitBillExpense/addExpense");
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"tokenID", "loggedInUserParticipantId", "splitBillParticipantId",
                                                      "expenseAmount", "expenseName", "groupId", "distributionMode",
                                                      "isActive", "splitBillExpenseUserMappingViewDTOLst", "burden",
                                                      "splitBillGroupBurdenViewDTOLst"}));
    EXPECT_EQ(body["tokenID"], token);
    EXPECT_EQ(body["loggedInUserParticipantId"], "3011");
    // The amount was given as 1234.5 and goes out with two decimals. 1234.50 / 3 is exactly
    // 411.50, which is why the burden is "-1" and the correction list is empty.
    EXPECT_EQ(body["expenseAmount"], "1234.50");
    EXPECT_EQ(body["distributionMode"], "100");
    EXPECT_EQ(body["burden"], "-1");
    EXPECT_EQ(body["splitBillGroupBurdenViewDTOLst"], plat::Json::array());
    // Three rows although the group has four members. ASSERT stops the test here, because the next
    // check indexes into the list.
    ASSERT_EQ(body["splitBillExpenseUserMappingViewDTOLst"].size(), 3u);
    EXPECT_EQ(body["splitBillExpenseUserMappingViewDTOLst"][0],
              (plat::Json{{"amount", "411.50"}, {"isActive", "true"}, {"splitBillParticipantId", 3011}}));

    // 100 among the same three: the user already carries an øre ("Mat" of the demo), so the
    // least burdened of the others, in list order, takes this one.
    auto split = newExpense("100", "3014");
    EXPECT_EQ(run([&](auto block) { split->AddExpensensewithCompletionBlock(block); }).code, 0);
    body = lastBodyAt("SplitBillExpense/addExpense");
    // 100.00 / 3 gives 33.33, and 3 × 33.33 is 99.99, so one øre is left. 3011 already stands at 1
    // in the tally while 3012 and 3013 stand at 0; 3012 comes first in the list and gets 33.34.
    EXPECT_EQ(body["burden"], "3012#0.01");
    // Comparing the dumped text also pins the types: the ids travel as strings, the amount as a
    // number.
    EXPECT_EQ(body["splitBillGroupBurdenViewDTOLst"].dump(),
              R"([{"participantID":"3012","groupID":"301","amount":0.01}])");
    EXPECT_EQ(body["splitBillExpenseUserMappingViewDTOLst"][1]["amount"], "33.34");
    EXPECT_EQ(tally("301"), (std::map<std::string, int64_t>{{"3011", 1}, {"3012", 1}}));

    // The user's list gives the stored expense back; its distribution arrives after the block.
    auto me = group->getLoginUser();
    ASSERT_EQ(run([&](auto block) { me->webserviceCallgetAllExpense(block); }).code, 0);
    ASSERT_FALSE(me->arrExpenses.empty());
    // The expense just added is looked up as the last entry of the first section. Several expenses
    // are named "Mat", so the burden "3012#0.01" is what tells that this is the right one.
    const auto stored = me->arrExpenses[0].second.back();
    EXPECT_EQ(stored->strBurdenData, "3012#0.01");
    // The edit works on a deep copy, so the entry in the user's list stays as fetched and its id
    // can still be compared with later request bodies.
    auto edited = stored->deepCopy();
    // Starts at a value no row count here can have, so the 0 expected below also proves that the
    // block really ran.
    size_t rowsInBlock = 99;
    run([&](auto block) {
        edited->webServiceCallForGetExpenseDistributionWithGroupIDWithCompletionBlock(
            *stored->strExpenseID, "301", [&, block](const std::any& r, int64_t code, int64_t tag) {
                // Counts the active rows at the moment the block is called, then passes the result
                // on to run()'s own block, without which run() would never learn that the request
                // finished.
                rowsInBlock = edited->getActiveParticipants().size();
                block(r, code, tag);
            });
    });
    EXPECT_EQ(rowsInBlock, 0u);
    EXPECT_EQ(lastBodyAt("SplitBillExpense/fetchAllExpenseDistribution"),
              (plat::Json{{"tokenID", token}, {"p2pGroupExpenseId", *stored->strExpenseID}, {"groupId", "301"}}));
    // By the time run() has returned, the three active rows are in place. Code that needs the rows
    // must not read them inside the block.
    ASSERT_EQ(edited->getActiveParticipants().size(), 3u);
    // A fetched row carries the service's id for that share. The edit has to send it back, which
    // is checked on the edit body further down.
    EXPECT_FALSE((*edited->arrExpensesDistribution[0]).value("p2pGrpExpnsUserMappingId", "").empty());

    // Edit: Per out, Sofie in; Ingrid is now the least burdened active member.
    (*edited->arrExpensesDistribution[1])["isActive"] = "false";
    (*edited->arrExpensesDistribution[3])["isActive"] = "true";
    // Now 3011, 3013 and 3014 share the 100. The old øre on 3012 is withdrawn, 3011 stands at 1,
    // and 3013 and 3014 both stand at 0, so 3013 takes the leftover as the first of the two.
    edited->spiltEquallyOnAmountEdit("100", true);
    EXPECT_EQ(run([&](auto block) { edited->updateExpensensewithparticiPantidCompletionBlock("3011", block); }).code, 0);
    body = lastBodyAt("SplitBillExpense/editExpense");
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"tokenID", "loggedInUserParticipantId", "splitBillParticipantId",
                                                      "expenseAmount", "expenseName", "groupId", "distributionMode",
                                                      "p2pGroupExpenseId", "isActive",
                                                      "splitBillExpenseUserMappingViewDTOLst",
                                                      "splitBillGroupBurdenViewDTOLst", "burden"}));
    EXPECT_EQ(body["burden"], "3013#0.01");
    // An edit sends the difference, not the new state: -0.01 takes the old øre back from 3012 and
    // 0.01 puts it on 3013. On the tally that is 1 - 1 = 0 for 3012 and 0 + 1 = 1 for 3013, with
    // 3011 untouched.
    EXPECT_EQ(body["splitBillGroupBurdenViewDTOLst"].dump(),
              R"([{"participantID":"3012","groupID":"301","amount":-0.01},{"participantID":"3013","groupID":"301","amount":0.01}])");
    EXPECT_TRUE(body["splitBillExpenseUserMappingViewDTOLst"][0].contains("p2pGrpExpnsUserMappingId"));
    EXPECT_EQ(tally("301"), (std::map<std::string, int64_t>{{"3011", 1}, {"3012", 0}, {"3013", 1}}));

    // Remove: the expense's burden withdrawn; one without burden sends an empty list.
    edited->parseTokenizedString(edited->burdenString);
    EXPECT_EQ(run([&](auto block) { edited->webServiceCallForDeleteExpencesFromExpenseVCWithCompletionBlock(true, block); }).code, 0);
    body = lastBodyAt("SplitBillExpense/removeExpense");
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"tokenID", "groupId", "removeExpensesList",
                                                      "splitBillGroupBurdenViewDTOLst", "loggedInUserParticipantId"}));
    EXPECT_EQ(body["removeExpensesList"], (plat::Json{*stored->strExpenseID}));
    // The øre the edit gave to 3013 is gone again, 1 - 1 = 0, so removing an expense leaves no
    // trace of it in the tally.
    EXPECT_EQ(tally("301")["3013"], 0);
    // The list is fetched again because the removed expense was its last entry; the next lookup
    // must find one the service still has.
    ASSERT_EQ(run([&](auto block) { me->webserviceCallgetAllExpense(block); }).code, 0);
    auto first = me->arrExpenses[0].second.back();
    EXPECT_EQ(first->strExpenseName, "Mat");
    EXPECT_EQ(run([&](auto block) { first->webServiceCallForDeleteExpencesFromExpenseVCWithCompletionBlock(false, block); }).code, 0);
    EXPECT_EQ(lastBodyAt("SplitBillExpense/removeExpense")["splitBillGroupBurdenViewDTOLst"], plat::Json::array());
}

// A lost request never reads as success: offline nothing is sent (123456789); with the
// network up but no answer at all, 12345678. Done declarations too.
TEST_F(ExpenseRequestsTest, LostRequestsReportTheirCodes) {
    // Loaded while the service still answers, since the requests below need a current group and
    // its logged-in participant.
    auto group = openDemoGroup("301");
    auto expense = newExpense("100", "");
    auto me = group->getLoginUser();
    // Sends six kinds of request in turn and expects the same code from each, so both ways of
    // losing a request are tried on the same set.
    auto all = [&](int64_t expected) {
        EXPECT_EQ(run([&](auto b) { expense->AddExpensensewithCompletionBlock(b); }).code, expected);
        EXPECT_EQ(run([&](auto b) { expense->updateExpensensewithparticiPantidCompletionBlock("3011", b); }).code, expected);
        EXPECT_EQ(run([&](auto b) { expense->webServiceCallForDeleteExpencesFromExpenseVCWithCompletionBlock(true, b); }).code,
                  expected);
        EXPECT_EQ(run([&](auto b) { expense->webServiceCallForGetExpenseDistributionWithGroupIDWithCompletionBlock("1", "301", b); })
                      .code,
                  expected);
        EXPECT_EQ(run([&](auto b) { me->webserviceCallFormarkAsSettleIsAdminUserIDWithBlock(true, "", b); }).code, expected);
        EXPECT_EQ(run([&](auto b) { me->webserviceCallFormarkAsSettleAllForAdminwithBlock(b); }).code, expected);
    };
    plat::net::Reachability::setReachable(false);
    all(ExpensesBO::kNoNetwork);
    // With the network off the code has to come from the app itself: the service must not have
    // seen a single request.
    EXPECT_EQ(service().requestCount(), 0u);
    // Has to be switched back before the service stops. Otherwise the second round would report
    // kNoNetwork and never reach the case of a missing answer.
    plat::net::Reachability::setReachable(true);

    service().stop();
    all(ExpensesBO::kNoResponse);
    EXPECT_EQ(run([&](auto b) { me->webserviceCallgetAllExpense(b); }).code, ExpensesBO::kNoResponse);

    // A 500 with a body is still an answer, so noResponseCode gives no code for it and leaves the
    // judgement to the caller.
    plat::net::HttpResponse failed;
    failed.statusCode = 500;
    EXPECT_EQ(ExpensesBO::noResponseCode(failed, std::string("x")), std::nullopt);
}

// The service checks each change against the shares and the burden before it keeps it.
TEST(ExpenseLedgerTest, RefusesChangesThatDoNotAddUp) {
    using service::GroupLedger;
    const std::string user = "91234567";
    // A body that adds up: 33.33 + 33.34 + 33.33 = 100.00, and the larger share, the burden and
    // the correction all point to 3012. The refused cases below start from it, so the expected
    // code can be traced to what each one changes.
    const plat::Json valid = {
        {"groupId", "301"}, {"splitBillParticipantId", "3011"}, {"expenseAmount", "100.00"}, {"expenseName", "Mat"},
        {"distributionMode", "100"}, {"isActive", "true"}, {"burden", "3012#0.01"},
        {"splitBillExpenseUserMappingViewDTOLst",
         {{{"splitBillParticipantId", 3011}, {"amount", "33.33"}, {"isActive", "true"}},
          {{"splitBillParticipantId", 3012}, {"amount", "33.34"}, {"isActive", "true"}},
          {{"splitBillParticipantId", 3013}, {"amount", "33.33"}, {"isActive", "true"}}}},
        {"splitBillGroupBurdenViewDTOLst", {{{"participantID", "3012"}, {"groupID", "301"}, {"amount", 0.01}}}}};
    // Changes a copy, so no case sees what another has altered.
    auto with = [&](const std::function<void(plat::Json&)>& change) {
        plat::Json body = valid;
        change(body);
        return body;
    };
    // Returns a reference into the body, so assigning through it changes the body itself.
    auto rows = [](plat::Json& b) -> plat::Json& { return b["splitBillExpenseUserMappingViewDTOLst"]; };
    // In the first two ceiling cases the shares still sum to 100.00, yet kAboveCeiling is
    // expected, so the size of the amount is judged before the balance. 999999.99 is the most a
    // payment carries, and 99999999999999999999 is more than a 64-bit integer holds. "1e9" is
    // refused for its form, whatever its value.
    const struct {
        const char* name;
        plat::Json body;
        int code;
    } cases[] = {
        {"valid", valid, 9000},
        {"shares short of the total", with([&](plat::Json& b) { rows(b)[1]["amount"] = "33.33"; }), GroupLedger::kOutOfBalance},
        {"øre on the wrong member", with([&](plat::Json& b) { b["burden"] = "3013#0.01"; }), GroupLedger::kOutOfBalance},
        {"correction of another member",
         with([&](plat::Json& b) { b["splitBillGroupBurdenViewDTOLst"][0]["participantID"] = "3013"; }), GroupLedger::kOutOfBalance},
        {"no correction", with([&](plat::Json& b) { b["splitBillGroupBurdenViewDTOLst"] = plat::Json::array(); }),
         GroupLedger::kOutOfBalance},
        {"uneven equal shares", with([&](plat::Json& b) {
             // 33.00 + 33.67 + 33.33 is still 100.00 and the burden is unchanged, so only the
             // demand that equal shares be equal can refuse this one.
             rows(b)[0]["amount"] = "33.00";
             rows(b)[1]["amount"] = "33.67";
         }), GroupLedger::kOutOfBalance},
        {"by amounts with a burden", with([&](plat::Json& b) { b["distributionMode"] = "200"; }), GroupLedger::kOutOfBalance},
        {"amount 1e9", with([&](plat::Json& b) { b["expenseAmount"] = "1e9"; }), GroupLedger::kBadRequest},
        {"one øre above what a payment carries", with([&](plat::Json& b) { b["expenseAmount"] = "1000000.00"; }),
         GroupLedger::kAboveCeiling},
        {"a saturated amount", with([&](plat::Json& b) { b["expenseAmount"] = "99999999999999999999"; }),
         GroupLedger::kAboveCeiling},
        {"Per owed more than a payment carries", with([&](plat::Json& b) {
             // The expense itself is exactly at the limit of 999999.99. It is refused because of
             // what Per is owed in the group once this is added to the expenses already there.
             b["splitBillParticipantId"] = "3012";
             b["expenseAmount"] = "999999.99";
             b["distributionMode"] = "200";
             b["burden"] = "-1";
             rows(b) = {{{"splitBillParticipantId", "3011"}, {"amount", "999999.99"}, {"isActive", "true"}}};
             b["splitBillGroupBurdenViewDTOLst"] = plat::Json::array();
         }), GroupLedger::kAboveCeiling},
        {"amount abc", with([&](plat::Json& b) { b["expenseAmount"] = "abc"; }), GroupLedger::kBadRequest},
        {"negative share", with([&](plat::Json& b) { rows(b)[0]["amount"] = "-33.33"; }), GroupLedger::kBadRequest},
        {"stranger's row", with([&](plat::Json& b) { rows(b)[2]["splitBillParticipantId"] = std::string(1000, '9'); }),
         GroupLedger::kBadRequest},
        {"unknown mode", with([&](plat::Json& b) { b["distributionMode"] = "400"; }), GroupLedger::kBadRequest},
        {"no rows", with([&](plat::Json& b) { b.erase("splitBillExpenseUserMappingViewDTOLst"); }), GroupLedger::kBadRequest},
        {"unknown payer", with([&](plat::Json& b) { b["splitBillParticipantId"] = "(null)"; }), GroupLedger::kBadRequest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new ledger for each case, so group 301 starts with its two demo expenses: an accepted
        // change makes three, a refused one must leave two.
        GroupLedger ledger;
        EXPECT_EQ(ledger.addExpense(user, c.body).code, c.code);
        EXPECT_EQ(ledger.group("301")->expenses.size(), c.code == 9000 ? 3u : 2u);
        const auto burden = ledger.group("301")->burden;
        // Asks count() first because at() throws for a member without an entry. A refused change
        // must leave no øre behind on 3012.
        EXPECT_EQ(burden.count("3012") ? burden.at("3012") : 0, c.code == 9000 ? 1 : 0);
    }
}

// Who may add, change, remove and declare done, and when the settlement starts.
TEST(ExpenseLedgerTest, RightsAndSettlementStart) {
    using service::GroupLedger;
    // The first number is the group's admin, the second is Per, participant 3012.
    const std::string user = "91234567", per = "41234567";
    GroupLedger ledger;
    // The single share lies on the payer and equals the amount, so the body balances with no
    // burden. It is reused throughout, so a changed answer comes from rights or state and not from
    // the numbers.
    const plat::Json perAdds = {{"groupId", "301"}, {"splitBillParticipantId", "3012"}, {"expenseAmount", "40"},
                                {"distributionMode", "200"}, {"burden", "-1"},
                                {"splitBillExpenseUserMappingViewDTOLst",
                                 {{{"splitBillParticipantId", "3012"}, {"amount", "40.00"}, {"isActive", "true"}}}}};
    plat::Json forPer = perAdds;
    forPer["splitBillParticipantId"] = "3013";
    EXPECT_EQ(ledger.addExpense(per, forPer).code, GroupLedger::kNotAllowed);  // only the admin adds for another
    EXPECT_EQ(ledger.addExpense(user, forPer).code, 9000);
    const auto added = ledger.group("301")->expenses.back().expenseId;
    // This expense was entered by the admin with 3013 as payer, so Per may not remove it.
    EXPECT_EQ(ledger.removeExpense(per, {{"groupId", "301"}, {"removeExpensesList", {added}}}).code, GroupLedger::kNotAllowed);
    EXPECT_EQ(ledger.addExpense(per, perAdds).code, 9000);
    EXPECT_EQ(ledger.markAsSettled(per, "301", "", true, false).code, 9000);
    EXPECT_EQ(ledger.addExpense(per, perAdds).code, GroupLedger::kNotAllowed);  // done: no more
    // Declaring someone else done is for the admin: the same call is refused for Per and accepted
    // for the user on the next line.
    EXPECT_EQ(ledger.markAsSettled(per, "301", "3013", true, false).code, GroupLedger::kNotAdmin);
    EXPECT_EQ(ledger.markAsSettled(user, "301", "3013", true, false).code, 9000);
    // Per and 3013 are done now, the other two members are not, and that is not enough to start
    // the settlement.
    EXPECT_FALSE(ledger.group("301")->settlementStarted);
    // The admin may remove expenses, so this refusal speaks of the unknown id alone.
    EXPECT_EQ(ledger.removeExpense(user, {{"groupId", "301"}, {"removeExpensesList", {"999"}}}).code,
              GroupLedger::kNoSuchExpense);

    // The admin settles all: rows with ids, fewest transfers, and no more changes.
    EXPECT_EQ(ledger.markAsSettled(user, "301", "", true, true).code, 9000);
    const auto g = ledger.group("301");
    ASSERT_TRUE(g->settlementStarted);
    // Each transfer can bring at least one member to zero and the last brings two, so four members
    // need at most three transfers.
    EXPECT_LE(g->settlement.size(), g->participants.size() - 1);
    int64_t owed = 0;
    for (const auto& t : g->settlement) {
        EXPECT_FALSE(t.settlementId.empty());
        EXPECT_GT(t.oere, 0);
        owed += t.oere;
    }
    // Without this an empty settlement would pass the loop above unnoticed.
    EXPECT_GT(owed, 0);
    // The admin may add for others, as seen above, so it is the started settlement that refuses
    // this.
    EXPECT_EQ(ledger.addExpense(user, perAdds).code, GroupLedger::kSettlementStarted);
    // Taking a done declaration back is closed as well once the settlement has started.
    EXPECT_EQ(ledger.markAsSettled(user, "301", "", false, false).code, GroupLedger::kSettlementStarted);
    EXPECT_TRUE(ledger.settlementRow(g->settlement[0].settlementId, user));  // a member
    EXPECT_FALSE(ledger.settlementRow("999", user));
    EXPECT_FALSE(ledger.settlementRow("", user));
    const auto list = ledger.groupList(user, 0, 10).members["groupList"];
    for (const auto& row : list) {
        if (row["groupId"] == "301") {
            // The flag travels as the text "true", not as a JSON boolean.
            EXPECT_EQ(row["hasSettlementStarted"], "true");
        }
    }
}

// "Middagsklubben" has started its settlement: the user's row offers to pay, and once paid
// the row shows it; the service knows the row only to members of the group.
TEST_F(ExpenseRequestsTest, DemoSettlementRowsFollowPayments) {
    auto group = openDemoGroup("302");
    ASSERT_EQ(run([&](auto block) { group->callWebserviceAllSettleMentList(block); }).code, 0);
    ASSERT_TRUE(group->arrSettlement);
    ASSERT_EQ(group->arrSettlement->size(), 2u);
    const auto& mine = group->arrSettlement->front();
    EXPECT_EQ(mine->strSettlementid, "7001");
    EXPECT_EQ(mine->strAmount, "350.00");
    // State 2 is a row where the user is the one to pay, which matches the hint to swipe right.
    EXPECT_EQ(mine->settleMentStatus, 2);
    EXPECT_EQ(mine->strSettlementStatus, "SWIPE_RIGHT_TO_SETTLE_TEXT");
    EXPECT_EQ(group->arrSettlement->back()->settleMentStatus, 5);

    auto& world = service().world();
    const auto row = world.groups().settlementRow("7001", "91234567");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->payerNumber, "91234567");
    EXPECT_EQ(row->receiverNumber, "93456789");
    // The app's "350.00" is 35000 øre in the ledger.
    EXPECT_EQ(row->oere, 35000);
    EXPECT_FALSE(world.groups().settlementRow("7001", "98765432"));  // not in the group
    // Pays directly in the service's world, past the app. The last argument names the settlement
    // row, which is how the payment comes to mark 7001 as settled.
    world.ledger().sendMoney("91234567", "93456789", "350.00", "0.00", "", {"5001", {}, {}}, "", "7001");
    ASSERT_EQ(run([&](auto block) { group->callWebserviceAllSettleMentList(block); }).code, 0);
    // Read from the list after the second fetch; mine was bound before it and is not used again.
    const auto& paid = group->arrSettlement->front();
    EXPECT_EQ(paid->settleMentStatus, 3);
    EXPECT_EQ(paid->strSettlementStatus, "SETTLED_TEXT");
    EXPECT_EQ(paid->colorSettlementStatusColor, SplitSettlementBO::settledColor());
}

}  // namespace
}  // namespace tovan
