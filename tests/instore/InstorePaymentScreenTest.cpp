#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/GetConfigParametersParser.h"
#include "core/store/UtilsKeychain.h"
#include "instore/InStoreWrapper.h"
#include "instore/terminal/TKFacadeMock.h"
#include "merchant/P2bPaymentDetailViewController.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "onboarding/CardInfoBO.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/D3SecureVerifyViewController.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/InActivityLogout.h"
#include "shell/ShellScreens.h"
#include "tests/merchant/MerchantServiceFixture.h"
#include "tests/support/ReportedTerminalStatuses.h"
#include "ui/LazypicView.h"
#include "ui/PaymentProgressView.h"

namespace tovan {
namespace {

constexpr const char* kScreenDetailsPath = "v1/payment/request/details";
constexpr const char* kScreenApprovePath = "v1/payment/instore/terminal/approve";
constexpr const char* kScreenAuthenticatePath = "v1/payment/instore/terminal/authenticate";
constexpr const char* kScreenUpdatePath = "v1/payment/instore/terminal/updatetransaction";

// The payment screen of a shop's terminal, with the app active and the user logged in: the
// coordinator and its terminal adapter as the app makes them, the terminal simulated, the
// merchant service on loopback. The service holds the terminal's transaction "1234" as Tovan
// Kaffebar's terminal opens it for the logged-in user: 99 kr, pending.
class InstoreScreenTest : public test::MerchantServiceTest {
protected:
    void SetUp() override {
        MerchantServiceTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(service::openInstoreTransaction({"K201", "Tovan Kaffebar",
                                                   service::OperatorWorld::aliasProfileId(service().world().user()),
                                                   9900, "1234"}),
                  "1234");
        application = std::make_shared<InActivityLogout>();
        auto home = std::make_shared<plat::ui::ViewController>();
        home->storyboardIdentifier = "HomeTabBarController";
        window = installApplication(application, home);
        auto card = std::make_shared<CardInfoBO>();
        card->strCardId = "5001";
        card->isDefaultCard = true;
        card->strExpMonth = "12";
        card->strExpYear = "30";
        auto credit = std::make_shared<CardInfoBO>();
        credit->strCardId = service::OperatorWorld::kSecureCardId;
        credit->strCardAliasName = "Kredittkort";
        credit->strCardNumber = "5200XXXXXXXX0007";
        credit->strExpMonth = "12";
        credit->strExpYear = "30";
        CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray = {card, credit};

        plat::UserDefaults::standard().setObject("InstorePayValue", "1");
        Utils::setAliasProfileIdKeychain("alias-5");
        // Active without the delegate's own start-up, which would replace the home screen.
        application->delegate.reset();
        application->becomeActive();
        application->delegate = AppDelegate::sharedDelegatePointer();
        AppDelegate::sharedDelegate().isUserLogin = true;
        AppDelegate::sharedDelegate().isBlueToothOn = true;
        // The first detection makes the adapter and its facade; the simulated one takes its place.
        InStoreWrapper::instance().startActiveScan();
        facade = TKFacadeMock::initWithConfig(TKConfig::configWithVendorInfo(TKVendorInfo::fromSettings()));
        TKFacade::setSharedInstance(facade);
        reported = std::make_unique<test::ReportedTerminalStatuses>();
    }
    void TearDown() override {
        reported.reset();
        settle();
        InStoreWrapper::setInstance(nullptr);
        TKFacade::setSharedInstance(nullptr);
        facade.reset();
        window.reset();
        application.reset();
        MerchantServiceTest::TearDown();
    }

    void advance(double seconds) {
        plat::Clock::advance(seconds);
        settle();
    }
    std::shared_ptr<plat::ui::ViewController> top() {
        std::shared_ptr<plat::ui::ViewController> shown = window->rootViewController();
        while (auto presented = shown->presentedViewController()) shown = presented;
        if (auto nav = std::dynamic_pointer_cast<plat::ui::NavigationController>(shown)) return nav->topViewController();
        return shown;
    }
    std::string topIdentifier() { return top() ? top()->storyboardIdentifier : std::string(); }
    std::shared_ptr<P2BTransactionBMO> pending() { return AppDelegate::sharedDelegate().objExternalPaymentRequest; }

