#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "merchant/InAppPaymentProcessManager.h"
#include "merchant/InterAppCommunicationManager.h"
#include "merchant/P2bPaymentDetailViewController.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/BankIDValidationViewController.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/D3SecureVerifyViewController.h"
#include "p2p/MerchantTransactionCategory.h"
#include "platform/base/NotificationCenter.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "purchases/MiniStoreReceiptViewController.h"
#include "purchases/P2bPurchaseHistoryViewController.h"
#include "tests/support/BankIdPage.h"
#include "service/world/BankIdCounts.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "shell/AppDelegate.h"
#include "shell/InActivityLogout.h"
#include "shell/ShellScreens.h"
#include "tests/merchant/MerchantServiceFixture.h"
#include "ui/PaymentSourceCardPopOver.h"

namespace tovan {
namespace {

// The payment screen over a home screen, against the local service with a session open. The
// profile holds the world user's default card 5001.
class PaymentScreenTest : public test::MerchantServiceTest {
protected:
    void SetUp() override {
        MerchantServiceTest::SetUp();
        application = std::make_shared<InActivityLogout>();
        auto home = std::make_shared<plat::ui::ViewController>();
        home->storyboardIdentifier = "HomeTabBarController";
        window = installApplication(application, home);
        auto card = std::make_shared<CardInfoBO>();
        card->strCardId = "5001";
        card->isDefaultCard = true;
        card->strExpMonth = "12";
        card->strExpYear = "30";
        CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray = {card};
    }
    void TearDown() override {
        settle();
        window.reset();
        application.reset();
        MerchantServiceTest::TearDown();
    }
    std::shared_ptr<plat::ui::NavigationController> root() {
        return std::dynamic_pointer_cast<plat::ui::NavigationController>(window->rootViewController());
    }
    // A payment of the type for request `id` of the coffee bar, shown as its opener shows it:
    // pushed from the app's lists and direct payments, presented in a navigation of its own
    // for pushes, in-app requests and terminals.
    std::shared_ptr<P2bProcessPaymentViewController> show(int64_t type, const std::string& id = "7001",
                                                          int64_t navigation = 8) {
        auto p = payment(type);
        p->selectedCard.reset();
        p->transaction->tovanTransactionId = id;
        p->merchant->saleUnitName = "Tovan Kaffebar";
        p->enumAplicationNavigation = navigation;
        return show(p);
    }
    std::shared_ptr<P2bProcessPaymentViewController> show(std::shared_ptr<P2BTransactionBMO> p) {
        auto screen = std::make_shared<P2bProcessPaymentViewController>();
        screen->setTransactionInProcess(p);
        const int64_t type = p->merchantTransactionType;
        const bool pushed = (type >= 1 && type <= 3) || (type >= 23 && type <= 25) ||
                            MerchantTransactionCategory::initiatePaymentP2BRequestFromHomeScreen(type);
        if (pushed) {
            root()->pushViewControllerAnimated(screen, false);
        } else {
            auto inner = plat::ui::NavigationController::initWithRootViewController(screen);
            root()->topViewController()->presentViewControllerAnimatedCompletion(inner, false, nullptr);
        }
        plat::RunLoop::main().drain();
        return screen;
    }
    // Lets the 0.3 s delays run and the requests they start come back.
    void advance(double seconds) {
        plat::Clock::advance(seconds);
        settle();
    }
    // The screen on top of the window: pushed, or inside a presented navigation.
    std::shared_ptr<plat::ui::ViewController> top() {
        std::shared_ptr<plat::ui::ViewController> shown = root();
        while (auto presented = shown->presentedViewController()) shown = presented;
        if (auto nav = std::dynamic_pointer_cast<plat::ui::NavigationController>(shown)) return nav->topViewController();
        return shown;
    }
    std::string topIdentifier() { return top() ? top()->storyboardIdentifier : std::string(); }
    std::vector<std::string> alertMessages() {
        std::vector<std::string> out;
        for (const auto& a : plat::ui::Application::sharedApplication().visibleAlerts())
            if (a->isVisible()) out.push_back(a->alertMessage());
        return out;
    }
    bool answerAlert(const std::string& button) {
        const bool ok = driver.answerAlert(button);
        advance(0.5);
        return ok;
    }
    // The outcome the screen shows (status, title and, when given, the reason), and where a tap
    // on it leads.
    void expectOutcomeLeadingTo(const std::shared_ptr<P2bProcessPaymentViewController>& screen, int64_t status,
                                const std::string& title, const char* reason, const std::string& after) {
        EXPECT_EQ(screen->paymentProcessStatus, status);
        EXPECT_EQ(screen->navigationItem.title, title);
        if (reason) {
            EXPECT_EQ(screen->paymentFailureReason->text(), reason);
        }
        ASSERT_TRUE(driver.tapView(screen->failureButton)) << driver.lastError;
        advance(0.5);
        EXPECT_EQ(topIdentifier(), after);
    }
    void tapPay() {
        ASSERT_TRUE(driver.tap("PAY_NOW_BUTTON_TEXT")) << driver.lastError;
        advance(0.3);
    }

