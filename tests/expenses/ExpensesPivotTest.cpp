/*
 * Checks the expenses pivot's participant rows and footer against groups whose members have or
 * have not declared themselves done. The view is given no data of its own: it reads the shared
 * GroupBO instance, so each case sets up that instance first, builds a view on it, and removes
 * both before the next case. The table's data methods are called directly, without a window.
 */
#include <gtest/gtest.h>

#include "expenses/ExpencesSpilteView.h"
#include "expenses/ExpencesTableViewCell.h"
#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "tests/groups/GroupFixture.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using test::member;

class ExpensesPivotTest : public test::TovanTest {};

// Rows show the done state by icon and colour; the footer points to the plus button only while
// the user may still add.
TEST_F(ExpensesPivotTest, RowsAndFooterFollowTheDoneFlags) {
    // The flags after the id are done, admin and the user. A done user loses the footer, except
    // that the admin keeps it for as long as somebody else is not done.
    const struct {
        const char* name;
        GroupBO::Participants members;
        bool footer;
    } cases[] = {
        {"nobody done", {member("1", false, false, true), member("2", false)}, true},
        {"the user done, not admin", {member("1", true, false, true), member("2", false, true)}, false},
        {"the admin done, another not", {member("1", true, true, true), member("2", false)}, true},
        {"everybody done", {member("1", true, true, true), member("2", true)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = GroupBO::createGroupshareInstance(GroupInfoBase{});
        group->arrGroupParticipant = c.members;
        // No service is involved here, so the colour is set by hand from the done flag. The
        // participants are shared pointers, so the group's rows see the change too.
        for (const auto& p : c.members) p->colorStatus = p->isSettled ? GroupParticipantBO::doneColor() : GroupParticipantBO::notDoneColor();
        auto pivot = std::make_shared<ExpencesSpilteView>(plat::ui::Rect{0, 0, 320, 400});
        pivot->designSelfView();
        pivot->updateExpences();
        auto& table = *pivot->tblExpences;
        ASSERT_EQ(pivot->tableViewNumberOfRowsInSection(table, 0), 2);
        for (int64_t row = 0; row < 2; ++row) {
            auto cell = std::dynamic_pointer_cast<ExpencesTableViewCell>(pivot->tableViewCellForRowAtIndexPath(table, {0, row}));
            ASSERT_TRUE(cell);
            // Rows follow the order of the participants, so the row number also finds the member.
            const bool done = c.members[static_cast<size_t>(row)]->isSettled;
            EXPECT_EQ(cell->imgFile->imageName, done ? "expense_green" : "expences_orange");
            EXPECT_EQ(cell->lblSettlementStatus->textColor,
                      done ? GroupParticipantBO::doneColor() : GroupParticipantBO::notDoneColor());
        }
        EXPECT_EQ(pivot->tableViewHeightForFooterInSection(table, 0), c.footer ? 30 : 0);
        // A missing title and an empty one count as the same here.
        EXPECT_EQ(pivot->tableViewTitleForFooterInSection(table, 0).value_or(""), c.footer ? "HIT_PLUS_TO_ADD_EXPENSES" : "");
        // The group instance is shared across cases, so the view and then the group are removed
        // before the next case creates its own.
        pivot->removeMemory();
        group->removeShareInstanceBO();
    }
}

}  // namespace
}  // namespace tovan
