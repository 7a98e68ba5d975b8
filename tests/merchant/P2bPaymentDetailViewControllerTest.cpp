/*
 * Exercises the payment receipt screen from end to end: real screens in a window are tapped
 * through a Driver while a local service answers their requests. The fixture builds a navigation
 * over a home screen, and its helpers pay a request, make the receipt screen from the storyboard,
 * push it and wait until its details have been fetched. Tests then check three things side by
 * side: the screen's own fields, the text on screen and the service's log of requests. Counts of
 * requests run from the last clearing of that log, so a test that expects a certain number must
 * know what was sent before. Where the standard answers don't fit, a test sets its own route
 * before the screen asks.
 */
#include <gtest/gtest.h>

#include <functional>

#include "instore/InStoreWrapper.h"
#include "merchant/P2bPaymentDetailViewController.h"
#include "merchant/PaymentReceptInfoView.h"
#include "platform/base/NotificationCenter.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "purchases/MiniStoreReceiptViewController.h"
#include "service/routes/MerchantRoutes.h"
#include "shell/AppDelegate.h"
#include "shell/ShellPlaceholderScreens.h"
#include "tests/merchant/MerchantServiceFixture.h"

namespace tovan {
namespace {

using plat::ui::Driver;
using plat::ui::NavigationController;
using plat::ui::ViewController;

// Wraps a result in the envelope the service answers with. The message is left empty, so the code
// alone tells the outcome; without a result the answer carries an empty object rather than null.
service::Reply replyWith(const std::string& code, plat::Json result = plat::Json::object()) {
    return service::Reply::json({{"responseInfo", {{"responseCode", code}, {"responseMessage", ""}}},
                                 {"result", std::move(result)}});
}

// An in-store coordinator that records whether the active scan was started.
class ScanRecorder : public InStoreWrapper {
public:
    // Points at a flag owned by the test, because the recorder itself is handed over to
    // InStoreWrapper and can't be asked afterwards. It must be set before the recorder is
    // installed: startActiveScan writes through it without a check.
    bool* started = nullptr;
    void startActiveScan() override { *started = true; }
};

// The receipt screen in a window over the root tab screen, against the local service.
class P2bPaymentDetailViewControllerTest : public test::MerchantServiceTest {
protected:
    void SetUp() override {
        MerchantServiceTest::SetUp();
        registerShellPlaceholderScreens();
        // Kept as a member because the tests for leaving the screen compare the top of the
        // navigation with this very object.
        home = std::make_shared<ViewController>();
        home->storyboardIdentifier = "HomeTabBarController";
        navigation = std::make_shared<NavigationController>(home);
        window = std::make_shared<plat::ui::Window>();
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        driver.settle();
    }

    // The coffee bar's request 7001 paid, so that the service waits for its check-out.
    std::shared_ptr<P2BTransactionBMO> paidPurchase(int64_t type = 8) {
        // The payment is approved through the same object the screen is given later, and the call
        // waits for the answer, so the purchase is paid before any screen opens.
        auto p = payment(type);
        auto answer = run([&](auto done) { p->approveRequestWithCompletionHandler(done); });
        EXPECT_TRUE(answer && answer->isSuccess());
        // Drops the approval from the log, so that the counts in the tests start with the screen's
        // own requests.
        service().clearRequestLog();
        return p;
    }

    // Returns null, with a recorded failure, when the storyboard gives another kind of screen. The
    // payment is set before the screen is shown or its view is asked for.
    std::shared_ptr<P2bPaymentDetailViewController> make(std::shared_ptr<P2BTransactionBMO> p) {
        auto made = plat::ui::Storyboard::storyboardWithNameBundle("MainStoryboard")
                        ->instantiateViewControllerWithIdentifier("P2bPaymentDetailViewController");
        auto screen = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(made);
        // EXPECT rather than ASSERT, since a fatal assertion returns without a value and so can't
        // stand in a function that returns one.
        EXPECT_NE(screen, nullptr) << "the storyboard makes the real screen";
        if (screen) screen->setTransactionBMO(std::move(p));
        return screen;
    }
    // Pushed over the tab screen, its details fetched.
    std::shared_ptr<P2bPaymentDetailViewController> push(std::shared_ptr<P2BTransactionBMO> p) {
        auto screen = make(std::move(p));
        navigation->pushViewControllerAnimated(screen, false);
        // Relies on a log without earlier details requests; with one left over, the wait would end
        // at once, before this screen has fetched anything. A time-out ends only the helper, so
        // the screen is returned even then, with the failure recorded.
        waitForDetails(1);
        return screen;
    }
    // The count is a total since the log was cleared, not a number of further requests: 2 means
    // the first fetch and one refresh. More requests than that pass too, so a test that needs an
    // exact number checks it separately. Callers wrap the wait in ASSERT_NO_FATAL_FAILURE because
    // a fatal failure in here leaves only this function.
    void waitForDetails(size_t count) {
        ASSERT_TRUE(test::runMainUntil([&] { return requestsTo("v2/merchant/transaction/details") >= count; }));
        // A request in the log has only arrived. Settling lets its answer be handled and the
        // screen be laid out before the test looks at it.
        settle();
        driver.settle();
    }
    size_t details() { return requestsTo("v2/merchant/transaction/details"); }
    double windowHeight() const { return window->frame.size.height; }