    std::shared_ptr<InActivityLogout> application;
    std::shared_ptr<plat::ui::Window> window;
    plat::ui::Driver driver;
};

TEST_F(PaymentScreenTest, AcceptAndRejectActionsStartByThemselvesAThirdOfASecondAfterLoading) {
    struct Case {
        int64_t type;
        const char* path;  // the request the screen starts by itself, or none
    };
    const Case cases[] = {{4, "v1/payment/p2b/approve"},   {7, "v1/payment/p2b/approve"},
                          {13, "v1/payment/ecomm/approve"}, {18, "v1/payment/invoice/approve"},
                          {5, "v1/payment/p2b/reject"},     {11, "v1/payment/ecomm/reject"},
                          {6, nullptr},                     {9, nullptr},
                          {22, nullptr},                    {27, nullptr}};  // in-store: the terminal leads
    int id = 8100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        service().clearRequestLog();
        auto screen = show(c.type, std::to_string(++id));
        advance(0.29);
        EXPECT_EQ(service().requestCount(), 0u);
        advance(0.01);
        advance(0.3);  // the payment and the rejection are sent 0.3 s after they start
        if (c.path) {
            waitFor([this] { return service().requestCount() == 1; });
            EXPECT_EQ(last().path, c.path);
        } else {
            EXPECT_EQ(service().requestCount(), 0u);
        }
        advance(1);
        root()->dismissViewControllerAnimatedCompletion(false);
        root()->popToRootViewControllerAnimated(false);
        plat::RunLoop::main().drain();
    }
}

// An accept that starts by itself runs the same "already served" test as the pay button.
TEST_F(PaymentScreenTest, AnAutomaticAcceptOfAServedPaymentSendsNothing) {
    for (int64_t type : {4, 13}) {
        SCOPED_TRACE(type);
        service().clearRequestLog();
        auto screen = show(type, std::to_string(8300 + type));
        screen->transactionInProcess->transaction->tovanTransactionStatus = 3;
        advance(0.3);
        advance(0.3);
        EXPECT_EQ(service().requestCount(), 0u);
        EXPECT_EQ(alertMessages(), std::vector<std::string>{"REQUEST_ALREADY_SERVED"});
        ASSERT_TRUE(answerAlert("OK_BUTTON_TEXT"));
        root()->dismissViewControllerAnimatedCompletion(false);
        root()->popToRootViewControllerAnimated(false);
        plat::RunLoop::main().drain();
    }
}

// The card picker goes with its screen. While it is up nothing under it takes a tap (a second
// tap on the card opens no second picker); back closes it and the screen stays; a tab switch
// takes it away with the screen that leaves, and so does the screen leaving by the app's own
// doing: no tab is left under a picker.
TEST_F(PaymentScreenTest, TheCardPickerGoesWithItsScreen) {
    const auto pickers = [this] {
        size_t count = 0;
        const std::function<void(const plat::ui::View&)> walk = [&](const plat::ui::View& v) {
            if (dynamic_cast<const PaymentSourceCardPopOver*>(&v)) ++count;
            for (const auto& child : v.subviews()) walk(*child);
        };
        walk(*window);
        return count;
    };
    // Two tabs, the first a navigation whose screens push the payment.
    auto tabs = std::make_shared<plat::ui::TabBarController>();
    auto purchases = plat::ui::NavigationController::initWithRootViewController(std::make_shared<plat::ui::ViewController>());
    auto people = std::make_shared<plat::ui::ViewController>();
    purchases->tabBarItem()->title = "Purchases";
    people->tabBarItem()->title = "People";
    tabs->setViewControllers({purchases, people});
    root()->topViewController()->presentViewControllerAnimatedCompletion(tabs, false, nullptr);
    plat::RunLoop::main().drain();
    auto p = payment(9);
    p->transaction->tovanTransactionId = "7001";
    auto screen = std::make_shared<P2bProcessPaymentViewController>();
    screen->setTransactionInProcess(p);
    purchases->pushViewControllerAnimated(screen, false);
    advance(0.3);

    const auto openPicker = [&] {
        ASSERT_TRUE(driver.tapView(screen->btnSelectPaymentSource)) << driver.lastError;
        advance(0.3);
        ASSERT_EQ(pickers(), 1u);
    };
    openPicker();
    EXPECT_FALSE(driver.tapView(screen->btnSelectPaymentSource));
    EXPECT_EQ(driver.lastError.key(), "CONSOLE_VIEW_UNDER_POPOVER");
    EXPECT_FALSE(driver.tap("pay"));
    EXPECT_EQ(driver.lastError.key(), "CONSOLE_UNDER_POPOVER");
    EXPECT_EQ(pickers(), 1u) << "no second picker";

    ASSERT_TRUE(driver.back()) << driver.lastError;
    advance(0.3);
    EXPECT_EQ(pickers(), 0u);
    EXPECT_FALSE(screen->popOverPaymentSource);
    EXPECT_EQ(purchases->topViewController(), screen) << "back closed the picker, not the screen";

    // The tab bar lies above the tab's screens: a tab switch is within reach and the picker
    // leaves with the screen.
    openPicker();
    ASSERT_TRUE(driver.tap("People")) << driver.lastError;
    advance(0.3);
    EXPECT_EQ(pickers(), 0u);
    ASSERT_TRUE(driver.tap("Purchases")) << driver.lastError;
    advance(0.3);
    EXPECT_EQ(pickers(), 0u);
    plat::ui::Driver::Element pay;
    pay.view = screen->btnPay;
    EXPECT_FALSE(driver.coveringPopover(pay));

    openPicker();
    purchases->popViewControllerAnimated(true);
    advance(0.5);
    EXPECT_EQ(pickers(), 0u);
    EXPECT_EQ(requestsTo("v1/payment/p2b/approve"), 0u);
}

TEST_F(PaymentScreenTest, PayingApprovesWithTheDefaultCardAndOpensTheReceipt) {
    auto screen = show(9);
    EXPECT_EQ(screen->transactionInProcess->selectedCard->strCardId, "5001");
    EXPECT_EQ(screen->merchantSerialNumber->text(), "#K201 ");
    tapPay();
    waitFor([this] { return requestsTo("v1/payment/p2b/approve") == 1; });
    const auto body = plat::Json::parse(last().body);
    EXPECT_EQ(body["transactionInfo"]["tovanTransactionId"], "7001");
    EXPECT_EQ(last().header("Authorization"), tokenHeader());
    advance(0.3);
    auto receipt = std::dynamic_pointer_cast<P2bPaymentDetailViewController>(top());
    ASSERT_TRUE(receipt) << topIdentifier();
    EXPECT_EQ(receipt->transactionBMO, screen->transactionInProcess);
    EXPECT_TRUE(AppDelegate::sharedDelegate().isRefreshRequiredForPurchaseList);

    // The service holds the request as paid now: a second screen on it sends nothing more.
    auto again = show(9);
    again->transactionInProcess->transaction->tovanTransactionStatus = 3;
    service().clearRequestLog();
    ASSERT_TRUE(driver.tapView(again->btnPay)) << driver.lastError;
    advance(0.3);
    EXPECT_EQ(service().requestCount(), 0u);
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"REQUEST_ALREADY_SERVED"});
}

