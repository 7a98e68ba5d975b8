/*
 * Checks which members the group, participant and list calls put in their JSON bodies, what
 * happens offline, and two rules that need no service: rounding a share and looking up a member.
 * Most request cases use run, which starts a call with a result block and waits for it, and then
 * read the newest body at that path from the service's log. Settlement, burden and done calls take
 * their group id from the shared GroupBO, which must be created first; the other calls use their
 * own object's id or an argument.
 */
#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "expenses/ExpensesBO.h"
#include "groups/AllGroupListBO.h"
#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "groups/GroupServiceAcess.h"
#include "platform/net/Reachability.h"
#include "tests/groups/GroupFixture.h"

namespace tovan {
namespace {

using test::member;

class GroupRequestBodiesTest : public test::GroupServiceTest {
protected:
    // A registered person is sent by profile id and an unregistered one by encrypted number, so
    // each needs only the matching value filled in. The new flag matters for edits, which leave
    // out people already in the group.
    static std::shared_ptr<GroupParticipantBO> picked(const std::string& profileId, const std::string& number,
                                                      bool registered, bool isNew = true) {
        auto p = std::make_shared<GroupParticipantBO>();
        p->strProfileId = profileId;
        p->strMobileNumber = number;
        p->isUnregisterUser = !registered;
        p->isNewlyparticipant = isNew;
        return p;
    }
    // Keys come in the body's own order, so comparing with a list checks the order as well as that
    // nothing is missing or extra.
    static std::vector<std::string> keysOf(const plat::Json& body) {
        std::vector<std::string> keys;
        for (const auto& [key, value] : body.items()) keys.push_back(key);
        return keys;
    }
};

// What each call puts in its body, as the service receives it (numbers decrypted there).
TEST_F(GroupRequestBodiesTest, BodiesCarryExactlyTheirMembers) {
    const std::string token = Utils::getTokenID();
    auto group = std::make_shared<GroupBO>();

    // Create, without photo and without unregistered people.
    run([&](auto block) {
        group->webServiceCallForCreateAGroupWithGroupNameWithGroupImageWithParticipantArrayWithBlock(
            "Hytta", std::nullopt, {picked("2001", "41234567", true), picked("2002", "92345678", true)}, block);
    });
    plat::Json body = lastBodyAt("SplitBillGroup/createGroup");
    // Without a photo or unregistered people their keys are absent, not sent as empty values.
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"tokenID", "groupName", "registeredUsersList", "isDetailsRequired"}));
    EXPECT_EQ(body["tokenID"], token);
    EXPECT_EQ(body["registeredUsersList"], (plat::Json{"2001", "2002"}));
    EXPECT_EQ(body["isDetailsRequired"], "true");

    // Create with only unregistered people and a photo: ciphertext on the wire, numbers at the service.
    run([&](auto block) {
        group->webServiceCallForCreateAGroupWithGroupNameWithGroupImageWithParticipantArrayWithBlock(
            "", plat::Bytes{1, 2, 3}, {picked("", "45678901", false), picked("", "48700000", false)}, block);
    });
    body = lastBodyAt("SplitBillGroup/createGroup");
    // The empty group name is left out in the same way, and so is the list of registered people.
    // The photo travels as base64: the bytes 1, 2, 3 become AQID.
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"tokenID", "groupImg", "unregisteredUsersList", "isDetailsRequired"}));
    EXPECT_EQ(body["groupImg"], "AQID");
    ASSERT_EQ(body["unregisteredUsersList"].size(), 2u);
    // The body keeps what was sent, where the number must not be readable; the decrypted copy
    // shows what the service made of it with the session's key.
    EXPECT_NE(body["unregisteredUsersList"][0], "45678901");
    EXPECT_EQ(lastRequestAt("SplitBillGroup/createGroup").decrypted["unregisteredUsersList"],
              (plat::Json{"45678901", "48700000"}));

    // Edit of a group with a photo id: no photo; only the new people, ids as numbers; the
    // removed list is sent and emptied.
    group->strGroupId = "301";
    // A non-empty image id means the group already has a picture, so the byte passed to the edit
    // below is not sent and groupImg is missing from the keys.
    group->strGroupImageId = "401/20170101";
    // This is a named variable because the call empties the caller's list. The edits further down
    // pass the same list and so carry no deleteParticipantList.
    std::vector<std::shared_ptr<GroupParticipantBO>> removed = {member("3013", false)};
    run([&](auto block) {
        group->webserviceforUpdateGroupwithObjectwithNewParticipantWithDeleteuserWithGroupNameWithDataImageWithBlock(
            {picked("2001", "41234567", true, false), picked("2003", "93456789", true), picked("", "45678901", false)},
            removed, "Hytta 2", plat::Bytes{9}, block);
    });
    EXPECT_TRUE(removed.empty());
    body = lastBodyAt("SplitBillGroup/editGroup");
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"tokenID", "groupId", "groupName", "registeredUsersList",
                                                      "unregisteredUsersList", "deleteParticipantList",
                                                      "isDetailsRequired"}));
    // Person 2001 is not new and is left out. Edits send ids as JSON numbers, while create sends
    // the same kind of id as text; the details flag also differs, "True" here and "true" there.
    EXPECT_EQ(body["registeredUsersList"], (plat::Json{2003}));
    EXPECT_EQ(body["deleteParticipantList"], (plat::Json{3013}));
    EXPECT_EQ(body["isDetailsRequired"], "True");
    EXPECT_EQ(lastRequestAt("SplitBillGroup/editGroup").decrypted["unregisteredUsersList"], (plat::Json{"45678901"}));

    // Edit of a group without photo id: the new photo, or "" without one; nobody removed.
    group->strGroupImageId.clear();
    // With no image id the photo key is present even when there is nothing to send, and then holds
    // an empty text. Empty people lists still leave their keys out.
    run([&](auto block) {
        group->webserviceforUpdateGroupwithObjectwithNewParticipantWithDeleteuserWithGroupNameWithDataImageWithBlock(
            {}, removed, "Hytta 3", std::nullopt, block);
    });
    body = lastBodyAt("SplitBillGroup/editGroup");
    EXPECT_EQ(keysOf(body), (std::vector<std::string>{"tokenID", "groupId", "groupName", "groupImg", "isDetailsRequired"}));
    EXPECT_EQ(body["groupImg"], "");
    // With no photo passed in, the edit falls back on the image kept in the group object, so the
    // empty text gives way to AQID.
    group->imgUploadImage = {1, 2, 3};
    run([&](auto block) {
        group->webserviceforUpdateGroupwithObjectwithNewParticipantWithDeleteuserWithGroupNameWithDataImageWithBlock(
            {}, removed, "Hytta 3", std::nullopt, block);
    });
    EXPECT_EQ(lastBodyAt("SplitBillGroup/editGroup")["groupImg"], "AQID");

    // The group list asks with texts, a freshly opened group's chat with numbers.
    auto list = std::make_shared<AllGroupListBO>();
    // This call takes no block, so run cannot wait for it and the in-flight flag is polled
    // instead.
    list->retriveAllGroupList();
    ASSERT_TRUE(test::runMainUntil([&] { return !list->isRequestInFlight(); }));
    settle();
    EXPECT_EQ(lastBodyAt("SplitBillGroup/fetchAllGroups"),
              (plat::Json{{"tokenID", token}, {"startIndex", "0"}, {"endIndex", "10"}}));
    // A new object is needed for the window to be at its starting values, 0 to 50; loaded chat
    // pages move it on.
    auto opened = std::make_shared<GroupBO>();
    opened->strGroupId = "301";
    run([&](auto block) { opened->webserviceCallretiveGroupMessages(block); });
    EXPECT_EQ(lastBodyAt("SplitBillGroupChat/fetchAllGroupChat"),
              (plat::Json{{"tokenID", token}, {"groupId", "301"}, {"startIndex", 0}, {"endIndex", 50}}));
    // The id to delete comes from the argument: the object itself still holds 301, and 999 is what
    // goes out.
    run([&](auto block) { group->deleteGroupWithBlock("999", block); });
    EXPECT_EQ(lastBodyAt("SplitBillGroup/deleteGroup"), (plat::Json{{"tokenID", token}, {"groupId", "999"}}));
}

