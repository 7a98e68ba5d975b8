/*
 * Checks the arithmetic of ExpensesBO: equal splits in whole øre, the burden that records who took
 * a leftover øre, the corrections for an added, edited or deleted expense, and the reading of
 * server data. An ExpensesBO is handed no group but works on the current one, so openGroupOf()
 * comes first in each test, and getAllexpensesList() then makes one row per participant. A split
 * writes shares into those rows and leftovers into the burden fields; corrections are worked out
 * from these and the burden parsed from the server. Amounts are mostly compared as text, so the
 * number of decimals counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "expenses/ExpensesBO.h"
#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "tests/groups/GroupFixture.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::Decimal;

class ExpenseRecordTest : public test::TovanTest {
protected:
    // The current group with participants of these ids, in this order, and a burden list.
    std::shared_ptr<GroupBO> openGroupOf(const std::vector<std::string>& ids,
                                         const std::vector<std::pair<std::string, std::string>>& burden = {}) {
        // The burden entries below and the group ids expected by the tests use this same id.
        GroupInfoBase row;
        row.strGroupId = "301";
        auto group = GroupBO::createGroupshareInstance(row);
        GroupBO::Participants members;
        for (const auto& id : ids) members.push_back(test::member(id, false));
        group->arrGroupParticipant = members;
        std::vector<GroupBurdenEntry> list;
        for (const auto& [id, amount] : burden) list.push_back({id, "301", Decimal::fromString(amount)});
        group->arrBurdenOnGroup = list;
        // Several tests drop the returned pointer: the current group stays alive without it, and
        // ExpensesBO still finds it.
        return group;
    }
    static std::string value(const ExpensesBO::Row& row, const char* key) {
        // A string is taken as it is, because dump() would put quotes round it; any other value is
        // compared by its JSON text.
        const auto& v = (*row)[key];
        return v.is_string() ? v.get<std::string>() : v.dump();
    }
    static std::string corrections(const std::vector<GroupBurdenEntry>& list) {
        // One string such as "17:-0.01 23:0 31:0.01" lets a single comparison check the entries,
        // their amounts and their order.
        std::string out;
        for (const auto& c : list) out += (out.empty() ? "" : " ") + c.participantID + ":" + c.amount.toString();
        return out;
    }
};

// The equal split in whole øre: each active row the share rounded down, the leftover øre one
// each to the least burdened, then in list order; the shares always add up to the total.
TEST_F(ExpenseRecordTest, EqualSplitHandsOutTheLeftoverOere) {
    // In øre, 100.00 among three is 3333 each with 1 left; among seven it is 1428 each with 4
    // left, taken by 7, 6, 5 and 4, since ties follow the burden list. -10 among three rounds down
    // to -334 each, or -1002 together, so 2 øre are handed back and two rows end at -3.33. With
    // participant 2 named twice, 0.05 is 1 each with 2 left: 2 takes one, and the other goes to 1,
    // the first row without one.
    const struct {
        const char* name;
        const char* total;
        std::vector<std::string> ids;
        std::string active;  // "x" active, "." inactive, per row
        // An inactive participant is skipped even when first in this list: 10.01 between 1 and 3
        // is 500 øre each with 1 left, and 3 takes it although 2 stands before it.
        std::vector<std::pair<std::string, std::string>> burden;
        // The text matters, not just the value: the first row is in shortest form when nothing is
        // left over ("30" beside "30.00"), but has two decimals when something is ("5.00").
        std::vector<std::string> values;  // per row; "" for an inactive row
        // Entries follow the rows, not the order in which the øre were handed out: among seven, 7
        // is served first but named last. "-1" means no burden.
        const char* burdenString;
        // The leftover øre added up, in shortest form: ten of them give "0.1".
        const char* burdenAmount;
    } cases[] = {
        {"least burdened first", "100.00", {"1", "2", "3"}, "xxx", {{"2", "0.00"}, {"3", "0.01"}, {"1", "0.02"}},
         {"33.33", "33.34", "33.33"}, "2#0.01", "0.01"},
        {"seven, four øre", "100.00", {"1", "2", "3", "4", "5", "6", "7"}, "xxxxxxx",
         {{"7", "0"}, {"6", "0"}, {"5", "0"}, {"4", "0"}, {"3", "0"}, {"2", "0"}, {"1", "0"}},
         {"14.28", "14.28", "14.28", "14.29", "14.29", "14.29", "14.29"}, "4#0.01$5#0.01$6#0.01$7#0.01", "0.04"},
        {"no burden list: list order", "10.00", {"1", "2", "3"}, "xxx", {}, {"3.34", "3.33", "3.33"}, "1#0.01", "0.01"},
        {"nothing left over", "90.00", {"1", "2", "3"}, "xxx", {{"2", "0"}}, {"30", "30.00", "30.00"}, "-1", "0"},
        {"one øre among two, tie by list order", "0.01", {"1", "2"}, "xx", {{"1", "0"}, {"2", "0"}},
         {"0.01", "0.00"}, "1#0.01", "0.01"},
        {"10 kr among 11", "10", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, "xxxxxxxxxxx", {},
         {"0.91", "0.91", "0.91", "0.91", "0.91", "0.91", "0.91", "0.91", "0.91", "0.91", "0.90"},
         "1#0.01$2#0.01$3#0.01$4#0.01$5#0.01$6#0.01$7#0.01$8#0.01$9#0.01$10#0.01", "0.1"},
        {"inactive burden row passed over", "10.01", {"1", "2", "3"}, "x.x", {{"2", "0"}, {"3", "0"}, {"1", "0"}},
         {"5.00", "", "5.01"}, "3#0.01", "0.01"},
        {"a burden row named twice takes one øre", "0.05", {"1", "2", "3"}, "xxx", {{"2", "0"}, {"2", "0"}},
         {"0.02", "0.02", "0.01"}, "1#0.01$2#0.01", "0.02"},
        {"negative total", "-10", {"1", "2", "3"}, "xxx", {}, {"-3.33", "-3.33", "-3.34"}, "1#0.01$2#0.01", "0.02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = openGroupOf(c.ids, c.burden);
        auto expense = std::make_shared<ExpensesBO>();
        expense->getAllexpensesList();
        // Rows start out active, so only the inactive ones are marked, and this has to happen
        // before the split.
        for (size_t i = 0; i < c.ids.size(); ++i)
            if (c.active[i] == '.') (*expense->arrExpensesDistribution[i])["isActive"] = "false";
        expense->spiltEquallyOnAmountEdit(c.total, true);
        Decimal sum;
        for (size_t i = 0; i < c.ids.size(); ++i) {
            const auto& row = expense->arrExpensesDistribution[i];
            if (c.values[i].empty()) {
                EXPECT_EQ(value(row, "isActive"), "false") << i;
                EXPECT_EQ(value(row, "amount"), "0") << i;
                continue;
            }
            EXPECT_EQ(value(row, "amount"), c.values[i]) << i;
            // With the edit flag set the shares go to amount, and the equal column stays at 0.
            EXPECT_EQ(value(row, "equalValue"), "0") << i;
            sum = sum.adding(Decimal::fromString(value(row, "amount")));
        }
        // Compared as decimals, because a total such as "10" is not spelled like its shares.
        EXPECT_EQ(sum, Decimal::fromString(c.total));
        EXPECT_EQ(expense->burdenString, c.burdenString);
        EXPECT_EQ(expense->strBurdenAmount, c.burdenAmount);
        // Each entry holds one "#", so counting them gives the expected length of the list: 4 in
        // the case of seven.
        const size_t entries = std::string(c.burdenString) == "-1" ? 0 : std::count(c.burdenString, c.burdenString + std::strlen(c.burdenString), '#');
        EXPECT_EQ(expense->clientExpenseBurdenList.size(), entries);
        group->removeShareInstanceBO();
    }
}

// Without the edit flag only the split screen's equal column changes; without active rows
// nothing is written and no burden is recorded.
TEST_F(ExpenseRecordTest, EqualSplitWritesTheChosenColumnOnly) {
    openGroupOf({"1", "2"});
    auto expense = std::make_shared<ExpensesBO>();
    expense->getAllexpensesList();
    (*expense->arrExpensesDistribution[1])["isActive"] = "Y";
    // The second row, marked "Y", must count as active, and the split rewrites the mark as "true".
    // 5 between two rows is 2.50 each; with that row left out, the first would get all 5.
    expense->spiltEquallyOnAmountEdit("5", false);
    EXPECT_EQ(value(expense->arrExpensesDistribution[0], "equalValue"), "2.5");  // the first row: shortest form
    EXPECT_EQ(value(expense->arrExpensesDistribution[1], "equalValue"), "2.50");
    EXPECT_EQ(value(expense->arrExpensesDistribution[0], "amount"), "0");
    EXPECT_EQ(value(expense->arrExpensesDistribution[1], "isActive"), "true");

    // After this call no row is active. As 5 splits evenly between two, the burden string would be
    // "-1" in any case; the amount left at 0 is what shows that nothing was written.
    expense->upDateExpneces();
    expense->spiltEquallyOnAmountEdit("5", true);
    EXPECT_EQ(expense->burdenString, "-1");
    EXPECT_EQ(value(expense->arrExpensesDistribution[0], "amount"), "0");
}

// Burden strings from the server, bad ones included.
TEST_F(ExpenseRecordTest, BurdenStringsParse) {
    openGroupOf({"17", "23"});
    // "$" separates entries and "#" the id from the amount. A part without "#" gives no entry, so
    // "17$$0.01" gives none; a third field is dropped; a lone "#" still counts, with an empty id
    // and amount.
    const struct {
        const char* text;
        std::vector<std::pair<std::string, std::string>> entries;
    } cases[] = {
        {"17#0.01$23#0.01", {{"17", "0.01"}, {"23", "0.01"}}},
        {"17#0.01$", {{"17", "0.01"}}},
        {"17#0.01#9", {{"17", "0.01"}}},
        {"-1", {}},
        {"", {}},
        {"#", {{"", ""}}},
        {"17$$0.01", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ExpensesBO expense;
        expense.strBurdenData = c.text;
        expense.parseTokenizedString(c.text);
        ASSERT_EQ(expense.serverExpenseBurdenList.size(), c.entries.size());
        // Parsing fills both lists alike. They part later: a split replaces the client list, while
        // the server list goes on telling what was stored.
        ASSERT_EQ(expense.clientExpenseBurdenList.size(), c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(expense.serverExpenseBurdenList[i].splitBillParticipantId, c.entries[i].first);
            EXPECT_EQ(expense.serverExpenseBurdenList[i].amount, c.entries[i].second);
            // The text names no group, so the id is that of the current group.
            EXPECT_EQ(expense.clientExpenseBurdenList[i].groupID, "301");
        }
        // The raw text is kept even where parts of it gave no entry.
        EXPECT_EQ(expense.burdenString, c.text);
    }
}

// An expense stored with 17 and 23 holding an øre, split again so that 23 and 31 do: the
// corrections name the old entries first, then the new; a delete withdraws the old burden.
TEST_F(ExpenseRecordTest, CorrectionsOfAddEditAndDelete) {
    openGroupOf({"17", "23", "31"}, {{"23", "0"}, {"31", "0"}, {"17", "0.01"}});
    auto expense = std::make_shared<ExpensesBO>();
    // Parsing comes before the split: it records the old burden, which the split leaves alone in
    // the server list. 0.02 among three is 0 each with 2 øre left, and they go to 23 and 31, the
    // least burdened.
    expense->strBurdenData = "17#0.01$23#0.01";
    expense->parseTokenizedString(expense->strBurdenData);
    expense->intDisbutionValue = ExpensesBO::kEqual;
    expense->getAllexpensesList();
    expense->spiltEquallyOnAmountEdit("0.02", true);
    expense->updateLocalBurdenArrayForServiceWithAddExpenseFlow(false);
    // Old entries count as negative and new ones as positive, added up per participant: 23 gets
    // -0.01 + 0.01 = 0 and stays in the list with that zero.
    EXPECT_EQ(corrections(expense->localArrBurdenOnGroup), "17:-0.01 23:0 31:0.01");
    // This field holds the whole new burden, not the difference from the old one.
    EXPECT_EQ(expense->burdenDataForService, "23#0.01$31#0.01");

    // The same expense, added new: only the new øre.
    expense->updateLocalBurdenArrayForServiceWithAddExpenseFlow(true);
    EXPECT_EQ(corrections(expense->localArrBurdenOnGroup), "23:0.01 31:0.01");

    // Split by amounts: no burden, and an edit withdraws the old one.
    expense->intDisbutionValue = ExpensesBO::kByAmounts;
    expense->updateLocalBurdenArrayForServiceWithAddExpenseFlow(false);
    EXPECT_EQ(corrections(expense->localArrBurdenOnGroup), "17:-0.01 23:-0.01");
    EXPECT_EQ(expense->burdenDataForService, "-1");
    // A new expense has nothing to withdraw, and a split by amounts adds no øre. The list is empty
    // although the call before had filled it, so each call starts it anew.
    expense->updateLocalBurdenArrayForServiceWithAddExpenseFlow(true);
    EXPECT_TRUE(expense->localArrBurdenOnGroup.empty());

    // The first two arguments are empty and do not matter here: the entries come from the parsed
    // server burden, each with its sign turned.
    expense->createLocalBurdenToDeleteExpensewithAmountWithBurdenParticipantIDWithGroupID("", "", "301");
    EXPECT_EQ(corrections(expense->localArrBurdenOnGroup), "17:-0.01 23:-0.01");
    ExpensesBO none;
    none.parseTokenizedString("-1");
    none.createLocalBurdenToDeleteExpensewithAmountWithBurdenParticipantIDWithGroupID("", "", "301");
    EXPECT_TRUE(none.localArrBurdenOnGroup.empty());
}

// The distribution reply fills the rows by participant and installs the group burden without
// the expense's own øre, sorted with ties in reply order; missing lists leave everybody out.
TEST_F(ExpenseRecordTest, DistributionReplyInstallsRowsAndBurden) {
    auto group = openGroupOf({"1", "2", "3"});
    auto expense = std::make_shared<ExpensesBO>();
    // Parsed before the reply is read, because this øre is taken off the group burden there:
    // participant 1 goes from 0.01 to 0.
    expense->strBurdenData = "1#0.01";
    expense->parseTokenizedString(expense->strBurdenData);
    // Participant ids may come as text or as numbers. 99 is not in the group and gets no row; 3 is
    // in the group but not among the replied rows and becomes inactive. The rows keep the group's
    // order, not the reply's.
    expense->getExpenseDistribution({
        {"splitBillExpenseUserMappingViewDTOLst",
         {{{"splitBillParticipantId", "2"}, {"isActive", "Y"}, {"amount", "50.00"}, {"p2pGrpExpnsUserMappingId", "9"}},
          {{"splitBillParticipantId", 1}, {"isActive", "true"}, {"amount", "50.01"}},
          {{"splitBillParticipantId", "99"}, {"isActive", "Y"}, {"amount", "7"}}}},
        {"splitBillGroupBurdenViewDTOLst",
         {{{"participantID", "3"}, {"groupID", "301"}, {"amount", "0.01"}},
          {{"participantID", "1"}, {"groupID", "301"}, {"amount", "0.01"}},
          {{"participantID", "2"}, {"groupID", "301"}, {"amount", "0.00"}}}},
    });
    ASSERT_EQ(expense->arrExpensesDistribution.size(), 3u);
    EXPECT_EQ(value(expense->arrExpensesDistribution[0], "amount"), "50.01");
    EXPECT_EQ(value(expense->arrExpensesDistribution[1], "isActive"), "true");
    EXPECT_EQ(value(expense->arrExpensesDistribution[1], "p2pGrpExpnsUserMappingId"), "9");
    EXPECT_EQ(value(expense->arrExpensesDistribution[2], "isActive"), "false");
    EXPECT_EQ(expense->getActiveParticipants().size(), 2u);
    ASSERT_TRUE(group->arrBurdenOnGroup);
    std::string order;
    for (const auto& e : *group->arrBurdenOnGroup) order += e.participantID + ":" + e.amount.toString() + " ";
    // The reply names 3, 1 and 2 with 0.01, 0.01 and 0.00. Once 1's own øre is off, 1 and 2 tie at
    // 0 and keep their order from the reply, and 3 moves to the end. An equal split serves ties in
    // this order, so the sort has to be stable.
    EXPECT_EQ(order, "1:0 2:0 3:0.01 ");

    // An empty reply clears what the previous one installed instead of leaving it in place.
    expense->getExpenseDistribution(plat::Json::object());
    EXPECT_TRUE(expense->getActiveParticipants().empty());
    EXPECT_TRUE(group->arrBurdenOnGroup->empty());
}

// A deep copy shares no row; releasing it leaves the original's rows as they were.
TEST_F(ExpenseRecordTest, CopiesShareOrOwnTheirRows) {
    openGroupOf({"1", "2"});
    auto original = std::make_shared<ExpensesBO>();
    original->getAllexpensesList();
    {
        auto copy = original->deepCopy();
        (*copy->arrExpensesDistribution[0])["amount"] = "9";
        auto shallow = std::make_shared<ExpensesBO>();
        // Assigning the list copies the pointers and not the rows, so the "4" written below
        // reaches the original, while the "9" in the deep copy does not.
        shallow->arrExpensesDistribution = original->arrExpensesDistribution;
        (*shallow->arrExpensesDistribution[1])["amount"] = "4";
    }
    ASSERT_EQ(original->arrExpensesDistribution.size(), 2u);
    EXPECT_EQ(value(original->arrExpensesDistribution[0], "amount"), "0");
    EXPECT_EQ(value(original->arrExpensesDistribution[1], "amount"), "4");
}

// What is still to distribute by amounts and by percentages.
TEST_F(ExpenseRecordTest, RemainingAmountByMode) {
    openGroupOf({"1", "2", "3"});
    // In mode 200, 50 + 40 leaves 10 and 70 + 40 leaves -10: too much is reported as a negative
    // rest, not cut to zero. Mode 300 adds up the percent column, here to exactly 100. Mode 100
    // leaves nothing to distribute, so the lone 10 in its first row has no effect.
    const struct {
        int64_t mode;
        const char* key;
        std::vector<const char*> values;
        const char* remaining;
    } cases[] = {
        {200, "manualValue", {"60", "40", nullptr}, "0"},
        {200, "manualValue", {"50", "40", nullptr}, "10"},
        {200, "manualValue", {"70", "40", "0"}, "-10"},
        {300, "percent", {"33.33", "33.33", "33.34"}, "0"},
        {100, "percent", {"10", nullptr, nullptr}, "0"},
    };
    for (const auto& c : cases) {
        ExpensesBO expense;
        expense.intDisbutionValue = c.mode;
        expense.strTotalAmount = "100";
        expense.getAllexpensesList();
        for (size_t i = 0; i < c.values.size(); ++i) {
            // A null keeps the manual value the row was made with, which counts as zero; for
            // percent the key is removed, so the row has no such value at all.
            if (c.values[i]) (*expense.arrExpensesDistribution[i])[c.key] = c.values[i];
            else if (std::string(c.key) == "percent") expense.arrExpensesDistribution[i]->erase("percent");
        }
        EXPECT_EQ(expense.getRemainingAmount().toString(), c.remaining) << c.mode << " " << c.values[0];
    }
}

// One expense of a participant's list, with the second line by payer and bad values.
TEST_F(ExpenseRecordTest, ExpenseOfAListReadsAsText) {
    auto group = openGroupOf({"1", "2"});
    (*group->arrGroupParticipant)[1]->strGroupUserDisplayName = "Per";
    ExpensesBO own;
    // The owner is the participant whose list this is, so the line shows the total and names no
    // payer.
    own.getExpenseDetailsWithparticipantId({{"expenseAmount", "1234.5"}, {"expenseOwner", "1"}, {"expenseId", 7},
                                            {"distributionMode", "100"}, {"burden", "1#0.01"}, {"amount", "411.50"}},
                                           "1");
    // The character after the 1 is a no-break space in UTF-8. The literal is cut in two because a
    // hex escape takes in every hex digit that follows, and would swallow "234".
    EXPECT_EQ(own.strTotalAmountByOther, "TOTAL_CAPITAL_TEXT kr 1\xC2\xA0" "234,50");
    EXPECT_EQ(own.strExpenseID, "7");
    EXPECT_EQ(own.intDisbutionValue, 100);
    EXPECT_EQ(own.serverExpenseBurdenList.size(), 1u);

    ExpensesBO other;
    // Here somebody else paid, and the name is looked up in the group by the owner's id.
    other.getExpenseDetailsWithparticipantId({{"expenseAmount", "10"}, {"expenseOwner", "2"}}, "1");
    EXPECT_EQ(other.strTotalAmountByOther, "kr 10,00 ADDED_BY_TEXT Per");

    ExpensesBO bad;
    // An unreadable amount counts as 0, a spelled-out null as no name, and "1e9" is read only up
    // to the "e", giving 1. A null burden gives no entries.
    bad.getExpenseDetailsWithparticipantId({{"expenseAmount", "abc"}, {"expenseOwner", "(null)"}, {"expenseName", "<null>"},
                                            {"distributionMode", "1e9"}, {"burden", nullptr}},
                                           "1");
    EXPECT_EQ(bad.strTotalAmountByOther, "kr 0,00 ADDED_BY_TEXT NO_NAME_TEXT");
    EXPECT_EQ(bad.strExpenseName, "");
    EXPECT_EQ(bad.intDisbutionValue, 1);
    EXPECT_TRUE(bad.serverExpenseBurdenList.empty());
}

}  // namespace
}  // namespace tovan