// The credit card's issuer checks the payment on its page, chosen in the card picker: "Complete"
// pays and the receipt follows; "Cancel" reports a failed check, which the service refuses (the
// failure view, whose tap opens the purchase history), and the request can still be paid.
TEST_F(PaymentScreenTest, WithTheCreditCardTheIssuersPageDecidesThePayment) {
    auto credit = std::make_shared<CardInfoBO>();
    credit->strCardId = service::OperatorWorld::kSecureCardId;
    credit->strCardAliasName = "Kredittkort";
    credit->strCardNumber = "5200XXXXXXXX0007";
    credit->strExpMonth = "12";
    credit->strExpYear = "30";
    CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray.push_back(credit);
    struct Case {
        const char* link;
        const char* id;
        const char* outcome;  // what the authenticate reports
        const char* after;    // the screen on top at the end
    };
    const Case cases[] = {{"Complete", "7001", "true", "P2bPaymentDetailViewController"},
                          {"Cancel", "7002", "false", "P2bPurchaseHistoryViewController"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        service().clearRequestLog();
        auto screen = show(9, c.id);
        ASSERT_TRUE(driver.tapView(screen->btnSelectPaymentSource)) << driver.lastError;
        advance(0.3);
        ASSERT_TRUE(driver.tap("Kredittkort x.xx07")) << driver.lastError << "\n" << driver.screenText();
        advance(0.3);
        EXPECT_EQ(screen->transactionInProcess->selectedCard, credit);
        tapPay();
        waitFor([this] { return requestsTo("v1/payment/p2b/approve") == 1; });
        EXPECT_EQ(plat::Json::parse(requestsAt("v1/payment/p2b/approve")[0].body)["transactionInfo"]["paymentCardId"], credit->strCardId);
        waitFor([this] {
            auto page = std::dynamic_pointer_cast<D3SecureVerifyViewController>(top());
            return page && page->webView && !page->webView->URL().empty() && !page->webView->isLoading();
        });
        auto page = std::dynamic_pointer_cast<D3SecureVerifyViewController>(top());
        ASSERT_TRUE(page) << topIdentifier();
        EXPECT_TRUE(page->isFromMerchnatPaymnet);
        EXPECT_TRUE(page->webView->URL().starts_with(service().rootUrl() + "p2pMobileWebService/pages/3dsecure?transactionId=" +
                                                     c.id + "&secret="))
            << page->webView->URL();
        EXPECT_EQ(requestsTo("v1/payment/p2b/authenticate"), 0u);
        advance(1);  // the person reads the page

        ASSERT_TRUE(driver.tap(c.link)) << driver.lastError;
        waitFor([this] { return requestsTo("v1/payment/p2b/authenticate") == 1; });
        EXPECT_EQ(plat::Json::parse(requestsAt("v1/payment/p2b/authenticate")[0].body)["authenticationInfo"]["3DSecureStatus"], c.outcome);
        EXPECT_EQ(top(), screen) << "the page has gone";
        advance(0.3);
        if (std::string(c.outcome) == "false")
            expectOutcomeLeadingTo(screen, 2, "PAYMENT_FAILED_TEXT", "The card issuer did not confirm the payment", c.after);
        EXPECT_EQ(topIdentifier(), c.after);
        advance(3);  // the overlay fades
        root()->popToRootViewControllerAnimated(false);
        plat::RunLoop::main().drain();
    }

    // The cancelled check left the request pending: the default card pays it without a check.
    service().clearRequestLog();
    show(9, "7002");
    tapPay();
    waitFor([this] { return requestsTo("v1/payment/p2b/approve") == 1; });
    advance(0.3);
    EXPECT_EQ(requestsTo("v1/payment/p2b/authenticate"), 0u);
    EXPECT_EQ(topIdentifier(), "P2bPaymentDetailViewController");
}

TEST_F(PaymentScreenTest, AskedForBankIdThePaymentWaitsAndRunsAgainAfterASuccessfulBankId) {
    service().setCannedReply("v1/payment/p2b/approve", test::merchantReply("9136"));
    auto screen = show(9);
    tapPay();
    waitFor([this] { return requestsTo("v1/payment/p2b/approve") == 1; });
    EXPECT_TRUE(screen->isBankIdRequired);
    EXPECT_FALSE(screen->btnPay->hidden);
    EXPECT_TRUE(screen->paymentFailureView->hidden) << "9136 is no failure";
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"ALERT_REACHED_TRANSACTION_LIMIT_TEXT"});
    ASSERT_TRUE(answerAlert("CANCEL_BUTTON_TEXT"));

    // Paying again asks for BankID instead of sending.
    tapPay();
    EXPECT_EQ(requestsTo("v1/payment/p2b/approve"), 1u);
    ASSERT_TRUE(answerAlert("CANCEL_BUTTON_TEXT"));

    // Paying again, the user chooses BankID and approves on the BankID page; the service
    // confirms the step, the limits are read again and the payment goes on by itself.
    service().clearCannedReply("v1/payment/p2b/approve");
    Utils::setMobileNumberInKeychain(service().world().user().mobileNumber);
    tapPay();
    ASSERT_TRUE(answerAlert("BANKID_SCREEN_TITLE"));
    waitFor([this] {
        auto page = std::dynamic_pointer_cast<BankIDValidationViewController>(top());
        return page && page->webViewBankID && !page->webViewBankID->URL().empty() && !page->webViewBankID->isLoading();
    });
    ASSERT_TRUE(std::dynamic_pointer_cast<BankIDValidationViewController>(top())) << topIdentifier();
    advance(0.5);  // the page's presentation ends
    const size_t limitsBefore = requestsTo("profile/fetchLimits");
    ASSERT_TRUE(test::fillBankIdPage(driver, service().world())) << driver.lastError << "\n" << driver.screenText();
    ASSERT_TRUE(driver.tap("Approve")) << driver.lastError << "\n" << driver.screenText();
    waitFor([this] { return requestsTo("registration/validateBankID") == 1; });
    advance(0.5);
    // The limits are read again and the payment runs again at once, side by side: their
    // requests reach the service in either order.
    waitFor([&] {
        return requestsTo("v1/payment/p2b/approve") == 2 && requestsTo("profile/fetchLimits") >= limitsBefore + 1;
    });
    EXPECT_FALSE(screen->isBankIdRequired);
    EXPECT_EQ(requestsTo("profile/fetchLimits"), limitsBefore + 1);
    advance(0.3);
    EXPECT_TRUE(std::dynamic_pointer_cast<P2bPaymentDetailViewController>(top())) << topIdentifier();
}

