/*
 * Fills the cells of the people list, the conversation and a pop-over menu with made-up records,
 * then reads back their labels, hidden flags and button tags. The fixture pins the clock and
 * builds the person, the transaction and the list row that joins them. Several tests run one cell
 * through many rows in turn, as a table does when it reuses cells, so that anything left over from
 * the previous row shows up as a failure. The conversation cells are also rendered, to compare
 * where the text really lands with the bubble around it.
 */
#include <gtest/gtest.h>

#include "merchant/P2BMerchantInfo.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2BTransactionInfo.h"
#include "p2p/P2PPaymentInfo.h"
#include "p2p/P2pTransactionInfo.h"
#include "people/KLV_MoneyTransferPopOver.h"
#include "people/MessageReceiveCell.h"
#include "people/MessageSendCell.h"
#include "people/P2pUser.h"
#include "people/TransactionListCustomCell.h"
#include "platform/base/Device.h"
#include "platform/base/Files.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/ViewRenderer.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/View.h"
#include "tests/support/TovanTest.h"
#include "ui/PopoverTableViewCell.h"
#include "ui/UtilsFormatting.h"

namespace tovan {
namespace {

using plat::ui::IndexPath;

// Serves both as the pinned current time and as the default time of a transaction, so an unchanged
// row is dated today.
constexpr const char* kNow = "14.12.2026 02:05:00 PM";

class PeopleCellsTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        plat::Device::setCurrentDate(Utils::dateFromStringWithDatFormat(kNow, "dd.MM.yyyy hh:mm:ss a"));
    }

    // An empty name leaves strUserName at its default, which makes the row fall back to the mobile
    // number. The profile id keeps two people apart when a test needs more than one.
    static std::shared_ptr<P2pUser> person(const std::string& name, const std::string& profileId = "2001") {
        auto p = std::make_shared<P2pUser>();
        if (!name.empty()) p->strUserName = name;
        p->strMobileNumber = "41234567";
        p->strProfileId = profileId;
        return p;
    }
    // Chat rows pass an empty status. The default amount "1500.5" is shown by the conversation
    // cells as "1 500,50", with a no-break space between the groups.
    static std::shared_ptr<P2pTransactionInfo> transaction(const std::string& category, const std::string& type,
                                                          const std::string& status, const std::string& amount = "1500.5") {
        auto t = std::make_shared<P2pTransactionInfo>();
        t->strCategory = category;
        t->strType = type;
        t->strTransactionStatus = status;
        t->strTransactionAmount = amount;
        t->strMessage = "Kino";
        t->dateMessage = Utils::dateFromStringWithDatFormat("14.12.2026 02:05:00 PM", "dd.MM.yyyy hh:mm:ss a");
        // The people row takes its day label from this text. The time test changes this field
        // alone and sees the label follow.
        t->strdateTime = kNow;
        return t;
    }
    static std::shared_ptr<P2PPaymentInfo> peopleRow(std::shared_ptr<P2pUser> who, std::shared_ptr<P2pTransactionInfo> t,
                                                     int64_t unread = 0) {
        auto row = std::make_shared<P2PPaymentInfo>();
        row->p2pUser = std::move(who);
        row->transaction = std::move(t);
        row->unreadCount = unread;
        // A fixed text that the row must show as it stands, whatever the kind and status of the
        // transaction.
        row->transactionSettlementText = "preview";
        return row;
    }
};

