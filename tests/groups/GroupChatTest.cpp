#include <gtest/gtest.h>

#include "groups/GroupBO.h"
#include "groups/GroupChatBO.h"
#include "tests/groups/GroupFixture.h"

namespace tovan {
namespace {

plat::Json chatObject(const std::string& text, const std::string& at, const std::string& sender = "3012") {
    return {{"message", text}, {"createdDate", at}, {"participantId", sender}, {"participantMobileNumber", ""}};
}

// The chat as "day: text text | day: text".
std::string chatLayout(const std::vector<GroupChatDay>& chat) {
    std::string out;
    for (const auto& [day, messages] : chat) {
        if (!out.empty()) out += " | ";
        out += day + ":";
        for (const auto& m : messages) out += " " + m->strMessagedetail;
    }
    return out;
}

// Pages come newest first; days end up ascending and each day's messages in time order.
TEST(GroupChatMerge, OlderPagesGoInFrontOfTheirDays) {
    std::vector<GroupChatDay> chat;
    GroupChatBO reader;
    reader.getAllChatDetailWithArrGroupmemberWithArrayOfChat(
        plat::Json{chatObject("c", "2026-05-03 09:00:00.000"), chatObject("b2", "2026-05-02 18:00:00.000"),
                   chatObject("b1", "2026-05-02 12:00:00.000")},
        {}, chat);
    EXPECT_EQ(chatLayout(chat), "2026-05-02: b1 b2 | 2026-05-03: c");

    reader.getAllChatDetailWithArrGroupmemberWithArrayOfChat(
        plat::Json{chatObject("b0", "2026-05-02 08:00:00.000"), chatObject("a", "2026-05-01 23:59:59.999")}, {}, chat);
    EXPECT_EQ(chatLayout(chat), "2026-05-01: a | 2026-05-02: b0 b1 b2 | 2026-05-03: c");

    // An empty object is skipped and the rest of the page still merges; so are messages of one
    // second (newest listed first) and a date that does not parse (no day key, shown first).
    reader.getAllChatDetailWithArrGroupmemberWithArrayOfChat(
        plat::Json{chatObject("z2", "2026-04-30 10:00:00.000"), plat::Json::object(),
                   chatObject("z1", "2026-04-30 10:00:00.000"), chatObject("?", "30.04.2026"), 5, nullptr},
        {}, chat);
    EXPECT_EQ(chatLayout(chat), ": ? | 2026-04-30: z1 z2 | 2026-05-01: a | 2026-05-02: b0 b1 b2 | 2026-05-03: c");
}

class GroupChatSenderTest : public test::GroupServiceTest {};

// The sender's label and side: the user, another member, or someone who has left (the number).
TEST_F(GroupChatSenderTest, NamesTheSenderFromTheParticipants) {
    auto me = std::make_shared<GroupParticipantBO>();
    me->getGroupParticipantList(test::participantObject("3011", "Kari", "91234567", true, true));
    auto per = std::make_shared<GroupParticipantBO>();
    per->getGroupParticipantList(test::participantObject("3012", "Per", "41234567"));
    plat::Json left = chatObject("hei", "2026-05-01 10:00:00.000", "3019");
    left["participantMobileNumber"] = Utils::encryptData("45678901");
    plat::Json broken = chatObject("x", "2026-05-01 11:00:00.000", "3018");
    broken["participantMobileNumber"] = "not base64";

    std::vector<GroupChatDay> chat;
    GroupChatBO().getAllChatDetailWithArrGroupmemberWithArrayOfChat(
        plat::Json{chatObject("mine", "2026-05-01 09:00:00.000", "3011"), chatObject("his", "2026-05-01 09:30:00.000"),
                   left, broken},
        {me, per}, chat);
    ASSERT_EQ(chat.size(), 1u);
    const auto& m = chat[0].second;
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0]->strName, "YOU_TEXT...");
    EXPECT_EQ(m[0]->senderMessageType, 1);
    EXPECT_EQ(m[1]->strName, "Per...");
    EXPECT_EQ(m[1]->senderMessageType, 2);
    EXPECT_EQ(m[2]->strName, "45678901");
    EXPECT_EQ(m[2]->senderMessageType, 2);
    EXPECT_EQ(m[3]->strName, "");
}

// The window moves by each page's size; a failed or empty page leaves it and the chat.
TEST(GroupChatWindow, MovesByEachPagesSize) {
    GroupBO group;
    EXPECT_EQ(group.intStartIndex, 0);
    EXPECT_EQ(group.intEndIndex, 50);
    plat::Json page = plat::Json::array();
    for (int i = 0; i < 50; ++i) page.push_back(chatObject("m", "2026-05-01 10:00:00.000"));
    group.parseChatPage({{"groupChatList", page}});
    EXPECT_EQ(group.intStartIndex, 50);
    EXPECT_EQ(group.intEndIndex, 100);
    group.parseChatPage({{"groupChatList", plat::Json{chatObject("a", "2026-04-01 10:00:00.000"), plat::Json::object(),
                                                      chatObject("c", "2026-04-01 11:00:00.000")}}});
    EXPECT_EQ(group.intStartIndex, 53);
    EXPECT_EQ(group.intEndIndex, 103);
    group.parseChatPage({{"groupChatList", plat::Json::array()}});
    group.parseChatPage({{"errorCode", 9000}});
    EXPECT_EQ(group.intStartIndex, 53);
    ASSERT_TRUE(group.arrChatMessageList);
    EXPECT_EQ(chatLayout(*group.arrChatMessageList).substr(0, 16), "2026-04-01: a c ");

    // A message the user sends joins its day, or starts a new last day.
    auto sent = std::make_shared<GroupChatBO>();
    sent->strMessagedetail = "new";
    sent->strdate = "2026-04-01";
    group.addMessageToGroupChat(sent);
    auto later = std::make_shared<GroupChatBO>();
    later->strMessagedetail = "today";
    later->strdate = "2026-05-09";
    group.addMessageToGroupChat(later);
    EXPECT_EQ(group.arrChatMessageList->front().second.back()->strMessagedetail, "new");
    EXPECT_EQ(chatLayout(*group.arrChatMessageList).substr(chatLayout(*group.arrChatMessageList).rfind('|')),
              "| 2026-05-09: today");
}

// A page of ten thousand messages over many days merges without trouble.
TEST(GroupChatWindow, AHugePageMerges) {
    plat::Json page = plat::Json::array();
    for (int i = 0; i < 10000; ++i) {
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2026-%02d-%02d 10:%02d:00.000", 1 + (i / 28) % 12, 1 + i % 28, i % 60);
        page.push_back(chatObject(std::to_string(i), stamp));
    }
    GroupBO group;
    group.parseChatPage({{"groupChatList", page}});
    ASSERT_TRUE(group.arrChatMessageList);
    EXPECT_EQ(group.arrChatMessageList->size(), 12u * 28u);
    EXPECT_TRUE(std::is_sorted(group.arrChatMessageList->begin(), group.arrChatMessageList->end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
    EXPECT_EQ(group.intStartIndex, 10000);
}

}  // namespace
}  // namespace tovan