// A BankID page that met the cap on pages sent no code and offers only Close: the payment
// waits for BankID again and says, in the service's words, why nothing happened.
TEST_F(PaymentScreenTest, ARefusedBankIdStepSaysWhyAndThePaymentWaits) {
    service().setCannedReply("v1/payment/p2b/approve", test::merchantReply("9136"));
    Utils::setMobileNumberInKeychain(service().world().user().mobileNumber);
    // Her own phone, whose pages of the hour are used up.
    service().world().setRegisteredPhone(service().world().user().mobileNumber, Utils::getSHA512EncryptedKey());
    for (size_t opened = 0; opened < service::BankIdCounts::kPagesPerHour; ++opened)
        service().world().openBankIdPage(Utils::getTokenID(), service().world().user().mobileNumber,
                                         service::OperatorWorld::BankIdStep::StepUp);
    auto screen = show(9);
    tapPay();
    waitFor([this] { return requestsTo("v1/payment/p2b/approve") == 1; });
    ASSERT_TRUE(answerAlert("BANKID_SCREEN_TITLE"));
    waitFor([this] {
        auto page = std::dynamic_pointer_cast<BankIDValidationViewController>(top());
        return page && page->webViewBankID && !page->webViewBankID->URL().empty() && !page->webViewBankID->isLoading();
    });
    advance(0.5);  // the page's presentation ends
    ASSERT_TRUE(driver.tap("close")) << driver.lastError << "\n" << driver.screenText();
    advance(0.5);
    EXPECT_FALSE(std::dynamic_pointer_cast<BankIDValidationViewController>(top())) << topIdentifier();
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"BANK_ID_REFUSED_TEXT"});
    EXPECT_TRUE(screen->isBankIdRequired);
    EXPECT_FALSE(screen->btnPay->hidden);
    EXPECT_EQ(requestsTo("v1/payment/p2b/approve"), 1u);
}

