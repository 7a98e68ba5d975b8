// The purchases tab: the due cell, the due list's drawers and paging, the purchases list's
// refusals, and a merchant's history (amount layout, months, the road back).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bPaymentDetailViewController.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/Device.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "purchases/MiniStoreWebViewController.h"
#include "purchases/P2PDuePaymentTableViewCell.h"
#include "purchases/P2PDuePaymentViewController.h"
#include "purchases/P2PPurchaseBaseViewController.h"
#include "purchases/P2bPurchaseHistoryViewController.h"
#include "purchases/PurchaseViewController.h"
#include "purchases/TransactionHistoryCollectionViewCell.h"
#include "shell/AppDelegate.h"
#include "shell/HomeTabBarController.h"
#include "tests/merchant/MerchantServiceFixture.h"
#include "ui/UtilsFormatting.h"

namespace tovan {
namespace {

using plat::Json;

// Builds a due row straight from model objects, without the service. The merchant type, the status
// and dueIn drive the cell's look; the fixed due date, 5 March, is what the archived case shows in
// its calendar box.
std::shared_ptr<P2BTransactionBMO> dueRow(int32_t merchantType, int32_t status, const std::string& dueIn,
                                          const std::string& stamp = "01.12.2026 - 10:15") {
    auto row = std::make_shared<P2BTransactionBMO>();
    row->merchant = std::make_shared<P2BMerchantInfo>();
    row->merchant->merchantType = merchantType;
    row->merchant->saleUnitName = "Shop";
    row->transaction = std::make_shared<P2BTransactionInfo>();
    row->transaction->tovanTransactionStatus = status;
    row->transaction->dueIn = dueIn;
    row->transaction->amount = "1250";
    row->transaction->dueDate = "05.03.2026 - 23:59";
    row->transaction->transactionTimeStamp = stamp;
    return row;
}

class DuePaymentCellTest : public test::TovanTest {};

// The calendar box follows the status first and then the days left. Expired and archived rows have
// a look of their own; otherwise an invoice with days left counts them, and 0, a negative number
// or a text that is no number gives "NOW". A shop request is due now whatever its dueIn says.
TEST_F(DuePaymentCellTest, CalendarBoxStatusPillAndDrawerByKindAndStatus) {
    const plat::ui::Color grey = plat::ui::Color::rgb255(88, 89, 91), magenta = plat::ui::Color::rgb255(224, 0, 118);
    const struct {
        const char* what;
        // In these cases type 6 is an invoice and 1 a shop, and status 5 waits for approval, 20 is
        // archived, 21 expired and 22 approved.
        int32_t type, status;
        const char* dueIn;
        const char* box;
        const char* statusText;
        const char* picture;
        const char* pill;  // nullptr: hidden
        // How far the row slides to the left, 70 points for each button: -140 shows two, -70 one,
        // and 0 means that the row has no drawer.
        int32_t drawer;
        // Empty where the case makes no statement about the colour.
        std::optional<plat::ui::Color> amountColour;
    } cases[] = {
        {"invoice due in 3 days", 6, 5, "3", "3 \n days", "DUE_IN", "icnDuein", "FOR_APPROVAL", -140, grey},
        {"invoice due in 1 day", 6, 5, "1", "1 \n day", "DUE_IN", "icnDuein", "FOR_APPROVAL", -140, grey},
        {"invoice due today", 6, 5, "0", "NOW", "DUE", "icnDue", "FOR_APPROVAL", -140, magenta},
        {"invoice overdue", 6, 5, "-2", "NOW", "DUE", "icnDue", "FOR_APPROVAL", -140, magenta},
        {"shop request, whatever its days", 1, 5, "12", "NOW", "DUE", "icnDue", "FOR_APPROVAL", -140, magenta},
        {"approved invoice", 6, 22, "20", "20 \n days", "DUE_IN", "icnDuein", "APPROVED", 0, grey},
        {"expired invoice", 6, 21, "-40", "EXPIRED", "INVOICE_TEXT", "icnExpired", nullptr, -70, std::nullopt},
        {"archived invoice", 6, 20, "3", "05 \n Mar", "REMOVE_TEXT", "icnArchived", nullptr, 0, grey},
        {"unknown dueIn", 6, 5, "soon", "NOW", "DUE", "icnDue", "FOR_APPROVAL", -140, magenta},
    };
    P2PDuePaymentTableViewCell cell(plat::ui::TableViewCellStyle::Default, P2PDuePaymentTableViewCell::kReuseIdentifier);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One cell, reused for every row: nothing of the row before may stay.
        cell.updateTableCellvalueWithIndexpath(dueRow(c.type, c.status, c.dueIn), {0, 4});
        // The text is dereferenced on the next line, so a missing one has to stop the test here.
        ASSERT_TRUE(cell.paymentDueDateLabel->attributedText());
        EXPECT_EQ(cell.paymentDueDateLabel->attributedText()->string, c.box);
        EXPECT_EQ(cell.paymentStatusLabel->text(), c.statusText);
        EXPECT_EQ(cell.calenderImageView->imageName, c.picture);
        EXPECT_EQ(cell.duePaymentStatusLabel->hidden, c.pill == nullptr);
        if (c.pill) { EXPECT_EQ(cell.duePaymentStatusLabel->text(), c.pill); }
        EXPECT_EQ(cell.cellRightDrawerWidth, c.drawer);
        if (c.amountColour) { EXPECT_EQ(cell.paymentAmountLabel->textColor, *c.amountColour); }
        // The expected text uses the same formatter as the app, so the check holds whatever
        // grouping and decimal signs the locale has.
        EXPECT_EQ(cell.paymentAmountLabel->text(), "Kr " + Utils::convertCurrencyToLocale(plat::Decimal::fromString("1250")));
        // These tags tell the buttons apart when a tap reaches
        // processActionForButtonTapAndTransactionBMO, so they must not change with the row.
        EXPECT_EQ(cell.rightFirstButton->tag, 1);
        EXPECT_EQ(cell.rightSecondButton->tag, 2);
        // Opens the drawer. The frame and the buttons are read right after, so they must have
        // their final values when the call returns.
        cell.animateCellMainViewForArchiveButtonVisibility(true);
        EXPECT_EQ(cell.mainView->frame.origin.x, c.drawer);
        EXPECT_EQ(cell.rightFirstButton->hidden, c.drawer == 0);
        EXPECT_EQ(cell.rightSecondButton->hidden, c.drawer != -140);
    }
    // The time: today's request shows its time, an earlier one its date; none without a stamp.
    const std::string today = Utils::relativeDateStringForDateWithFormat(plat::Device::currentDate(), "dd.MM.yyyy");
    // The time is what follows the dash in the stamp, with its leading space; an earlier day's
    // date comes without a space.
    EXPECT_EQ(P2PDuePaymentTableViewCell::transactionDateTimeFromTransactionBMO(*dueRow(1, 5, "0", today + " - 09:41")),
              " 09:41");
    EXPECT_EQ(P2PDuePaymentTableViewCell::transactionDateTimeFromTransactionBMO(*dueRow(1, 5, "0", "03.01.2020 - 09:41")),
              "03.01.2020");
    EXPECT_EQ(P2PDuePaymentTableViewCell::transactionDateTimeFromTransactionBMO(*dueRow(1, 5, "0", "")), "");
}

class TransactionHistoryCellTest : public test::TovanTest {};

// Both the point and the comma separate. Decimals are not padded, so "149.5" gives "5", and "00"
// appears only when there is no separator. Whatever follows a second separator is dropped:
// "12.5.7" becomes 12 and 5.
TEST_F(TransactionHistoryCellTest, AmountsSplitIntoKronerAndDecimals) {
    const struct {
        const char* amount;
        const char* integer;
        const char* decimals;
    } cases[] = {{"149.5", "149", "5"}, {"200", "200", "00"}, {"1,25", "1", "25"}, {"", "", "00"}, {"12.5.7", "12", "5"}};
    for (const auto& c : cases) {
        const auto parts = TransactionHistoryCollectionViewCell::splitAmount(c.amount);
        EXPECT_EQ(parts.integer, c.integer) << c.amount;
        EXPECT_EQ(parts.decimals, c.decimals) << c.amount;
    }
    TransactionHistoryCollectionViewCell cell;
    P2BTransactionInfo paid;
    paid.amount = "149.5";
    // Status 3 with a card type shows the card's logo; without the card type, below, the status
    // text takes its place.
    paid.tovanTransactionStatus = 3;
    paid.cardType = "VISA";
    cell.updateTransactionDetail(paid);
    // The decimals label brings its own comma, whichever separator the amount came with.
    EXPECT_EQ(cell.lblSpiltAmount->text(), ",5");
    EXPECT_FALSE(cell.imgCard->hidden);
    EXPECT_EQ(cell.imgCard->imageName, "logo_visa_small");
    paid.cardType.clear();
    paid.statusText = "Paid";
    cell.updateTransactionDetail(paid);
    EXPECT_TRUE(cell.imgCard->hidden);
    EXPECT_EQ(cell.lblPendingRequest->text(), "Paid");
    EXPECT_EQ(cell.lblPendingRequest->textColor, plat::ui::Color::rgb255(0, 114, 114));
    // The status text is still "Paid" here: status 5 shows the pending text and ignores it.
    paid.tovanTransactionStatus = 5;
    cell.updateTransactionDetail(paid);
    EXPECT_EQ(cell.lblPendingRequest->text(), "PENDING_REQUEST_TEXT");
    // The long integer part keeps to the amount area less 55 points.
    paid.amount = "12345678901234567890";
    cell.updateTransactionDetail(paid);
    // The 55 points are kept free beside the whole number, which would otherwise run over its
    // neighbours with 20 digits.
    EXPECT_LE(cell.lblTransactionAmount->frame.size.width, cell.viewTransactionAmount->frame.size.width - 55);
}

TEST(MerchantStatusTest, OnlyActiveMerchantsArePaid) {
    // No value means the merchant may be paid; otherwise the result is the text to show instead of
    // the payment screen.
    EXPECT_EQ(PurchaseViewController::refusalForMerchantStatus(100), std::nullopt);
    EXPECT_EQ(PurchaseViewController::refusalForMerchantStatus(200), "INACTIVE_PROFILE_TEXT");
    EXPECT_EQ(PurchaseViewController::refusalForMerchantStatus(400), "FRAUD_MESSAGE");
    EXPECT_EQ(PurchaseViewController::refusalForMerchantStatus(300), "SERVER_PROCESSING_ERROR");
}

// The tab inside a window, against the service's demo world.
class PurchasesTabTest : public test::MerchantServiceTest {
protected:
    void SetUp() override {
        // The base class goes first: the tab asks the service for its first page as soon as its
        // window shows.
        MerchantServiceTest::SetUp();
        tab = std::make_shared<P2PPurchaseBaseViewController>();
        navigation = std::make_shared<plat::ui::NavigationController>(tab);
        window = std::make_shared<plat::ui::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        AppDelegate::sharedDelegate().window = window;
        settle();
        // Taken after the window is visible and the tab has settled, since the tab's child
        // controllers belong to its view.
        due = tab->paymentViewController;
        // Waits for the first due page. If it never comes, this failure in SetUp keeps the test
        // body from running on a null list.
        ASSERT_TRUE(test::runMainUntil([&] { return due->groupedPaymentListArray != nullptr; }));
        settle();
    }
    // Canned due pages of n rows (requests "R<i>" of a web shop).
    void dueRows(int n) {
        // The ids start from R0 on each call, so asking again for the same reply yields the same
        // rows and the list merges them instead of growing. The total is n as well, which sets the
        // badge.
        Json rows = Json::array();
        for (int i = 0; i < n; ++i)
            rows.push_back({{"transactionInfo", {{"tovanTransactionId", "R" + std::to_string(i)}, {"tovanTransactionStatus", 5}}},
                            {"merchantInfo", {{"saleUnitId", "202"}, {"saleUnitType", "5"}}}});
        service().setCannedReply("v2/merchant/transaction/due",
                                 service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}},
                                                       {"result", {{"transactions", rows}, {"totalRequestCount", n}}}}));
    }
    // Loads the first page again and then drains the main loop, so that work queued by the reply
    // is done before a test looks at the screen.
    void reload() {
        due->loadDataForDuePaymentTab();
        settle();
        plat::RunLoop::main().drain();
    }
    // A drag that ends near the end of the list, moving up.
    void dragToEnd() {
        // The next page is asked for only when no call is running and the list moves up. No real
        // drag comes before this, so both are set by hand.
        due->isWebServiceCallFinished = true;
        due->scrollDirectionUpward = true;
        // A target far beyond any content, so the drag counts as ending near the end however many
        // rows there are.
        plat::ui::Point target{0, 1e6};
        due->scrollViewWillEndDraggingWithVelocityTargetContentOffset(*due->paymentTableView, {0, 1}, &target);
        settle();
        plat::RunLoop::main().drain();
    }
    // The navigation controller owns the result: the pointer is good only until that screen is
    // popped.
    plat::ui::ViewController* top() { return navigation->viewControllers().back().get(); }

    std::shared_ptr<P2PPurchaseBaseViewController> tab;
    std::shared_ptr<P2PDuePaymentViewController> due;
    std::shared_ptr<plat::ui::NavigationController> navigation;
    std::shared_ptr<plat::ui::Window> window;
};

