/*
 * Checks how service answers become the current group and its participants, and how that group is
 * replaced, updated and dropped. JSON answers go into the parse methods and the tests read the
 * resulting fields. The current group is one shared slot: createGroupshareInstance fills it when
 * empty, a create answer takes it over, and removeShareInstanceBO clears it even when called on
 * another GroupBO. Steps within a test build on one another, so their order matters. Picked
 * contacts are tested apart, without a fixture.
 */
#include <gtest/gtest.h>

#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "people/P2pUser.h"
#include "tests/groups/GroupFixture.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

// Adds nothing to its base; the separate name gives these tests a suite of their own.
class CurrentGroupAnswersTest : public test::GroupServiceTest {};

// A participant object: trimmed names, the user as "YOU_TEXT", unregistered people by number,
// the picture key keeping the stamp's fraction point, and numbers that do not decrypt as "".
TEST_F(CurrentGroupAnswersTest, ReadsParticipants) {
    GroupParticipantBO p;
    plat::Json object = test::participantObject("3012", " Per ", "41234567", false, false, true, "3");
    // The line break must go as well as the spaces around " Per ", so that the joined name is
    // exactly "Per Olsen".
    object["userLastNaam"] = "Olsen\n";
    object["prflPhotoId"] = "123";
    // Dashes, colons and the space drop out and the result follows the photo id and a slash:
    // "123/20170105080910.5".
    object["imageRefreshTimeStamp"] = "2017-01-05 08:09:10.5";
    p.getGroupParticipantList(object);
    EXPECT_EQ(p.strGroupUserName, "Per Olsen");
    EXPECT_EQ(p.strGroupUserFastName, "Per");
    EXPECT_EQ(p.strGroupUserDisplayName, "Per");
    EXPECT_EQ(p.strMobileNumber, "41234567");
    EXPECT_EQ(p.strImageId, "123/20170105080910.5");
    EXPECT_TRUE(p.isSettled);
    EXPECT_EQ(p.strExpencesStatus, "3 EXPENSES_STATUS_IAM_DONE_TEXT");
    EXPECT_EQ(p.colorStatus, GroupParticipantBO::doneColor());

    GroupParticipantBO you;
    you.getGroupParticipantList(test::participantObject("3011", "Kari", "91234567", true));
    EXPECT_EQ(you.strGroupUserName, "YOU_TEXT");
    EXPECT_EQ(you.strGroupUserFastName, "YOU_TEXT");
    // Only the full and first names turn into "YOU_TEXT"; the last name stays as it was read.
    EXPECT_EQ(you.strGroupUserLastName, "Test");
    EXPECT_EQ(you.strExpencesStatus, "0 EXPENSES_STATUS_NOTE_COMPLETE_TEXT");

    // One expense in the singular, done or not.
    for (const bool settled : {false, true}) {
        GroupParticipantBO one;
        one.getGroupParticipantList(test::participantObject("3013", "Ola", "41234568", false, false, settled, "1"));
        EXPECT_EQ(one.strExpencesStatus, settled ? "1 EXPENSES_STATUS_IAM_DONE_ONE_TEXT"
                                                 : "1 EXPENSES_STATUS_NOTE_COMPLETE_ONE_TEXT");
    }

    GroupParticipantBO unregistered;
    plat::Json u = test::participantObject("3014", "", "");
    // The ordinary name and number are empty here, so this decrypted number has to fill all four
    // texts checked below.
    u["unregisteredMobileNumber"] = Utils::encryptData("45678901");
    u["isAdmin"] = true;  // a JSON true is no "true"
    unregistered.getGroupParticipantList(u);
    EXPECT_TRUE(unregistered.isUnregisterUser);
    EXPECT_FALSE(unregistered.isAdmin);
    for (const auto* text : {&unregistered.strGroupUserName, &unregistered.strGroupUserFastName,
                             &unregistered.strGroupUserDisplayName, &unregistered.strMobileNumber})
        EXPECT_EQ(*text, "45678901");

    GroupParticipantBO broken;
    plat::Json b = test::participantObject("3015", "B", "");
    b["mobileNumber"] = "%%%";
    // The id arrives as a JSON number and must still be stored as text.
    b["splitBillParticipantId"] = 3015;
    broken.getGroupParticipantList(b);
    EXPECT_EQ(broken.strMobileNumber, "");
    EXPECT_EQ(broken.strParticipantId, "3015");
}