// Where a tap on the failure view leads, by outcome and kind.
TEST_F(PaymentScreenTest, TheFailureViewLeadsOnByOutcomeAndKind) {
    struct Case {
        int64_t type;
        int64_t status;
        const char* after;  // the screen on top after the tap; "" when the screen is closed
    };
    const Case cases[] = {
        {9, 2, "P2bPurchaseHistoryViewController"},  {2, 2, "P2bPurchaseHistoryViewController"},
        {23, 2, "P2bPurchaseHistoryViewController"}, {6, 3, "P2bPaymentDetailViewController"},
        {9, 4, "HomeTabBarController"},              {6, 5, "HomeTabBarController"},
        {9, 0, "P2bProcessPaymentViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " status " + std::to_string(c.status));
        auto screen = show(c.type);
        advance(0.3);
        screen->paymentProcessStatus = c.status;
        screen->processFailurePaymentWithReasonOfError("PAYMENT_FAILED_TEXT", "Nei");
        EXPECT_FALSE(screen->paymentFailureView->hidden);
        EXPECT_TRUE(screen->btnPay->hidden);
        ASSERT_TRUE(driver.tapView(screen->failureButton)) << driver.lastError;
        advance(0.5);
        EXPECT_EQ(topIdentifier(), c.after);
        root()->dismissViewControllerAnimatedCompletion(false);
        root()->popToRootViewControllerAnimated(false);
        plat::RunLoop::main().drain();
    }
}

// The failure view's recognisers sit on the navigation's view: once the screen has left, a tap
// on the screen above leads nowhere, and back on screen the failure view leads on again.
TEST_F(PaymentScreenTest, AFailureViewThatLeftTheScreenTakesNoTapsOfOtherScreens) {
    auto screen = show(2);
    advance(0.3);
    screen->paymentProcessStatus = 2;
    screen->processFailurePaymentWithReasonOfError("PAYMENT_FAILED_TEXT", "Nei");
    screen->processFailurePaymentWithReasonOfError("PAYMENT_FAILED_TEXT", "Nei");
    auto other = std::make_shared<plat::ui::ViewController>();
    other->storyboardIdentifier = "OtherScreen";
    root()->pushViewControllerAnimated(other, false);
    advance(0.5);
    ASSERT_EQ(topIdentifier(), "OtherScreen");
    EXPECT_TRUE(root()->view()->gestureRecognizers().empty());
    ASSERT_TRUE(driver.tapView(other->view())) << driver.lastError;
    advance(0.5);
    EXPECT_EQ(topIdentifier(), "OtherScreen");

    root()->popViewControllerAnimated(false);
    advance(0.5);
    ASSERT_EQ(top(), screen);
    ASSERT_TRUE(driver.tapView(screen->failureButton)) << driver.lastError;
    advance(0.5);
    // The history is given this payment, so it shows the merchant paid and goes back its road.
    auto history = std::dynamic_pointer_cast<P2bPurchaseHistoryViewController>(top());
    ASSERT_TRUE(history) << topIdentifier();
    EXPECT_EQ(history->objMerchantTransactionHistory, screen->transactionInProcess);
    EXPECT_FALSE(history->merchantBusinessNameLable->text().empty());
}

// A paid mini-store order opens its receipt page with the receipt's address, the order and the
// style of a page opened from the payment's result.
TEST_F(PaymentScreenTest, APaidMiniStoreOrderOpensItsReceiptPage) {
    const std::string receiptUrl = "https://minibutikken.example/receipt/7001";
    service().setCannedReply("v1/payment/ministore/approve",
                             service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}}, {"result", plat::Json::object()}}));
    service().setCannedReply("v2/merchant/transaction/details",
                             service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}},
                                                   {"result", {{"transactionInfo", {{"tovanTransactionId", "7001"},
                                                                                   {"zudodedReceiptUrl", receiptUrl}}}}}}));
    auto screen = show(23);
    advance(0.3);
    screen->transactionInProcess->selectedCard = CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray.at(0);
    tapPay();
    waitFor([this] { return requestsTo("v1/payment/ministore/approve") == 1; });
    advance(0.3);
    waitFor([this] { return requestsTo("v2/merchant/transaction/details") == 1; });
    advance(0.5);
    auto receipt = std::dynamic_pointer_cast<MiniStoreReceiptViewController>(top());
    ASSERT_TRUE(receipt) << topIdentifier();
    EXPECT_EQ(receipt->URLToLoad, receiptUrl);
    EXPECT_EQ(receipt->miniStoreTransaction, screen->transactionInProcess);
    EXPECT_EQ(receipt->miniStorePresentationStyle, 1);
}

