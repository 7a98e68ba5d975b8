/*
 * Runs the group objects against the test service and checks both ends: what the app's objects
 * hold after a call and what the service's ledger recorded. A test fetches the group list, makes
 * the row with the wanted name the shared group, and loads its participants before looking one up.
 * Calls that end in a callback go through the fixture's run, whose code is 0 on success and a
 * GroupLedger constant on refusal.
 */
#include <gtest/gtest.h>

#include "groups/AllGroupListBO.h"
#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "service/world/GroupLedger.h"
#include "service/world/OperatorWorld.h"
#include "tests/groups/GroupFixture.h"

namespace tovan {
namespace {

class GroupWorldTest : public test::GroupServiceTest {
protected:
    // Pumps the main loop until the request flag drops, then settles what is still queued. A
    // timeout is recorded with EXPECT, because the fatal ASSERT macros need a function returning
    // void, so the list comes back even then.
    std::shared_ptr<AllGroupListBO> listGroups() {
        auto list = std::make_shared<AllGroupListBO>();
        list->retriveAllGroupList();
        EXPECT_TRUE(test::runMainUntil([&] { return !list->isRequestInFlight(); }));
        settle();
        return list;
    }
    // Drops the shared group first, through a throwaway GroupBO because none may be open yet; the
    // admin test opens two groups in turn, and the second must be built from its own row.
    std::shared_ptr<GroupBO> open(const std::string& name) {
        GroupBO().removeShareInstanceBO();
        auto list = listGroups();
        for (const auto& row : list->arrListOfGroup)
            if (row->strGroupName == name) return GroupBO::createGroupshareInstance(*row);
        ADD_FAILURE() << "no group " << name;
        return GroupBO::createGroupshareInstanceCreateGroup();
    }
    std::string me() { return service().world().user().mobileNumber; }
};

// The user's two groups with their unread messages; reading a group's chat reads them.
TEST_F(GroupWorldTest, ListsTheGroupsAndReadsTheirChat) {
    auto list = listGroups();
    ASSERT_EQ(list->arrListOfGroup.size(), 2u);
    // Hytteturen holds 3 of these 5 unread messages, which leaves 2 for the other group; that 2 is
    // what the ledger must still count once this chat has been read.
    EXPECT_EQ(list->intTotalUnreadCount, 5);
    EXPECT_EQ(list->arrListOfGroup[0]->strGroupName, "Hytteturen");  // the latest message
    EXPECT_EQ(list->arrListOfGroup[0]->totalUnreadMessage, 3);
    EXPECT_EQ(list->arrListOfGroup[0]->strPhotoId.substr(0, 4), "401/");

    auto group = open("Hytteturen");
    EXPECT_EQ(run([&](auto b) { group->webserviceCallgetAllParticipantForGroup(b); }).code, 0);
    ASSERT_EQ(group->arrGroupParticipant->size(), 4u);
    // Compares pointers: the login user has to be the very object in the list, not an equal copy,
    // so a change through one shows in the other.
    EXPECT_TRUE(group->getLoginUser() == group->arrGroupParticipant->front());
    EXPECT_TRUE(group->getLoginUser()->isAdmin);
    EXPECT_EQ((*group->arrGroupParticipant)[3]->strMobileNumber, "45678901");
    EXPECT_TRUE((*group->arrGroupParticipant)[3]->isUnregisterUser);

    // Two history requests in a row send one.
    int calls = 0;
    // The two callbacks add different amounts so the total tells which ran: 1 is the first alone,
    // 100 the second alone, 101 both.
    group->webserviceCallretiveGroupMessages([&](const std::any&, int64_t, int64_t) { ++calls; });
    group->webserviceCallretiveGroupMessages([&](const std::any&, int64_t, int64_t) { calls += 100; });
    ASSERT_TRUE(test::runMainUntil([&] { return calls > 0; }));
    settle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(requestsTo("SplitBillGroupChat/fetchAllGroupChat"), 1u);
    EXPECT_EQ(group->intStartIndex, 5);
    ASSERT_GE(group->arrChatMessageList->size(), 4u);
    const auto& first = group->arrChatMessageList->front().second.front();
    EXPECT_EQ(first->strMessagedetail, "Hvem tar med ved?");
    EXPECT_EQ(first->strName, "Per...");
    EXPECT_EQ(service().world().groups().unreadCount(me()), 2);

    GroupChatBO message;
    message.strMessagedetail = "Hei alle";
    EXPECT_EQ(run([&](auto b) { group->sendMesageWithCallBackBlock(message, b); }).code, 0);
    EXPECT_EQ(service().world().groups().group("301")->chat.back().text, "Hei alle");
    // A text that is not empty but holds white space alone is refused as well.
    message.strMessagedetail = " \n ";
    EXPECT_EQ(run([&](auto b) { group->sendMesageWithCallBackBlock(message, b); }).code,
              service::GroupLedger::kBadRequest);
}

// Only the admin edits, deletes or declares others done; a member is refused and keeps the group.
TEST_F(GroupWorldTest, OnlyTheAdminChangesAGroup) {
    auto dinner = open("Middagsklubben");
    std::vector<std::shared_ptr<GroupParticipantBO>> removed;
    const auto refused = run([&](auto b) {
        dinner->webserviceforUpdateGroupwithObjectwithNewParticipantWithDeleteuserWithGroupNameWithDataImageWithBlock(
            {}, removed, "Mitt navn", std::nullopt, b);
    });
    EXPECT_EQ(refused.code, service::GroupLedger::kNotAdmin);
    EXPECT_EQ(dinner->strGroupName, "Middagsklubben");
    EXPECT_EQ(run([&](auto b) { dinner->deleteGroupWithBlock("302", b); }).code, service::GroupLedger::kNotAdmin);
    run([&](auto b) { dinner->webserviceCallgetAllParticipantForGroup(b); });
    auto ingrid = dinner->getParticpantByParticipantId("3023");
    ASSERT_TRUE(ingrid);
    // These two calls differ in the id alone: a non-admin naming participant 3023 is refused,
    // while the same call with an empty id goes through.
    EXPECT_EQ(run([&](auto b) { ingrid->webserviceCallFormarkAsSettleIsAdminUserIDWithBlock(true, "3023", b); }).code,
              service::GroupLedger::kNotAdmin);
    EXPECT_EQ(run([&](auto b) { ingrid->webserviceCallFormarkAsSettleIsAdminUserIDWithBlock(true, "", b); }).code, 0);

    // The user's own group: Ingrid, who shares in its expenses, stays and the whole edit is
    // refused; renamed with a person added and one without a share removed; not deleted while
    // its expenses are unsettled.
    auto cabin = open("Hytteturen");
    run([&](auto b) { cabin->webserviceCallgetAllParticipantForGroup(b); });
    auto lars = std::make_shared<GroupParticipantBO>();
    lars->strProfileId = "2003";
    lars->isNewlyparticipant = true;
    // Clears the shared removed list so that an earlier call's removal is not sent again. The id
    // is looked up in cabin's current participants, so after adding someone they must be reloaded
    // before that person can be removed.
    auto edit = [&](std::vector<std::shared_ptr<GroupParticipantBO>> added, const std::string& removedId) {
        removed.clear();
        if (!removedId.empty()) removed.push_back(cabin->getParticpantByParticipantId(removedId));
        return run([&](auto b) {
                   cabin->webserviceforUpdateGroupwithObjectwithNewParticipantWithDeleteuserWithGroupNameWithDataImageWithBlock(
                       added, removed, "Hytta", std::nullopt, b);
               }).code;
    };
    EXPECT_EQ(edit({lars}, "3013"), service::GroupLedger::kHoldsShare);
    EXPECT_EQ(cabin->strGroupName, "Hytteturen");
    // Still four at the service: the one forbidden removal also stops the addition of Lars sent
    // with it.
    EXPECT_EQ(service().world().groups().group("301")->participants.size(), 4u);
    ASSERT_EQ(edit({lars}, ""), 0);
    EXPECT_EQ(cabin->strGroupName, "Hytta");
    run([&](auto b) { cabin->webserviceCallgetAllParticipantForGroup(b); });
    ASSERT_EQ(cabin->arrGroupParticipant->size(), 5u);
    // The object sent for Lars carried a profile id and no name, so this name comes from the
    // service's answer.
    EXPECT_EQ(cabin->arrGroupParticipant->back()->strGroupUserFastName, "Lars");
    EXPECT_EQ(edit({}, cabin->arrGroupParticipant->back()->strParticipantId), 0) << "Lars has no share";
    run([&](auto b) { cabin->webserviceCallgetAllParticipantForGroup(b); });
    EXPECT_EQ(cabin->arrGroupParticipant->size(), 4u);
    EXPECT_EQ(run([&](auto b) { cabin->deleteGroupWithBlock("301", b); }).code, service::GroupLedger::kHoldsShare)
        << "its expenses are not settled";
    run([&](auto b) { cabin->webserviceCallgetAllParticipantForGroup(b); });
    EXPECT_EQ(cabin->arrGroupParticipant->size(), 4u);
    EXPECT_EQ(listGroups()->arrListOfGroup.size(), 2u);
}

// A group made by the user holds the user as admin and the people picked, in order.
TEST_F(GroupWorldTest, CreatesAGroup) {
    // Per is given by profile id, Sofie by mobile number and the unregistered flag, so both ways
    // of naming a person go through one call.
    auto per = std::make_shared<GroupParticipantBO>();
    per->strProfileId = "2001";
    auto sofie = std::make_shared<GroupParticipantBO>();
    sofie->strMobileNumber = "45678901";
    sofie->isUnregisterUser = true;
    auto creator = std::make_shared<GroupBO>();
    EXPECT_EQ(run([&](auto b) {
                  creator->webServiceCallForCreateAGroupWithGroupNameWithGroupImageWithParticipantArrayWithBlock(
                      "Fjellturen", std::nullopt, {per, sofie}, b);
              }).code,
              0);
    // Creation leaves the new group as the shared instance, so it is read from there and not from
    // creator.
    auto created = GroupBO::groupShardInstance();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->strGroupName, "Fjellturen");
    ASSERT_EQ(created->arrGroupParticipant->size(), 3u);
    EXPECT_TRUE((*created->arrGroupParticipant)[0]->isLoginUser);
    EXPECT_EQ((*created->arrGroupParticipant)[2]->strMobileNumber, "45678901");
    EXPECT_EQ(listGroups()->arrListOfGroup.front()->strGroupName, "Fjellturen");
    EXPECT_EQ(run([&](auto b) {
                  creator->webServiceCallForCreateAGroupWithGroupNameWithGroupImageWithParticipantArrayWithBlock(
                      "", std::nullopt, {per}, b);
              }).code,
              service::GroupLedger::kBadRequest);
}

}  // namespace
}  // namespace tovan
