/*
 * Checks how one group object from the service becomes a list row, and how AllGroupListBO pages,
 * refreshes and holds back overlapping requests. The paging cases go through load, which sets the
 * reply, starts a first-page or next-page request and waits until the list is idle, so the checks
 * after it see the finished state. The fixture is also the list's delegate and records the flag of
 * each callback in told.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "groups/AllGroupListBO.h"
#include "groups/GroupInfoBase.h"
#include "tests/groups/GroupFixture.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

// Counts and flags are texts here; the row cases replace single members to try numbers, JSON
// booleans and missing values. The refresh time is a parameter because the same id with another
// time is what a refresh treats as a changed row.
plat::Json groupObject(const std::string& id, const std::string& refreshed = "2026-05-01 10:00:00.000") {
    return {{"groupName", "G" + id},       {"groupId", id},
            {"photoId", "0"},              {"unreadMessagesCountInGroup", "1"},
            {"participantCount", "3"},     {"participantAddedExpenseCount", "1"},
            {"responseCreationDate", "2026-04-01 09:00:00.000"},
            {"lastRefreshTimeStamp", refreshed}, {"hasSettlementStarted", "false"}};
}

class GroupListRowTest : public test::TovanTest {};

// A row of the list: ring, settlement flag, picture key, days, and loose members.
TEST_F(GroupListRowTest, ReadsOneGroupObject) {
    // The ring is the added count over the participant count plus one, as a part of the full
    // circle: 3 added of 4 gives 3/5, and the defaults of 1 and 3 give 1/4. A started settlement
    // fills the ring, but only the exact text "true" counts as started. A count of -1 would make
    // the divisor zero and has to give 0.
    const double full = 2 * std::numbers::pi;
    const struct {
        const char* name;
        plat::Json changes;
        double angle;
        bool settlement;
    } cases[] = {
        {"three of four added", {{"participantCount", "4"}, {"participantAddedExpenseCount", "3"}}, 3.0 / 5 * full, false},
        {"settlement started", {{"participantCount", 4}, {"participantAddedExpenseCount", 1}, {"hasSettlementStarted", "true"}}, full, true},
        {"other capitals", {{"hasSettlementStarted", "TRUE"}}, 1.0 / 4 * full, false},
        {"JSON true", {{"hasSettlementStarted", true}}, 1.0 / 4 * full, false},
        {"count of -1", {{"participantCount", "-1"}}, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plat::Json object = groupObject("7");
        for (const auto& [k, v] : c.changes.items()) object[k] = v;
        GroupInfoBase row;
        row.doParsingFrogroup(object);
        EXPECT_NEAR(row.angleForCircle, c.angle, 1e-12);
        EXPECT_EQ(row.isSettlement, c.settlement);
    }

    // The picture key is the photo id, a slash and the digits of the image time, so a new image
    // time gives a new key. The unread count is left out of the object and must read as 0. The
    // label says 1 of 3, using the participant count itself, while the ring divides by 4.
    GroupInfoBase row;
    plat::Json object = groupObject("77");
    object["groupId"] = 77;
    object["photoId"] = "77";
    object["imageRefreshTimeStamp"] = "2017-03-01 10:22:33.123";
    object["responseCreationDate"] = "2020-12-29 10:00:00.000";  // a week-based year would say 2021
    object.erase("unreadMessagesCountInGroup");
    row.doParsingFrogroup(object);
    EXPECT_EQ(row.strGroupId, "77");
    EXPECT_EQ(row.strPhotoId, "77/20170301102233123");
    EXPECT_EQ(row.strCreatedDate, "29.12.2020");
    EXPECT_EQ(row.totalUnreadMessage, 0);
    EXPECT_EQ(row.strgroupSettleMent, "1 OF_TEXT 3 HAS_ADDED_EXPENSES_TEXT");
    EXPECT_TRUE(row.dateLastRefrehTime.has_value());

    // Without an image time the key is the bare photo id. A refresh time that does not parse
    // leaves the date unset, and a null creation date gives an empty text, so one bad member does
    // not spoil the row.
    GroupInfoBase bare;
    plat::Json noStamp = groupObject("78");
    noStamp["photoId"] = "77";
    noStamp["lastRefreshTimeStamp"] = "yesterday";
    noStamp["responseCreationDate"] = nullptr;
    bare.doParsingFrogroup(noStamp);
    EXPECT_EQ(bare.strPhotoId, "77");
    EXPECT_FALSE(bare.dateLastRefrehTime.has_value());
    EXPECT_EQ(bare.strCreatedDate, "");
}

class GroupListPagingTest : public test::GroupServiceTest, public AllGroupListBO_DelegateModifiedData {
protected:
    void getGroupListWithModifiedData(bool firstPage) override { told.push_back(firstPage); }

    static plat::Json page(std::initializer_list<plat::Json> groups, const std::string& unread = "4") {
        return {{"errorCode", "9000"}, {"totalUnreadCount", unread}, {"groupList", plat::Json(groups)}};
    }
    // Ids run upward from the first one given: pageOf(5, 2) holds groups 5 and 6.
    static plat::Json pageOf(int from, int count) {
        plat::Json groups = plat::Json::array();
        for (int i = from; i < from + count; ++i) groups.push_back(groupObject(std::to_string(i)));
        return {{"errorCode", "9000"}, {"totalUnreadCount", "4"}, {"groupList", groups}};
    }
    // The reply has to be in place before the request starts. The list takes no result block, so
    // its in-flight flag is what shows that the answer has been handled.
    void load(bool refresh, const plat::Json& reply) {
        answer("SplitBillGroup/fetchAllGroups", reply);
        refresh ? list->retriveAllGroupList() : list->retriveGroupListByPagination();
        ASSERT_TRUE(test::runMainUntil([&] { return !list->isRequestInFlight(); }));
        settle();
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& row : list->arrListOfGroup) out.push_back(row->strGroupId);
        return out;
    }
    std::shared_ptr<AllGroupListBO> list = std::make_shared<AllGroupListBO>();
    std::vector<bool> told;
};

TEST_F(GroupListPagingTest, PagesRefreshesAndKeepsAnUnchangedList) {
    list->setCallBackgroup(this);
    load(true, pageOf(1, 10));
    EXPECT_EQ(list->arrListOfGroup.size(), 10u);
    EXPECT_EQ(told, (std::vector<bool>{true}));
    EXPECT_EQ(list->intStartIndex, 10);
    EXPECT_EQ(list->intEndIndex, 20);
    EXPECT_EQ(list->intTotalUnreadCount, 4);

    // A next page that repeats a group: the repeat is skipped, the next page starts after the rows.
    load(false, page({groupObject("10"), groupObject("11")}, "99"));
    // Group 10 was already held, so the two groups received add one row.
    EXPECT_EQ(list->arrListOfGroup.size(), 11u);
    EXPECT_EQ(told.back(), false);
    EXPECT_EQ(list->intTotalUnreadCount, 4);  // only a first page carries the total
    EXPECT_EQ(lastBodyAt("SplitBillGroup/fetchAllGroups")["startIndex"], "10");
    // The window follows the rows held, not the groups received: ten plus one new row make the
    // next request ask for 11 to 21, where counting the repeat would start at 12 and miss a group.
    load(false, page({}));
    EXPECT_EQ(lastBodyAt("SplitBillGroup/fetchAllGroups")["startIndex"], "11");
    EXPECT_EQ(lastBodyAt("SplitBillGroup/fetchAllGroups")["endIndex"], "21");

    // A refresh whose first row is unchanged keeps every row, later pages' too.
    load(true, page({groupObject("1"), groupObject("50")}, "6"));
    // Group 1 comes back with the same id and refresh time, so the page is taken as unchanged:
    // group 50 is not added and the window stays at 11, but the new unread total is still stored.
    EXPECT_EQ(list->arrListOfGroup.size(), 11u);
    EXPECT_EQ(told.back(), false);
    EXPECT_EQ(list->intTotalUnreadCount, 6);
    EXPECT_EQ(list->intStartIndex, 11);

    // A refresh with an empty page keeps the rows and says the first page changed.
    load(true, page({}));
    EXPECT_EQ(list->arrListOfGroup.size(), 11u);
    EXPECT_EQ(told.back(), true);

    // A refresh whose first row changed only its time rebuilds from the first page.
    load(true, page({groupObject("1", "2026-05-02 08:00:00.000"), groupObject("2")}));
    // Rows 3 to 11 are dropped with the rebuild, so the window has to go back to 2 and 12 for the
    // next page to continue after the two rows left.
    EXPECT_EQ(ids(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(told.back(), true);
    EXPECT_EQ(list->intStartIndex, 2);
    EXPECT_EQ(list->intEndIndex, 12);
}

TEST_F(GroupListPagingTest, OneRequestAtATimeAndFailuresKeepTheRows) {
    load(true, pageOf(1, 3));
    service().clearRequestLog();
    answer("SplitBillGroup/fetchAllGroups", pageOf(5, 2));
    // Only the first of the three calls sends anything; the other two are dropped while it is in
    // flight, not queued, so the log shows one request even after the list is idle.
    list->retriveAllGroupList();
    list->retriveAllGroupList();
    list->retriveGroupListByPagination();
    ASSERT_TRUE(test::runMainUntil([&] { return !list->isRequestInFlight(); }));
    settle();
    EXPECT_EQ(requestsTo("SplitBillGroup/fetchAllGroups"), 1u);
    EXPECT_EQ(ids(), (std::vector<std::string>{"5", "6"}));

    // An error code and a group list that is not an array must both leave the rows alone and still
    // clear the in-flight flag; with the flag left set, every later load would be dropped.
    load(false, {{"errorCode", "1024"}});
    EXPECT_EQ(ids(), (std::vector<std::string>{"5", "6"}));
    load(true, {{"errorCode", "9000"}, {"groupList", "none"}});
    EXPECT_EQ(ids(), (std::vector<std::string>{"5", "6"}));
    EXPECT_FALSE(list->isRequestInFlight());
}

}  // namespace
}  // namespace tovan