TEST_F(PurchasesTabTest, TheDueListShowsWhatWaitsWithTheBadgeOfItsTotal) {
    EXPECT_EQ(due->groupedPaymentListArray->size(), 7u);
    // Seven rows are listed but the count is 5: the badge shows the service's own total, not the
    // number of rows.
    EXPECT_EQ(due->unReadCountSting, "5");
    // The badge text is the count with a space after it.
    EXPECT_EQ(tab->tabBarItem()->badgeValue(), "5 ");
    dueRows(0);
    reload();
    EXPECT_EQ(tab->tabBarItem()->badgeValue(), std::nullopt) << "a total of 0 clears the badge";
    EXPECT_FALSE(due->paymentNoDataView->hidden);
}

// An empty list whose first page failed does not say that nothing waits: it says that the
// list could not be fetched, until a load succeeds.
TEST_F(PurchasesTabTest, AnEmptyListThatFailedToLoadDoesNotSayNothingWaits) {
    // The order matters. The list is empty in each case, so only the outcome of the last load can
    // change the text, and the final success has to take the failure text away again.
    const struct {
        const char* name;
        service::Reply reply;
        const char* text;
    } cases[] = {
        {"empty", service::Reply{}, "NO_DUE_PAYMENT"},
        {"service error", service::Reply::json({{"responseInfo", {{"responseCode", "1024"}}}}), "DUE_PAYMENTS_NOT_FETCHED"},
        {"server down", service::Reply::json({}, 500), "DUE_PAYMENTS_NOT_FETCHED"},
        {"empty again", service::Reply{}, "NO_DUE_PAYMENT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A default reply has no body and here stands for a successful page without rows.
        if (c.reply.body.empty()) dueRows(0);
        else service().setCannedReply("v2/merchant/transaction/due", c.reply);
        reload();
        EXPECT_FALSE(due->paymentNoDataView->hidden);
        EXPECT_EQ(due->paymentNoDataLabel->text(), c.text);
    }
}

// The number of rows held is the next start index: 10 rows ask from 10 and 13 from 13. Nine rows
// are less than a page, so there is nothing more to fetch.
TEST_F(PurchasesTabTest, ANextPageIsAskedForOnlyAfterTenRowsOrMore) {
    const struct {
        int rows;
        std::optional<int> asksFrom;
    } cases[] = {{10, 10}, {9, std::nullopt}, {13, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        dueRows(c.rows);
        reload();
        // Clears away the reload's own first page request, so that what is counted below comes
        // from the drag.
        service().clearRequestLog();
        dragToEnd();
        const auto asked = requestsAt("v2/merchant/transaction/due");
        // Also protects the index into the list on the next line.
        ASSERT_EQ(asked.size(), c.asksFrom ? 1u : 0u);
        if (c.asksFrom) { EXPECT_EQ(Json::parse(asked[0].body)["pageInfo"]["startIndex"], *c.asksFrom); }
    }
    // The drag in the loop fetched the same 13 ids again, which were merged, so 13 rows are still
    // held and the list asks once more. The log was last cleared in the 13-row round: one request
    // there and one here make 2.
    dragToEnd();
    EXPECT_EQ(requestsTo("v2/merchant/transaction/due"), 2u) << "13 held rows: every drag asks again";
}

TEST_F(PurchasesTabTest, DrawerButtonsRejectAcceptAndRemoveByKind) {
    // The rows as first listed: a row paid or rejected on the way leaves the list.
    const auto listed = *due->groupedPaymentListArray;
    auto rowOf = [&](const std::string& id) {
        for (const auto& r : listed)
            if (r->transaction->tovanTransactionId == id || r->transaction->tovanInvoiceId == id) return r;
        return std::shared_ptr<P2BTransactionBMO>();
    };
    // The same button means different things by row: tag 1 starts kind 14 for 7002 but kind 8 for
    // 7001, and tag 2 starts kind 7 for 7001 but 18 for the invoice.
    const struct {
        const char* id;
        int64_t tag;
        int64_t kind;
    } cases[] = {{"7002", 1, 14}, {"7001", 1, 8}, {"7001", 2, 7}, {"INV7003", 2, 18}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " tag " + std::to_string(c.tag));
        auto row = rowOf(c.id);
        ASSERT_TRUE(row);
        due->processActionForButtonTapAndTransactionBMO(c.tag, row);
        // Tag 1 asks for confirmation before anything opens; tag 2 goes straight to the payment
        // screen, so there is no alert to answer.
        if (c.tag == 1) { ASSERT_TRUE(plat::ui::Driver().answerAlert("YES_TEXT")); }
        // Moves the clock past the timed steps and then runs the queued ones; the payment screen
        // is on top only after both.
        plat::Clock::advance(1);
        plat::RunLoop::main().drain();
        auto* payment = dynamic_cast<P2bProcessPaymentViewController*>(top());
        ASSERT_TRUE(payment);
        EXPECT_EQ(payment->transactionInProcess->merchantTransactionType, c.kind);
        // Back to the list, so that the next case's top screen is its own and not one left over.
        navigation->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(PurchasesTabTest, TappedRowsOpenByStatus) {
    for (const auto& [status, opens] : std::vector<std::pair<int32_t, bool>>{{21, true}, {20, false}, {5, true}}) {
        auto row = dueRow(6, status, "3");
        // Put straight into the controller's list, without a reload, so that index 0 is this row
        // when the tap is handled.
        due->groupedPaymentListArray->insert(due->groupedPaymentListArray->begin(), row);
        due->tableViewDidSelectRowAtIndexPath(*due->paymentTableView, {0, 0});
        plat::RunLoop::main().drain();
        // An archived invoice, status 20, has nothing to open; an expired one, 21, and a waiting
        // one, 5, open the payment screen.
        EXPECT_EQ(dynamic_cast<P2bProcessPaymentViewController*>(top()) != nullptr, opens) << status;
        if (opens) { EXPECT_EQ(row->merchantTransactionType, 19); }
        navigation->popToRootViewControllerAnimated(false);
        settle();
        // Takes the inserted row out again. This counts on its still being first after the return
        // to the list.
        due->groupedPaymentListArray->erase(due->groupedPaymentListArray->begin());
    }
}

TEST_F(PurchasesTabTest, TheHistoryShowsMonthsNewestFirstAndGoesBackByTheRoadIn) {
    // Tab 1 is the purchases list and loads its own first page, hence the wait below.
    tab->updateUIForSelectedTab(1);
    auto purchases = tab->historyViewController;
    ASSERT_TRUE(test::runMainUntil([&] { return !purchases->purchaseInfoArray.empty(); }));
    settle();
    purchases->tableViewDidSelectRowAtIndexPath(*purchases->purchaseListTable, {0, 0});
    plat::RunLoop::main().drain();
    auto* history = dynamic_cast<P2bPurchaseHistoryViewController*>(top());
    ASSERT_TRUE(history);
    ASSERT_TRUE(test::runMainUntil([&] { return !history->transactionHistoryArray.empty(); }));
    settle();
    std::vector<std::string> months;
    // Each group is a JSON object with a single key, the month heading, and the month's
    // transactions as its value.
    for (const auto& group : history->transactionHistoryArray) months.push_back(group.begin().key());
    ASSERT_GE(months.size(), 2u);
    EXPECT_EQ(months.front(), "December 2026");
    EXPECT_NE(std::find(months.begin(), months.end(), "December 2025"), months.end())
        << "the calendar year names the month";
    EXPECT_TRUE(history->buyButton) << "a shop can be bought from again";
    history->backButtonClickForHome();
    plat::RunLoop::main().drain();
    settle();
    EXPECT_EQ(top(), tab.get()) << "opened from the list: popped";

    // A month heading carries the calendar year, also in the last days of December.
    P2BTransactionInfo late;
    // 30 December 2024 is a Monday in ISO week 1 of 2025. A date pattern with the week-based year
    // would call this December 2025.
    late.writeToObjectWithParams({{"transactionTimeStamp", "30.12.2024 10:00:00:000"}}, nullptr);
    EXPECT_EQ(late.transactionMonth, "December 2024");
}

// Every label text under the view, each between bars.
std::string labelsOf(const plat::ui::View& view) {
    // Walks the view tree depth first. The bars let a search for "|Minibutikken|" match a whole
    // label and not a part of a longer text. Hidden labels are included, as the walk does not look
    // at visibility.
    std::string out;
    if (auto* label = dynamic_cast<const plat::ui::Label*>(&view)) out += "|" + label->text() + "|";
    for (const auto& sub : view.subviews()) out += labelsOf(*sub);
    return out;
}

// Minibutikken's history: its newest card opens that purchase's own receipt (shop, amount, date,
// status) whatever the operator answers for its details, and back in the history Buy pays
// Minibutikken, a mini store, again.
TEST_F(PurchasesTabTest, AHistoryCardOpensItsOwnReceiptAndBuyPaysTheHistorysShop) {
    // An operator that makes up a payment for the id it is asked about: the coffee bar's 250 kr,
    // waiting, today.
    const auto madeUp = [](const service::Request& request) {
        // Takes the id from the request, so the made-up payment matches in its id and differs in
        // shop, amount, status and date. An id comparison alone would let it through.
        const std::string id = Json::parse(request.body)["transactionInfo"].value("tovanTransactionId", "");
        return service::Reply::json(
            {{"responseInfo", {{"responseCode", "9000"}}},
             {"result", {{"transactionInfo", {{"tovanTransactionId", id}, {"tovanTransactionStatus", 5},
                                              {"statusText", "Waiting for payment"}, {"amount", 25000},
                                              {"transactionTimeStamp", "15.12.2026 09:00:00:000"}}},
                         {"merchantInfo", {{"saleUnitId", "201"}, {"saleUnitName", "Tovan Kaffebar"},
                                           {"serialNumber", "K201"}, {"saleUnitType", "1"}, {"subType", "P2B"}}}}}});
    };
    const struct {
        const char* name;
        std::function<service::Reply(const service::Request&)> details;  // none: the operator's own
        // Null when the receipt has to open without an alert.
        const char* alert;
    } cases[] = {
        {"the operator's answer", nullptr, nullptr},
        {"another shop's payment for its id", madeUp, "RECEIPT_DETAILS_OF_ANOTHER_PAYMENT_TEXT"},
        {"a refusal", [](const service::Request&) { return test::merchantReply("1024"); }, "ERROR_CODE_1024"},
    };
    plat::ui::Driver driver;
    tab->updateUIForSelectedTab(1);
    auto purchases = tab->historyViewController;
    ASSERT_TRUE(test::runMainUntil([&] { return !purchases->purchaseInfoArray.empty(); }));
    settle();
    // A reference into the controller, with the iterator below pointing into the same array. The
    // row number taken from it in each round holds only while that array is not reloaded.
    const auto& rows = purchases->purchaseInfoArray;
    const auto shop = std::find_if(rows.begin(), rows.end(), [](const auto& r) {
        return r->merchant && r->merchant->saleUnitName == std::optional<std::string>("Minibutikken");
    });
    ASSERT_NE(shop, rows.end());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A route stays set once given, so the case with the service's own answer has to come
        // first.
        if (c.details) service().setRoute("v2/merchant/transaction/details", c.details);
        purchases->tableViewDidSelectRowAtIndexPath(*purchases->purchaseListTable, {0, shop - rows.begin()});
        plat::RunLoop::main().drain();
        // Held as an owner, since the history is used again after the receipt has been pushed over
        // it and popped.
        auto history = std::dynamic_pointer_cast<P2bPurchaseHistoryViewController>(navigation->topViewController());
        ASSERT_TRUE(history);
        ASSERT_TRUE(test::runMainUntil([&] { return !history->transactionHistoryArray.empty(); }));
        settle();
        EXPECT_EQ(history->navigationItem.title, "Minibutikken");
        P2BTransactionInfo card;
        // The first transaction of the first month is the newest card. It is read into a model the
        // same way the app does it, so the receipt can be compared field by field.
        card.writeToObjectWithParams(history->transactionHistoryArray.front().begin()->at(0), nullptr);

        history->collectionViewDidSelectItemAtIndexPath(*history->collectionViewTransactionView, {0, 0});
        plat::RunLoop::main().drain();
        auto receipt = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(navigation->topViewController());
        ASSERT_TRUE(receipt);
        // The receipt is drawn once the details request has ended, in success or failure, so this
        // wait covers all three cases.
        ASSERT_TRUE(test::runMainUntil([&] { return receipt->viewInappDetail != nullptr; }));
        settle();
        const auto& shown = *receipt->transactionBMO;
        EXPECT_EQ(shown.merchant->saleUnitName, std::optional<std::string>("Minibutikken"));
        EXPECT_EQ(shown.transaction->tovanTransactionId, card.tovanTransactionId);
        EXPECT_EQ(shown.transaction->amount, card.amount);
        EXPECT_EQ(shown.transaction->transactionTimeStamp, card.transactionTimeStamp);
        EXPECT_EQ(shown.transaction->tovanTransactionStatus, card.tovanTransactionStatus);
        const std::string text = labelsOf(*receipt->viewInappDetail);
        EXPECT_NE(text.find("|Minibutikken|"), std::string::npos) << text;
        EXPECT_NE(text.find("|" + card.transactionTimeStamp + "|"), std::string::npos) << text;
        // The name comes only from the made-up answer; finding it would mean that the answer had
        // overwritten the list's data.
        EXPECT_EQ(text.find("Tovan Kaffebar"), std::string::npos) << text;
        // Checked both ways: an alert that nobody expects fails against the empty text, and an
        // expected one that does not show fails in the other branch.
        if (const auto alert = driver.alert()) {
            EXPECT_EQ(alert->alertMessage(), c.alert ? c.alert : "");
            ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT")) << driver.lastError;
        } else {
            EXPECT_FALSE(c.alert) << "no alert says why the receipt is the list's";
        }

        receipt->backButtonClickForHome();
        plat::RunLoop::main().drain();
        settle();
        ASSERT_EQ(navigation->topViewController().get(), history.get());
        EXPECT_EQ(history->merchantBusinessNameLable->text(), "Minibutikken");
        history->buyButtonClickTouchUpInsight();
        plat::RunLoop::main().drain();
        auto* presented = dynamic_cast<plat::ui::NavigationController*>(navigation->presentedViewController().get());
        ASSERT_TRUE(presented);
        auto* store = dynamic_cast<MiniStoreWebViewController*>(presented->viewControllers().front().get());
        ASSERT_TRUE(store) << "Buy pays the history's shop, a mini store";
        // The store holds the merchant weakly, so someone else has to keep it alive; here that is
        // checked before its sale unit is read.
        ASSERT_TRUE(store->merchantInfo.lock());
        EXPECT_EQ(store->merchantInfo.lock()->saleUnitId, std::optional<std::string>("204"));
        // Lets the presentation finish before it is dismissed. The lines after it return to the
        // root, so that each round starts from the list.
        plat::Clock::advance(1);
        settle();
        navigation->dismissViewControllerAnimatedCompletion(false);
        navigation->popToRootViewControllerAnimated(false);
        plat::Clock::advance(1);
        settle();
    }
}

// A pull on the purchases list reloads its first page once, even when pulled again while the
// reload runs; the control is back at rest afterwards.
TEST_F(PurchasesTabTest, APullReloadsThePurchasesOnce) {
    tab->updateUIForSelectedTab(1);
    auto purchases = tab->historyViewController;
    ASSERT_TRUE(test::runMainUntil([&] { return !purchases->purchaseInfoArray.empty(); }));
    settle();
    plat::RunLoop::main().drain();
    // The tab's first load is already in the log; clearing it makes the count below that of the
    // pulls alone.
    service().clearRequestLog();
    plat::ui::Driver driver;
    ASSERT_TRUE(driver.pull("purchase-0")) << driver.lastError;
    EXPECT_EQ(purchases->refreshControl->currentState(), TVNPullToRefreshControl::Refreshing);
    EXPECT_FALSE(driver.pull("purchase-0")) << "the list does not scroll while it reloads";
    // The list becomes scrollable and the control goes to rest only after the reply is handled, so
    // those checks have to wait for the call to finish.
    ASSERT_TRUE(test::runMainUntil([&] { return purchases->isWebServiceCallFinished; }));
    settle();
    plat::RunLoop::main().drain();
    const auto pages = requestsAt("v2/merchant/transaction/latest");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Json::parse(pages.front().body)["pageInfo"]["startIndex"], 0);
    EXPECT_EQ(purchases->refreshControl->currentState(), TVNPullToRefreshControl::Idle);
    EXPECT_TRUE(purchases->purchaseListTable->scrollEnabled);
}

// The purchases list rests below its open header, holds a pull at its limit, snaps the header
// open or collapsed, and the due list follows it into and out of full screen.
TEST_F(PurchasesTabTest, ThePurchasesHeaderSnapsHoldsAPullAndKeepsTheListsInStep) {
    tab->updateUIForSelectedTab(1);
    auto purchases = tab->historyViewController;
    // A page's window includes both ends, so 0 to 10 gives 11 rows.
    ASSERT_TRUE(test::runMainUntil([&] { return purchases->purchaseInfoArray.size() == 11; }));
    settle();
    plat::RunLoop::main().drain();
    auto& list = *purchases->purchaseListTable;
    // The offset is negative because the content starts below the header, which is 183 points high
    // when open.
    EXPECT_EQ(list.contentOffset().y, -183);
    const double segmentsAtRest = purchases->purchaseTabSegmentControl->frame.origin.y;

    purchases->scrollViewWillBeginDragging(list);
    // Asks for more than the limit of 183 + 87 = 270 points, and the list has to hold itself
    // there.
    list.setContentOffset({0, -400});
    EXPECT_EQ(list.contentOffset().y, -270) << "a pull stops 87 points past the open header";
    EXPECT_EQ(purchases->refreshControl->currentState(), TVNPullToRefreshControl::Armed);
    purchases->resetPullToRefeshImmediate(true);
    plat::RunLoop::main().drain();
    EXPECT_EQ(list.contentOffset().y, -183);

    // Half collapsed moving up: the header collapses to the segments and the tab goes full screen.
    purchases->scrollViewWillBeginDragging(list);
    // The list may rest at -183, open, or at -50, collapsed, but not between. Let go at -100 on
    // the way up, it goes on to -50.
    list.setContentOffset({0, -100});
    purchases->scrollViewDidEndDraggingWillDecelerate(list, false);
    EXPECT_EQ(list.contentOffset().y, -50);
    EXPECT_TRUE(tab->isOpenedInFullScreen());
    // The segments move by the difference of the two rests, 183 - 50 = 133.
    EXPECT_EQ(purchases->purchaseTabSegmentControl->frame.origin.y, segmentsAtRest - 133);
    tab->updateChildControllerTabAppearanceInitiatedFromTab(1);
    // The due list uses its own heights, which the invoice banner makes larger, so the state is
    // carried over and not the offset.
    EXPECT_EQ(due->paymentTableView->contentOffset().y, -due->dynamicMinHeaderHeight);

    // Half open moving down: the header opens again and the tab leaves full screen.
    purchases->scrollViewWillBeginDragging(list);
    // From -50 to -120 is a move down, so letting go here opens the header fully instead of
    // collapsing it again.
    list.setContentOffset({0, -120});
    purchases->scrollViewDidEndDraggingWillDecelerate(list, false);
    EXPECT_EQ(list.contentOffset().y, -183);
    EXPECT_FALSE(tab->isOpenedInFullScreen());
    EXPECT_EQ(purchases->purchaseTabSegmentControl->frame.origin.y, segmentsAtRest);
    tab->updateChildControllerTabAppearanceInitiatedFromTab(1);
    EXPECT_EQ(due->paymentTableView->contentOffset().y, -due->dynamicHeaderHeight);
}

// A history opened from a request on the home screen (8) goes back to the home tab bar.
TEST_F(PurchasesTabTest, BackFromAHistoryOfAHomeScreenRequestReturnsToTheTabBar) {
    auto home = std::make_shared<HomeTabBarController>();
    auto stack = std::make_shared<plat::ui::NavigationController>(home);
    navigation->presentViewControllerAnimatedCompletion(stack, false);
    // A screen between the tab bar and the history, so that going back just one step would end in
    // the wrong place.
    auto between = std::make_shared<plat::ui::ViewController>();
    stack->pushViewControllerAnimated(between, false);
    auto history = std::make_shared<P2bPurchaseHistoryViewController>();
    auto merchant = std::make_shared<P2BMerchantInfo>();
    merchant->saleUnitId = "202";
    merchant->merchantType = 5;
    // Given before the push, because pushing brings up the view that shows this merchant. The 8 in
    // the transaction decides the way back.
    history->setObjMerchantTransactionHistory(P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(8, merchant));
    stack->pushViewControllerAnimated(history, false);
    plat::Clock::advance(1);
    settle();
    history->backButtonClickForHome();
    plat::Clock::advance(1);
    plat::RunLoop::main().drain();
    // One controller left means that both the history and the screen between were popped.
    ASSERT_EQ(stack->viewControllers().size(), 1u);
    EXPECT_EQ(stack->viewControllers().back(), home);
    EXPECT_EQ(navigation->presentedViewController(), stack) << "popped, not dismissed";
}

// The purchases list: its next page, the pay drawer only for shops, and shops that may not be
// paid.
TEST_F(PurchasesTabTest, PurchasesPageOnOpenTheDrawerOfShopsAndRefuseShopsThatCannotBePaid) {
    tab->updateUIForSelectedTab(1);
    auto purchases = tab->historyViewController;
    ASSERT_TRUE(test::runMainUntil([&] { return purchases->purchaseInfoArray.size() == 11; }));
    settle();
    plat::RunLoop::main().drain();
    service().clearRequestLog();
    // The same hand-made drag as dragToEnd(), for the purchases list.
    purchases->isWebServiceCallFinished = true;
    purchases->scrollDirectionUpward = true;
    plat::ui::Point target{0, 1e6};
    purchases->scrollViewWillEndDraggingWithVelocityTargetContentOffset(*purchases->purchaseListTable, {0, 1}, &target);
    ASSERT_TRUE(test::runMainUntil([&] { return purchases->purchaseInfoArray.size() == 22; }));
    settle();
    // Eleven rows were held, so the next page starts at 11 and makes 22.
    EXPECT_EQ(Json::parse(requestsAt("v2/merchant/transaction/latest").back().body)["pageInfo"]["startIndex"], 11);

    // Rows 3 (a web shop) and 0 (a shop): only the shop's drawer opens; a second swipe closes it.
    plat::ui::Driver driver;
    EXPECT_EQ(purchases->purchaseInfoArray[3]->merchant->merchantType, 5);
    driver.swipe("purchase-3", plat::ui::SwipeDirection::Right);
    EXPECT_FALSE(purchases->isCellOpen);
    driver.swipe("purchase-0", plat::ui::SwipeDirection::Right);
    EXPECT_TRUE(purchases->isCellOpen);
    driver.swipe("purchase-0", plat::ui::SwipeDirection::Right);
    EXPECT_FALSE(purchases->isCellOpen);

    const struct {
        size_t row;
        const char* name;
        const char* refusal;
    } shops[] = {{8, "Skoluka", "INACTIVE_PROFILE_TEXT"}, {9, "Kioskbua", "FRAUD_MESSAGE"}};
    for (const auto& shop : shops) {
        ASSERT_EQ(purchases->purchaseInfoArray[shop.row]->merchant->saleUnitName, shop.name);
        // The button's tag is 100 plus the row, so row 8 is sent as 108.
        purchases->sendMoneyToBusiness(100 + static_cast<int64_t>(shop.row));
        auto alert = driver.alert();
        ASSERT_TRUE(alert) << shop.name;
        EXPECT_EQ(alert->alertMessage(), shop.refusal);
        EXPECT_TRUE(driver.answerAlert("OK_BUTTON_TEXT"));
        // Gives a payment screen time to appear, so that finding none means something.
        plat::Clock::advance(1);
        EXPECT_FALSE(tab->presentedViewController() || navigation->presentedViewController()) << "nothing opens";
    }
}

// A row paid elsewhere leaves the list as soon as the tab shows again; the banner follows the
// profile's invoice choice.
TEST_F(PurchasesTabTest, APaidRowLeavesOnReturnAndTheBannerFollowsTheInvoiceChoice) {
    EXPECT_FALSE(due->disableInviceView->hidden) << "a user who does not receive invoices in the app";
    // The banner takes 40 points: the header is 223 high with it and 183 once it is gone.
    EXPECT_EQ(due->dynamicHeaderHeight, 223);
    EXPECT_EQ(due->dynamicMinHeaderHeight, 90);
    // Keeps the row alive after the list drops it, so the count below can look for this very
    // object.
    auto paid = (*due->groupedPaymentListArray)[0];
    due->tableViewDidSelectRowAtIndexPath(*due->paymentTableView, {0, 0});
    plat::RunLoop::main().drain();
    ASSERT_TRUE(dynamic_cast<P2bProcessPaymentViewController*>(top()));
    // Marks the row the way a finished payment would. The mark and the invoice choice are both set
    // before the pop, since the list looks at them when it shows again.
    paid->transaction->isNeedTobeRemoved = true;
    CustomerProfile::customerProfileShareInstance()->invoiceStatus = 1;
    navigation->popToRootViewControllerAnimated(false);
    plat::RunLoop::main().drain();
    // Checked before settle(): the row has to leave on the return itself, without waiting for a
    // new page. The banner and header are looked at only after settling.
    EXPECT_EQ(std::count(due->groupedPaymentListArray->begin(), due->groupedPaymentListArray->end(), paid), 0);
    EXPECT_FALSE(due->seletedTransaction);
    settle();
    plat::RunLoop::main().drain();
    EXPECT_TRUE(due->disableInviceView->hidden);
    EXPECT_EQ(due->dynamicHeaderHeight, 183);
    // The drag limit follows the header: 183 + 87 = 270.
    EXPECT_EQ(due->dynamicMaxDragHeight, 270);
}

// A history opened after an in-app payment (22) is dismissed and the pending external payment
// cleared.
TEST_F(PurchasesTabTest, BackFromAHistoryAfterAnInAppPaymentClearsThePendingPayment) {
    auto history = std::make_shared<P2bPurchaseHistoryViewController>();
    auto merchant = std::make_shared<P2BMerchantInfo>();
    merchant->saleUnitId = "205";
    merchant->merchantType = 3;
    history->setObjMerchantTransactionHistory(P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(22, merchant));
    // The app's pending payment is the very object the history shows.
    AppDelegate::sharedDelegate().objExternalPaymentRequest = history->objMerchantTransactionHistory;
    // The history is the root of its own presented stack, so there is nothing to pop and going
    // back has to dismiss the whole stack.
    navigation->presentViewControllerAnimatedCompletion(std::make_shared<plat::ui::NavigationController>(history), false);
    plat::Clock::advance(1);
    settle();
    EXPECT_FALSE(history->buyButton) << "only a shop offers buying again";
    history->backButtonClickForHome();
    plat::Clock::advance(1);
    plat::RunLoop::main().drain();
    EXPECT_FALSE(navigation->presentedViewController());
    EXPECT_FALSE(AppDelegate::sharedDelegate().objExternalPaymentRequest);
}

}  // namespace
}  // namespace tovan