    // The phone is held to the terminal: detected after 1 s, connected 1 s later, and the
    // screen opens waiting for the amount.
    std::shared_ptr<P2bProcessPaymentViewController> connect(std::shared_ptr<TKMockScenario> scenario) {
        facade->setScenario(std::move(scenario));
        InStoreWrapper::instance().startActiveScan();
        advance(2.0);
        advance(0.5);  // the presentation
        return std::dynamic_pointer_cast<P2bProcessPaymentViewController>(top());
    }
    // The terminal's amount, 1 s after the connection, and the service's details of it.
    void amountArrives() {
        advance(1.0);
        waitFor([this] { return requestsTo(kScreenDetailsPath) == 1; });
        advance(0.0);
    }
    static std::shared_ptr<TKMockScenario> scenario(double cancelAfter = 0) {
        auto s = TKMockScenario::createScenarioWithType(1);
        s->terminalCancelledTransactionDelay = cancelAfter;
        return s;
    }
    std::vector<plat::Json> updates() {
        std::vector<plat::Json> out;
        for (const auto& r : requestsAt(kScreenUpdatePath)) out.push_back(plat::Json::parse(r.body)["transactionInfo"]);
        return out;
    }
    void expectFailure(const std::shared_ptr<P2bProcessPaymentViewController>& screen, const std::string& reason) {
        EXPECT_FALSE(screen->paymentFailureView->hidden);
        EXPECT_EQ(screen->navigationItem.title, "PAYMENT_FAILED_TEXT");
        EXPECT_EQ(screen->paymentFailureReason->text(), reason);
        EXPECT_TRUE(screen->btnPay->hidden);
        EXPECT_FALSE(screen->timeOutInstore);
    }
    // The screen's time-out with the configuration the service's reply would give.
    void timesOutAfter(const std::string& configuration, double seconds) {
        GetConfigParametersParser parser;
        parser.parseJSONResponse(configuration);
        service().setCannedReply(kScreenUpdatePath, test::merchantReply("9000"));
        auto screen = connect(scenario());
        ASSERT_TRUE(screen) << topIdentifier();
        amountArrives();
        ASSERT_EQ(pending()->merchantTransactionType, 27);
        advance(seconds - 0.5);
        EXPECT_EQ(pending()->merchantTransactionType, 27);
        EXPECT_TRUE(screen->paymentFailureView->hidden);
        EXPECT_TRUE(requestsAt(kScreenUpdatePath).empty());
        advance(0.5);
        EXPECT_EQ(pending()->merchantTransactionType, 30);
        EXPECT_TRUE(screen->isInstoreTransactionTimeOut);
        expectFailure(screen, "ECR_TIMEOUT_TEXT");
        waitFor([this] { return requestsTo(kScreenUpdatePath) == 1; });
        EXPECT_EQ(updates()[0]["updateFor"], "TOVAN_TIMEOUT");
        EXPECT_EQ(updates()[0]["tovanTransactionId"], "1234");
        EXPECT_EQ(reported->statuses, (std::vector<int64_t>{7})) << "the terminal is declined";
        EXPECT_EQ(screen->paymentProcessStatus, 2);
    }