// Settlement and burden requests name the current group whoever asks.
TEST_F(GroupRequestBodiesTest, SettlementAndBurdenNameTheCurrentGroup) {
    // The shared group is 302 and the calling object holds 301, so a body with 302 proves that the
    // caller's own id is not used.
    GroupInfoBase row;
    row.strGroupId = "302";
    GroupBO::createGroupshareInstance(row);
    auto other = std::make_shared<GroupBO>();
    other->strGroupId = "301";
    const auto token = Utils::getTokenID();
    run([&](auto block) { other->callWebserviceAllSettleMentList(block); });
    EXPECT_EQ(lastBodyAt("SplitBillExpense/fetchSettlementExpense"), (plat::Json{{"tokenID", token}, {"groupId", "302"}}));
    run([&](auto block) { other->webServiceCallToCheckGroupBurdenIntegrity(block); });
    EXPECT_EQ(lastBodyAt("SplitBillExpense/fetchGroupBurden"), (plat::Json{{"tokenID", token}, {"groupId", "302"}}));
    // The burden check must leave the activity indicator switched off on the access object it
    // used.
    EXPECT_FALSE(other->groupAccess->isActivityIndicatorRequired);

    // The done declarations: the admin names somebody else, users name nobody.
    auto p = member("3011", false);
    // The participant making the call has id 3011, but the body names 3013, the id passed in. With
    // an empty id and no admin flag the key is left out altogether, and settling everybody names
    // no one either.
    run([&](auto block) { p->webserviceCallFormarkAsSettleIsAdminUserIDWithBlock(true, "3013", block); });
    EXPECT_EQ(lastBodyAt("SplitBillParticipants/markAsSettled"),
              (plat::Json{{"tokenID", token}, {"groupId", "302"}, {"settleAll", "False"}, {"hasSettled", "True"},
                          {"splitBillParticipantId", "3013"}}));
    run([&](auto block) { p->webserviceCallFormarkAsSettleIsAdminUserIDWithBlock(false, "", block); });
    EXPECT_FALSE(lastBodyAt("SplitBillParticipants/markAsSettled").contains("splitBillParticipantId"));
    run([&](auto block) { p->webserviceCallFormarkAsSettleAllForAdminwithBlock(block); });
    EXPECT_EQ(lastBodyAt("SplitBillParticipants/markAsSettled"),
              (plat::Json{{"tokenID", token}, {"groupId", "302"}, {"settleAll", "True"}, {"hasSettled", "True"}}));
}