TEST_F(PaymentScreenTest, AFailedPaymentShowsTheServicesReasonAndAnInAppRequestIsAnsweredOnce) {
    auto& request = InAppPaymentProcessManager::sharedManager();
    inAppRequest();
    request.fallbackUrlString = service::kInAppMerchantFallbackUrl;
    InterAppCommunicationManager::sharedManager().handleOpenUrl("");  // a live request to answer
    plat::ui::Application::sharedApplication().openedURLs.clear();
    if (auto alert = AppDelegate::sharedDelegate().sharedAlertView()) alert->dismissWithClickedButtonIndexAnimated(-1, false);
    inAppRequest();
    request.fallbackUrlString = service::kInAppMerchantFallbackUrl;
    service().setCannedReply("v1/payment/inapp/approve", test::merchantReply("6010", "Avvist av banken"));
    auto screen = show(22);
    tapPay();
    waitFor([this] { return requestsTo("v1/payment/inapp/approve") == 1; });
    EXPECT_EQ(screen->paymentProcessStatus, 2);
    EXPECT_EQ(screen->paymentFailureReason->text(), "Avvist av banken");
    EXPECT_EQ(screen->navigationItem.title, "PAYMENT_FAILED_TEXT");
    ASSERT_TRUE(driver.tapView(screen->failureButton)) << driver.lastError;
    advance(0.5);
    // A late time-out of the same request reaches nobody.
    plat::NotificationCenter::defaultCenter().post("timeOut");
    const auto& opened = plat::ui::Application::sharedApplication().openedURLs;
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind(std::string(service::kInAppMerchantFallbackUrl) + "%3Fstatus%3D403", 0), 0u) << opened[0];
}

// "Payment failed" never stands alone: a refusal shows the service's message or the text of its
// code, a payment that got no answer says why (a failure found on the phone, whose tap leads back).
TEST_F(PaymentScreenTest, AFailedPaymentSaysWhy) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int64_t status;
        const char* reason;
    };
    const Case cases[] = {
        {"refused with a message",
         [this] {
             service().setCannedReply("v1/payment/p2b/approve", test::merchantReply("6010", "Avvist av banken"));
         },
         2, "Avvist av banken"},
        {"refused without a message",
         [this] { service().setCannedReply("v1/payment/p2b/approve", test::merchantReply("8017")); }, 2,
         "ERROR_CODE_8017"},
        {"network off", [] { plat::net::Reachability::setReachable(false); }, 5, "CE_1234"},
        {"service gone", [this] { service().stop(); }, 5, "CE_1004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        auto screen = show(9);
        advance(0.3);
        c.arrange();
        tapPay();
        waitFor([&] { return !screen->paymentFailureView->hidden; });
        EXPECT_EQ(screen->navigationItem.title, "PAYMENT_FAILED_TEXT");
        EXPECT_EQ(screen->paymentProcessStatus, c.status);
        EXPECT_EQ(screen->paymentFailureReason->text(), c.reason);
        EXPECT_FALSE(screen->paymentFailureReason->hidden);
    }
}

TEST_F(PaymentScreenTest, TheCardTestRefusesExpiredCardsAndForASchedulePreDueMonthCards) {
    struct Case {
        bool expired;
        bool scheduled;
        const char* year;
        const char* month;
        const char* dueDate;
        bool accepted;
    };
    const Case cases[] = {
        {true, false, "30", "12", "15.06.2027 - 12:00", false},   // expired: always refused
        {false, false, "19", "01", "15.06.2027 - 12:00", true},   // not scheduled: only the flag counts
        {false, true, "27", "06", "15.06.2027 - 12:00", true},    // expires in the due month
        {false, true, "27", "05", "15.06.2027 - 12:00", false},   // the month before
        {false, true, "19", "12", "15.01.2020 - 12:00", false},   // an earlier year
        {false, true, "21", "01", "15.12.2020 - 12:00", true},    // a later year, any month
        {false, true, "30", "12", "", false},                     // no due date: every card refused
        {false, true, "30", "12", "31.02.2027", false},           // an unreadable due date counts as none
    };
    auto screen = show(19);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.year) + "/" + c.month + " due " + c.dueDate);
        auto card = std::make_shared<CardInfoBO>();
        card->strCardId = "5009";
        card->isCardExpired = c.expired;
        card->strExpYear = c.year;
        card->strExpMonth = c.month;
        screen->transactionInProcess->selectedCard.reset();
        screen->transactionInProcess->transaction->dueDate = c.dueDate;
        screen->isPaymentScheduled = c.scheduled;
        EXPECT_EQ(screen->isPossibleToMakeCurrentTransactionFromSelectedCard(card), c.accepted);
        EXPECT_EQ(screen->transactionInProcess->selectedCard == card, c.accepted);
        EXPECT_EQ(alertMessages().empty(), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(*screen->btnPay->titleForState(plat::ui::ControlState::Normal), "PAY_NOW_BUTTON_TEXT");
            ASSERT_TRUE(answerAlert("KEYPAD_OK_BUTTON_TEXT"));
        }
    }
}