    std::shared_ptr<InActivityLogout> application;
    std::shared_ptr<plat::ui::Window> window;
    std::shared_ptr<TKFacadeMock> facade;
    std::unique_ptr<test::ReportedTerminalStatuses> reported;
    plat::ui::Driver driver;
};

// Connected, the screen waits for the amount with the dots; the amount turns it into the
// payment with the pay button and starts the time-out.
TEST_F(InstoreScreenTest, TheScreenWaitsForTheAmountAndThenOffersThePayment) {
    auto screen = connect(scenario());
    ASSERT_TRUE(screen) << topIdentifier();
    EXPECT_EQ(screen->transactionInProcess, pending());
    EXPECT_EQ(pending()->merchantTransactionType, 29);
    EXPECT_TRUE(screen->btnPay->hidden);
    EXPECT_TRUE(screen->viewPaymentSource->hidden);
    EXPECT_TRUE(screen->failureImage->hidden);
    EXPECT_FALSE(screen->paymentFailureView->hidden);
    EXPECT_FALSE(screen->dotAminationView->hidden);
    EXPECT_TRUE(screen->dotAminationView->progressTimer);
    EXPECT_EQ(screen->paymentFailureReason->text(), "WAIT_FOR_AMOUNT_TEXT..");
    EXPECT_EQ(screen->paymentFailureReason->textColor, plat::ui::Color::rgb255(89, 90, 91));
    EXPECT_TRUE(screen->merchantImage->hidden);
    EXPECT_EQ(screen->merchantName->text(), "CONNECTED_TO_TERMINAL_TEXT");
    EXPECT_EQ(screen->merchantSerialNumber->text(), "");
    EXPECT_EQ(screen->transacationAmount->text(), "") << "no amount before the cashier keys it";
    EXPECT_FALSE(screen->timeOutInstore);

    amountArrives();
    EXPECT_EQ(plat::Json::parse(requestsAt(kScreenDetailsPath)[0].body)["transactionInfo"]["tovanTransactionId"], "1234");
    EXPECT_EQ(top(), screen) << "the same screen shows the amount";
    EXPECT_EQ(pending()->merchantTransactionType, 27);
    EXPECT_TRUE(screen->paymentFailureView->hidden);
    EXPECT_FALSE(screen->dotAminationView->progressTimer);
    EXPECT_FALSE(screen->btnPay->hidden);
    EXPECT_FALSE(screen->viewPaymentSource->hidden);
    EXPECT_EQ(screen->navigationItem.title, "CONFIRM_PAYMENT");
    EXPECT_EQ(screen->merchantName->text(), "Tovan Kaffebar");
    EXPECT_EQ(screen->transacationAmount->text(), "Kr 99,00") << "the service's amount";
    EXPECT_TRUE(screen->timeOutInstore);
    EXPECT_TRUE(reported->statuses.empty());
}

// Nothing configured: 120 s. Configured minutes: that many times 60 s. Either way the payment
// fails as the app's time-out, the service hears "TOVAN_TIMEOUT" and the terminal a decline.
TEST_F(InstoreScreenTest, WithoutAConfiguredTimeOutThePaymentTimesOutAfter120Seconds) {
    timesOutAfter(R"({"errorCode":"9000"})", 120);
}
TEST_F(InstoreScreenTest, AConfiguredTimeOutCountsInMinutes) {
    timesOutAfter(R"({"errorCode":"9000","timeOutConfigParam":{"INSTORE":3}})", 180);
}

// The terminal ends the payment before its amount came: the screen fails with the terminal's
// reason and, with no transaction yet, tells the service nothing.
TEST_F(InstoreScreenTest, ATerminalThatDropsTheLinkBeforeTheAmountFailsTheWaitingScreen) {
    auto down = TKMockScenario::createScenarioWithType(3);  // disconnects with reason 3
    auto screen = connect(down);
    ASSERT_TRUE(screen) << topIdentifier();
    advance(1.0);
    EXPECT_EQ(pending()->merchantTransactionType, 31);
    EXPECT_EQ(pending()->instoreTransactionCancelReason, 6u);
    expectFailure(screen, "ECR_CONNECTION_LOST_TEXT");
    EXPECT_FALSE(screen->dotAminationView->progressTimer);
    EXPECT_EQ(screen->paymentProcessStatus, 5);
    EXPECT_TRUE(requestsAt(kScreenDetailsPath).empty());
    EXPECT_TRUE(requestsAt(kScreenUpdatePath).empty());
}

// The terminal cancels while the amount waits for the user: the screen fails with the
// terminal's reason, the service is told, the terminal is not answered; once the phone has
// answered, a late cancel changes nothing.
TEST_F(InstoreScreenTest, ATerminalCancelFailsTheOfferedPaymentButNotAnAnsweredOne) {
    service().setCannedReply(kScreenUpdatePath, test::merchantReply("9000"));
    auto screen = connect(scenario(5.0));
    ASSERT_TRUE(screen) << topIdentifier();
    amountArrives();
    advance(5.0);
    EXPECT_EQ(pending()->merchantTransactionType, 31);
    expectFailure(screen, "PAYMENT_CANCELLED_TEXT");
    waitFor([this] { return requestsTo(kScreenUpdatePath) == 1; });
    EXPECT_EQ(updates()[0]["updateFor"], "ECR_CANCEL");
    EXPECT_EQ(screen->paymentProcessStatus, 2);
    EXPECT_TRUE(reported->statuses.empty());
    EXPECT_EQ(requestsTo(kScreenApprovePath), 0u);
}

TEST_F(InstoreScreenTest, ATerminalCancelAfterThePhoneAnsweredKeepsThePayment) {
    auto late = scenario(2.0);
    late->reportTransactionDelay = 5.0;  // the terminal ends its session well after the cancel
    auto screen = connect(late);
    ASSERT_TRUE(screen) << topIdentifier();
    amountArrives();
    ASSERT_TRUE(driver.tap("PAY_NOW_BUTTON_TEXT")) << driver.lastError;
    advance(0.3);
    waitFor([this] { return requestsTo(kScreenApprovePath) == 1; });
    EXPECT_EQ(plat::Json::parse(requestsAt(kScreenApprovePath)[0].body)["transactionInfo"]["paymentCardId"], "5001");
    EXPECT_EQ(pending()->merchantTransactionType, 32);
    EXPECT_EQ(reported->statuses, (std::vector<int64_t>{1}));
    advance(2.0);  // the cancel comes
    EXPECT_EQ(pending()->merchantTransactionType, 36) << "approved, and the receipt has shown it";
    EXPECT_TRUE(requestsAt(kScreenUpdatePath).empty());
    EXPECT_TRUE(std::dynamic_pointer_cast<P2bPaymentDetailViewController>(top())) << topIdentifier();
}

// The terminal sends another transaction while the service approves the first: the service's
// yes belongs to the first, so the terminal hears nothing for the second and the screen shows
// no receipt.
TEST_F(InstoreScreenTest, AnApprovalIsNotAnsweredToAnotherTransactionOfTheTerminal) {
    auto screen = connect(scenario());
    ASSERT_TRUE(screen) << topIdentifier();
    amountArrives();
    ASSERT_EQ(pending()->merchantTransactionType, 27);
    // The approve is held at the service until the second transaction has come.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false, open = false;
        void release() {
            std::lock_guard lock(mutex);
            open = true;
            changed.notify_all();
        }
    };
    auto gate = std::make_shared<Gate>();
    struct Opener {
        std::shared_ptr<Gate> gate;
        ~Opener() { gate->release(); }
    } opener{gate};
    service().setRoute(kScreenApprovePath, [gate](const service::Request&) {
        std::unique_lock lock(gate->mutex);
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->open; });
        return test::merchantReply("9000");
    });
    service().setCannedReply(kScreenDetailsPath, test::merchantReply("6010", "Ukjent betaling"));
    ASSERT_TRUE(driver.tap("PAY_NOW_BUTTON_TEXT")) << driver.lastError;
    plat::Clock::advance(0.3);
    ASSERT_TRUE(test::runMainUntil([&] {
        std::lock_guard lock(gate->mutex);
        return gate->entered;
    }));
    auto session = facade->currentSession();
    ASSERT_TRUE(session);
    session->terminalClientDidReceiveTransaction(*session->terminalClient(),
                                                 std::make_shared<TKTransaction>("5678", 0, "merchant1", "S", 4500, "NOK"));
    gate->release();
    waitFor([this] { return requestsTo(kScreenDetailsPath) == 2; });
    advance(1.0);
    EXPECT_TRUE(reported->statuses.empty()) << "the second transaction was never approved";
    ASSERT_TRUE(pending());
    EXPECT_NE(pending()->merchantTransactionType, 32);
    EXPECT_FALSE(std::dynamic_pointer_cast<P2bPaymentDetailViewController>(top())) << topIdentifier();
}