    std::shared_ptr<ViewController> home;
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<plat::ui::Window> window;
    Driver driver;
};

TEST_F(P2bPaymentDetailViewControllerTest, FetchesTheReceiptChecksOutAfterConfirmingAndFetchesAgain) {
    auto screen = push(paidPurchase());
    EXPECT_EQ(screen->navigationItem.title, "RECEPT_TEXT");
    ASSERT_NE(screen->viewInappDetail, nullptr);
    ASSERT_NE(screen->btnCheckOut, nullptr);
    EXPECT_TRUE(screen->isCheckOutAvailable);
    // In a window 568 high the receipt gets 568 - 64 - 60 = 444 and the button starts at 448. Once
    // the purchase is checked out the receipt takes the 60 back and is 504 high.
    EXPECT_EQ(screen->viewInappDetail->frame.size.height, windowHeight() - 64 - 60) << "room for the button";
    EXPECT_EQ(screen->btnCheckOut->frame.minY(), windowHeight() - 120);
    EXPECT_NE(driver.screenText().find("label \"Tovan Kaffebar\""), std::string::npos) << driver.screenText();

    // Cancelling the confirmation sends nothing.
    ASSERT_TRUE(driver.tap("CHECKOUT_TEXT"));
    ASSERT_NE(driver.alert(), nullptr);
    EXPECT_EQ(driver.alert()->alertTitle(), "CONFIRM_CHECK_OUT_TEXT");
    ASSERT_TRUE(driver.answerAlert("CANCEL_BUTTON_TEXT"));
    // Gives a request sent by mistake time to reach the log; without it the count of zero could
    // pass too early.
    settle();
    EXPECT_EQ(requestsTo("v1/payment/p2b/checkout"), 0u);

    ASSERT_TRUE(driver.tap("CHECKOUT_TEXT"));
    ASSERT_TRUE(driver.answerAlert("OK"));
    // The second fetch comes after the check-out, so once it is in the log the check-out's body
    // can be read as well.
    ASSERT_NO_FATAL_FAILURE(waitForDetails(2));
    const auto body = plat::Json::parse(requestsAt("v1/payment/p2b/checkout").at(0).body);
    EXPECT_EQ(body.value("transactionId", ""), "7001");
    EXPECT_EQ(body.value("saleUnitId", ""), "201");
    // After a check-out the button still exists and is hidden, unlike on a mini-store receipt,
    // where it is null from the start.
    EXPECT_TRUE(screen->btnCheckOut->hidden);
    EXPECT_EQ(screen->transactionBMO->transaction->checkOutStatus, 0);
    EXPECT_EQ(screen->viewInappDetail->frame.size.height, windowHeight() - 64) << "laid out again without the gap";
    EXPECT_NE(driver.screenText().find("label \"ORDER_CHECKED_OUT_TEXT\""), std::string::npos) << driver.screenText();
}

// The receipt tells what happened to this payment: when it was paid, its status, the card it
// was paid with and the merchant's organisation number, all from the operator's answer.
TEST_F(P2bPaymentDetailViewControllerTest, TheReceiptSaysWhenHowAndToWhomThePaymentWasMade) {
    auto screen = push(paidPurchase());
    const auto& paid = *screen->transactionBMO->transaction;
    EXPECT_FALSE(paid.transactionTimeStamp.empty());
    EXPECT_EQ(paid.transactionTimeStamp.find("01.12.2026"), std::string::npos) << paid.transactionTimeStamp;
    EXPECT_EQ(paid.statusText, "Paid");
    EXPECT_EQ(paid.senderCardNumber, "x.xx34");
    EXPECT_EQ(paid.cardType, "VISA");
    const std::string shown = driver.screenText();
    // The quotes belong to the searched text, so each value must be the whole text of a label: a
    // label reading "Paid out" would not match the first one.
    for (const char* line : {"label \"Paid\"", "label \"x.xx34\"", "label \"ORG_ID_TEXT: 912345679\""})
        EXPECT_NE(shown.find(line), std::string::npos) << line << " in " << shown;
}

// An answer that the purchase was already checked out counts as a check-out once its alert has
// been read; any other failure leaves the screen as it was.
TEST_F(P2bPaymentDetailViewControllerTest, AlreadyCheckedOutAnswersCountAsCheckedOut) {
    // One paid purchase serves all three cases. The service never records a check-out for it,
    // because the route set below answers in its place.
    auto p = paidPurchase();
    const struct {
        const char* code;
        bool counts;
    } cases[] = {{"7012", true}, {"7013", true}, {"1024", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Cleared before the push, so that in each case the first fetch counts as 1 and a refresh
        // as 2.
        service().clearRequestLog();
        auto screen = push(p);
        ASSERT_NE(screen->btnCheckOut, nullptr);
        // The payment object is shared by the cases and a completed check-out leaves 0 here, so
        // each case writes 1 again to start as a purchase still waiting.
        screen->transactionBMO->transaction->checkOutStatus = 1;
        // The handler runs later, when the service gets the request, so it keeps its own copy of
        // the code.
        const std::string code = c.code;
        service().setRoute("v1/payment/p2b/checkout", [code](const service::Request&) { return replyWith(code); });
        // Called directly, past the button and its confirmation, so the next alert to appear is
        // the one for the service's answer.
        screen->callWebserviceForChekoutDate();
        ASSERT_TRUE(test::runMainUntil([&] { return driver.alert() != nullptr; }));
        EXPECT_EQ(details(), 1u) << "nothing happens before the alert is read";
        const auto titles = driver.alert()->shownButtonTitles();
        // With exactly one button there is no choice to make, and the test can press it without
        // knowing its title.
        ASSERT_EQ(titles.size(), 1u);
        ASSERT_TRUE(driver.answerAlert(titles[0]));
        driver.wait(1);
        if (c.counts) {
            ASSERT_NO_FATAL_FAILURE(waitForDetails(2));
            // The wait above is content with two or more; this makes sure that reading the alert
            // refreshes once.
            EXPECT_EQ(details(), 2u);
        } else {
            settle();
            EXPECT_EQ(details(), 1u);
            EXPECT_FALSE(screen->btnCheckOut->hidden);
        }
        // Takes this case's screen away, so that the next one is pushed over the home screen
        // again.
        navigation->popToRootViewControllerAnimated(false);
        driver.settle();
    }
}

TEST_F(P2bPaymentDetailViewControllerTest, AMiniStorePurchaseNeedsNoCheckOutAndRefreshesAfterItsReceiptPage) {
    // The answer still reports the item as not checked out, so the missing button below can't be
    // put down to a finished check-out. The route answers the refresh at the end in the same way.
    service().setRoute("v2/merchant/transaction/details", [](const service::Request&) {
        return replyWith("9000", {{"transactionInfo", {{"tovanTransactionId", "7004"}, {"tovanTransactionStatus", 3},
                                                       {"amount", 8900}, {"isCheckedOut", "ITEM_NOT_CHECKED_OUT"},
                                                       {"transactionSource", "MINISTORE"},
                                                       {"zudodedReceiptUrl", "https://mini.example/r/7004"}}},
                                  {"merchantInfo", {{"saleUnitId", "204"}, {"saleUnitName", "Minibutikken"}}}});
    });
    auto order = payment(8);
    order->transaction->tovanTransactionId = "7004";
    order->merchant->saleUnitId = "204";
    auto screen = push(order);
    EXPECT_EQ(screen->btnCheckOut, nullptr);
    EXPECT_EQ(screen->viewInappDetail->frame.size.height, windowHeight() - 64);

    // Appearing again is simulated by hand before the receipt page has been opened. It must not
    // fetch: only a return from that page is a reason to refresh.
    screen->viewWillAppear(false);
    settle();
    EXPECT_EQ(details(), 1u) << "no refresh before the receipt page was opened";
    ASSERT_TRUE(driver.tap("MINISTORE_RECEIPT")) << driver.lastError;
    driver.wait(1);
    EXPECT_TRUE(screen->isMinistoreReceiptLoadedForSingleTime) << driver.screenText();
    // A bare pointer, good only while the navigation presents the controller, so it is not used
    // after the dismissal below.
    auto* shown = dynamic_cast<NavigationController*>(navigation->presentedViewController().get());
    ASSERT_NE(shown, nullptr);
    auto receipt = std::dynamic_pointer_cast<MiniStoreReceiptViewController>(shown->viewControllers().front());
    ASSERT_NE(receipt, nullptr);
    EXPECT_EQ(receipt->URLToLoad, "https://mini.example/r/7004");
    EXPECT_EQ(receipt->miniStoreTransaction, screen->transactionBMO);
    // The payment screen's own test expects 1 for a page opened from a payment's result; opened
    // from this receipt the style is 0.
    EXPECT_EQ(receipt->miniStorePresentationStyle, 0);
    // Closing the page brings the receipt back, and with the flag set by opening it this return
    // fetches the details a second time.
    screen->dismissViewControllerAnimatedCompletion(false);
    driver.settle();
    ASSERT_NO_FATAL_FAILURE(waitForDetails(2));
}

TEST_F(P2bPaymentDetailViewControllerTest, SharingUnfoldsTheLogAndSharesAJpegOfTheWholeReceipt) {
    service().setRoute("v2/merchant/transaction/details", [](const service::Request&) {
        const plat::Json entry = {{"dateTime", "02.12.2026"}, {"amount", "100,00"}, {"tovanTransactionId", "L1"},
                                  {"transactionStatus", 3}};
        return replyWith("9000", {{"transactionInfo", {{"tovanTransactionId", "7001"}, {"tovanTransactionStatus", 3},
                                                       {"amount", 25000}, {"transactionText", "Kaffe og bolle"},
                                                       {"transactionLogHistory", {entry, entry, entry}}}},
                                  {"merchantInfo", {{"saleUnitId", "201"}, {"saleUnitName", "Tovan Kaffebar"}}}});
    });
    auto screen = push(payment(8));
    auto& receipt = *screen->viewInappDetail;
    ASSERT_NE(receipt.btnCapture, nullptr);
    // Selected stands for an unfolded log, so the receipt starts folded and sharing has something
    // to unfold.
    EXPECT_FALSE(receipt.btnCapture->selected);

    ASSERT_TRUE(driver.tap("icnShare")) << driver.lastError;
    driver.wait(1);
    ASSERT_NE(screen->capturedScreen, nullptr) << driver.screenText();
    EXPECT_TRUE(receipt.btnCapture->selected) << "the log is unfolded for the picture";
    EXPECT_EQ(receipt.viewExpandCaptureAmount->frame.size.height, 90);
    auto sheet = std::dynamic_pointer_cast<plat::ui::ActivityViewController>(navigation->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->activityItems.size(), 1u);
    const auto& shared = sheet->activityItems[0].data;
    ASSERT_EQ(plat::codec::sniff(shared), plat::codec::Format::Jpeg);
    const auto pixels = plat::codec::decodeJpeg(shared);
    ASSERT_TRUE(pixels);
    // The picture is drawn at no more than twice the size in points: a screen scale of 3 gives 2,
    // and a scale of 1 stays 1. Content of 320 by 700 points on a screen of scale 3 therefore
    // gives 640 by 1400 pixels.
    const double scale = plat::ui::Screen::mainScreen().scale > 1.5 ? 2.0 : 1.0;
    // Measured against the scroll view's content, not its frame, so the part of the receipt
    // scrolled out of sight must be in the picture too. The size is read after the log was
    // unfolded, as the picture was.
    EXPECT_EQ(pixels->width(), int(receipt.scrView->contentSize.width * scale));
    EXPECT_EQ(pixels->height(), int(receipt.scrView->contentSize.height * scale));
    EXPECT_NE(driver.screenText().find("share sheet"), std::string::npos);

    // A second share leaves the unfolded log as it is.
    sheet->complete("", false);
    driver.settle();
    // Sharing must unfold the log, not toggle it: a plain toggle would fold it here and fail the
    // check that follows.
    screen->shareReceipt();
    EXPECT_TRUE(receipt.btnCapture->selected);
}

TEST_F(P2bPaymentDetailViewControllerTest, DoneAndBackLeaveAsTheKindOfPaymentSays) {
    enum class Shown { Pushed, Presented, PresentedTwice };
    enum class After { Home, Closed, ClosedBoth, Popped, Stays };
    // Each row gives the payment's type, the value for enumAplicationNavigation, how the screen is
    // shown, where leaving it leads, whether the pending external request is dropped and whether
    // "gotoHome" is posted. Types 16 and 30 with navigation 5 do both of the last two, while type
    // 5 with navigation 8 only drops the request. Type 0 is a kind the done button doesn't act on.
    const struct {
        int64_t type;
        int64_t navigation;
        Shown shown;
        After after;
        bool pendingCleared;
        bool goHome;
    } cases[] = {
        {8, 0, Shown::Pushed, After::Home, false, false},
        {21, 0, Shown::Pushed, After::Home, false, false},
        {5, 8, Shown::Presented, After::Closed, true, false},
        {16, 5, Shown::Presented, After::Closed, true, true},
        {30, 5, Shown::Presented, After::Closed, true, true},
        {1, 0, Shown::Presented, After::Closed, false, false},
        {3, 0, Shown::Presented, After::Closed, false, false},
        {2, 0, Shown::PresentedTwice, After::ClosedBoth, false, false},
        {37, 0, Shown::Pushed, After::Popped, false, false},
        {0, 0, Shown::Pushed, After::Stays, false, false},
    };
    int homeNotes = 0;
    // The observer writes to a local variable, so it has to be removed before the test returns.
    // The checks in the loop are EXPECTs for that reason too: a failing case still reaches the
    // removal at the end.
    plat::NotificationCenter::defaultCenter().addObserver(this, "gotoHome", [&](const auto&) { ++homeNotes; });
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        homeNotes = 0;
        auto p = payment(c.type);
        p->enumAplicationNavigation = c.navigation;
        // Gives the log one entry, so that the check for an emptied log in the popped case has
        // something to prove.
        p->transaction->transactionLogHistory.emplace_back();
        // Set anew for each case, so that a null afterwards means this case cleared it.
        AppDelegate::sharedDelegate().objExternalPaymentRequest = p;
        auto screen = make(p);
        std::shared_ptr<ViewController> middle;
        if (c.shown == Shown::Pushed) {
            navigation->pushViewControllerAnimated(screen, false);
        } else if (c.shown == Shown::Presented) {
            navigation->presentViewControllerAnimatedCompletion(std::make_shared<NavigationController>(screen), false);
        } else {
            // Two layers: the navigation presents the middle screen in one navigation, and the
            // middle screen presents the receipt in another. Done must close both.
            middle = std::make_shared<ViewController>();
            navigation->presentViewControllerAnimatedCompletion(std::make_shared<NavigationController>(middle), false);
            middle->presentViewControllerAnimatedCompletion(std::make_shared<NavigationController>(screen), false);
        }
        driver.settle();
        // Waits for the view rather than for a number of requests, because the log is not cleared
        // between the cases and its count keeps growing.
        waitFor([&] { return screen->viewInappDetail != nullptr; });

        const bool back = c.type == 37;
        EXPECT_EQ(driver.screenText().find(back ? "BACK_BUTTON_TITLE" : "PAYMENT_DONE_BUTTON_TEXT") != std::string::npos,
                  true)
            << driver.screenText();
        if (back)
            screen->backButtonClickForHome();
        else
            screen->doneButtonClick();
        driver.wait(1);

        switch (c.after) {
            case After::Home:
                EXPECT_EQ(navigation->topViewController(), home);
                break;
            case After::Closed:
                EXPECT_EQ(navigation->presentedViewController(), nullptr);
                break;
            case After::ClosedBoth:
                EXPECT_EQ(navigation->presentedViewController(), nullptr);
                EXPECT_EQ(middle->presentedViewController(), nullptr);
                break;
            case After::Popped:
                // With one screen pushed over home, popping it and going home end at the same
                // place; the emptied log is what sets this case apart.
                EXPECT_EQ(navigation->topViewController(), home);
                EXPECT_TRUE(p->transaction->transactionLogHistory.empty());
                break;
            case After::Stays:
                EXPECT_EQ(navigation->topViewController(), screen);
                break;
        }
        EXPECT_EQ(AppDelegate::sharedDelegate().objExternalPaymentRequest == nullptr, c.pendingCleared);
        EXPECT_EQ(homeNotes, c.goHome ? 1 : 0);
        // Brings the shared navigation back to the home screen whatever the case left on it, so
        // that one failing case doesn't spoil the next.
        navigation->dismissViewControllerAnimatedCompletion(false);
        navigation->popToRootViewControllerAnimated(false);
        driver.settle();
    }
    plat::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(P2bPaymentDetailViewControllerTest, AnInStoreReceiptAfterThePinLoginRestartsTheScanAndIsMarkedShown) {
    bool scanning = false;
    auto recorder = std::make_unique<ScanRecorder>();
    recorder->started = &scanning;
    InStoreWrapper::setInstance(std::move(recorder));
    auto p = payment(26);
    p->enumAplicationNavigation = 5;
    auto screen = make(p);
    // Asking for the view loads it without showing the screen. The scan, the new type (26 becomes
    // 36) and the mark on the payment must all follow from loading alone.
    screen->view();
    EXPECT_TRUE(scanning);
    EXPECT_EQ(p->merchantTransactionType, 36);
    EXPECT_TRUE(p->isPaymentProcess);
    // Lets work started by loading the view come to an end while the flag and the payment still
    // exist.
    settle();
}

TEST_F(P2bPaymentDetailViewControllerTest, AnArchivedInvoiceIsTitledAndLaidOutAsOne) {
    service().setRoute("v2/merchant/transaction/details", [](const service::Request&) {
        return replyWith("9000", {{"transactionInfo", {{"tovanTransactionId", "INV7003"}, {"tovanTransactionStatus", 20},
                                                       {"amount", 125000}, {"dueDate", "31.12.2026 23:59:00:000"}}},
                                  {"merchantInfo", {{"saleUnitId", "203"}, {"saleUnitName", "Tovan Energi"},
                                                    {"saleUnitType", "6"}}}});
    });
    auto p = payment(16);
    p->transaction->tovanTransactionId = "INV7003";
    p->merchant->saleUnitId = "203";
    // The status is on the payment before the push as well as in the answer, so the screen knows
    // an archived invoice both before and after its details arrive.
    p->transaction->tovanTransactionStatus = 20;
    auto screen = push(p);
    EXPECT_EQ(screen->navigationItem.title, "REMOVE_INVOICE_TEXT");
    const std::string text = driver.screenText();
    EXPECT_NE(text.find("label \"ARCHIVED_ON\""), std::string::npos) << text;
    EXPECT_EQ(text.find("label \"PAYMENT_STATUS_TEXT\""), std::string::npos) << text;
}

// The merchant's web site and the invoice document leave the app for the browser: only web
// addresses do, whatever the merchant or the service says.
TEST_F(P2bPaymentDetailViewControllerTest, OnlyWebAddressesLeaveForTheBrowser) {
    // A reference to the application's own list, so clearing it below forgets the addresses opened
    // so far.
    auto& opened = plat::ui::Application::sharedApplication().openedURLs;
    auto screen = push(payment(8));
    const struct {
        const char* address;
        bool opens;
    } cases[] = {{"https://kaffebar.example", true}, {"http://kaffebar.example/meny", true},
                 {"javascript:alert(1)", false}, {"tel:22334455", false}, {"ftp://kaffebar.example", false},
                 {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        opened.clear();
        screen->transactionBMO->merchant->merchantWebsite = c.address;
        screen->gotoMerchantWebsite();
        // Compares the whole list, so an address that is opened twice fails as well as one that
        // should have stayed closed.
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.address} : std::vector<std::string>{});

        // The same address as the invoice document's secure address.
        const std::string address = c.address;
        service().setRoute("v1/merchant/invoice/geturl", [address](const service::Request&) {
            return replyWith("9000", {{"invoiceInfo", {{"invoiceURL", address}}}});
        });
        service().clearRequestLog();
        opened.clear();
        // The receipt view is used on its own here, without a screen, since loading the invoice
        // needs only the payment set on it.
        auto owned = std::make_shared<PaymentReceptInfoView>(plat::ui::Rect{0, 0, 290, 400});
        auto invoice = payment(16);
        // This address is on the invoice but is not the one to open: the list expected below holds
        // only the address the service answers with.
        invoice->transaction->invoiceURL = "https://faktura.tovan.example/INV7003";
        invoice->transaction->tovanInvoiceId = "INV7003";
        owned->transactionBMO = invoice;
        owned->loadInvoice();
        owned->loadInvoice();  // a second tap while the first is under way sends nothing
        // The flag is up from the tap until the answer has been dealt with; it is what holds back
        // the second call.
        ASSERT_TRUE(test::runMainUntil([&] { return !owned->invoiceSecureURLLoadingInAction; }));
        settle();
        // One request is expected for refused addresses too: the address is known only from the
        // answer, so the refusal comes after the fetch and shows in the opened list alone.
        EXPECT_EQ(requestsTo("v1/merchant/invoice/geturl"), 1u);
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.address} : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace tovan