// The people row's faces by kind and status: badge or arrow, pending mark or request button.
TEST_F(PeopleCellsTest, PeopleRowFacesByStatusAndType) {
    // The pending mark needs three things at once: a received row, type "300" and status "5".
    // Changing the direction or the status alone brings the request button back. The badge depends
    // on the unread count instead, so received money with one unread item has a badge but no mark.
    const struct {
        const char* name;
        const char* category;
        const char* type;
        const char* status;
        int64_t unread;
        bool pendingMark;
        bool badge;
    } cases[] = {
        {"received pending request, 3 unread", "Received", "300", "5", 3, true, true},
        {"received request rejected", "Received", "300", "7", 0, false, false},
        {"sent pending request", "Sent", "300", "5", 0, false, false},
        {"received money", "Received", "200", "3", 1, false, true},
        {"chat message", "Received", "100", "", 0, false, false},
    };
    // One cell serves the whole table of cases. The first case turns on both mark and badge and
    // the second turns them off, so a flag that is set but never cleared is caught.
    TransactionListCustomCell cell;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cell.updateTableCellvalueWithIndexpath(
            peopleRow(person("Per Olsen"), transaction(c.category, c.type, c.status), c.unread), IndexPath{0, 4});
        EXPECT_EQ(cell.pendIngTransaction->hidden, !c.pendingMark);
        EXPECT_EQ(cell.requestMoneybtn->hidden, c.pendingMark);
        EXPECT_EQ(cell.unreadCountView->hidden, !c.badge);
        EXPECT_EQ(cell.assosoryArrowImage->hidden, c.badge);
        // With nothing unread the label is empty, not "0".
        EXPECT_EQ(cell.unreadCount->text(), c.badge ? std::to_string(c.unread) : "");
        EXPECT_EQ(cell.userName->text(), "Per Olsen");
        EXPECT_EQ(cell.lastTransactionInfoLable->text(), "preview");
        EXPECT_EQ(cell.transactionTimeLabel->text(), "TODAY_TEXT");
    }
    // Tags: the row index plus each button's offset.
    EXPECT_EQ(cell.sendMoneybtn->tag, 104);
    EXPECT_EQ(cell.rejectMoneyRequest->tag, 10004);
    EXPECT_EQ(cell.acceptMoneyRequest->tag, 100004);
    EXPECT_EQ(cell.requestMoneybtn->tag, 10000004);
    EXPECT_EQ(cell.sendMoneybtn->currentTitle(), "SEND_TEXT");
}

TEST_F(PeopleCellsTest, PeopleRowNameTimeAndPicture) {
    TransactionListCustomCell cell;
    // Days are counted by the calendar, not by elapsed hours: 23:59 the evening before is only
    // about fourteen hours back, yet it reads as yesterday. A week back gives the plain date. A
    // text that does not match the 12-hour format gives an empty label, and that includes a valid
    // 24-hour time without AM or PM.
    const struct {
        const char* time;
        const char* shown;
    } times[] = {{"13.12.2026 11:59:00 PM", "YESTERDAY_TEXT"},
                 {"07.12.2026 10:00:00 AM", "07.12.2026"},
                 {"not a time", ""},
                 {"14.12.2026 14:05:00", ""}};
    for (const auto& t : times) {
        auto row = peopleRow(person(""), transaction("Sent", "100", ""));
        row->transaction->strdateTime = t.time;
        cell.updateTableCellvalueWithIndexpath(row, IndexPath{0, 0});
        EXPECT_EQ(cell.transactionTimeLabel->text(), t.shown) << t.time;
        EXPECT_EQ(cell.userName->text(), "41234567");  // no name: the number
    }

    // A picture still loading is shown when it arrives, unless the cell shows another row by then.
    auto loading = person("Per Olsen");
    // Marked as having a picture, but no file has arrived yet, so the default picture stands in
    // for it.
    loading->isImageAvailable = true;
    cell.updateTableCellvalueWithIndexpath(peopleRow(loading, transaction("Sent", "100", "")), IndexPath{0, 1});
    EXPECT_EQ(cell.userImage->imageName, TransactionListCustomCell::kDefaultPicture);
    const auto file = tempDir / "picture.png";
    // A real two by two pixel PNG, so the path reported below leads to a picture that can be read.
    ASSERT_TRUE(plat::files::writeAtomically(file, *plat::imagePNGRepresentation(*plat::Image::withPixels(plat::PixelBuffer(2, 2)))));
    auto other = person("Ingrid Hansen", "2002");
    other->isImageAvailable = true;
    // The same cell now shows another person, while the first one's picture is still on its way.
    cell.updateTableCellvalueWithIndexpath(peopleRow(other, transaction("Sent", "100", "")), IndexPath{0, 2});
    // The late picture belongs to the person the cell no longer shows. Accepting it would put the
    // wrong face beside Ingrid Hansen's name, so the default must stay.
    loading->imageDidUpdate(file.string());
    EXPECT_EQ(cell.userImage->imageName, TransactionListCustomCell::kDefaultPicture);
    // The person now shown reports the same file, and this time the cell takes it. That proves the
    // earlier report was turned down because of its sender, not because of the file.
    other->imageDidUpdate(file.string());
    EXPECT_EQ(cell.userImage->imageName, file.string());
}

