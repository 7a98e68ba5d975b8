/*
 * Feeds hand-made participants and JSON answers straight into the group objects and checks what
 * they derive: done predicates, settlement order and states, sorted burdens and percentages. The
 * parsing methods are handed the answer directly, including an error answer without a list. The
 * fixture tests work on the shared group, so those that loop over cases remove it before the next
 * case opens its own.
 */
#include <gtest/gtest.h>

#include "expenses/SplitSettlementBO.h"
#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "tests/groups/GroupFixture.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using test::member;

class GroupDoneStateTest : public test::TovanTest {
protected:
    // Starts from an empty info and puts the members in directly; the arguments of member are id,
    // done, admin and user, in that order.
    std::shared_ptr<GroupBO> openGroup(std::vector<std::shared_ptr<GroupParticipantBO>> members) {
        auto group = GroupBO::createGroupshareInstance(GroupInfoBase{});
        group->arrGroupParticipant = std::move(members);
        return group;
    }
};

// The done predicates over the current group's participants, asked as the user.
TEST_F(GroupDoneStateTest, PredicatesFollowTheDoneFlags) {
    // The third and fourth rows both have a user who is done and one other who is not; the plus
    // stays for the admin and goes for the plain member. With nobody in the group, all done holds
    // and any done does not, as no one can break the first or meet the second.
    const struct {
        const char* name;
        std::vector<std::shared_ptr<GroupParticipantBO>> members;
        bool complete, allDone, lastOne, switchOn, anyDone, plus;
    } cases[] = {
        {"two of three done, the user not", {member("1", false, true, true), member("2", true), member("3", true)},
         false, false, true, true, true, true},
        {"all done, the user admin", {member("1", true, true, true), member("2", true), member("3", true)},
         true, true, false, false, true, false},
        {"admin done, one other not", {member("1", true, true, true), member("2", false), member("3", true)},
         false, false, true, true, true, true},
        {"a done member, one other not", {member("1", true, true), member("2", false), member("3", true, false, true)},
         false, false, true, true, true, false},
        {"without the user", {member("1", false, true), member("2", true)}, false, false, true, true, true, true},
        {"nobody", {}, true, true, false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = openGroup(c.members);
        EXPECT_EQ(group->checkSettlementIsCompleteOrNot(), c.complete);
        EXPECT_EQ(group->isAllParticipantmakeIAmdone(), c.allDone);
        EXPECT_EQ(group->isLastParticipantmakeIamdone(), c.lastOne);
        EXPECT_EQ(group->showSwitchEnableOrdisable(), c.switchOn);
        EXPECT_EQ(group->checkSettlement(), c.anyDone);
        EXPECT_EQ(group->showPlusButtonAndEditANDDeleteAction(), c.plus);
        group->removeShareInstanceBO();
    }
    auto group = openGroup({member("1", false), member("2", false)});
    group->makeAllparticipantSettled();
    EXPECT_TRUE(group->isAllParticipantmakeIAmdone());
    group->strGroupName = "Hytta";
    EXPECT_EQ(group->getStringMessageForsettlement(), "CONFIRMATION_START_SETTLEMENT_MESSAGE_TEXT");
}

// An empty id marks a settlement that has not started. The from id ends up in
// strParticipantBorrowID and the to id in strParticipantOweID.
plat::Json settlementRow(const std::string& from, const std::string& to, const std::string& id = "") {
    return {{"splitBillParticipantFrom", from}, {"splitBillParticipantTo", to}, {"amount", "10"},
            {"expenseSettlementId", id}};
}

// The user's rows first, the others in answer order; a fresh row is found for a pair only
// while the chosen row has not started.
TEST_F(GroupDoneStateTest, SettlementRowsPutTheUserFirst) {
    auto group = openGroup({member("1", true, false, true), member("2", true, true), member("3", true), member("4", true)});
    // The answer holds 23, 12, 43, 21; user 1 is in 12 and 21, so these move ahead, while 23 and
    // 43 keep their order behind.
    group->retiveSettlement({{"splitBillExpenseSettlementDTOList",
                              plat::Json{settlementRow("2", "3"), settlementRow("1", "2"), settlementRow("4", "3"),
                                         settlementRow("2", "1")}}});
    ASSERT_EQ(group->arrSettlement->size(), 4u);
    std::vector<std::string> order;
    for (const auto& row : *group->arrSettlement) order.push_back(row->strParticipantBorrowID + row->strParticipantOweID);
    EXPECT_EQ(order, (std::vector<std::string>{"12", "21", "23", "43"}));
    EXPECT_EQ((*group->arrSettlement)[0]->settleMentStatus, 4);  // not started, the user is not the admin

    SplitSettlementBO chosen;
    chosen.strParticipantBorrowID = "4";
    chosen.strParticipantOweID = "3";
    EXPECT_EQ(group->getSettlementBO(chosen), (*group->arrSettlement)[3]);
    chosen.strParticipantBorrowID = "*";
    EXPECT_EQ(group->getSettlementBO(chosen), nullptr);
    // Restores the pair that was found above, so the id alone makes the next lookup give null.
    chosen.strParticipantBorrowID = "4";
    chosen.strSettlementid = "17";
    EXPECT_EQ(group->getSettlementBO(chosen), nullptr);

    // An answer without the list must clear the four earlier rows, or stale settlements would
    // stay.
    group->retiveSettlement({{"errorCode", 9000}});
    EXPECT_TRUE(group->arrSettlement->empty());
}

// What the user may do with a row: the admin requests for others, the payer pays.
TEST_F(GroupDoneStateTest, SettlementRowStates) {
    // The user is member 1. On the from side the state is 2, or 4 for a plain member while the row
    // has not started; on the to side of a started row it is 1. On neither side the admin gets 1,
    // and a plain member gets 5 once the row has started.
    const struct { bool userIsAdmin; const char* id; const char* from; const char* to; int state; } cases[] = {
        {true, "", "1", "2", 2},   {true, "", "3", "2", 1},  {false, "", "1", "2", 4},
        {false, "5", "1", "2", 2}, {false, "5", "2", "1", 1}, {false, "5", "2", "3", 5},
        {true, "5", "2", "3", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + c.to + c.id);
        auto group = openGroup({member("1", true, c.userIsAdmin, true), member("2", true, !c.userIsAdmin), member("3", true)});
        SplitSettlementBO row;
        row.getSettlementBOWithArrGroupmember(settlementRow(c.from, c.to, c.id), *group->arrGroupParticipant);
        EXPECT_EQ(row.settleMentStatus, c.state);
        group->removeShareInstanceBO();
    }
}

// Burdens sorted by value, exactly and stably; an empty answer empties the list.
TEST_F(GroupDoneStateTest, BurdenListsSortByAmount) {
    auto group = openGroup({});
    auto burden = [](const char* id, const plat::Json& amount) {
        return plat::Json{{"participantID", id}, {"groupID", "301"}, {"amount", amount}};
    };
    // The zeros b and d keep their order, then come c, a, f and, a hundredth larger, e. A double
    // cannot hold that hundredth, as its steps are 2097152 wide at this size; e and f would tie
    // and stay in answer order, giving bdcaef.
    group->parseBurden({{"splitBillGroupBurdenViewDTOLst",
                         plat::Json{burden("a", "0.02"), burden("b", "0.00"), burden("c", 0.01), burden("d", "0.0"),
                                    burden("e", "10000000000000000000000.01"), burden("f", "10000000000000000000000")}}},
                       group->arrBurdenOnGroup);
    std::string order;
    for (const auto& e : *group->arrBurdenOnGroup) order += e.participantID;
    EXPECT_EQ(order, "bdcafe");
    // This amount came as a JSON number, not a string, and still has to read as exactly 0.01.
    EXPECT_EQ((*group->arrBurdenOnGroup)[2].amount.toString(), "0.01");
    group->parseBurden({{"splitBillGroupBurdenViewDTOLst", plat::Json::array()}}, group->arrBurdenOnGroup);
    EXPECT_TRUE(group->arrBurdenOnGroup->empty());
    // This list was not filled before; it must end up set and empty, hence the check before the
    // dereference.
    group->parseBurden({{"errorCode", 9000}}, group->arrBurdenOnGroupIntegrityCheck);
    EXPECT_TRUE(group->arrBurdenOnGroupIntegrityCheck && group->arrBurdenOnGroupIntegrityCheck->empty());
}

// Percentages and amounts to two decimals, rounding half to even.
TEST(GroupPercent, ConvertsBothWays) {
    GroupBO group;
    // The percentage is a / total * 100 and the amount total * a / 100. For 33.33 and 30 that is
    // 111.1 percent, and 9.999, which rounds to 10.00 and prints as 10. The last two rows are
    // exact ties: 0.125 goes down to 0.12, 0.375 up to 0.38. Nothing is capped at 100 percent.
    const struct { const char* a; const char* total; const char* percent; const char* amount; } cases[] = {
        {"25", "200", "12.5", "50"},
        {"1", "3", "33.33", "0.03"},
        {"25000", "2000", "1250", "500000"},
        {"33.33", "30", "111.1", "10"},
        {"0.125", "100", "0.12", "0.12"},
        {"0.375", "100", "0.38", "0.38"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.total);
        const auto a = plat::Decimal::fromString(c.a), total = plat::Decimal::fromString(c.total);
        EXPECT_EQ(group.calculatePercentagewithAmountWithTotalAmount(a, total).toString(), c.percent);
        EXPECT_EQ(group.calculateAmountFromPercentWithTotalAmount(a, total).toString(), c.amount);
    }
    EXPECT_EQ(group.calculateAmountFromPercentWithTotalAmount(plat::Decimal::fromString("12.5"), 200).toString(), "25");
    // A zero total gives NaN, so a caller has to test for it before showing the percentage.
    EXPECT_TRUE(group.calculatePercentagewithAmountWithTotalAmount(1, 0).isNaN());
}

}  // namespace
}  // namespace tovan