// Offline, a request sends nothing and fails at once with the no-network code; back online the
// same object's next request goes out.
TEST_F(GroupRequestBodiesTest, OfflineRequestsSendNothing) {
    // Reachability is set for the whole process, so it is switched back on before the last request
    // and for the tests that follow.
    plat::net::Reachability::setReachable(false);
    auto list = std::make_shared<AllGroupListBO>();
    list->retriveAllGroupList();
    // The flag is already clear when the call returns, without any waiting. If an offline attempt
    // left it set, the list would refuse to load once back online.
    EXPECT_FALSE(list->isRequestInFlight());
    auto group = std::make_shared<GroupBO>();
    group->strGroupId = "301";
    EXPECT_EQ(run([&](auto block) { group->webserviceCallgetAllParticipantForGroup(block); }).code, 123456789);
    plat::net::Reachability::setReachable(true);
    // Zero covers both offline attempts, and it holds because the fixture's set-up clears the log
    // after opening the session.
    EXPECT_EQ(service().requestCount(), 0u);
    EXPECT_EQ(run([&](auto block) { group->webserviceCallgetAllParticipantForGroup(block); }).code, 0);
}

// One participant's share, rounded down to the øre in exact decimal.
TEST(GroupShareRule, RoundsDownToTheOere) {
    // Rounding goes toward minus infinity, not toward zero: -10 over 3 is -3.333 and becomes
    // -3.34, while 0.05 over 2 is 0.025 and becomes 0.02. Text after a leading number is ignored
    // and text without one counts as zero. The 22-digit amount has more digits than a double can
    // hold, so it fails if the sum leaves exact decimal.
    const struct { const char* amount; int64_t count; const char* share; } cases[] = {
        {"100", 3, "33.33"}, {"10", 4, "2.50"}, {"0.05", 2, "0.02"}, {"-10", 3, "-3.34"},
        {"abc", 2, "0.00"}, {"12.5kr", 2, "6.25"}, {"99999999999999999999.99", 3, "33333333333333333333.33"},
    };
    ExpensesBO expense;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        EXPECT_EQ(expense.addExpenseToParticipantWithAmountWithParticipantCount(c.amount, c.count), c.share);
    }
    // A count of zero returns a zero share instead of dividing.
    EXPECT_EQ(expense.addExpenseToParticipantWithAmountWithParticipantCount("100", 0), "0.00");
}

// Ids and numbers are compared as exact text: a wildcard in one never matches another.
TEST(GroupMemberLookup, MatchesExactIdsAndNumbers) {
    // Member a comes first and would match the id "3*" if it were read as a pattern, so getting b
    // back proves an exact comparison. The same goes for "3?" and "4123456*", which as patterns
    // would find a but must find nobody. An empty id matches no one, and +47 in front of a number
    // is disregarded.
    auto a = member("31", false);
    a->strMobileNumber = "41234567";
    auto b = member("3*", false);
    b->strMobileNumber = "4123456?";
    const std::vector<std::shared_ptr<GroupParticipantBO>> members = {a, b};
    ExpensesBO bo;
    EXPECT_EQ(bo.getparticiPantIdWithArrayofGroupMember("3*", members), b);
    EXPECT_EQ(bo.getparticiPantIdWithArrayofGroupMember("31", members), a);
    EXPECT_EQ(bo.getparticiPantIdWithArrayofGroupMember("3?", members), nullptr);
    EXPECT_EQ(bo.getparticiPantIdWithArrayofGroupMember("", members), nullptr);
    EXPECT_EQ(bo.getparticpantWithArrayofGroupMember("+4741234567", members), a);
    EXPECT_EQ(bo.getparticpantWithArrayofGroupMember("4123456*", members), nullptr);
}

}  // namespace
}  // namespace tovan