// The same update method takes a purchase as well as a people row and picks the content by the
// type of the object it is given.
TEST_F(PeopleCellsTest, PurchaseRowShowsTheMerchant) {
    auto bmo = std::make_shared<P2BTransactionBMO>();
    bmo->merchant = std::make_shared<P2BMerchantInfo>();
    bmo->merchant->saleUnitName = "Tovan Kaffebar";
    // Pending requests play the part of the unread count here: 2 gives a badge reading "2", and
    // the pending mark replaces the request button.
    bmo->merchant->pendingRequestCount = 2;
    bmo->transaction = std::make_shared<P2BTransactionInfo>();
    // Purchases write the time differently from people rows, with a dash and a 24-hour clock, so
    // they need a format of their own.
    bmo->transaction->transactionTimeStamp = "14.12.2026 - 10:00";
    bmo->purchaseSettlementText = "250,00";
    TransactionListCustomCell cell;
    cell.updateTableCellvalueWithIndexpath(bmo, IndexPath{0, 3});
    EXPECT_EQ(cell.userName->text(), "Tovan Kaffebar");
    EXPECT_EQ(cell.userImage->imageName, TransactionListCustomCell::kMerchantPicture);  // logo id 0
    EXPECT_EQ(cell.unreadCount->text(), "2");
    EXPECT_FALSE(cell.unreadCountView->hidden);
    EXPECT_TRUE(cell.requestMoneybtn->hidden);
    EXPECT_FALSE(cell.pendIngTransaction->hidden);
    EXPECT_EQ(cell.transactionTimeLabel->text(), "TODAY_TEXT");
    // The history tab gets the word "TODAY", while the cell's own label uses the key TODAY_TEXT.
    // The two results are not interchangeable.
    EXPECT_EQ(TransactionListCustomCell::transactionTimeForHistoryTabForTransaction(*bmo), "TODAY");
    bmo->transaction->transactionTimeStamp = "01.12.2026 - 10:00";
    EXPECT_EQ(TransactionListCustomCell::transactionTimeForHistoryTabForTransaction(*bmo), "01.12.2026");

    // Any other row only resets the cell.
    cell.updateTableCellvalueWithIndexpath(std::string("row"), IndexPath{0, 5});
    EXPECT_TRUE(cell.unreadCountView->hidden);
    EXPECT_EQ(cell.sendMoneybtn->tag, 105);
}

TEST_F(PeopleCellsTest, SwipeMovesTheFrontFaceInVirtualTime) {
    TransactionListCustomCell cell;
    // A negative offset moves the front face to the left. The move is animated, so the frame is
    // read only after the clock has been advanced by the full duration.
    cell.swipeCell(-140);
    plat::Clock::advance(TransactionListCustomCell::kSwipeDuration);
    EXPECT_EQ(cell.centerView->constant, -140);
    // The constraint holds the target and the frame shows where the view really is. Checking both
    // proves that the layout followed the constraint.
    EXPECT_EQ(cell.viewFront->frame.origin.x, -140);
    cell.swipeCell(0);
    plat::Clock::advance(TransactionListCustomCell::kSwipeDuration);
    EXPECT_EQ(cell.viewFront->frame.origin.x, 0);
}

