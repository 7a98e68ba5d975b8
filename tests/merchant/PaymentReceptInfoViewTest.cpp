/*
 * Builds the payment receipt view from a hand-filled transaction and checks the texts, order,
 * frames and visibility in the resulting view tree. Small helpers walk that tree and find labels
 * by their text and receipt rows by their tags. The first fixture holds one shared payment, so a
 * test changes its fields first and then has a view built, because the layout runs inside the
 * building helper. A second fixture derives from it and runs another layout of the same view,
 * whose two sections take turns. Recording hosts count the calls that taps and failures send out
 * of the view.
 */
#include <gtest/gtest.h>

#include <functional>

#include "merchant/PaymentReceptInfoView.h"
#include "platform/base/Decimal.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TextView.h"
#include "tests/support/TovanTest.h"
#include "ui/UtilsFormatting.h"

namespace tovan {
namespace {

using plat::ui::Color;
using plat::ui::Label;
using plat::ui::Rect;
using plat::ui::View;

// Every view of the tree, depth first, the root included.
void eachView(View& root, const std::function<void(View&)>& visit) {
    // The parent comes before its children and siblings come in subview order. The text lists the
    // tests compare depend on this, and so does the first match in labelWithText.
    visit(root);
    for (const auto& sub : root.subviews()) eachView(*sub, visit);
}

// Collects label texts in tree order, which need not be the order on screen. Neither hidden nor
// frame is looked at, so the labels of a folded list with height 0 are included; only labels with
// an empty text are left out.
std::vector<std::string> texts(View& root) {
    std::vector<std::string> out;
    eachView(root, [&](View& v) {
        if (auto* label = dynamic_cast<Label*>(&v); label && !label->text().empty()) out.push_back(label->text());
    });
    return out;
}

// Returns a pointer into the tree without a share in its ownership, so the view must outlive it.
// The whole text must match, and the first match wins: the walk goes on to the end, but a later
// equal text does not replace the found one.
Label* labelWithText(View& root, const std::string& text) {
    Label* found = nullptr;
    eachView(root, [&](View& v) {
        if (auto* label = dynamic_cast<Label*>(&v); label && !found && label->text() == text) found = label;
    });
    return found;
}

// The receipt row whose title is the key, or null.
View* rowTitled(View& root, const std::string& key) {
    Label* title = labelWithText(root, key);
    // The tag tells a row's title from another label with the same words. Only the first label
    // with that text is tested, so a search for a row in one part of the card should start from
    // that part.
    return title && title->tag == PaymentReceptInfoView::kRowTitleTag ? title->superview() : nullptr;
}

std::string rowValue(View& row) {
    auto value = std::dynamic_pointer_cast<Label>(row.viewWithTag(PaymentReceptInfoView::kRowValueTag));
    return value ? value->text() : "<none>";
}

// A row's separator: the 1-point line along its bottom.
bool rowHasLine(View& row) {
    // Only direct subviews count, and place and height must both match, so a label that merely
    // ends at the row's bottom is not taken for the line.
    for (const auto& sub : row.subviews())
        if (sub->frame.minY() == PaymentReceptInfoView::kRowHeight - 1 && sub->frame.size.height == 1) return true;
    return false;
}

// Gives each test a fresh payment in bmo and a helper that lays out a receipt from it. Fields have
// to be changed before receipt() is called, since the layout is done when it returns.
class PaymentReceptInfoViewTest : public test::TovanTest {
protected:
    // A paid purchase of 1 234,50 kr at the coffee bar, card x.xx34, no log, no fee.
    void SetUp() override {
        TovanTest::SetUp();
        makePayment();
    }
    // Replaces bmo as a whole instead of resetting fields, so a table test can call it again for
    // each case and carry nothing over from the case before.
    void makePayment() {
        auto merchant = std::make_shared<P2BMerchantInfo>();
        merchant->saleUnitName = "Tovan Kaffebar";
        merchant->serialNumber = "K201";
        merchant->companyName = "Kaffe AS";
        merchant->merchantOrganisationNumber = "987654321";
        merchant->merchantAddress = "Storgata 1, 0155 Oslo";
        bmo = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(8, merchant);
        auto& t = *bmo->transaction;
        t.amount = "1234.50";
        t.tovanTransactionId = "7001";
        t.tovanTransactionStatus = 3;
        t.transactionTimeStamp = "01.12.2026 - 10:15";
        t.statusText = "Betalt";
        t.senderCardNumber = "x.xx34";
        t.cardType = "VISA";
        // With 2 no checked-out row is expected: the table of lower rows gets one only for 0
        // together with a time.
        t.checkOutStatus = 2;
    }
    // Makes a new view on every call, so rows of an earlier layout cannot be found by a later
    // check. The width of 290 is the base of expected numbers such as 290 / 2 + 42 = 187, the left
    // edge of the transaction id.
    std::shared_ptr<PaymentReceptInfoView> receipt() {
        auto view = std::make_shared<PaymentReceptInfoView>(Rect{15, 0, 290, 500});
        view->designTransactionDetailIsCheckOut(bmo, false);
        return view;
    }
    static SubTransactionInfo entry(const std::string& amount, int32_t status) {
        SubTransactionInfo e;
        e.dateTime = "02.12.2026";
        e.amount = amount;
        e.tovanTransactionId = "L" + amount;
        e.enumTransactionStatus = status;
        return e;
    }
    std::shared_ptr<P2BTransactionBMO> bmo;
};

TEST_F(PaymentReceptInfoViewTest, TheCardHoldsHeaderAmountStatusCardAndFooterInOrder) {
    auto view = receipt();
    View& card = *view->imgViewbackGround;
    // The height is compared with itself, which leaves only origin and width under test here; the
    // height is checked at the end against the lower part. The 45 is 30 × 1 + 15, so the height
    // ratio is 1 in this test.
    EXPECT_EQ(card.frame, (Rect{0, 45, 290, card.frame.size.height})) << "30 × the height ratio + 15";
    EXPECT_EQ(view->scrView->frame, (Rect{0, 0, 290, 500}));

    const auto shown = texts(card);
    // Formatted with the app's own function, so the expected text follows its digit grouping. The
    // places of the runs are therefore counted from both ends of the string.
    const std::string amount = "Kr " + Utils::convertCurrencyToLocale(plat::Decimal::fromString("1234.50"));
    const std::vector<std::string> expected = {
        "01.12.2026 - 10:15", "ID: 7001", "Tovan Kaffebar", "#K201 Kaffe AS", amount, "PAYMENT_STATUS_TEXT",
        "Betalt", "PAYMENT_CARD_TEXT", "x.xx34", "ORG_ID_TEXT: 987654321", "Storgata 1, 0155 Oslo"};
    EXPECT_EQ(shown, expected);

    // The amount's runs: "Kr " 20 pt, the figures 50 pt, the øre 18 pt, all in the status colour.
    auto* label = labelWithText(card, amount);
    ASSERT_NE(label, nullptr);
    const auto& text = *label->attributedText();
    const auto colour = P2BTransactionInfo::getTransactionStatus(3).transactionColor;
    const size_t length = text.length();
    // Index 0 lies in "Kr " and index 3 is the first figure. At the other end length - 1 and
    // length - 2 are the two øre digits, while length - 3 is the comma, which still has the large
    // size of the figures.
    EXPECT_EQ(text.runAt(0)->font->pointSize, 20);
    EXPECT_EQ(text.runAt(3)->font->pointSize, 50);
    EXPECT_EQ(text.runAt(length - 3)->font->pointSize, 50);
    EXPECT_EQ(text.runAt(length - 2)->font->pointSize, 18);
    EXPECT_EQ(text.runAt(length - 1)->font->pointSize, 18);
    EXPECT_EQ(*text.runAt(length - 1)->foregroundColor, colour);
    EXPECT_EQ(text.string.substr(text.string.size() - 3), ",50");

    // Rows follow each other without gaps; the lower part sizes the card and the content.
    View* status = rowTitled(card, "PAYMENT_STATUS_TEXT");
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(rowHasLine(*status)) << "a status row without log entries has a line";
    EXPECT_EQ(view->btnCapture, nullptr);
    EXPECT_EQ(view->viewExpandCaptureAmount, nullptr);
    EXPECT_EQ(view->viewOtherAmountInfo->frame.minY(), status->frame.maxY());
    // Both sizes hang on the bottom of the lower part. If it ends at 400, the card is 415 high and
    // the scrollable content 465.
    EXPECT_EQ(card.frame.size.height, view->viewOtherAmountInfo->frame.maxY() + 15);
    EXPECT_EQ(view->scrView->contentSize.height, view->viewOtherAmountInfo->frame.maxY() + 65);
}

// A fee needs both a number above zero and a status that allows it. Either decimal sign is read,
// so "2.50" and "2,50" both come out as "2,50". Zero, an empty text and "abc" give no line, and
// the statuses 13, 16, 2 and 7 suppress even a good fee.
TEST_F(PaymentReceptInfoViewTest, TheFeeLineShowsOnlyAPositiveFeeOnAPaymentThatStands) {
    const struct {
        const char* fee;
        int32_t status;
        const char* shown;  // null: no fee line
    } cases[] = {
        {"2.50", 3, "(INITIAL_TRANSACTION_FEE_TEXT kr 2,50)"},
        {"2,50", 4, "(INITIAL_TRANSACTION_FEE_TEXT kr 2,50)"},
        {"2.50", 13, nullptr}, {"2.50", 16, nullptr}, {"2.50", 2, nullptr}, {"2.50", 7, nullptr},
        {"0", 3, nullptr}, {"0.00", 3, nullptr}, {"", 3, nullptr}, {"abc", 3, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fee) + " status " + std::to_string(c.status));
        bmo->surchrgeFee = c.fee;
        bmo->transaction->tovanTransactionStatus = c.status;
        auto view = receipt();
        if (!c.shown) {
            EXPECT_EQ(view->lblTransactionFee, nullptr);
            continue;
        }
        // A failed ASSERT leaves the whole test, so the null pointer is never used, but the cases
        // after it are not run either.
        ASSERT_NE(view->lblTransactionFee, nullptr);
        EXPECT_EQ(view->lblTransactionFee->text(), c.shown);
        EXPECT_EQ(view->lblTransactionFee->frame.size.height, 18);
    }
}

// An account of 11 digits is shown grouped 4-2-5, "12345678903" becoming "1234.56.78903". With the
// 10 digits of "1234567890" the credited row falls back to the card number, provided that a card
// type is set; without one there is no row. Statuses 7 and 16 show neither row, although account
// and card are both filled in.
TEST_F(PaymentReceptInfoViewTest, ThePaymentSourceRowFollowsTheStatus) {
    const struct {
        int32_t status;
        const char* account;
        const char* cardType;
        const char* card;
        const char* title;  // null: no row
        const char* value;
    } cases[] = {
        {2, "12345678903", "VISA", "x.xx34", "AMOUNT_CREDITED_TO_TEXT", "1234.56.78903"},
        {17, "12345678903", "", "", "AMOUNT_CREDITED_TO_TEXT", "1234.56.78903"},
        {13, "1234567890", "VISA", "x.xx34", "AMOUNT_CREDITED_TO_TEXT", "x.xx34"},
        {2, "1234567890", "", "x.xx34", nullptr, nullptr},
        {7, "12345678903", "VISA", "x.xx34", nullptr, nullptr},
        {16, "12345678903", "VISA", "x.xx34", nullptr, nullptr},
        {4, "", "VISA", "x.xx34", "PAYMENT_CARD_TEXT", "x.xx34"},
        {3, "", "VISA", "", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("status " + std::to_string(c.status) + " account " + c.account);
        auto& t = *bmo->transaction;
        t.tovanTransactionStatus = c.status;
        t.receiverAccountNumber = c.account;
        t.cardType = c.cardType;
        t.senderCardNumber = c.card;
        auto view = receipt();
        View& lower = *view->viewOtherAmountInfo;
        View* credited = rowTitled(lower, "AMOUNT_CREDITED_TO_TEXT");
        View* card = rowTitled(lower, "PAYMENT_CARD_TEXT");
        if (!c.title) {
            EXPECT_EQ(credited, nullptr);
            EXPECT_EQ(card, nullptr);
            continue;
        }
        View* row = rowTitled(lower, c.title);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->frame.minY(), 0) << "the first row of the lower part";
        EXPECT_EQ(rowValue(*row), c.value);
        EXPECT_TRUE(rowHasLine(*row));
    }
}

// Follows the list through folded, unfolded and folded again. With a status row ending at 200 the
// list starts at 190 and the lower part at 205; unfolding moves the lower part to 290, and folding
// takes 90 off that, to 200.
TEST_F(PaymentReceptInfoViewTest, TheLogFoldsAndUnfoldsMovingTheLowerPartAndTheCard) {
    bmo->transaction->transactionLogHistory = {entry("100,00", 3), entry("34,50", 13), entry("1100,00", 3)};
    auto view = receipt();
    ASSERT_NE(view->btnCapture, nullptr);
    ASSERT_NE(view->viewExpandCaptureAmount, nullptr);
    View* status = rowTitled(*view->imgViewbackGround, "PAYMENT_STATUS_TEXT");
    ASSERT_NE(status, nullptr);
    EXPECT_FALSE(rowHasLine(*status)) << "the log list takes the line's place";
    // This is the height of the whole list of three entries and not of one entry: the unfolded
    // list is expected to be just as high.
    EXPECT_EQ(view->heightOfCell, 90);
    EXPECT_EQ(view->viewExpandCaptureAmount->frame.size.height, 0) << "the list starts folded";
    EXPECT_EQ(view->viewExpandCaptureAmount->frame.minY(), status->frame.maxY() - 10);
    EXPECT_EQ(view->viewOtherAmountInfo->frame.minY(), status->frame.maxY() + 5);
    // The labels exist while the list is still folded, so their texts can be read before the first
    // tap.
    EXPECT_EQ(texts(*view->viewExpandCaptureAmount),
              (std::vector<std::string>{"02.12.2026 - ID_TEXT: L100,00", "kr 100,00", "02.12.2026 - ID_TEXT: L34,50",
                                        "kr 34,50", "02.12.2026 - ID_TEXT: L1100,00", "kr 1100,00"}));

    // The transparent button over the status row folds and unfolds the list.
    std::shared_ptr<plat::ui::Button> cover;
    for (const auto& sub : status->subviews())
        if (sub->accessibilityIdentifier == "showTransactionLog") cover = std::dynamic_pointer_cast<plat::ui::Button>(sub);
    ASSERT_NE(cover, nullptr);
    // Sends the event straight to the button's registered actions, which have run when the call
    // returns, so the checks that follow need no run loop.
    cover->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
    EXPECT_TRUE(view->btnCapture->selected);
    EXPECT_EQ(view->viewExpandCaptureAmount->frame.size.height, 90);
    const double unfolded = view->viewOtherAmountInfo->frame.minY();
    EXPECT_EQ(unfolded, status->frame.maxY() + 90);
    EXPECT_EQ(view->imgViewbackGround->frame.size.height, view->viewOtherAmountInfo->frame.maxY() + 15);
    EXPECT_EQ(view->scrView->contentSize.height, view->imgViewbackGround->frame.size.height + 60);

    cover->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
    EXPECT_FALSE(view->btnCapture->selected);
    EXPECT_EQ(view->viewExpandCaptureAmount->frame.size.height, 0);
    EXPECT_EQ(view->viewOtherAmountInfo->frame.minY(), unfolded - 90);
    view->btnCaptureClick(nullptr);  // without a control nothing happens
    EXPECT_FALSE(view->btnCapture->selected);
}

// Each optional row has its own condition: a check-out status of 0 with a time, a mini-store
// source with a receipt address, or merchant type 6. The card row comes first throughout, and a
// near miss, such as status 0 without a time, leaves just that row.
TEST_F(PaymentReceptInfoViewTest, CheckOutMiniStoreAndInvoiceRowsShowWhenTheyApply) {
    struct Case {
        const char* name;
        std::function<void(P2BTransactionBMO&)> set;
        std::vector<std::string> rows;  // row titles of the lower part, top to bottom
    };
    const Case cases[] = {
        {"checked out with a time", [](auto& b) { b.transaction->checkOutStatus = 0; b.transaction->checkOutTime = "01.12.2026 - 10:20"; },
         {"PAYMENT_CARD_TEXT", "ORDER_CHECKED_OUT_TEXT"}},
        {"checked out without a time", [](auto& b) { b.transaction->checkOutStatus = 0; }, {"PAYMENT_CARD_TEXT"}},
        {"not checked out", [](auto& b) { b.transaction->checkOutStatus = 1; b.transaction->checkOutTime = "x"; },
         {"PAYMENT_CARD_TEXT"}},
        {"mini store with a receipt", [](auto& b) { b.transaction->transactionSource = "MINISTORE"; b.transaction->zudodedReceiptURL = "https://m/r"; },
         {"PAYMENT_CARD_TEXT", "MINISTORE_RECEIPT"}},
        {"mini store of a shop", [](auto& b) { b.transaction->transactionSource = "P2B_MINISTORE"; b.transaction->zudodedReceiptURL = "https://m/r"; },
         {"PAYMENT_CARD_TEXT", "MINISTORE_RECEIPT"}},
        {"mini store without a receipt", [](auto& b) { b.transaction->transactionSource = "MINISTORE"; }, {"PAYMENT_CARD_TEXT"}},
        {"shop with a receipt address", [](auto& b) { b.transaction->transactionSource = "P2B"; b.transaction->zudodedReceiptURL = "https://m/r"; },
         {"PAYMENT_CARD_TEXT"}},
        {"invoice issuer", [](auto& b) { b.merchant->merchantType = 6; }, {"PAYMENT_CARD_TEXT", "ORIGINAL_INVOICE_TEXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a new payment the check-out time of the first case would still be set in the
        // second, which has status 0 too and must not show the row.
        makePayment();
        c.set(*bmo);
        auto view = receipt();
        std::vector<std::string> rows;
        // Walks the direct children in subview order, so the comparison covers the order of the
        // rows as well; children without a title label are passed over.
        for (const auto& sub : view->viewOtherAmountInfo->subviews())
            if (auto title = std::dynamic_pointer_cast<Label>(sub->viewWithTag(PaymentReceptInfoView::kRowTitleTag)))
                rows.push_back(title->text());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(view->checkOutStatus, bmo->transaction->checkOutStatus);
        if (View* done = rowTitled(*view->viewOtherAmountInfo, "ORDER_CHECKED_OUT_TEXT")) {
            auto title = std::dynamic_pointer_cast<Label>(done->viewWithTag(PaymentReceptInfoView::kRowTitleTag));
            EXPECT_EQ(title->textColor, Color::rgb255(89, 90, 91));
            EXPECT_EQ(rowValue(*done), "01.12.2026 - 10:20");
        }
    }
}

// Counts the two calls that taps on the web-site button and the mini-store row lead to. It does
// not implement the interface for card taps, so such a tap has nowhere to go in it.
class RecordingHost : public PaymentReceptInfoViewGotoMerchantWebsite, public PaymentReceptInfoViewLoadMiniStoreReceipt {
public:
    int website = 0, miniStore = 0;
    void gotoMerchantWebsite() override { ++website; }
    void loadMiniStoreReceipt() override { ++miniStore; }
};

TEST_F(PaymentReceptInfoViewTest, TheFooterLinksTheWebSiteOnlyWhenTheMerchantHasOne) {
    for (const bool withSite : {false, true}) {
        SCOPED_TRACE(withSite ? "with a web site" : "without a web site");
        bmo->merchant->merchantWebsite = withSite ? "https://kaffebar.example" : "";
        bmo->transaction->transactionSource = "MINISTORE";
        bmo->transaction->zudodedReceiptURL = "https://m/r";
        auto view = receipt();
        RecordingHost host;
        // The view gets a plain pointer to a local object. The host is declared after the view and
        // so is destroyed first, which is why the pointer is cleared again before the round ends.
        view->callBackPaymentFlow = &host;
        EXPECT_EQ(labelWithText(*view, "HOME_URL_TEXT") != nullptr, withSite);
        // The button exists in both rounds. Without a web site a tap on it must not reach the
        // host, which the count of 0 shows.
        auto cover = std::dynamic_pointer_cast<plat::ui::Button>(view->viewWithAccessibilityIdentifier("merchantWebsite"));
        ASSERT_NE(cover, nullptr);
        cover->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
        EXPECT_EQ(host.website, withSite ? 1 : 0);
        // The mini-store row's tap goes to the host; without a host nothing happens.
        View* miniStore = rowTitled(*view->viewOtherAmountInfo, "MINISTORE_RECEIPT");
        ASSERT_NE(miniStore, nullptr);
        ASSERT_EQ(miniStore->gestureRecognizers().size(), 1u);
        miniStore->gestureRecognizers()[0]->fire({10, 10});
        EXPECT_EQ(host.miniStore, 1);
        view->callBackPaymentFlow = nullptr;
        miniStore->gestureRecognizers()[0]->fire({10, 10});
        view->btnCardInfoclickTouchUpInsight();  // the host answers no card taps: nothing happens
        EXPECT_EQ(host.miniStore, 1);
    }
}

TEST_F(PaymentReceptInfoViewTest, LongTextsWrapByTheMetrics) {
    // "ID: " and 20 characters need two lines of the corner's width: left-aligned, 30 high.
    const struct {
        const char* id;
        plat::ui::TextAlignment alignment;
        double height;
    } cases[] = {{"12345678901234567890", plat::ui::TextAlignment::Left, 30},
                 {"7001", plat::ui::TextAlignment::Right, 13 * 1.2}};
    // The long id makes 24 characters with its prefix and wraps to a height of 30; "ID: 7001"
    // stays on one line of 13 × 1.2 = 15.6. The left edge is 187 for both, so only alignment and
    // height change.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        bmo->transaction->tovanTransactionId = c.id;
        auto view = receipt();
        auto* id = labelWithText(*view, std::string("ID: ") + c.id);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(id->textAlignment, c.alignment);
        EXPECT_DOUBLE_EQ(id->frame.size.height, c.height);
        EXPECT_EQ(id->frame.minX(), 290 / 2.0 + 42);
    }

    // A message as high as its wrapped lines plus 10, pushing the rows below it down.
    bmo->transaction->transactionText = std::string(200, 'a').replace(50, 1, " ").replace(120, 1, " ");
    // The message set above has 200 characters with blanks at 50 and 120, which makes words of 50,
    // 69 and 79 letters. The view is built again because the earlier ones were laid out without
    // it.
    auto view = receipt();
    std::shared_ptr<plat::ui::TextView> message;
    // The walk hands out plain references, so shared_from_this turns the match into an owner. A
    // later match would replace an earlier one, so the test relies on the tree holding one text
    // view.
    eachView(*view, [&](View& v) {
        if (auto* t = dynamic_cast<plat::ui::TextView*>(&v)) message = std::static_pointer_cast<plat::ui::TextView>(t->shared_from_this());
    });
    ASSERT_NE(message, nullptr);
    const auto size = plat::ui::TextMetrics::sizeOfText(message->text(), message->font, 270);
    EXPECT_GT(size.height, message->font.lineHeight() * 2) << "the text wraps";
    EXPECT_DOUBLE_EQ(message->frame.size.height, size.height + 10);
    EXPECT_FALSE(message->editable);
    EXPECT_FALSE(message->userInteractionEnabled);
    View* status = rowTitled(*view->imgViewbackGround, "PAYMENT_STATUS_TEXT");
    EXPECT_DOUBLE_EQ(status->frame.minY(), message->frame.maxY() + 1);
}

// This layout splits the amount over separate labels, and "1250.5" gives "1250" and ",5": the
// single decimal is not padded to two.
TEST_F(PaymentReceptInfoViewTest, AnArchivedInvoiceShowsItsSplitAmountAndDates) {
    bmo->merchant->merchantType = 6;
    bmo->transaction->tovanTransactionStatus = 20;
    bmo->transaction->amount = "1250.5";
    for (const bool withDue : {true, false}) {
        SCOPED_TRACE(withDue ? "with a due date" : "without a due date");
        bmo->transaction->dueDate = withDue ? "31.12.2026 - 23:59" : "";
        auto view = std::make_shared<PaymentReceptInfoView>(Rect{15, 0, 290, 500});
        view->designArchivedInvoiceScreenForTransaction(bmo);
        View& card = *view->imgViewbackGround;
        const auto shown = texts(card);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "01.12.2026 - 10:15"), 0) << "no time stamp";
        ASSERT_NE(labelWithText(card, "1250"), nullptr);
        EXPECT_NE(labelWithText(card, "Kr"), nullptr);
        EXPECT_NE(labelWithText(card, ",5"), nullptr);
        EXPECT_NE(rowTitled(card, "ORIGINAL_INVOICE_TEXT"), nullptr);
        View* due = rowTitled(card, "DUE_DATE_TEXT");
        View* archived = rowTitled(card, "ARCHIVED_ON");
        ASSERT_NE(archived, nullptr);
        EXPECT_EQ(due != nullptr, withDue);
        // The value is taken from the due date with the time cut off, "31.12.2026 - 23:59"
        // becoming "31.12.2026". Without a due date the row stays and its value is empty.
        EXPECT_EQ(rowValue(*archived), withDue ? "31.12.2026" : "");
        EXPECT_EQ(card.frame.size.height, archived->frame.maxY() + 10);
        EXPECT_EQ(view->scrView->contentSize.height, archived->frame.maxY() + 60);
    }
}

}  // namespace
}  // namespace tovan

