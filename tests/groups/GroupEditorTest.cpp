/*
 * Drives the split-bill editor and the who-paid list by calling their handlers directly, then
 * checks button state, alerts, the participant and removal lists, and the group behind them. The
 * edit and who-paid cases must create the shared group with createGroupshareInstance and fill its
 * members before a screen loads, because no group is handed to the screen itself. alertMessage
 * dismisses the alert it reads, so a later check does not see an earlier alert again.
 */
#include <gtest/gtest.h>

#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "groups/GroupMemberStatuslistViewController.h"
#include "groups/SplitBillViewController.h"
#include "people/P2pUser.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Driver.h"
#include "shell/AppDelegate.h"
#include "tests/groups/GroupFixture.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

// The profile id is "2" plus the first three characters of the number as written: 41234567 gives
// 2412, +4741234567 gives 2+47. One phone written in two ways therefore has two ids, and a
// duplicate check can match the pair only through the number.
std::shared_ptr<P2pUser> contact(const std::string& number, const std::string& registered = "Y") {
    auto person = std::make_shared<P2pUser>();
    person->strUserName = "P " + number;
    person->strMobileNumber = number;
    person->strRegisterInP2P = registered;
    person->strProfileId = "2" + number.substr(0, 3);
    return person;
}

class GroupEditorTest : public test::TovanTest {
protected:
    // Mode 1 creates a group and mode 2 edits the shared one. Both setters run before the view
    // loads, so that what is built during loading already depends on the mode.
    std::shared_ptr<SplitBillViewController> editor(int64_t mode) {
        auto screen = std::make_shared<SplitBillViewController>();
        screen->setParentScreen(mode);
        screen->setGroupScreenStatus(mode);
        screen->loadViewIfNeeded();
        return screen;
    }
    // A missing button counts as disabled, so false does not tell the two apart; the read-only
    // test looks at the item itself for that reason.
    static bool doneEnabled(SplitBillViewController& screen) {
        auto item = screen.navigationItem.rightBarButtonItem();
        return item && item->enabled;
    }
    // Returns the empty string when no alert is open, which is how the tests state that nothing
    // was shown. An open alert is answered with its first button, so it must have at least one.
    std::string alertMessage() {
        plat::ui::Driver driver;
        auto shown = driver.alert();
        const std::string text = shown ? shown->alertMessage() : std::string();
        if (shown) driver.answerAlert(shown->shownButtonTitles().front());
        return text;
    }
};

// Create mode: a name and at least one person; duplicates and the 20th person are refused.
TEST_F(GroupEditorTest, CreateModeEnablingRules) {
    auto screen = editor(1);
    EXPECT_FALSE(doneEnabled(*screen));
    screen->addParticipant(contact("41234567"));
    EXPECT_FALSE(doneEnabled(*screen));
    screen->nameChanged("Hytta");
    EXPECT_TRUE(doneEnabled(*screen));
    // The country prefix does not make a new person: +4741234567 is matched with the listed
    // 41234567 and the list stays at one.
    screen->addParticipant(contact("+4741234567"));
    EXPECT_EQ(alertMessage(), "PARTICIPANT_ALREADY_ADDED");
    EXPECT_EQ(screen->arrListOfParticipant.size(), 1u);
    screen->deleteParticipantClick(0);
    EXPECT_FALSE(doneEnabled(*screen));
    EXPECT_TRUE(screen->arrRemoveUser.empty());  // a person added in this visit is not sent as removed
    // Someone not registered is labelled with the bare number, not with the contact's name "P
    // 45678901".
    screen->addParticipant(contact("45678901", "N"));
    EXPECT_EQ(screen->arrListOfParticipant[0]->strGroupUserName, "45678901");
    screen->nameChanged("");
    EXPECT_FALSE(doneEnabled(*screen));

    // At most 19 listed: a tap in the section with 19 shows the limit, with 18 it does not.
    screen->nameChanged("Hytta");
    // One person is already listed, so the seventeen numbers 48000011 to 48000027 bring the list
    // to 18. They all share the profile id 2480 and still get a row each, so an equal profile id
    // alone must not count as a duplicate.
    for (int i = 1; i < 18; ++i) screen->addParticipant(contact("480000" + std::to_string(10 + i)));
    ASSERT_EQ(screen->arrListOfParticipant.size(), 18u);
    screen->tableViewDidSelectRowAtIndexPath(*screen->splitBillInfoTableView, {2, 0});
    EXPECT_EQ(alertMessage(), "");
    screen->addParticipant(contact("49999999"));
    screen->tableViewDidSelectRowAtIndexPath(*screen->splitBillInfoTableView, {2, 0});
    EXPECT_EQ(alertMessage(), "MAX_PARTICIPANT_LIMIT_REACHED_TEXT");
}

// The name: no more than 50 units typed, never a leading blank; a paste replacing a selection
// is not limited.
TEST_F(GroupEditorTest, NameFieldRules) {
    auto screen = editor(1);
    plat::ui::TextField field;
    // The range is a start and a length, and length 0 is a plain insertion. One character after 49
    // makes 50 and passes, one after 50 is refused, yet 30 characters over a selection of 10 pass
    // although the result is 70 long. A long paste into an empty field passes too.
    const struct { std::string current; plat::ui::Range range; std::string typed; bool accepted; } cases[] = {
        {"", {0, 0}, " ", false},
        {"", {0, 0}, "H", true},
        {std::string(49, 'a'), {49, 0}, "b", true},
        {std::string(50, 'a'), {50, 0}, "b", false},
        {std::string(50, 'a'), {0, 10}, std::string(30, 'c'), true},
        {"", {0, 0}, std::string(5000, 'x'), true},
    };
    for (const auto& c : cases) {
        field.setText(c.current);
        EXPECT_EQ(screen->textFieldShouldChangeCharactersInRangeReplacementString(field, c.range, c.typed), c.accepted)
            << c.current.size() << "+" << c.typed.size();
    }
}