// The service cannot give the amount's details, or answers without the transaction (which would
// leave the terminal's cents to be shown as kroner): the screen fails with a message and offers
// no pay button, and a tap leads to the purchase history.
struct DetailsReplyCase {
    const char* name;
    plat::Json reply;
    const char* reason;
};
void PrintTo(const DetailsReplyCase& c, std::ostream* out) { *out << c.name; }

class InstoreDetailsReplyTest : public InstoreScreenTest, public ::testing::WithParamInterface<DetailsReplyCase> {};

TEST_P(InstoreDetailsReplyTest, AFailedOrEmptyDetailsReplyFailsTheScreen) {
    service().setCannedReply(kScreenDetailsPath, service::Reply::json(GetParam().reply));
    auto screen = connect(scenario());
    ASSERT_TRUE(screen) << topIdentifier();
    amountArrives();
    EXPECT_EQ(pending()->merchantTransactionType, 30);
    expectFailure(screen, GetParam().reason);
    EXPECT_EQ(screen->transacationAmount->text(), "") << "no amount but the service's";
    EXPECT_EQ(screen->paymentProcessStatus, 2);
    ASSERT_TRUE(driver.tapView(screen->failureButton)) << driver.lastError;
    advance(0.5);
    EXPECT_EQ(topIdentifier(), "P2bPurchaseHistoryViewController");
    EXPECT_EQ(requestsTo(kScreenApprovePath), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, InstoreDetailsReplyTest,
    ::testing::Values(
        DetailsReplyCase{"refused",
                         {{"responseInfo", {{"responseCode", "6010"}, {"responseMessage", "Ukjent betaling"}}},
                          {"result", plat::Json::object()}},
                         "Ukjent betaling"},
        DetailsReplyCase{"withoutResult", {{"responseInfo", {{"responseCode", "9000"}}}}, "CE_999"},
        DetailsReplyCase{"merchantOnly",
                         {{"responseInfo", {{"responseCode", "9000"}}},
                          {"result", {{"merchantInfo", {{"saleUnitName", "Tovan Kaffebar"}}}}}},
                         "CE_999"},
        DetailsReplyCase{"transactionWithoutAmount",
                         {{"responseInfo", {{"responseCode", "9000"}}},
                          {"result", {{"transactionInfo", {{"tovanTransactionId", "1234"}}}}}},
                         "CE_999"}),
    [](const ::testing::TestParamInfo<DetailsReplyCase>& info) { return std::string(info.param.name); });

// A screen opened on a pending payment shows it by its state (no terminal connected here).
TEST_F(InstoreScreenTest, AnOpenedScreenShowsThePaymentByItsState) {
    service().setCannedReply(kScreenUpdatePath, test::merchantReply("9000"));
    struct Case {
        int64_t state;
        const char* shows;        // "amount", "waiting", "receipt", "failure" or "nothing"
        const char* updateFor;    // what the service is told, or none
    };
    const Case cases[] = {{27, "amount", nullptr},  {33, "amount", nullptr},        {29, "waiting", nullptr},
                          {26, "receipt", nullptr}, {32, "receipt", nullptr},       {30, "failure", "ECR_CANCEL"},
                          {31, "failure", "ECR_CANCEL"}, {34, "failure", "ECR_CANCEL"}, {35, "receipt", nullptr},
                          {36, "nothing", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        service().clearRequestLog();
        auto merchant = std::make_shared<P2BMerchantInfo>();
        merchant->merchantId = "merchant1";
        merchant->saleUnitName = "Tovan Kaffebar";
        merchant->serialNumber = "K201";
        auto payment = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(c.state, merchant);
        payment->transaction->tovanTransactionId = "1234";
        payment->transaction->amount = "99.00";
        payment->instoreTransactionCancelReason = 7;
        AppDelegate::sharedDelegate().objExternalPaymentRequest = payment;
        auto screen = std::make_shared<P2bProcessPaymentViewController>();
        screen->setTransactionInProcess(payment);
        window->rootViewController()->presentViewControllerAnimatedCompletion(
            plat::ui::NavigationController::initWithRootViewController(screen), false, nullptr);
        advance(0.5);
        const std::string shows = c.shows;
        EXPECT_EQ(std::dynamic_pointer_cast<P2bPaymentDetailViewController>(top()) != nullptr, shows == "receipt")
            << topIdentifier();
        if (shows == "amount") {
            EXPECT_FALSE(screen->btnPay->hidden);
            EXPECT_TRUE(screen->paymentFailureView->hidden);
            EXPECT_TRUE(screen->timeOutInstore);
        } else if (shows == "waiting") {
            EXPECT_TRUE(screen->btnPay->hidden);
            EXPECT_EQ(screen->paymentFailureReason->text(), "WAIT_FOR_AMOUNT_TEXT..");
        } else if (shows == "failure") {
            expectFailure(screen, "ECR_TECHNICAL_ERROR_TEXT");
        } else if (shows == "nothing") {
            EXPECT_TRUE(screen->paymentFailureView->hidden);
            EXPECT_FALSE(screen->timeOutInstore);
        }
        if (c.updateFor) {
            waitFor([this] { return requestsTo(kScreenUpdatePath) == 1; });
            EXPECT_EQ(updates()[0]["updateFor"], c.updateFor);
        } else {
            EXPECT_TRUE(requestsAt(kScreenUpdatePath).empty());
        }
        EXPECT_EQ(requestsTo(kScreenApprovePath), 0u);
        window->rootViewController()->dismissViewControllerAnimatedCompletion(false);
        advance(0.5);
    }
}

// The user opens the card picker, chooses the card whose issuer checks every payment, pays;
// the page opens and its outcome decides.
class InstoreSecureScreenTest : public InstoreScreenTest {
protected:
    // Connected, the amount offered, the card picker up over it.
    std::shared_ptr<P2bProcessPaymentViewController> openPicker(std::shared_ptr<TKMockScenario> played) {
        auto screen = connect(std::move(played));
        if (!screen) return nullptr;
        amountArrives();
        EXPECT_TRUE(driver.tapView(screen->btnSelectPaymentSource)) << driver.lastError;
        advance(0.3);
        EXPECT_TRUE(screen->popOverPaymentSource);
        return screen;
    }
    std::shared_ptr<P2bProcessPaymentViewController> payOnIssuersPage(std::shared_ptr<TKMockScenario> played) {
        auto screen = openPicker(std::move(played));
        if (!screen) return nullptr;
        EXPECT_TRUE(driver.tap("Kredittkort x.xx07")) << driver.lastError << "\n" << driver.screenText();
        advance(0.3);
        EXPECT_TRUE(driver.tap("PAY_NOW_BUTTON_TEXT")) << driver.lastError;
        advance(0.3);
        waitFor([this] { return requestsTo(kScreenApprovePath) == 1; });
        waitFor([this] {
            auto page = std::dynamic_pointer_cast<D3SecureVerifyViewController>(top());
            return page && page->webView && !page->webView->URL().empty() && !page->webView->isLoading();
        });
        return screen;
    }
};

TEST_F(InstoreSecureScreenTest, TheIssuersCheckPaysInAShopAndTheTerminalHearsOfItAfterwards) {
    auto screen = payOnIssuersPage(scenario());
    ASSERT_TRUE(screen);
    EXPECT_EQ(plat::Json::parse(requestsAt(kScreenApprovePath)[0].body)["transactionInfo"]["paymentCardId"],
              service::OperatorWorld::kSecureCardId);
    EXPECT_TRUE(reported->statuses.empty()) << "the terminal waits for the check";
    EXPECT_EQ(pending()->merchantTransactionType, 27);
    advance(1);
    ASSERT_TRUE(driver.tap("Complete")) << driver.lastError;
    waitFor([this] { return requestsTo(kScreenAuthenticatePath) == 1; });
    EXPECT_EQ(plat::Json::parse(requestsAt(kScreenAuthenticatePath)[0].body)["authenticationInfo"]["3DSecureStatus"], "true");
    advance(0.3);
    EXPECT_EQ(pending()->merchantTransactionType, 36) << "approved, and the receipt has shown it";
    EXPECT_EQ(reported->statuses, (std::vector<int64_t>{1}));
    EXPECT_TRUE(std::dynamic_pointer_cast<P2bPaymentDetailViewController>(top())) << topIdentifier();
}

// The payment ends while the card picker or the issuer's page is up: the cashier cancels, the
// terminal drops the link, the screen's time runs out. The picker and the page go with the
// payment, the failure view with the terminal's reason is what shows, no card row is left to
// tap, and nothing is approved, authenticated or answered to the terminal as paid.
enum class Covering { Picker, IssuersPage };
enum class Ending { CashierCancels, LinkLost, TimeOut };
struct EndingCase {
    const char* name;
    Covering covering;
    Ending ending;
    const char* reason;
    const char* updateFor;  // what the service hears of the end
};
void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class InstoreEndingTest : public InstoreSecureScreenTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(InstoreEndingTest, ThePickerAndTheIssuersPageGoWithAnEndedPayment) {
    const EndingCase& c = GetParam();
    service().setCannedReply(kScreenUpdatePath, test::merchantReply("9000"));
    GetConfigParametersParser().parseJSONResponse(R"({"errorCode":"9000"})");  // the screen's 120 s
    // The end comes 4 s after the amount (5 s after the connection), well after the picker or
    // the page is up.
    auto played = scenario(c.ending == Ending::CashierCancels ? 4.0 : 0);
    if (c.ending == Ending::LinkLost) played->disconnectionDelay = 5.0;
    auto screen = c.covering == Covering::Picker ? openPicker(played) : payOnIssuersPage(played);
    ASSERT_TRUE(screen);
    if (c.covering == Covering::IssuersPage) {
        ASSERT_TRUE(std::dynamic_pointer_cast<D3SecureVerifyViewController>(top())) << topIdentifier();
    }
    ASSERT_NE(pending()->merchantTransactionType, 31);
    advance(c.ending == Ending::TimeOut ? 120.0 : 4.0);

    EXPECT_EQ(top(), screen) << topIdentifier();
    EXPECT_FALSE(screen->popOverPaymentSource);
    EXPECT_FALSE(driver.popover()) << driver.screenText();
    expectFailure(screen, c.reason);
    // Where a card row was, the failure view's tap is all that is left.
    EXPECT_FALSE(driver.tap("Kredittkort x.xx07")) << driver.screenText();
    EXPECT_EQ(top(), screen) << topIdentifier();
    waitFor([this] { return requestsTo(kScreenUpdatePath) == 1; });
    EXPECT_EQ(updates()[0]["updateFor"], c.updateFor);
    if (c.covering == Covering::Picker) {
        EXPECT_EQ(requestsTo(kScreenApprovePath), 0u);
    }
    EXPECT_EQ(requestsTo(kScreenAuthenticatePath), 0u);
    EXPECT_TRUE(c.ending == Ending::TimeOut || reported->statuses.empty()) << "the terminal had ended it itself";
    EXPECT_TRUE(std::none_of(reported->statuses.begin(), reported->statuses.end(), [](int64_t s) { return s == 1; }))
        << "never accepted";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, InstoreEndingTest,
    ::testing::Values(
        EndingCase{"cashierCancelsUnderThePicker", Covering::Picker, Ending::CashierCancels, "PAYMENT_CANCELLED_TEXT",
                   "ECR_CANCEL"},
        EndingCase{"linkLostUnderThePicker", Covering::Picker, Ending::LinkLost, "ECR_CONNECTION_LOST_TEXT", "ECR_CANCEL"},
        EndingCase{"timeOutUnderThePicker", Covering::Picker, Ending::TimeOut, "ECR_TIMEOUT_TEXT", "TOVAN_TIMEOUT"},
        EndingCase{"cashierCancelsOnTheIssuersPage", Covering::IssuersPage, Ending::CashierCancels,
                   "PAYMENT_CANCELLED_TEXT", "ECR_CANCEL"},
        EndingCase{"linkLostOnTheIssuersPage", Covering::IssuersPage, Ending::LinkLost, "ECR_CONNECTION_LOST_TEXT",
                   "ECR_CANCEL"}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovan
