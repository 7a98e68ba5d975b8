/*
 * Checks the settlement pivot: what its rows say, which way they slide open, and which row their
 * buttons hand over. The fixture creates the shared GroupBO with four members and no service;
 * show() puts settlement rows into it, builds a fresh view and lays it out, so that cells exist to
 * be swiped and tapped. A row's state number decides its swipe direction and its working button,
 * and the recording delegate collects what the view hands on. Opening, closing and tapping work
 * through the view's openCell and pathSelectRow, so the tests walk through them in order.
 */
#include <gtest/gtest.h>

#include "expenses/SettlementSpliteView.h"
#include "expenses/SettlementTableViewCell.h"
#include "expenses/SplitSettlementBO.h"
#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "core/Localized.h"
#include "platform/base/Decimal.h"
#include "platform/base/Device.h"
#include "platform/base/Localization.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/ViewRenderer.h"
#include "shell/AppDelegate.h"
#include "tests/groups/GroupFixture.h"
#include "tests/support/TovanTest.h"
#include "ui/NoSettleMentCustomCell.h"
#include "ui/UtilsFormatting.h"

namespace tovan {
namespace {

using test::member;

// Remembers the rows handed over by the pivot.
class RecordingSettlementDelegate : public SettlementSpliteView_delegate {
public:
    std::vector<std::shared_ptr<SplitSettlementBO>> rows;
    // Keeps the row itself, so a test can tell by its ids which button was answered, and by the
    // count whether any was.
    void meakeSettlementFroUser(const std::shared_ptr<SplitSettlementBO>& row) override { rows.push_back(row); }
};

// The member named by from owes the amount to the member named by to. State 1 is a row where money
// can be requested, state 2 one the user pays. The settlement id is the same for every row; a test
// that needs a row from before the settlement starts clears it.
std::shared_ptr<SplitSettlementBO> settlementRow(int state, const std::string& from, const std::string& to,
                                                 const std::string& fromFirst, const std::string& toFirst,
                                                 const std::string& amount = "10") {
    auto row = std::make_shared<SplitSettlementBO>();
    row->settleMentStatus = state;
    row->strParticipantBorrowID = from;
    row->strParticipantOweID = to;
    row->strParticipantBorrowerFirstName = fromFirst;
    row->strParticipantOweFirstName = toFirst;
    row->strAmount = amount;
    row->strSettlementid = "7001";
    return row;
}

class SettlementPivotTest : public test::TovanTest {
protected:
    std::shared_ptr<GroupBO> group;
    std::shared_ptr<SettlementSpliteView> pivot;
    // The view is given only a raw pointer to the delegate, so the fixture holds the owner for the
    // whole test.
    std::shared_ptr<RecordingSettlementDelegate> delegate = std::make_shared<RecordingSettlementDelegate>();

    void SetUp() override {
        test::TovanTest::SetUp();
        group = GroupBO::createGroupshareInstance(GroupInfoBase{});
        auto unregistered = member("4", false);
        unregistered->isUnregisterUser = true;
        // Member 1 is both the user and the admin. Member 4 is the unregistered one, needed by the
        // test of refused requests.
        group->arrGroupParticipant = GroupBO::Participants{member("1", true, true, true), member("2", true),
                                                           member("3", true), unregistered};
    }
    void TearDown() override {
        // A test that has already let go of its view leaves the pointer empty, hence the check.
        // Alerts and the group are shared, so both are cleared here to keep them out of the next
        // test.
        if (pivot) pivot->removeMemory();
        AppDelegate::sharedDelegate().removeAllAlert();
        group->removeShareInstanceBO();
        test::TovanTest::TearDown();
    }
    // The rows must be in the group before the view updates, and the layout must follow, since
    // cell() finds only rows the table has laid out.
    void show(std::vector<std::shared_ptr<SplitSettlementBO>> rows) {
        group->arrSettlement = std::move(rows);
        pivot = std::make_shared<SettlementSpliteView>(plat::ui::Rect{0, 0, 320, 400});
        pivot->setCallbackSettlement(delegate.get());
        pivot->designSelfView();
        pivot->updateSettlement();
        pivot->layoutIfNeeded();
    }
    // Gives null when the table has no such cell or the cell is of another class, as the row of an
    // empty list is.
    std::shared_ptr<SettlementTableViewCell> cell(int64_t row) {
        return std::dynamic_pointer_cast<SettlementTableViewCell>(
            pivot->tblSettlement->cellForRowAtIndexPath(plat::ui::IndexPath{0, row}));
    }
    // Fires the cell's swipe recognizer for the direction, when the row has one.
    bool swipe(int64_t row, unsigned direction) {
        // Returns whether a recognizer took the swipe. The direction is a bit mask, so a
        // recognizer counts when it shares a bit with the one asked for; a row with none gives
        // false, which is how the tests see that it cannot be opened.
        auto c = cell(row);
        if (!c) return false;
        for (const auto& g : c->viewFrontView->gestureRecognizers())
            if (auto* s = dynamic_cast<plat::ui::SwipeGestureRecognizer*>(g.get()); s && (s->direction & direction))
                return s->fire(c->viewFrontView->bounds().center());
        return false;
    }
    // The front view's offset: 0 when closed, positive when slid right, negative when slid left.
    // The row has to be on screen, as the cell is not checked.
    double frontX(int64_t row) { return cell(row)->viewFrontView->frame.origin.x; }
};

// The owe sentence from either side, read twice; the amount exact to the øre.
TEST_F(SettlementPivotTest, RowsSayWhoOwesWhomExactly) {
    show({settlementRow(2, "1", "2", "YOU_TEXT", "P2", "125.5"), settlementRow(1, "2", "1", "P2", "YOU_TEXT", "131072.01")});
    // The second pass updates the same rows again. A receiver called YOU_TEXT is shown in another
    // form, and if that form were written back into the row, the second reading would come out
    // different.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        pivot->updateSettlement();
        pivot->layoutIfNeeded();
        EXPECT_EQ(cell(0)->lblOwe->text(), "YOU_TEXT OWE_TEXT P2");
        EXPECT_EQ(cell(1)->lblOwe->text(), "P2 OWES_TEXT SETTLEMENT_BORROWER_YOU_TEXT");
    }
    EXPECT_EQ(cell(0)->lblPrice->text(), "Kr " + Utils::convertCurrencyToLocale(plat::Decimal::fromString("125.50")));
    EXPECT_EQ(cell(1)->lblPrice->text(), "Kr " + Utils::convertCurrencyToLocale(plat::Decimal::fromString("131072.01")));
    const struct {
        const char* amount;
        const char* shown;
    } amounts[] = {{"125.5", "125,50"}, {"131072.01", ",01"}, {"16777217.03", ",03"}, {"0.125", "0,12"}};
    // 131072.01 and 16777217.03 cannot be held in a float: the first would become 131072.015625
    // and show ,02, the second would lose its øre. Only the decimals of these are checked, which
    // leaves the grouping of thousands to the formatter. The half øre in 0.125 goes down.
    for (const auto& a : amounts) {
        SCOPED_TRACE(a.amount);
        const auto text = SettlementSpliteView::displayAmount(a.amount);
        EXPECT_EQ(text.rfind("Kr ", 0), 0u);
        EXPECT_NE(text.find(a.shown), std::string::npos) << text;
    }
    EXPECT_EQ(SettlementSpliteView::displayAmount("abc"), "");
}

// The status hint fits between the two discs in Norwegian, the longer of the phone's languages:
// drawn with the real glyphs, it shows whole.
TEST_F(SettlementPivotTest, TheSwipeHintShowsWholeInNorwegian) {
    // The other tests compare bare keys; here the real texts are needed, because their length is
    // what is measured.
    plat::Localization::setEchoKeys(false);
    plat::Device::setPreferredLanguages({"nb-NO"});
    const std::string tables = std::string(TOVAN_SOURCE_DIR) + "/resources/strings/";
    plat::Localization::loadTable(tables + "en.json");
    plat::Localization::loadTable(tables + "nb.json");
    auto row = settlementRow(1, "2", "1", "Per", L("YOU_TEXT"), "150");
    row->strSettlementStatus = L("SWIPE_LEFT_TO_SETTLE_TEXT");
    // Makes sure the Norwegian table is the one in use, before its width is judged.
    ASSERT_EQ(row->strSettlementStatus, "Sveip til venstre for å be om penger");
    show({row});
    const auto image = plat::renderView(*pivot, pivot->frame.size, 1);
    ASSERT_TRUE(image && image->picture);
    // The loop skips everything but the hint, so without this flag a hint that was never drawn
    // would pass as one that fits.
    bool drawn = false;
    for (const auto& c : image->picture->commands) {
        if (c.kind != plat::DrawCommand::Kind::DrawText || c.text != row->strSettlementStatus) continue;
        drawn = true;
        EXPECT_FALSE(c.cut) << c.text;
    }
    EXPECT_TRUE(drawn);
}

// The empty list shows one row that takes no touches.
TEST_F(SettlementPivotTest, AnEmptyListShowsOneQuietRow) {
    show({});
    EXPECT_EQ(pivot->tableViewNumberOfRowsInSection(*pivot->tblSettlement, 0), 1);
    auto empty = pivot->tableViewCellForRowAtIndexPath(*pivot->tblSettlement, {0, 0});
    ASSERT_TRUE(dynamic_cast<NoSettleMentCustomCell*>(empty.get()));
    // The row is only a message, so it must not answer touches as a settlement row does.
    EXPECT_FALSE(empty->userInteractionEnabled);
}

// Only a row the user can act on slides open, and only its own way.
TEST_F(SettlementPivotTest, SwipesFollowTheRowState) {
    // State 1 opens to the left, state 2 to the right, and states 3 to 5 not at all.
    const struct {
        int state;
        bool right;
        bool left;
    } cases[] = {{1, false, true}, {2, true, false}, {3, false, false}, {4, false, false}, {5, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        show({settlementRow(c.state, "1", "2", "YOU_TEXT", "P2")});
        EXPECT_EQ(swipe(0, plat::ui::SwipeDirection::Right), c.right);
        EXPECT_EQ(frontX(0), c.right ? SettlementTableViewCell::kButtonWidth : 0);
        EXPECT_EQ(pivot->openCell, c.right);
        // Updating closes the open row, so the swipe to the left starts from a closed one.
        pivot->updateSettlement();
        pivot->layoutIfNeeded();
        EXPECT_FALSE(pivot->openCell);
        EXPECT_EQ(swipe(0, plat::ui::SwipeDirection::Left), c.left);
        EXPECT_EQ(frontX(0), c.left ? -SettlementTableViewCell::kButtonWidth : 0);
        // show() builds a new view for the next state, so the old one is shut down first.
        pivot->removeMemory();
    }
    // The last view has already been shut down in the loop; letting go of it keeps TearDown from
    // doing so a second time.
    pivot.reset();
}

// Opening a second row closes the first at once; a touch in a cell closes the open row.
TEST_F(SettlementPivotTest, OneRowOpenAtATime) {
    show({settlementRow(2, "1", "2", "YOU_TEXT", "P2"), settlementRow(1, "3", "1", "P3", "YOU_TEXT")});
    ASSERT_TRUE(swipe(0, plat::ui::SwipeDirection::Right));
    ASSERT_TRUE(swipe(1, plat::ui::SwipeDirection::Left));
    // Read without moving the clock, so the first row must be back in place the moment the second
    // opens.
    EXPECT_EQ(frontX(0), 0);
    EXPECT_EQ(frontX(1), -SettlementTableViewCell::kButtonWidth);
    EXPECT_EQ(pivot->pathSelectRow.row, 1);
    plat::Notification close;
    close.name = SettlementTableViewCell::kGestureNotification;
    close.objects[SettlementTableViewCell::kGestureKey] = std::string(SettlementTableViewCell::kCloseRequest);
    // The notification is posted to everyone, so the view must ignore one whose sender is not
    // among its own cells.
    plat::NotificationCenter::defaultCenter().post(close);  // from no cell of this list
    EXPECT_TRUE(pivot->openCell);
    // The touch comes from row 0 while row 1 is the open one: any cell of this list closes it, not
    // just the open cell.
    close.object = static_cast<const plat::ui::TableViewCell*>(cell(0).get());
    plat::NotificationCenter::defaultCenter().post(close);
    EXPECT_FALSE(pivot->openCell);
    // The open flag falls at once, while the front view is checked only after the clock has moved
    // on.
    plat::Clock::advance(1);
    EXPECT_EQ(frontX(1), 0);
}

// A drawer's buttons show and act only while it is open, and only the one it opens onto:
// send on a row the user pays, request on a row the user receives.
TEST_F(SettlementPivotTest, DrawerButtonsActOnlyWhenShownAndDoWhatTheySay) {
    show({settlementRow(2, "1", "2", "YOU_TEXT", "P2"), settlementRow(1, "3", "1", "P3", "YOU_TEXT")});
    // Fires all four buttons directly, hidden ones too, which no finger could do. Hiding a button
    // is therefore not enough; the action itself has to check that its drawer is open.
    auto tapAll = [&] {
        for (int64_t row : {0, 1})
            for (const auto& button : {cell(row)->btnSend, cell(row)->btnRequest})
                button->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
    };
    for (int64_t row : {0, 1}) {
        EXPECT_TRUE(cell(row)->btnSend->hidden) << row;
        EXPECT_TRUE(cell(row)->btnRequest->hidden) << row;
    }
    tapAll();
    EXPECT_TRUE(delegate->rows.empty()) << "a closed drawer acts on nothing";

    ASSERT_TRUE(swipe(0, plat::ui::SwipeDirection::Right));
    EXPECT_FALSE(cell(0)->btnSend->hidden);
    EXPECT_TRUE(cell(0)->btnRequest->hidden);
    tapAll();
    // Of four taps only one gets through, the send button of row 0.
    ASSERT_EQ(delegate->rows.size(), 1u) << "only the open row's send";
    EXPECT_EQ(delegate->rows[0]->settleMentStatus, 2);

    ASSERT_TRUE(swipe(1, plat::ui::SwipeDirection::Left));
    EXPECT_TRUE(cell(0)->btnSend->hidden) << "the first drawer closed";
    EXPECT_FALSE(cell(1)->btnRequest->hidden);
    EXPECT_TRUE(cell(1)->btnSend->hidden);
    tapAll();
    // The same four taps add one row again, now from row 1, since opening it closed row 0.
    ASSERT_EQ(delegate->rows.size(), 2u) << "only the open row's request";
    EXPECT_EQ(delegate->rows[1]->settleMentStatus, 1);

    // Request on the row the user pays, even with its drawer open, does nothing.
    ASSERT_TRUE(swipe(0, plat::ui::SwipeDirection::Right));
    // The tag is the base plus the row number, so this asks for row 0. Its drawer is open, but
    // state 2 is a row the user pays, and the state is checked as well.
    pivot->btnRequestMoneyClick(SettlementSpliteView::kRequestTagBase + 0);
    EXPECT_EQ(delegate->rows.size(), 2u);
}

// The buttons hand their own row over; a request for an unregistered receiver is refused
// before it reaches the group screen, also for the admin before the settlement starts.
TEST_F(SettlementPivotTest, ButtonsHandOverTheirRowUnlessTheReceiverIsUnregistered) {
    // Neither row concerns the user as payer or receiver: member 4 is to receive, and the user can
    // act on them as admin.
    auto toUnregistered = settlementRow(1, "2", "4", "P2", "P4");
    auto notStarted = settlementRow(1, "3", "4", "P3", "P4");
    // Without a settlement id the row stands for the time before the settlement starts; the
    // refusal must not depend on that id.
    notStarted->strSettlementid.clear();
    show({settlementRow(2, "1", "2", "YOU_TEXT", "P2"), settlementRow(1, "3", "1", "P3", "YOU_TEXT"), toUnregistered,
          notStarted});
    ASSERT_TRUE(swipe(0, plat::ui::SwipeDirection::Right));
    cell(0)->btnSend->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
    ASSERT_TRUE(swipe(1, plat::ui::SwipeDirection::Left));
    cell(1)->btnRequest->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
    ASSERT_EQ(delegate->rows.size(), 2u);
    // The first row goes to member 2 and the second comes from member 3, so the ids show that each
    // button handed over its own row.
    EXPECT_EQ(delegate->rows[0]->strParticipantOweID, "2");
    EXPECT_EQ(delegate->rows[1]->strParticipantBorrowID, "3");
    for (int64_t row : {2, 3}) {
        SCOPED_TRACE(row);
        // Earlier alerts are removed in each round, so the message read below was raised by this
        // row.
        AppDelegate::sharedDelegate().removeAllAlert();
        ASSERT_TRUE(swipe(row, plat::ui::SwipeDirection::Left));
        cell(row)->btnRequest->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
        auto alert = AppDelegate::sharedDelegate().sharedAlertView();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message, "MONEY_REQUEST_ON_BEHALF_OF_UNREGISTERED");
    }
    // Still the two rows from before: the refused requests raised an alert and handed nothing on.
    EXPECT_EQ(delegate->rows.size(), 2u);
    // Row 9 in a list of four: a tag outside the list must be ignored without reading past its
    // end.
    pivot->btnSendtMoneyClick(SettlementSpliteView::kSendTagBase + 9);  // no such row
    EXPECT_EQ(delegate->rows.size(), 2u);
}

}  // namespace
}  // namespace tovan