// Edit mode of the admin: a person removed and picked again is the same participant, neither
// new nor removed; a photo picked and then Cancel gives the group its picture back.
TEST_F(GroupEditorTest, EditModeKeepsTheGroupsState) {
    GroupInfoBase row;
    row.strGroupName = "Hytta";
    row.strPhotoId = "401/2026";
    auto group = GroupBO::createGroupshareInstance(row);
    group->arrGroupParticipant = std::vector<std::shared_ptr<GroupParticipantBO>>{
        test::member("1", false, true, true), test::member("2", false), test::member("3", false)};
    (*group->arrGroupParticipant)[1]->strMobileNumber = "41234567";
    // The logged-in user, member 1, is not listed in the editor, so three members give two rows
    // and row 0 is member 2, the one given a number above.
    auto screen = editor(2);
    ASSERT_EQ(screen->arrListOfParticipant.size(), 2u);
    EXPECT_FALSE(screen->isHideDeleteButton);
    auto per = screen->arrListOfParticipant[0];
    screen->deleteParticipantClick(0);
    EXPECT_TRUE(doneEnabled(*screen));
    // The contact is recognised by its number and the old participant object is put back, now at
    // the end. A fresh object would be sent as new while the old one was also sent as removed.
    screen->addParticipant(contact("41234567"));
    EXPECT_EQ(screen->arrListOfParticipant.back(), per);
    EXPECT_TRUE(screen->arrRemoveUser.empty());
    EXPECT_FALSE(per->isNewlyparticipant);

    screen->hidekeyBoard();
    EXPECT_FALSE(doneEnabled(*screen));  // name and photo unchanged
    // Picking a photo empties the group's image id at once, since an edit request sends a photo
    // only for a group without an id. Leaving without saving must put the id back, or the group
    // would no longer point to its picture.
    screen->updateUserPhoto({1, 2, 3});
    EXPECT_TRUE(doneEnabled(*screen));
    EXPECT_EQ(group->strGroupImageId, "");
    screen->backButtonClickForHome();
    EXPECT_EQ(group->strGroupImageId, "401/2026");
}

// Someone who is not the admin sees the group read-only.
TEST_F(GroupEditorTest, MembersSeeTheGroupReadOnly) {
    auto group = GroupBO::createGroupshareInstance(GroupInfoBase{});
    // Member 1 is the admin and member 2 is the user. Only member 1 is listed, and without an add
    // row the section has exactly one row.
    group->arrGroupParticipant = std::vector<std::shared_ptr<GroupParticipantBO>>{
        test::member("1", false, true), test::member("2", false, false, true)};
    auto screen = editor(2);
    EXPECT_EQ(screen->navigationItem.rightBarButtonItem(), nullptr);
    EXPECT_TRUE(screen->isHideDeleteButton);
    EXPECT_FALSE(screen->hasAddRow());
    EXPECT_EQ(screen->tableViewNumberOfRowsInSection(*screen->splitBillInfoTableView, 2), 1);
}

// Only the logged-in admin picks who paid, never someone who is done; the pick goes out by id.
TEST_F(GroupEditorTest, WhoPaidListPicksForTheAdminOnly) {
    for (const bool userIsAdmin : {true, false}) {
        SCOPED_TRACE(userIsAdmin);
        auto group = GroupBO::createGroupshareInstance(GroupInfoBase{});
        // Member 1 is the current payer, member 2 is done and member 3 can be picked. In the
        // second round nobody is marked as logged in, so the same taps must have no effect.
        group->arrGroupParticipant = std::vector<std::shared_ptr<GroupParticipantBO>>{
            test::member("1", false, true, userIsAdmin), test::member("2", true), test::member("3", false)};
        (*group->arrGroupParticipant)[0]->isSeleted = true;
        std::vector<std::string> picked;
        // The handler writes to this round's local vector, so the observer has to be removed
        // before the round ends.
        plat::NotificationCenter::defaultCenter().addObserver(this, "whopaidThisKey", [&](const plat::Notification& n) {
            picked.push_back(plat::loose::nullSafeMember(n.userInfo, "selectParticipant"));
        });
        auto list = std::make_shared<GroupMemberStatuslistViewController>();
        list->loadViewIfNeeded();
        ASSERT_EQ(list->tableViewNumberOfRowsInSection(*list->tblListOfMember, 0), 3);
        list->tableViewDidSelectRowAtIndexPath(*list->tblListOfMember, {0, 1});
        EXPECT_EQ(alertMessage(), userIsAdmin ? "P2 ALREADY_MARKED_AS_IAM_DONE_TEXT" : "");
        // A valid pick moves the mark from member 1 to member 3, so one payer stays selected; a
        // refused one leaves it on member 1.
        list->tableViewDidSelectRowAtIndexPath(*list->tblListOfMember, {0, 2});
        EXPECT_EQ(picked, userIsAdmin ? std::vector<std::string>{"3"} : std::vector<std::string>{});
        EXPECT_EQ((*group->arrGroupParticipant)[2]->isSeleted, userIsAdmin);
        EXPECT_EQ((*group->arrGroupParticipant)[0]->isSeleted, !userIsAdmin);
        plat::NotificationCenter::defaultCenter().removeObserver(this);
        group->removeShareInstanceBO();
    }
}

}  // namespace
}  // namespace tovan