// The conversation cells by direction, kind and status.
TEST_F(PeopleCellsTest, ConversationCellsByDirectionAndKind) {
    // The arrow and the receipt button go with type "200" in either direction. The status line is
    // shown for money and requests but not for chat. The accept and reject buttons need a received
    // request that still has status "5"; with "6" they are gone. Received headers use the first
    // word of the name, so "Per Olsen" becomes "Per".
    const struct {
        const char* name;
        const char* category;
        const char* type;
        const char* status;
        const char* header;
        // The last flag ends in an underscore because the name status is already taken by the text
        // field above.
        bool arrow, receipt, buttons, status_;
    } cases[] = {
        {"sent chat", "Sent", "100", "", "YOU_WROTE_TEXT...", false, false, false, false},
        {"sent money", "Sent", "200", "3", "YOU_SENT_KR_1\u00a0500,50", true, true, false, true},
        {"sent request", "Sent", "300", "5", "YOU_REQUEST_KR_1\u00a0500,50", false, false, false, true},
        {"received chat", "Received", "100", "", "Per...", false, false, false, false},
        {"received money", "Received", "200", "3", "Per sent_text kr 1\u00a0500,50", true, true, false, true},
        {"received pending request", "Received", "300", "5", "Per request kr 1\u00a0500,50", false, false, true, true},
        {"received paid request", "Received", "300", "6", "Per request kr 1\u00a0500,50", false, false, false, true},
    };
    MessageSendCell sent;
    MessageReceiveCell received;
    const auto per = person("Per Olsen");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto row = transaction(c.category, c.type, c.status);
        // The checks after the branch use the common base class, so they are written once for both
        // directions. The accept and reject view belongs to the receiving cell and is therefore
        // checked inside its branch.
        TransactionHistoryCell* cell = &sent;
        if (std::string(c.category) == "Sent") {
            sent.updateTransctionHistoryCellWithProfileInfo(*row, *per);
        } else {
            received.updateTransctionHistoryCellWithProfileInfo(*row, *per);
            cell = &received;
            EXPECT_EQ(received.viewAcceptandReject->hidden, !c.buttons);
        }
        EXPECT_EQ(cell->lblHeaderTitle->text(), c.header);
        EXPECT_EQ(cell->arrowImage->hidden, !c.arrow);
        EXPECT_EQ(cell->transactionDetailBtn->hidden, !c.receipt);
        EXPECT_EQ(cell->transactionStatus->hidden, !c.status_);
        EXPECT_EQ(cell->transactionStatusImage->hidden, !c.status_);
        EXPECT_EQ(cell->messageDescription->text(), "Kino");
    }
    // A name holding "%@" stays the name: the amount fills the text's own second "%@".
    received.updateTransctionHistoryCellWithProfileInfo(*transaction("Received", "300", "5"), *person("%@Per Olsen"));
    // Filling the first "%@" found, one value after the other, would put the amount into the name
    // and give "1 500,50Per request kr %@".
    EXPECT_EQ(received.lblHeaderTitle->text(), "%@Per request kr 1\u00a0500,50");
    // A 24-hour time, whatever the device's clock shows.
    EXPECT_EQ(sent.messageTime->text(), "14:05");
    EXPECT_EQ(received.acceptRequest->currentTitle(), "ACCEPT_TEXT");
}

// Drawn, a row shows its message inside its bubble, the status line under the message and
// the buttons of a pending request under the bubble, however many lines the message takes.
TEST_F(PeopleCellsTest, ConversationCellsDrawTheMessageInsideTheBubble) {
    // Long enough to need several lines in a cell 320 points wide, which pushes down whatever
    // follows the message.
    const std::string longMessage =
        "Takk for middagen i går, det var veldig hyggelig. Her er min del av regningen, og litt til for vinen.";
    const struct {
        const char* name;
        const char* category;
        const char* type;
        const char* status;
        std::string message;
    } cases[] = {
        {"sent chat", "Sent", "100", "", "Kino"},
        {"received chat of several lines", "Received", "100", "", longMessage},
        {"sent pending request", "Sent", "300", "5", "Kino"},
        {"received pending request of several lines", "Received", "300", "5", longMessage},
    };
    const auto per = person("Per Olsen");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto row = transaction(c.category, c.type, c.status);
        row->strMessage = c.message;
        std::shared_ptr<TransactionHistoryCell> cell;
        // Plain pointers into the cell's own views. They stay valid after the branch because the
        // shared pointer in cell keeps the object alive until the end of the round.
        plat::ui::View* bubble = nullptr;
        plat::ui::View* buttons = nullptr;
        if (std::string(c.category) == "Sent") {
            auto sent = std::make_shared<MessageSendCell>();
            sent->updateTransctionHistoryCellWithProfileInfo(*row, *per);
            bubble = sent->sendBackgroundImage.get();
            cell = sent;
        } else {
            auto received = std::make_shared<MessageReceiveCell>();
            received->updateTransctionHistoryCellWithProfileInfo(*row, *per);
            bubble = received->receiveBackgroundImage.get();
            // Stays null unless the buttons are shown, which turns off the button check further
            // down for the other cases.
            if (!received->viewAcceptandReject->hidden) buttons = received->viewAcceptandReject.get();
            cell = received;
        }
        // No table lays out this cell, so it gets its size by hand before it is rendered.
        cell->frame = {0, 0, 320, 300};
        const auto image = plat::renderView(*cell, cell->frame.size, 1);
        ASSERT_TRUE(image && image->picture);
        // Finds the drawing command that carries exactly this text and returns its rectangle, or
        // nothing if the text was not drawn. It also fails the test when the text was cut, since a
        // shortened message could fit the bubble and still be wrong.
        const auto drawn = [&](const std::string& text) -> std::optional<plat::ui::Rect> {
            for (const auto& command : image->picture->commands)
                if (command.kind == plat::DrawCommand::Kind::DrawText && command.text == text) {
                    EXPECT_FALSE(command.cut) << text;
                    return command.rect;
                }
            return std::nullopt;
        };
        // The bubble's own bounds start at its own origin. They are converted to the cell's
        // coordinates so that they can be compared with the drawn rectangles.
        const plat::ui::Rect inBubble = bubble->convertRectToView(bubble->bounds(), cell.get());
        // Touching an edge still counts as inside.
        const auto inside = [&](const plat::ui::Rect& r) {
            return r.minX() >= inBubble.minX() && r.maxX() <= inBubble.maxX() && r.minY() >= inBubble.minY() &&
                   r.maxY() <= inBubble.maxY();
        };
        const auto message = drawn(c.message);
        ASSERT_TRUE(message) << "the message is drawn";
        EXPECT_TRUE(inside(*message)) << "the message lies in its bubble";
        // Chat rows hide the status line, so there is nothing to look for in them.
        if (!cell->transactionStatus->hidden) {
            const auto status = drawn(cell->transactionStatus->text());
            ASSERT_TRUE(status) << "the status is drawn";
            EXPECT_TRUE(inside(*status)) << "the status lies in the bubble";
            EXPECT_GE(status->minY(), message->maxY()) << "the status lies under the message";
        }
        if (buttons) {
            EXPECT_GE(buttons->frame.minY(), inBubble.maxY()) << "the buttons lie under the bubble";
        }
    }
}