TEST_F(PaymentScreenTest, InvoiceDueStates) {
    struct Case {
        const char* dueIn;
        int32_t status;
        const char* dueText;  // what the due line shows
        bool switchShown;
        bool payHidden;
        const char* title;
    };
    const Case cases[] = {
        {"0", 5, "TODAY", false, false, "CONFIRM_INVOICE"},
        {"-1", 5, " 1 day OVER_DUE    ", false, false, "CONFIRM_INVOICE"},
        {"-2", 5, " 2 days OVER_DUE    ", false, false, "CONFIRM_INVOICE"},
        {"-40", 21, " EXPIRED 20.11.2026     ", false, true, "EXPIRED_INVOICE"},
        {"", 21, "", false, true, "EXPIRED_INVOICE"},
        {"12", 5, "", true, false, "CONFIRM_INVOICE"},
        {"12", 22, "20.11.2026", false, true, "PAYMENT_APPROVED_HEADER"},
        {"0", 22, "20.11.2026", false, true, "PAYMENT_APPROVED_HEADER"},
        {"-3", 22, " 3 days OVER_DUE    ", false, false, "CONFIRM_INVOICE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("due in ") + c.dueIn + " status " + std::to_string(c.status));
        auto p = payment(19);
        p->transaction->tovanInvoiceId = "INV7003";
        p->transaction->dueIn = c.dueIn;
        p->transaction->dueDate = "20.11.2026 - 23:59";
        p->transaction->tovanTransactionStatus = c.status;
        auto screen = show(p);
        EXPECT_EQ(screen->dueDateValue->text(), c.dueText);
        EXPECT_EQ(!screen->scheduleDueDateSwitch->hidden, c.switchShown);
        EXPECT_EQ(screen->btnPay->hidden, c.payHidden);
        EXPECT_EQ(screen->expireInvoiceText->hidden, c.status != 21);
        EXPECT_EQ(screen->navigationItem.title, c.title);
        root()->popToRootViewControllerAnimated(false);
        plat::RunLoop::main().drain();
    }
}

TEST_F(PaymentScreenTest, ASchedulePaysOnTheDueDateAndLeaves) {
    auto p = payment(19);
    p->transaction->tovanInvoiceId = "INV7003";
    p->transaction->dueIn = "12";
    p->transaction->dueDate = "20.12.2029 - 23:59";
    auto screen = show(p);
    ASSERT_TRUE(driver.tapView(screen->scheduleDueDateSwitch)) << driver.lastError;
    EXPECT_TRUE(screen->isPaymentScheduled);
    EXPECT_EQ(*screen->btnPay->titleForState(plat::ui::ControlState::Normal), "PAY_BUTTON_TEXT");
    ASSERT_TRUE(driver.tapView(screen->btnPay)) << driver.lastError;
    waitFor([this] { return requestsTo("v1/payment/invoice/schedulePayment") == 1; });
    advance(0.5);
    EXPECT_EQ(requestsTo("v1/payment/invoice/approve"), 0u);
    EXPECT_EQ(topIdentifier(), "HomeTabBarController");
}

// Only web addresses of the invoice document are opened; a second tap while the first fetch
// runs sends nothing.
TEST_F(PaymentScreenTest, TheInvoiceDocumentOpensOnlyAsAWebAddress) {
    for (const char* url : {"https://faktura.tovan.example/secure/1", "HTTP://faktura.tovan.example/x"})
        EXPECT_TRUE(P2bProcessPaymentViewController::isWebAddress(url)) << url;
    for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "tovan://pay", "https:///x", "https:x",
                            "https://a b", "tel:4712345678", ""})
        EXPECT_FALSE(P2bProcessPaymentViewController::isWebAddress(url)) << url;

    auto& application = plat::ui::Application::sharedApplication();
    application.openableSchemes = {"https", "javascript"};
    struct Case {
        std::string answered;
        bool opened;
    };
    for (const Case& c : {Case{"javascript:alert(1)", false}, Case{"https://faktura.tovan.example/doc", true}}) {
        SCOPED_TRACE(c.answered);
        service().setCannedReply("v1/merchant/invoice/geturl",
                                 service::Reply::json({{"responseInfo", {{"responseCode", "9000"}}},
                                                       {"result", {{"invoiceInfo", {{"invoiceURL", c.answered}}}}}}));
        application.openedURLs.clear();
        service().clearRequestLog();
        auto p = payment(19);
        p->transaction->tovanInvoiceId = "INV7003";
        p->transaction->invoiceURL = "https://faktura.tovan.example/INV7003";
        auto screen = show(p);
        screen->loadInvoiceDetail();
        screen->loadInvoiceDetail();
        waitFor([&screen] { return !screen->invoiceSecureURLLoadingInAction; });
        EXPECT_EQ(requestsTo("v1/merchant/invoice/geturl"), 1u);
        EXPECT_EQ(application.openedURLs, c.opened ? std::vector<std::string>{c.answered} : std::vector<std::string>{});
        root()->popToRootViewControllerAnimated(false);
    }
}

TEST_F(PaymentScreenTest, DecliningAsksFirstAndThenRejectsRemovesOrCancels) {
    // Rejecting a request: "close" changes nothing; confirming rejects and the tap on the
    // outcome opens the receipt.
    auto screen = show(6);
    advance(0.3);
    ASSERT_TRUE(driver.tap("CANCEL_BUTTON_TEXT")) << driver.lastError;
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"REJECT_PAYMENT_REQUEST_SUBTITLE"});
    ASSERT_TRUE(answerAlert("CLOSE_BUTTON_TEXT"));
    advance(0.3);
    EXPECT_EQ(service().requestCount(), 0u);
    ASSERT_TRUE(driver.tap("CANCEL_BUTTON_TEXT")) << driver.lastError;
    ASSERT_TRUE(answerAlert("REJECT_TEXT"));
    advance(0.3);
    waitFor([this] { return requestsTo("v1/payment/p2b/reject") == 1; });
    expectOutcomeLeadingTo(screen, 3, "PAYMENT_REQUEST_REJECTED_TEXT", nullptr, "P2bPaymentDetailViewController");
    root()->dismissViewControllerAnimatedCompletion(false);
    plat::RunLoop::main().drain();

    // Removing an invoice from the due list archives it and pops the screen.
    auto p = payment(19);
    p->transaction->tovanInvoiceId = "INV7003";
    show(p);
    ASSERT_TRUE(driver.tap("REMOVE_TEXT")) << driver.lastError;
    ASSERT_TRUE(answerAlert("REMOVE_CONFIRM"));
    advance(0.3);
    waitFor([this] { return requestsTo("v1/payment/invoice/archive") == 1; });
    advance(0.5);
    EXPECT_EQ(topIdentifier(), "HomeTabBarController");

    // Cancelling an in-app payment answers the shop once, with 202.
    inAppRequest();
    InAppPaymentProcessManager::sharedManager().fallbackUrlString = service::kInAppMerchantFallbackUrl;
    InterAppCommunicationManager::sharedManager().handleOpenUrl("");
    if (auto alert = AppDelegate::sharedDelegate().sharedAlertView()) alert->dismissWithClickedButtonIndexAnimated(-1, false);
    inAppRequest();
    InAppPaymentProcessManager::sharedManager().fallbackUrlString = service::kInAppMerchantFallbackUrl;
    auto& opened = plat::ui::Application::sharedApplication().openedURLs;
    opened.clear();
    show(22);
    ASSERT_TRUE(driver.tap("CANCEL_BUTTON_TEXT")) << driver.lastError;
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"IN_APP_PAYMENT_CANCEL_MESSAGE_TEXT"});
    ASSERT_TRUE(answerAlert("YES_TEXT"));
    advance(0.5);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind(std::string(service::kInAppMerchantFallbackUrl) + "%3Fstatus%3D202", 0), 0u) << opened[0];
}

// The decline roads not taken above: a rejection the service refuses, the in-store cancel
// (answered by the in-store coordinator even without a terminal) and the mini-store cancel.
TEST_F(PaymentScreenTest, ARefusedRejectionAndTheInStoreAndMiniStoreCancelsEndWhereTheyShould) {
    service().setCannedReply("v1/payment/p2b/reject", test::merchantReply("6010", "Nei"));
    auto screen = show(6);
    advance(0.3);
    ASSERT_TRUE(driver.tap("CANCEL_BUTTON_TEXT")) << driver.lastError;
    ASSERT_TRUE(answerAlert("REJECT_TEXT"));
    advance(0.3);
    waitFor([this] { return requestsTo("v1/payment/p2b/reject") == 1; });
    expectOutcomeLeadingTo(screen, 4, "PAYMENT_REQUEST_REJECTED_TEXT", "Nei", "HomeTabBarController");

    // In store: "no" keeps the payment; "yes" cancels it as the user's, and the tap on the
    // outcome opens the purchase history of the shop.
    screen = show(27);
    advance(0.3);
    ASSERT_TRUE(driver.tap("CANCEL_BUTTON_TEXT")) << driver.lastError;
    EXPECT_EQ(alertMessages(), std::vector<std::string>{"INSTORE_CANCEL_PAYMENT_TEXT"});
    ASSERT_TRUE(answerAlert("NO_TEXT"));
    EXPECT_EQ(screen->transactionInProcess->merchantTransactionType, 27);
    ASSERT_TRUE(driver.tap("CANCEL_BUTTON_TEXT")) << driver.lastError;
    ASSERT_TRUE(answerAlert("YES_TEXT"));
    EXPECT_EQ(screen->transactionInProcess->merchantTransactionType, 34);
    expectOutcomeLeadingTo(screen, 4, "PAYMENT_FAILED_TEXT", "PAYMENT_CANCELBYUSER_TEXT",
                           "P2bPurchaseHistoryViewController");
    root()->dismissViewControllerAnimatedCompletion(false);
    plat::RunLoop::main().drain();

    // A mini-store order shown over the store: cancel asks nothing and closes it.
    auto order = payment(23);
    order->merchant->saleUnitName = "Minibutikken";
    auto mini = std::make_shared<P2bProcessPaymentViewController>();
    mini->setTransactionInProcess(order);
    root()->topViewController()->presentViewControllerAnimatedCompletion(
        plat::ui::NavigationController::initWithRootViewController(mini), false, nullptr);
    advance(0.5);
    service().clearRequestLog();
    ASSERT_TRUE(driver.tap("CANCEL_BUTTON_TEXT")) << driver.lastError;
    advance(0.5);
    EXPECT_TRUE(alertMessages().empty());
    EXPECT_EQ(topIdentifier(), "HomeTabBarController");
    EXPECT_EQ(service().requestCount(), 0u);
}

}  // namespace
}  // namespace tovan
