#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>

#include "expenses/SplitSettlementBO.h"
#include "core/net/UtilsErrorText.h"
#include "groups/AllGroupListBO.h"
#include "groups/ChatMesageView.h"
#include "groups/GroupInfoBase.h"
#include "groups/GroupTableViewCell.h"
#include "groups/MessageCellTableViewCell.h"
#include "groups/SplitBillMessageViewController.h"
#include "groups/SplitBillViewController.h"
#include "service/world/GroupLedger.h"
#include "service/world/OperatorWorld.h"
#include "p2p/InitiatePaymentViewController.h"
#include "p2p/P2PPaymentInfo.h"
#include "p2p/P2pTransactionInfo.h"
#include "platform/base/LooseValue.h"
#include "tests/groups/GroupScreensFixture.h"

namespace tovan {
namespace {

class GroupTabScreenTest : public test::GroupScreensFixture {};

// The tab lists the groups; a tap makes the row's group current and opens its screen, and
// the row shows no unread count on return.
TEST_F(GroupTabScreenTest, OpensATappedGroup) {
    loadGroups();
    ASSERT_EQ(tab->groupListTable->numberOfRowsInSection(0), 2);
    EXPECT_FALSE(tab->groupListTable->hidden);
    auto cell = std::dynamic_pointer_cast<GroupTableViewCell>(tab->groupListTable->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->groupName->text(), "Hytteturen");
    EXPECT_FALSE(cell->unreadCountView->hidden);
    EXPECT_TRUE(cell->assesoryArrowImage->hidden);

    tab->tableViewDidSelectRowAtIndexPath(*tab->groupListTable, {0, 0});
    plat::Clock::advance(1);
    ASSERT_TRUE(GroupBO::groupShardInstance());
    EXPECT_EQ(GroupBO::groupShardInstance()->strGroupId, "301");
    EXPECT_TRUE(dynamic_cast<SplitBillMessageViewController*>(top().get()));
    EXPECT_EQ(tab->objAllGroup->arrListOfGroup[0]->totalUnreadMessage, 0);
    quiet();
}

// Rings from the bottom clockwise over count + 1; a started settlement has none and a teal border.
TEST_F(GroupTabScreenTest, RowsDrawTheirRings) {
    GroupTableViewCell cell;
    GroupInfoBase row;
    row.doParsingFrogroup({{"groupName", "G"}, {"participantCount", "3"}, {"participantAddedExpenseCount", "2"},
                           {"photoId", "0"}});
    cell.updateGroupInfo(row);
    EXPECT_FALSE(cell.dotCashapelayer.hidden);
    EXPECT_DOUBLE_EQ(cell.dotCashapelayer.startAngle, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(cell.dotCashapelayer.endAngle - cell.dotCashapelayer.startAngle, std::numbers::pi);
    EXPECT_TRUE(cell.dotCashapelayer.clockwise);
    EXPECT_EQ(cell.groupImage->imageName, "Default_Group");
    EXPECT_FALSE(cell.assesoryArrowImage->hidden);
    row.doParsingFrogroup({{"participantCount", "3"}, {"hasSettlementStarted", "true"}});
    cell.updateGroupInfo(row);
    EXPECT_TRUE(cell.dotCashapelayer.hidden);
    EXPECT_EQ(cell.imgOuterCircle->layer.borderColor, plat::ui::Color::rgb255(0, 114, 114));
}

// A drag released between the strip's two rests snaps to the nearer one by direction, and a
// return from a group keeps only the first ten rows.
TEST_F(GroupTabScreenTest, SnapsAndTrimsTheList) {
    loadGroups();
    for (const bool upward : {true, false}) {
        tab->scrollDirectionUpword = upward;
        plat::ui::Point target{5, -60};
        tab->scrollViewWillEndDraggingWithVelocityTargetContentOffset(*tab->groupListTable, {}, &target);
        EXPECT_EQ(target.y, upward ? 0 : -GroupViewController::kMenuHeight);
        EXPECT_EQ(target.x, 0);
    }
    for (int i = 0; i < 10; ++i) {
        auto row = std::make_shared<GroupInfoBase>();
        row->strGroupId = "9" + std::to_string(i);
        tab->objAllGroup->arrListOfGroup.push_back(row);
    }
    tab->navigateGroupDetailPage(tab->objAllGroup->arrListOfGroup[11]);
    EXPECT_EQ(tab->objAllGroup->arrListOfGroup.size(), 10u);
    EXPECT_EQ(GroupBO::groupShardInstance()->strGroupId, "99");
    quiet();
}

// Leaving the tab while a page is out trims the list to ten rows and drops that page: the
// next page after the return brings rows 11 to 20, in order.
TEST_F(GroupTabScreenTest, APageOutWhenTheListIsTrimmedIsDropped) {
    service().setRoute("SplitBillGroup/fetchAllGroups", [](const service::Request& request) {
        const plat::Json body = plat::Json::parse(request.body, nullptr, false);
        const int64_t from = plat::loose::integerValue(plat::loose::nullSafeMember(body, "startIndex"));
        const int64_t to = plat::loose::integerValue(plat::loose::nullSafeMember(body, "endIndex"));
        plat::Json page = plat::Json::array();
        for (int64_t i = from; i < std::min<int64_t>(to, 25); ++i)
            page.push_back({{"groupId", "g" + std::to_string(i)}, {"groupName", "Group " + std::to_string(i)},
                            {"lastRefreshTimeStamp", "2024-12-01 10:00:00.000"}});
        service::Reply reply = service::Reply::json({{"errorCode", "9000"}, {"totalUnreadCount", "0"}, {"groupList", page}});
        if (from == 20) reply.delaySeconds = 0.3;
        return reply;
    });
    auto ids = [&] {
        std::vector<std::string> out;
        for (const auto& row : tab->objAllGroup->arrListOfGroup) out.push_back(row->strGroupId);
        return out;
    };
    auto nextPage = [&] {
        tab->callWebserviceGroupPagination();
        waitFor([&] { return !tab->objAllGroup->isRequestInFlight(); });
    };
    loadGroups();
    nextPage();
    ASSERT_EQ(ids().size(), 20u);
    tab->callWebserviceGroupPagination();
    ASSERT_TRUE(tab->objAllGroup->isRequestInFlight());
    tab->cancelAllConnection();
    quiet();
    EXPECT_EQ(ids().size(), 10u);

    loadGroups();
    nextPage();
    EXPECT_EQ(plat::Json::parse(lastRequestAt("SplitBillGroup/fetchAllGroups").body)["startIndex"], "10");
    std::vector<std::string> expected;
    for (int i = 0; i < 20; ++i) expected.push_back("g" + std::to_string(i));
    EXPECT_EQ(ids(), expected);
}

// A user without groups sees the empty state instead of the list.
TEST_F(GroupTabScreenTest, NoGroupsShowTheEmptyState) {
    answer("SplitBillGroup/fetchAllGroups", {{"errorCode", "9000"}, {"totalUnreadCount", "0"}, {"groupList", plat::Json::array()}});
    loadGroups();
    EXPECT_TRUE(tab->groupListTable->hidden);
    EXPECT_FALSE(tab->noGroupFound->hidden);
    EXPECT_EQ(tab->noGroupFoundLable->text(), "NO_GROUP_YET_TEXT");
}

class GroupChatScreenTest : public test::GroupScreensFixture {
protected:
    // Opens the group with the id and lets the screen load.
    SplitBillMessageViewController* openGroup(const std::string& id) {
        GroupInfoBase row;
        row.strGroupId = id;
        row.strGroupName = "G";
        GroupBO::createGroupshareInstance(row);
        auto screen = std::dynamic_pointer_cast<SplitBillMessageViewController>(
            Utils::getViewControllerObjectFromStoryBoard(SplitBillMessageViewController::kIdentifier));
        screen->setGroupDetailScreenNavigation(1);
        navigation->pushViewControllerAnimated(screen, false);
        plat::Clock::advance(1);
        quiet();
        return screen.get();
    }
    // Opens the group's settings (the editor of its name and members) over the group's screen.
    std::shared_ptr<SplitBillViewController> openSettings(SplitBillMessageViewController& screen) {
        auto editor = std::make_shared<SplitBillViewController>();
        editor->setParentScreen(2);
        editor->setGroupScreenStatus(2);
        screen.presentViewControllerAnimatedCompletion(plat::ui::NavigationController::initWithRootViewController(editor),
                                                       false);
        plat::Clock::advance(1);
        return editor;
    }
    void typeAndSend(SplitBillMessageViewController& screen, const std::string& text) {
        auto& box = *screen.chatMesageSlite->textViwMessage;
        box.becomeFirstResponder();
        box.insertText(text);
        screen.chatMesageSlite->btnMessageClick();
        quiet();
    }
};

// What the screen says when the group is not the user's any more, and what a failed send keeps.
TEST_F(GroupChatScreenTest, FailuresTellTheUserAndKeepTheText) {
    const struct {
        const char* name;
        plat::Json participants;
        const char* message;
    } cases[] = {
        {"not a member", {{"errorCode", "9000"}, {"participantList", plat::Json{test::participantObject("1", "A", "41234567")}}},
         "DELETE_FROM_THIS_GROUP"},
        {"deleted group", {{"errorCode", "9000"}, {"participantList", plat::Json::array()}}, "GROUP_DELETED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer("SplitBillParticipants/fetchAllParticipants", c.participants);
        openGroup("301");
        EXPECT_EQ(alertMessage(), c.message);
        ASSERT_TRUE(plat::ui::Driver().answerAlert("OK_BUTTON_TEXT"));
        plat::Clock::advance(1);
        EXPECT_EQ(top(), tabs);
        EXPECT_FALSE(GroupBO::groupShardInstance());
    }
    service().clearCannedReply("SplitBillParticipants/fetchAllParticipants");

    auto* screen = openGroup("301");
    ASSERT_TRUE(GroupBO::groupShardInstance()->getLoginUser());
    answer("SplitBillGroupChat/sendMessageOnGroupChat", {{"errorCode", "1024"}});
    typeAndSend(*screen, "Hei");
    EXPECT_EQ(screen->chatMesageSlite->textViwMessage->text(), "Hei");
    EXPECT_TRUE(screen->chatMesageSlite->btnSendMessage->enabled);
    AppDelegate::sharedDelegate().removeAllAlert();
    answer("SplitBillGroupChat/sendMessageOnGroupChat", {{"errorCode", "8008"}});
    typeAndSend(*screen, " alle");
    EXPECT_EQ(alertMessage(), "DELETE_FROM_THIS_GROUP");
    AppDelegate::sharedDelegate().removeAllAlert();
    service().clearCannedReply("SplitBillGroupChat/sendMessageOnGroupChat");
    const int64_t before = GroupBO::groupShardInstance()->intStartIndex;
    typeAndSend(*screen, "!");
    EXPECT_EQ(screen->chatMesageSlite->textViwMessage->text(), "");
    EXPECT_EQ(GroupBO::groupShardInstance()->intStartIndex, before + 1);
    EXPECT_EQ(GroupBO::groupShardInstance()->arrChatMessageList->back().second.back()->strMessagedetail, "Hei alle!");
}

// The group screen goes by its group's name, in the bar and where its title is read.
TEST_F(GroupChatScreenTest, TheScreenIsTitledByItsGroup) {
    auto* screen = openGroup("301");
    EXPECT_EQ(screen->title(), "G");
    EXPECT_EQ(screen->lblTitle->text(), "G");
    EXPECT_EQ(plat::ui::Driver().screenText().rfind("screen SplitBillMessageViewController \"G\"\n", 0), 0u)
        << plat::ui::Driver().screenText();
}

// A settlement row of two others, chosen by the admin, asks for the money on their behalf
// with the amount exact to the øre.
TEST_F(GroupChatScreenTest, AnAdminRequestsForOthers) {
    auto* screen = openGroup("301");
    auto group = GroupBO::groupShardInstance();
    ASSERT_TRUE(group->getLoginUser() && group->getLoginUser()->isAdmin);
    auto row = std::make_shared<SplitSettlementBO>();
    row->getSettlementBOWithArrGroupmember({{"splitBillParticipantFrom", "3012"}, {"splitBillParticipantTo", "3013"},
                                            {"amount", "131072.01"}, {"expenseSettlementId", "77"}},
                                           *group->arrGroupParticipant);
    ASSERT_EQ(row->settleMentStatus, 1);
    screen->meakeSettlementFroUser(row);
    plat::Clock::advance(1);
    // Presented over the whole navigation, as the platform hands a presentation up.
    auto shown = screen->presentedViewController() ? screen->presentedViewController() : navigation->presentedViewController();
    auto* presented = dynamic_cast<plat::ui::NavigationController*>(shown.get());
    ASSERT_TRUE(presented);
    auto* amount = dynamic_cast<InitiatePaymentViewController*>(presented->topViewController().get());
    ASSERT_TRUE(amount && amount->initiateP2PTransaction);
    EXPECT_EQ(amount->initiateP2PTransaction->transactionType, 14);
    EXPECT_EQ(amount->initiateP2PTransaction->enumAplicationNavigation, 6);
    EXPECT_EQ(amount->initiateP2PTransaction->transaction->strTransactionAmount, "131072.01");
    EXPECT_EQ(amount->initiateP2PTransaction->transaction->strRequestId, "77");
    // The field shows the amount whole, as the locale writes it, not only its kroner; grouped,
    // it is still an amount the message may follow.
    EXPECT_EQ(amount->txtAmount->text(), "131\u00a0072,01");
    EXPECT_TRUE(InitiatePaymentViewController::isValidAmount(amount->txtAmount->text()));
    EXPECT_EQ(SplitBillMessageViewController::settlementAmountText("100.5"), "100.50");
}

// Before the settlement starts, the admin's choice asks first; Yes declares everybody done,
// fetches the rows again and opens the amount screen for the same pair with its new id.
TEST_F(GroupChatScreenTest, StartingTheSettlementAsksFirst) {
    auto* screen = openGroup("301");
    auto group = GroupBO::groupShardInstance();
    auto row = std::make_shared<SplitSettlementBO>();
    row->getSettlementBOWithArrGroupmember({{"splitBillParticipantFrom", "3011"}, {"splitBillParticipantTo", "3012"},
                                            {"amount", "50"}, {"expenseSettlementId", ""}},
                                           *group->arrGroupParticipant);
    ASSERT_EQ(row->settleMentStatus, 2);
    answer("SplitBillExpense/fetchSettlementExpense",
           {{"errorCode", "9000"},
            {"splitBillExpenseSettlementDTOList", plat::Json{{{"splitBillParticipantFrom", "3011"},
                                                              {"splitBillParticipantTo", "3012"},
                                                              {"amount", "50"},
                                                              {"expenseSettlementId", "88"}}}}});
    screen->meakeSettlementFroUser(row);
    EXPECT_EQ(alertMessage(), "CONFIRMATION_START_SETTLEMENT_MESSAGE_TEXT");
    ASSERT_TRUE(plat::ui::Driver().answerAlert("YES_TEXT"));
    quiet();
    EXPECT_EQ(requestsTo("SplitBillParticipants/markAsSettled"), 1u);
    EXPECT_TRUE(group->isAllParticipantmakeIAmdone());
    auto shown = screen->presentedViewController() ? screen->presentedViewController() : navigation->presentedViewController();
    auto* presented = dynamic_cast<plat::ui::NavigationController*>(shown.get());
    ASSERT_TRUE(presented);
    auto* amount = dynamic_cast<InitiatePaymentViewController*>(presented->topViewController().get());
    ASSERT_TRUE(amount && amount->initiateP2PTransaction);
    EXPECT_EQ(amount->initiateP2PTransaction->transactionType, 12);
    EXPECT_EQ(amount->initiateP2PTransaction->transaction->strRequestId, "88");
    EXPECT_EQ(amount->initiateP2PTransaction->transaction->strTransactionAmount, "50.00");
    EXPECT_EQ(amount->txtAmount->text(), "50,00");
    EXPECT_FALSE(screen->objSeleteSettlement);
}

// The admin who answers No to the start of the settlement sends nothing and forgets the row.
TEST_F(GroupChatScreenTest, NoToTheSettlementStartSendsNothing) {
    auto* screen = openGroup("301");
    auto group = GroupBO::groupShardInstance();
    auto row = std::make_shared<SplitSettlementBO>();
    row->getSettlementBOWithArrGroupmember({{"splitBillParticipantFrom", "3011"}, {"splitBillParticipantTo", "3012"},
                                            {"amount", "50"}, {"expenseSettlementId", ""}},
                                           *group->arrGroupParticipant);
    screen->meakeSettlementFroUser(row);
    ASSERT_TRUE(plat::ui::Driver().answerAlert("NO_TEXT"));
    quiet();
    EXPECT_EQ(requestsTo("SplitBillParticipants/markAsSettled"), 0u);
    EXPECT_FALSE(screen->objSeleteSettlement);
    EXPECT_FALSE(screen->presentedViewController());
}

// A failed edit (the service keeps Ingrid, who shares in the group's expenses) says why and
// leaves the removed people out of the list but no longer pending: a second Done with nothing
// else changed closes the editor without a request.
TEST_F(GroupChatScreenTest, AFailedEditForgetsItsRemovals) {
    auto* screen = openGroup("301");
    auto editor = openSettings(*screen);
    ASSERT_EQ(editor->arrListOfParticipant.size(), 3u);
    editor->deleteParticipantClick(1);
    ASSERT_EQ(editor->arrRemoveUser.size(), 1u);
    editor->splitBillNextButtonClick();
    quiet();
    EXPECT_EQ(requestsTo("SplitBillGroup/editGroup"), 1u);
    EXPECT_EQ(lastBodyAt("SplitBillGroup/editGroup")["deleteParticipantList"], (plat::Json{3013}));
    EXPECT_EQ(alertMessage(), "ERROR_CODE_8019");
    EXPECT_TRUE(editor->arrRemoveUser.empty());
    EXPECT_EQ(editor->arrListOfParticipant.size(), 2u);
    AppDelegate::sharedDelegate().removeAllAlert();
    editor->splitBillNextButtonClick();
    quiet();
    EXPECT_EQ(requestsTo("SplitBillGroup/editGroup"), 1u);
    EXPECT_EQ(service().world().groups().group("301")->participants.size(), 4u);
}

// Deleting a group whose expenses are not settled is refused: the settings say why, stay open,
// and the group keeps its members and its debts.
TEST_F(GroupChatScreenTest, DeletingAGroupWithUnsettledSharesSaysWhy) {
    auto* screen = openGroup("301");
    auto editor = openSettings(*screen);
    editor->showDeleteConfirmation();
    ASSERT_TRUE(plat::ui::Driver().answerAlert("DELETE_GROUP_ALERT_OK_TEXT"));
    quiet();
    EXPECT_EQ(requestsTo("SplitBillGroup/deleteGroup"), 1u);
    EXPECT_EQ(alertMessage(), "ERROR_CODE_8019");
    ASSERT_TRUE(editor->navigationController());
    EXPECT_TRUE(editor->navigationController()->presentingViewController()) << "the settings stay open";
    ASSERT_TRUE(service().world().groups().group("301"));
    EXPECT_EQ(service().world().groups().group("301")->participants.size(), 4u);
}

// A pull for older messages and a send out at the same time: each answers its own request, the
// chat goes idle again and the loader goes; coming back to the screen loads the chat as ever.
// (The send answers last: a message stored before the page is cut would shift the page by one.)
TEST_F(GroupChatScreenTest, APullAndASendOutTogetherEachGetTheirAnswer) {
    auto* screen = openGroup("301");
    auto group = GroupBO::groupShardInstance();
    const size_t days = group->arrChatMessageList->size();
    ASSERT_GT(days, 0u);
    const int64_t start = group->intStartIndex;
    service::Reply slow = service::Reply::json({{"errorCode", "9000"}});
    slow.delaySeconds = 0.3;
    service().setCannedReply("SplitBillGroupChat/sendMessageOnGroupChat", slow);
    screen->chatMesageSlite->tblChatMesage->setContentOffset({0, -60});
    ASSERT_EQ(group->serviceParserMessageStart, 0) << "the pull is out";
    typeAndSend(*screen, "Hei");
    EXPECT_EQ(requestsTo("SplitBillGroupChat/fetchAllGroupChat"), 2u);
    EXPECT_EQ(requestsTo("SplitBillGroupChat/sendMessageOnGroupChat"), 1u);
    EXPECT_EQ(group->serviceParserMessageStart, 1);
    EXPECT_EQ(group->intStartIndex, start + 1);
    EXPECT_EQ(group->arrChatMessageList->back().second.back()->strMessagedetail, "Hei");
    EXPECT_EQ(screen->chatMesageSlite->textViwMessage->text(), "");
    EXPECT_TRUE(window->userInteractionEnabled) << "no loader left";

    navigation->pushViewControllerAnimated(std::make_shared<plat::ui::ViewController>(), false);
    navigation->popViewControllerAnimated(false);
    plat::Clock::advance(1);
    quiet();
    EXPECT_EQ(requestsTo("SplitBillGroupChat/fetchAllGroupChat"), 3u);
    ASSERT_TRUE(group->arrChatMessageList);
    EXPECT_EQ(group->arrChatMessageList->size(), days);
    EXPECT_TRUE(window->userInteractionEnabled);
}

// While a message is out, Send stays off: what is typed meanwhile waits in the box, and only
// the first message goes out and shows.
TEST_F(GroupChatScreenTest, SendStaysOffWhileAMessageIsOut) {
    auto* screen = openGroup("301");
    auto group = GroupBO::groupShardInstance();
    const int64_t start = group->intStartIndex;
    service::Reply slow = service::Reply::json({{"errorCode", "9000"}});
    slow.delaySeconds = 0.3;
    service().setCannedReply("SplitBillGroupChat/sendMessageOnGroupChat", slow);
    auto& panel = *screen->chatMesageSlite;
    panel.textViwMessage->becomeFirstResponder();
    panel.textViwMessage->insertText("Hei");
    panel.btnMessageClick();
    panel.textViwMessage->insertText(" alle");
    EXPECT_FALSE(panel.btnSendMessage->enabled);
    panel.btnMessageClick();
    quiet();
    EXPECT_EQ(requestsTo("SplitBillGroupChat/sendMessageOnGroupChat"), 1u);
    EXPECT_EQ(lastBodyAt("SplitBillGroupChat/sendMessageOnGroupChat")["message"], "Hei");
    EXPECT_EQ(group->intStartIndex, start + 1);
    EXPECT_EQ(group->arrChatMessageList->back().second.back()->strMessagedetail, "Hei");
    EXPECT_EQ(panel.textViwMessage->text(), " alle");
    EXPECT_TRUE(panel.btnSendMessage->enabled);
}

class GroupChatPanelTest : public test::TovanTest, public ChatMesageView_DelegateSend {
protected:
    void sendMessage(const std::shared_ptr<GroupChatBO>& message) override { sent.push_back(message->strMessagedetail); }
    std::vector<std::string> sent;
};

// The box holds at most 512 UTF-16 units, counting a paste in full; blank text is not sent.
TEST_F(GroupChatPanelTest, LengthRuleAndBlankMessages) {
    auto panel = std::make_shared<ChatMesageView>(plat::ui::Rect{0, 0, 320, 400});
    panel->designSelfView();
    panel->setCallBackChart(this);
    auto& box = *panel->textViwMessage;
    const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units
    std::string emojis;
    for (int i = 0; i < 255; ++i) emojis += emoji;
    const struct { std::string current; std::string inserted; bool accepted; } cases[] = {
        {std::string(511, 'a'), "b", true},
        {std::string(512, 'a'), "b", false},
        {emojis, emoji, true},
        {emojis + emoji, "a", false},
        {std::string(500, 'a'), std::string(20, 'b'), false},  // even over a selection of 500
    };
    for (const auto& c : cases) {
        box.setText(c.current);
        EXPECT_EQ(panel->textViewShouldChangeTextInRangeReplacementText(box, {0, c.current.size()}, c.inserted), c.accepted)
            << c.current.size();
        AppDelegate::sharedDelegate().removeAllAlert();
    }
    for (const std::string& text : std::vector<std::string>{"\n\n  \n", "", " hei "}) {
        box.setText(text);
        panel->btnMessageClick();
        EXPECT_EQ(box.text(), text);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{" hei "}));
    // Heights from the text metric (lines of 18 points in 15-point text): under 15 points a row
    // of 85 and a bubble of 76, otherwise the text plus 60 and plus 51.
    const struct { const char* text; double row; double bubble; } heights[] = {
        {"", 85, 76}, {"Hei", 78, 69}, {"a\nb\nc", 114, 105}};
    for (const auto& h : heights) {
        EXPECT_EQ(ChatMesageView::rowHeightForText(h.text), h.row) << h.text;
        EXPECT_EQ(MessageCellTableViewCell::bubbleHeightForText(h.text), h.bubble) << h.text;
    }
    EXPECT_EQ(ChatMesageView::headerTextForDay("2016-11-03"), "03.11.2016");
}

}  // namespace
}  // namespace tovan
