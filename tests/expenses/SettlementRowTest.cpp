/*
 * Feeds settlement rows to SplitSettlementBO and compares what comes out: state, status line,
 * colour, amount, names and initials. The fixture opens a group of three with a chosen admin, both
 * as the current group and as the list passed to the row. The first test runs a table of role and
 * transaction combinations and drops the group after each one, because the current group is
 * shared. The second checks initials on their own, then a parsed row in which the user is the
 * payer.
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

class SettlementRowTest : public test::TovanTest {
protected:
    // The user is "1"; "2" and "3" are others; the admin is the one named.
    GroupBO::Participants openGroupWithAdmin(const std::string& adminId) {
        GroupBO::Participants members = {member("1", true, adminId == "1", true), member("2", true, adminId == "2"),
                                         member("3", true, adminId == "3")};
        // The group and the returned list hold pointers to the same participants, so a name
        // changed through the returned list also changes in the current group.
        auto group = GroupBO::createGroupshareInstance(GroupInfoBase{});
        group->arrGroupParticipant = members;
        return members;
    }
};

// The action state, status line and colour by the user's role and the row's transaction.
TEST_F(SettlementRowTest, StatesByRoleAndTransaction) {
    // Expected colours come from the class itself, so the table checks which colour is chosen and
    // not its exact value.
    const auto orange = SplitSettlementBO::actionColor(), grey = SplitSettlementBO::notSettledColor(),
               teal = SplitSettlementBO::settledColor();
    const struct {
        const char* name;
        const char* admin;
        const char* from;
        const char* to;
        // "", "0", "(null)" and "<null>" all stand for a settlement that has not started; "5"
        // stands for a started one.
        const char* settlementId;
        const char* requestId;
        const char* sendId;
        // Counts only beside a transaction id: "3" with sendId "55" is settled, but with requestId
        // "0" and no sendId the payer is still asked to swipe.
        const char* status;
        // In these rows 2 goes with the user as payer, 1 with the receiver of a started row or an
        // admin outside the payment, 3 with a paid, pending or sent transaction, and 4 and 5 with
        // nothing to do before and after the start.
        int state;
        const char* line;
        plat::ui::Color colour;
    } cases[] = {
        {"payer, started", "2", "1", "2", "5", "", "", "", 2, "SWIPE_RIGHT_TO_SETTLE_TEXT", orange},
        {"payer, paid", "2", "1", "2", "5", "0", "55", "3", 3, "SETTLED_TEXT", teal},
        {"receiver, request rejected", "2", "2", "1", "5", "77", "", "7", 1, "MONEY_REQUEST_REJECTED_TEXT", orange},
        {"others' row, pending", "2", "2", "3", "5", "", "8", "1", 3, "PENDING_TEXT", grey},
        {"status without transaction ids", "2", "1", "2", "5", "0", "", "3", 2, "SWIPE_RIGHT_TO_SETTLE_TEXT", orange},
        {"receiver before the start", "2", "2", "1", "", "", "", "", 4, "NOT_SETTLED_STATUS_TEXT", grey},
        {"admin pays before the start", "1", "1", "2", "0", "", "", "", 2, "SWIPE_TO_SETTLE", orange},
        {"admin only before the start", "1", "2", "3", "(null)", "", "", "", 1, "SWIPE_TO_SETTLE", orange},
        {"admin only, started", "1", "2", "3", "5", "", "", "", 1, "SWIPE_LEFT_TO_SETTLE_TEXT", orange},
        {"admin only, request sent", "1", "2", "3", "5", "9", "", "5", 3, "MONEY_REQUEST_SENT_TEXT", orange},
        {"none of the user's business", "2", "2", "3", "<null>", "", "", "", 4, "NOT_SETTLED_STATUS_TEXT", grey},
        {"started, not the user's", "2", "2", "3", "5", "", "", "", 5, "NOT_SETTLED_STATUS_TEXT", grey},
        {"payment rejected", "2", "1", "2", "5", "", "12", "4", 2, "REJECTED_TEXT", orange},
        {"unknown payer", "2", "99", "1", "5", "", "", "", 1, "SWIPE_LEFT_TO_SETTLE_TEXT", orange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto members = openGroupWithAdmin(c.admin);
        SplitSettlementBO row;
        row.getSettlementBOWithArrGroupmember({{"splitBillParticipantFrom", c.from},
                                               {"splitBillParticipantTo", c.to},
                                               {"amount", 125.5},
                                               {"expenseSettlementId", c.settlementId},
                                               {"requestTransactionId", c.requestId},
                                               {"p2pTransactionId", c.sendId},
                                               {"status", c.status}},
                                              members);
        EXPECT_EQ(row.settleMentStatus, c.state);
        EXPECT_EQ(row.strSettlementStatus, c.line);
        EXPECT_EQ(row.colorSettlementStatusColor, c.colour);
        EXPECT_EQ(row.strAmount, "125.5");
        // Creating a group while one is open returns the open one, so each case needs this drop to
        // get a group of its own.
        GroupBO::groupShardInstance()->removeShareInstanceBO();
    }
}

// Names and initials: the user's own side reads "YOU_TEXT"; initials take whole characters.
TEST_F(SettlementRowTest, NamesAndInitials) {
    // Up to three words each give an initial ("AMB"), while the four-word name uses one from first
    // and one from last ("AB"). When editing the escaped names, keep a letter outside a-f and no
    // digit right after an escape, or the compiler reads it as part of the escape.
    const struct {
        const char* name;
        const char* first;
        const char* last;
        const char* initials;
    } cases[] = {
        {"Kari Nordmann", "Kari", "Nordmann", "KN"},
        {"Anne Marie Berg", "Anne Marie", "Berg", "AMB"},
        {"91234567", "91234567", "", "9"},
        {"Anne Marie Berg Olsen", "Anne Marie", "Berg Olsen", "AB"},
        {"Kari  Nordmann ", "Kari", "Nordmann", "KN"},
        {"\xC3\x85se \xC3\x98ye", "\xC3\x85se", "\xC3\x98ye", "\xC3\x85\xC3\x98"},
        {"E\xCC\x81lise Ng", "E\xCC\x81lise", "Ng", "E\xCC\x81N"},
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", "", "", "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitSettlementBO::initialsOf(c.name, c.first, c.last), c.initials);
    }

    auto members = openGroupWithAdmin("2");
    members[1]->strGroupUserName = "Per Olsen";
    // The text "(null)" counts as no first name, so the first-name field falls back to the full
    // name "Per Olsen".
    members[1]->strGroupUserFastName = "(null)";
    members[1]->strGroupUserLastName = "Olsen";
    SplitSettlementBO row;
    row.getSettlementBOWithArrGroupmember({{"splitBillParticipantFrom", "1"}, {"splitBillParticipantTo", "2"}}, members);
    // The borrower fields describe the "from" side and the owe fields the "to" side.
    EXPECT_EQ(row.strParticipantBorrowerName, "YOU_TEXT");
    EXPECT_EQ(row.strNoImageFromName, "YOU_TEXT");
    EXPECT_EQ(row.stroweName, "Per Olsen");
    EXPECT_EQ(row.strParticipantOweFirstName, "Per Olsen");
    EXPECT_EQ(row.strNoImageToName, "PO");
    EXPECT_EQ(row.strSettlementid, "");
}

}  // namespace
}  // namespace tovan