namespace tovan {
namespace {

// The layout of a payment still being made, on a view as a payment screen would make it.
class LivePaymentLayoutTest : public PaymentReceptInfoViewTest {
protected:
    std::shared_ptr<PaymentReceptInfoView> live() {
        auto view = std::make_shared<PaymentReceptInfoView>(Rect{15, 0, 290, 500});
        view->designTransactionViewWithShowArrowButtonWithLoyaltyId(bmo, false, "");
        return view;
    }
    // An invoice of Tovan Energi due 31.12.2026.
    void invoice(const std::string& dueIn, int32_t status) {
        // dueIn is a number of days as text, negative once the date has passed. The due date
        // itself is set in every case, so whether it shows depends on dueIn.
        bmo->merchant->merchantType = 6;
        bmo->transaction->tovanTransactionStatus = status;
        bmo->transaction->dueIn = dueIn;
        bmo->transaction->dueDate = "31.12.2026 - 23:59";
    }
};

TEST_F(LivePaymentLayoutTest, TheSplitAmountShowsKronerAndOereInBlack) {
    const struct {
        const char* amount;
        const char* kroner;
        const char* oere;
    } cases[] = {{"1234", "1234", ",00"}, {"12,30", "12", ",30"}, {"12.30", "12", ",30"}, {"", "", ",00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        bmo->transaction->amount = c.amount;
        auto view = live();
        View& section = *view->viewTransactionInfoDetail;
        auto* currency = labelWithText(section, "Kr");
        ASSERT_NE(currency, nullptr);
        // The kroner label may be empty and then cannot be found by its text, so it is reached
        // through its neighbour: it must be the first subview of the view that holds "Kr".
        auto* whole = dynamic_cast<Label*>(currency->superview()->subviews().at(0).get());
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->text(), c.kroner);
        EXPECT_EQ(whole->textColor, Color::blackColor());
        auto* oere = labelWithText(section, c.oere);
        ASSERT_NE(oere, nullptr);
        EXPECT_EQ(oere->frame.minX(), whole->frame.maxX());
        EXPECT_EQ(currency->frame.maxX(), whole->frame.minX());
    }
}

TEST_F(LivePaymentLayoutTest, AnInvoiceShowsItsDueStateAsABadge) {
    const Color magenta = Color::rgb255(224, 0, 118);
    // A negative dueIn gives a badge with the days counted positively: "-3" reads 3 days, and "-1"
    // takes the singular. With status 21 the badge is grey, shows the date instead, and the
    // section has one separator less. "0" shows the bare date, and an empty dueIn drops the row
    // although a date is set.
    const struct {
        const char* dueIn;
        int32_t status;
        const char* shown;  // null: no due-date row
        std::optional<Color> badge;
        int separators;
    } cases[] = {
        {"-3", 5, " 3 days OVER_DUE", magenta, 2},
        {"-1", 5, " 1 day OVER_DUE", magenta, 2},
        {"-3", 21, "EXPIRED 31.12.2026", Color::grayColor(), 1},
        {"0", 5, "31.12.2026", std::nullopt, 2},
        {"", 5, nullptr, std::nullopt, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.dueIn) + " status " + std::to_string(c.status));
        invoice(c.dueIn, c.status);
        auto view = live();
        View& section = *view->viewTransactionInfoDetail;
        int separators = 0;
        // Separators are recognised by their shape, as direct children of height 1 with no
        // children of their own. Lines inside the rows are not counted.
        for (const auto& sub : section.subviews())
            if (sub->frame.size.height == 1 && !sub->subviews().size()) ++separators;
        EXPECT_EQ(separators, c.separators);
        View* original = rowTitled(section, "ORIGINAL_INVOICE_TEXT");
        ASSERT_NE(original, nullptr);
        EXPECT_EQ(rowValue(*original), "TAP_TO_VIEW_TEXT");
        // The invoice row draws its line only when the due-date row follows it; the last row goes
        // without one.
        EXPECT_EQ(rowHasLine(*original), c.shown != nullptr);
        View* due = rowTitled(section, "DUE_DATE_TEXT");
        if (!c.shown) {
            EXPECT_EQ(due, nullptr);
            continue;
        }
        ASSERT_NE(due, nullptr);
        EXPECT_FALSE(rowHasLine(*due));
        auto value = std::dynamic_pointer_cast<Label>(due->viewWithTag(PaymentReceptInfoView::kRowValueTag));
        EXPECT_EQ(value->text(), c.shown);
        if (c.badge) {
            EXPECT_EQ(value->backgroundColor, c.badge);
            EXPECT_EQ(value->textColor, Color::whiteColor());
            EXPECT_EQ(value->layer.cornerRadius, value->frame.size.height / 2);
        } else {
            EXPECT_EQ(value->textColor, Color::rgb255(0, 114, 115));
        }
        // The due row lies inside the section, so the section's top is added to reach the card's
        // coordinates, and 10 is the margin below the row.
        EXPECT_DOUBLE_EQ(view->imgViewbackGround->frame.size.height,
                         view->viewTransactionInfoDetail->frame.minY() + due->frame.maxY() + 10);
    }
}

TEST_F(LivePaymentLayoutTest, FeeMessageAndOrderLinesExceptForAMerchantWithoutThem) {
    bmo->surchrgeFee = "2,50";
    bmo->transaction->transactionText = "Sokker";
    bmo->transaction->orderId = "A17";
    auto view = live();
    ASSERT_NE(view->lblTransactionFee, nullptr);
    EXPECT_EQ(view->lblTransactionFee->text(), "(INITIAL_TRANSACTION_FEE_TEXT kr 2,50)") << "the fee as it stands";
    EXPECT_NE(labelWithText(*view, "ORDER_ID_TEXT: A17"), nullptr);

    // An empty fee hides the label but keeps it, so that the next call with a fee can show it
    // again with the new text.
    view->updateTransactionFee("");
    EXPECT_TRUE(view->lblTransactionFee->hidden);
    view->updateTransactionFee("3,75");
    EXPECT_FALSE(view->lblTransactionFee->hidden);
    EXPECT_EQ(view->lblTransactionFee->text(), "(INITIAL_TRANSACTION_FEE_TEXT kr 3,75)");

    bmo->merchant->merchantType = 4;
    // A new view is needed, as the first one keeps the labels it was built with.
    auto plain = live();
    EXPECT_EQ(plain->lblTransactionFee, nullptr);
    EXPECT_EQ(labelWithText(*plain, "ORDER_ID_TEXT: A17"), nullptr);
    EXPECT_DOUBLE_EQ(plain->viewTransactionInfoDetail->frame.size.height, 60);
    plain->updateTransactionFee("3,75");  // no fee line: nothing changes
    EXPECT_EQ(plain->lblTransactionFee, nullptr);
}

TEST_F(LivePaymentLayoutTest, TheSectionsSwapAndTheCardFollows) {
    auto view = live();
    View& transaction = *view->viewTransactionInfoDetail;
    View& progress = *view->viewProgressView;
    EXPECT_FALSE(transaction.hidden);
    EXPECT_TRUE(progress.hidden);
    EXPECT_EQ(progress.frame.origin, transaction.frame.origin);
    EXPECT_EQ(view->imgViewbackGround->frame.minY(), 57);
    EXPECT_DOUBLE_EQ(progress.frame.size.height, view->countDownLabel->frame.maxY() + 15);

    view->showStartPayment();
    EXPECT_FALSE(progress.hidden);
    // The card's height counts the top, 10 and the visible section: a section at 40 and 200 high
    // gives 250. The content is then 260 here, but 290 for a transaction section of the same
    // height.
    EXPECT_DOUBLE_EQ(view->imgViewbackGround->frame.size.height, progress.frame.minY() + 10 + progress.frame.size.height);
    EXPECT_DOUBLE_EQ(view->scrView->contentSize.height, view->imgViewbackGround->frame.size.height + 10);

    view->showRecept();
    EXPECT_FALSE(transaction.hidden);
    EXPECT_TRUE(progress.hidden);
    EXPECT_DOUBLE_EQ(view->imgViewbackGround->frame.size.height,
                     progress.frame.minY() + 10 + transaction.frame.size.height);
    EXPECT_DOUBLE_EQ(view->scrView->contentSize.height, view->imgViewbackGround->frame.size.height + 40);
}

class FailureHost : public PaymentReceptInfoViewUpdateViewAfterPaymentFailure, public PaymentReceptInfoViewClickCardDetail {
public:
    int failures = 0, cardTaps = 0;
    void updateViewAfterPaymentFailure() override { ++failures; }
    void clickCardDetail() override { ++cardTaps; }
};

TEST_F(LivePaymentLayoutTest, TheHostHearsOfAFailureLaterAndTheCheckOutRowDims) {
    auto view = live();
    FailureHost host;
    view->callBackPaymentFlow = &host;
    // The call is only queued here. drain() runs the queue, which lets the test see both the
    // moment before and the moment after delivery.
    view->updateCallerControllerOnUnsuccessfulPayment();
    EXPECT_EQ(host.failures, 0) << "told on the main queue, not at once";
    plat::RunLoop::main().drain();
    EXPECT_EQ(host.failures, 1);
    view->btnCardInfoclickTouchUpInsight();
    EXPECT_EQ(host.cardTaps, 1);
    // A host gone by the time the call runs is not told.
    view->updateCallerControllerOnUnsuccessfulPayment();
    // The pointer is cleared between queueing and running, so the queued call has to read it when
    // it runs. A copy taken earlier could lead to a host that is already gone.
    view->callBackPaymentFlow = nullptr;
    plat::RunLoop::main().drain();
    EXPECT_EQ(host.failures, 1);

    auto icon = std::make_shared<plat::ui::ImageView>();
    auto title = std::make_shared<Label>();
    auto value = std::make_shared<Label>();
    // The views are passed by name, and the keys have to match to the letter, "uilableTitle"
    // included. The changes are checked with no drain in between, so they must be made before the
    // call returns.
    view->animationChange({{"uiimageview", icon}, {"uilableTitle", title}, {"uilableDes", value}});
    EXPECT_EQ(icon->imageName, "shoppingcartgrey");
    EXPECT_EQ(title->textColor, Color::rgb255(89, 90, 91));
    EXPECT_EQ(value->textColor, Color::rgb255(89, 90, 91));
}

}  // namespace
}  // namespace tovan