// The participants answer puts the user first; the create answer keeps the answer's order and
// installs the new group as the current one.
TEST_F(CurrentGroupAnswersTest, ParticipantsCreateAndUpdateAnswers) {
    GroupInfoBase row;
    row.strGroupId = "301";
    row.strGroupName = "Hytteturen";
    auto group = GroupBO::createGroupshareInstance(row);
    // The user comes third in the answer and must move to the front, while "1" and "2" keep their
    // order.
    group->parseParticipants({{"participantList", plat::Json{test::participantObject("1", "A", "41234567"),
                                                             test::participantObject("2", "B", "92345678"),
                                                             test::participantObject("3", "Me", "91234567", true)}}});
    // Stops the test on a wrong size, since the next lines index into the list.
    ASSERT_EQ(group->arrGroupParticipant->size(), 3u);
    EXPECT_EQ((*group->arrGroupParticipant)[0]->strParticipantId, "3");
    EXPECT_EQ((*group->arrGroupParticipant)[1]->strParticipantId, "1");
    EXPECT_EQ((*group->arrGroupParticipant)[2]->strParticipantId, "2");
    EXPECT_FALSE(group->isExpensesAdded);
    EXPECT_EQ(group->getLoginUser()->strParticipantId, "3");
    // A second answer replaces the list instead of adding to it: the user's entry is gone, so
    // getLoginUser finds nobody. The expense count "1" is what turns isExpensesAdded on.
    group->parseParticipants({{"participantList", plat::Json{test::participantObject("1", "A", "41234567", false, true, false, "1")}}});
    EXPECT_TRUE(group->isExpensesAdded);
    EXPECT_EQ(group->getLoginUser(), nullptr);
    EXPECT_EQ(group->getAdminUser()->strParticipantId, "1");
    // An answer with an error code and no list empties the participants; those of the previous
    // answer do not stay.
    group->parseParticipants({{"errorCode", 9000}});
    EXPECT_TRUE(group->arrGroupParticipant->empty());

    // Another row does not replace an open group; the create answer does.
    GroupInfoBase other;
    other.strGroupId = "999";
    EXPECT_EQ(GroupBO::createGroupshareInstance(other), group);
    auto creator = std::make_shared<GroupBO>();
    creator->parseCreateAnswer({{"splitBillGroupViewDTO",
                                 {{"groupName", "Ny"}, {"groupId", "305"}, {"photoId", "9"},
                                  {"splitBillGroupParticipantViewDTOLst",
                                   plat::Json{test::participantObject("7", "A", "41234567"),
                                              test::participantObject("8", "Me", "91234567", true, true)}}}}});
    // Read from the slot and not from creator, which proves that the create answer installed the
    // new group.
    auto created = GroupBO::groupShardInstance();
    ASSERT_NE(created, group);
    EXPECT_EQ(created->strGroupId, "305");
    EXPECT_EQ(created->strGroupImageId, "9");
    // The answer holds no such value, so 50 is set by the group code itself.
    EXPECT_EQ(created->intEndIndex, 50);
    ASSERT_EQ(created->arrGroupParticipant->size(), 2u);
    // The user is "8" and stays second, unlike after parseParticipants.
    EXPECT_EQ((*created->arrGroupParticipant)[0]->strParticipantId, "7");

    // Without a refresh stamp the image key is the bare photo id.
    created->parseUpdateAnswer({{"splitBillGroupViewDTO", {{"photoId", "10"}, {"groupName", "Nytt navn"}}}});
    EXPECT_EQ(created->strGroupImageId, "10");
    EXPECT_EQ(created->strGroupName, "Nytt navn");
    created->parseUpdateAnswer({{"splitBillGroupViewDTO",
                                 {{"photoId", "11"}, {"imageRefreshTimeStamp", "2026-01-02 03:04:05.6"}, {"groupName", "N"}}}});
    // Here the stamp loses its fraction point too, so "05.6" ends as "056"; the participant's key
    // above keeps the point.
    EXPECT_EQ(created->strGroupImageId, "11/202601020304056");
    // Tells whether the given name differs from the current "N"; case counts, so "n" is a change.
    EXPECT_TRUE(created->checkforUpdateGroup("n"));
    EXPECT_FALSE(created->checkforUpdateGroup("N"));
}

// Dropping clears the slot; with no current group the drops and look-ups do nothing.
class CurrentGroupSlotTest : public test::TovanTest {};

TEST_F(CurrentGroupSlotTest, DropsAndLookUps) {
    // Never installed as the current group, so the calls below show what happens while the slot is
    // empty.
    GroupBO loose;
    loose.removeMessageandSettlement();
    loose.removeShareInstanceBO();
    EXPECT_EQ(loose.getLoginUser(), nullptr);
    EXPECT_FALSE(loose.isAllParticipantmakeIAmdone());

    GroupInfoBase row;
    row.strGroupId = "1";
    auto group = GroupBO::createGroupshareInstance(row);
    // Both lists are given a value first, since a drop could not be seen on lists that were unset
    // from the start.
    group->arrChatMessageList.emplace();
    group->arrSettlement.emplace();
    // Called on loose, yet it clears the lists of group: the drop works on the current group, not
    // on the object it is called on.
    loose.removeMessageandSettlement();
    EXPECT_FALSE(group->arrChatMessageList);
    EXPECT_FALSE(group->arrSettlement);
    loose.removeShareInstanceBO();
    // The local pointer still keeps the old group alive; only the slot is empty.
    EXPECT_EQ(GroupBO::groupShardInstance(), nullptr);
}

// A contact picked on the editor: registered people keep their name, others show their number.
TEST(CurrentGroupContacts, PickedContactBecomesANewParticipant) {
    P2pUser contact;
    contact.strUserName = "Sofie Berg";
    contact.strMobileNumber = "45678901";
    contact.strRegisterInP2P = "N";
    GroupParticipantBO p;
    p.addParticipantTogGroup(contact);
    EXPECT_TRUE(p.isUnregisterUser);
    EXPECT_TRUE(p.isNewlyparticipant);
    EXPECT_EQ(p.strGroupUserName, "45678901");
    // The contact has no picture set at this point, so no image data may appear.
    EXPECT_TRUE(p.dataImageContact.empty());

    contact.strRegisterInP2P = "Y";
    contact.strProfileId = "2001";
    // A path with no file behind it must not keep the participant from being filled in.
    contact.profileImage = "/no/such/file.png";
    // A fresh participant, so that the unregistered flag and number set on p cannot carry over.
    GroupParticipantBO q;
    q.addParticipantTogGroup(contact);
    EXPECT_FALSE(q.isUnregisterUser);
    EXPECT_EQ(q.strGroupUserName, "Sofie Berg");
    EXPECT_EQ(q.strProfileId, "2001");
}

}  // namespace
}  // namespace tovan