// A pop-over that reports rows and taps outside to its owner, who closes it.
class PopoverOwner : public KLV_MoneyTransferPopOverTableViewDidselectIndexpath,
                     public KLV_MoneyTransferPopOverDismissPopover {
public:
    // Rows are kept in a list rather than as a last value, so an extra or missing report shows as
    // well as a wrong one.
    void tableViewDidselectIndexpath(int64_t row) override { rows.push_back(row); }
    void dismissPopover() override { ++dismissed; }
    std::vector<int64_t> rows;
    int dismissed = 0;
};

TEST_F(PeopleCellsTest, PopoverReportsRowsAndTapsOutside) {
    auto popover = std::make_shared<KLV_MoneyTransferPopOver>(plat::ui::Rect{0, 0, 320, 568});
    popover->designPopOverScreenWithImageDataWithHeightOfPopover({"SEND_MONEY_TEXT", "REQUEST_MONEY_TEXT", "third"},
                                                               {"icntovanmenu", "icnrequestmenu", "x"}, 90);
    // The given height is shared equally among the rows: 90 for three rows makes 30 each.
    EXPECT_EQ(popover->tableViewHeightForRowAtIndexPath(*popover->tblPopOver, {0, 0}), 30);
    auto cell = std::dynamic_pointer_cast<PopoverTableViewCell>(
        popover->tableViewCellForRowAtIndexPath(*popover->tblPopOver, {0, 1}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->lblPopOverList->text(), "REQUEST_MONEY_TEXT");
    EXPECT_EQ(cell->imgPopList->imageName, "icnrequestmenu");
    EXPECT_EQ(popover->visualEffectView->frame.size.height, 90);

    // Without an owner nothing happens; with one, a row is reported and the pop-over stays.
    popover->tableViewDidSelectRowAtIndexPath(*popover->tblPopOver, {0, 0});
    popover->dismissButton->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
    auto owner = std::make_shared<PopoverOwner>();
    // The pop-over is given a plain pointer, and the local shared pointer keeps the owner alive
    // during the taps that follow.
    popover->callBackPopover = owner.get();
    popover->tableViewDidSelectRowAtIndexPath(*popover->tblPopOver, {0, 1});
    // Row 0 was chosen before there was an owner and is not delivered afterwards, so the list
    // holds row 1 alone.
    EXPECT_EQ(owner->rows, std::vector<int64_t>{1});
    // Choosing a row does not count as a dismissal; closing is left to the owner.
    EXPECT_EQ(owner->dismissed, 0);
    popover->dismissButton->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
    // One and not two: the earlier tap, made without an owner, was dropped.
    EXPECT_EQ(owner->dismissed, 1);
}

}  // namespace
}  // namespace tovan
