#include <cctype>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/store/UtilsKeychain.h"
#include "instore/InStoreWrapper.h"
#include "instore/terminal/TKFacadeMock.h"
#include "merchant/P2BTransactionBMO.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "onboarding/CardInfoBO.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ReportedTerminalStatuses.h"

namespace tovan {
namespace {

constexpr const char* kResumeDetailsPath = "v1/payment/request/details";
constexpr const char* kResumeApprovePath = "v1/payment/instore/terminal/approve";
constexpr const char* kResumeUpdatePath = "v1/payment/instore/terminal/updatetransaction";

// How the service answers a request of the resume.
enum class ResumeAnswer { Route, Served, Refused };

// One pending in-store payment resumed: the notification action the user chose (which sets the
// state), whether the resume comes right after the PIN login, and what follows.
struct ResumeCase {
    const char* name;
    const char* identifier;
    int64_t state;
    bool afterLogin;
    ResumeAnswer details;  // the details request's answer
    ResumeAnswer update;   // the update's answer
    size_t detailsRequests;
    std::vector<std::string> updates;  // the words the service is told
    std::vector<int64_t> terminal;     // the statuses the terminal hears
    const char* screen;                // the screen presented over the root, "" for none
    bool kept;                         // the payment is still pending
    int homes;                         // the PIN screen is told to go home
    const char* alert;                 // the alert shown, or none
};

void PrintTo(const ResumeCase& c, std::ostream* out) { *out << c.name; }

service::Reply resumeReply(const std::string& code, plat::Json result = plat::Json::object()) {
    return service::Reply::json(
        {{"responseInfo", {{"responseCode", code}, {"responseMessage", code == "9000" ? "" : "Nei"}}}, {"result", result}});
}

// The phone was held to Tovan Kaffebar's terminal while nobody was logged in: the terminal
// connected and its amount came ("1234", which the terminal opened with the service for the
// user: 99 kr, pending), and the payment waits; the user chose an action on its notification and logs in now (or returns to the app).
class InstoreResumeTest : public test::ShellTest, public ::testing::WithParamInterface<ResumeCase> {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(openSession());
        ASSERT_EQ(service::openInstoreTransaction({"K201", "Tovan Kaffebar",
                                                   service::OperatorWorld::aliasProfileId(service().world().user()),
                                                   9900, "1234"}),
                  "1234");
        auto card = std::make_shared<CardInfoBO>();
        card->strCardId = "5001";
        card->isDefaultCard = true;
        card->strExpMonth = "12";
        card->strExpYear = "30";
        CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray = {card};
        plat::UserDefaults::standard().setObject("InstorePayValue", "1");
        Utils::setAliasProfileIdKeychain("alias-5");
        // Active without the delegate's own start-up.
        application->delegate.reset();
        application->becomeActive();
        application->delegate = AppDelegate::sharedDelegatePointer();
        delegate().isUserLogin = false;
        delegate().isBlueToothOn = true;
        delegate().IsInterNetAvailbaleOrnot = true;
        InStoreWrapper::instance().startActiveScan();
        facade = TKFacadeMock::initWithConfig(TKConfig::configWithVendorInfo(TKVendorInfo::fromSettings()));
        TKFacade::setSharedInstance(facade);
        facade->setScenario(TKMockScenario::createScenarioWithType(1));
        reported = std::make_unique<test::ReportedTerminalStatuses>();
        InStoreWrapper::instance().startActiveScan();
        plat::Clock::advance(3.0);  // detected, connected, the amount
        settle();
        ASSERT_TRUE(delegate().objExternalPaymentRequest);
        ASSERT_EQ(delegate().objExternalPaymentRequest->merchantTransactionType, 27);
        // Detection restarts when the terminal's session ends; the phone is away from it by then.
        auto away = TKMockScenario::createScenarioWithType(1);
        away->detectTerminalDelay = 600;
        facade->setScenario(away);
        plat::NotificationCenter::defaultCenter().addObserver(this, "gotoHome", [this](const plat::Notification&) { ++homes; });
        service().clearRequestLog();
    }
    void TearDown() override {
        plat::NotificationCenter::defaultCenter().removeObserver(this);
        reported.reset();
        settle();
        InStoreWrapper::setInstance(nullptr);
        TKFacade::setSharedInstance(nullptr);
        facade.reset();
        ShellTest::TearDown();
    }
    std::vector<std::string> updateWords() {
        std::vector<std::string> out;
        for (const auto& r : requestsAt(kResumeUpdatePath))
            out.push_back(plat::Json::parse(r.body)["transactionInfo"].value("updateFor", ""));
        return out;
    }
    std::vector<std::string> alerts() {
        std::vector<std::string> out;
        for (const auto& a : plat::ui::Application::sharedApplication().visibleAlerts())
            if (a->isVisible()) out.push_back(a->alertMessage());
        return out;
    }
    // The screen on top of what is presented over the root.
    std::shared_ptr<plat::ui::ViewController> shownOverRoot() {
        auto shown = window->rootViewController()->presentedViewController();
        while (shown && shown->presentedViewController()) shown = shown->presentedViewController();
        if (auto nav = std::dynamic_pointer_cast<plat::ui::NavigationController>(shown)) return nav->topViewController();
        return shown;
    }

    std::shared_ptr<TKFacadeMock> facade;
    std::unique_ptr<test::ReportedTerminalStatuses> reported;
    int homes = 0;
};

TEST_P(InstoreResumeTest, ThePaymentGoesOnByItsState) {
    const ResumeCase& c = GetParam();
    const plat::Json served = {{"transactionInfo", {{"tovanTransactionId", "1234"}, {"tovanTransactionStatus", 3}, {"amount", 25000}}},
                               {"merchantInfo", {{"saleUnitId", "201"}, {"saleUnitName", "Tovan Kaffebar"}, {"serialNumber", "K201"}}}};
    if (c.details == ResumeAnswer::Served) service().setCannedReply(kResumeDetailsPath, resumeReply("9000", served));
    if (c.details == ResumeAnswer::Refused) service().setCannedReply(kResumeDetailsPath, resumeReply("6010"));
    service().setCannedReply(kResumeUpdatePath, resumeReply(c.update == ResumeAnswer::Refused ? "6010" : "9000"));

    InStoreWrapper::instance().handleInstoreNotitifcationWithDicInfo(c.identifier, plat::Json{{"transactionId", "1234"}});
    auto payment = delegate().objExternalPaymentRequest;
    ASSERT_EQ(payment->merchantTransactionType, c.state);
    if (c.afterLogin) coordinator().checkForAnyExternalPayment();
    else coordinator().processExternalPaymentForInstore();
    for (int i = 0; i < 8; ++i) {  // the profile, the details, the screen's 0.3 s steps, the approve
        plat::Clock::advance(0.5);
        settle();
    }

    EXPECT_TRUE(delegate().isUserLogin);
    EXPECT_EQ(requestsTo(kResumeDetailsPath), c.detailsRequests);
    EXPECT_EQ(updateWords(), c.updates);
    EXPECT_EQ(reported->statuses, c.terminal);
    auto shown = shownOverRoot();
    EXPECT_EQ(shown ? shown->storyboardIdentifier : "", c.screen);
    EXPECT_EQ(delegate().objExternalPaymentRequest == payment, c.kept);
    EXPECT_EQ(homes, c.homes);
    EXPECT_EQ(alerts(), c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{});
    const bool pays = c.state == 28;
    EXPECT_EQ(requestsTo(kResumeApprovePath), pays ? 1u : 0u);
    if (auto screen = std::dynamic_pointer_cast<P2bProcessPaymentViewController>(shown)) {
        EXPECT_EQ(screen->transactionInProcess, payment);
        if (c.state == 29) {
            EXPECT_EQ(screen->paymentFailureReason->text(), "WAIT_FOR_AMOUNT_TEXT..");
        }
        if (c.state == 33) {
            EXPECT_FALSE(screen->btnPay->hidden);
            EXPECT_TRUE(screen->timeOutInstore);
        }
    }
}

const char* const kResumeReceipt = "P2bPaymentDetailViewController";
const char* const kResumePaymentScreen = "P2bProcessPaymentViewController";

INSTANTIATE_TEST_SUITE_P(
    States, InstoreResumeTest,
    ::testing::Values(
        ResumeCase{"receipt", "VIEW_RECEIPT_TOVAN", 26, true, ResumeAnswer::Route, ResumeAnswer::Route, 0, {}, {}, kResumeReceipt, true, 0, nullptr},
        ResumeCase{"pay", "PAY_ACTION_LOCK_SCREEN_FOREGROUND", 28, true, ResumeAnswer::Route, ResumeAnswer::Route, 1, {}, {1}, kResumeReceipt, true, 0, nullptr},
        ResumeCase{"waiting", "WAITING_FORAMOUNT", 29, true, ResumeAnswer::Route, ResumeAnswer::Route, 1, {}, {}, kResumePaymentScreen, true, 0, nullptr},
        ResumeCase{"view", "VIEW_INSTORE_PAYMENT_TOVAN", 33, true, ResumeAnswer::Route, ResumeAnswer::Route, 1, {}, {}, kResumePaymentScreen, true, 0, nullptr},
        ResumeCase{"served meanwhile", "VIEW_INSTORE_PAYMENT_TOVAN", 33, true, ResumeAnswer::Served, ResumeAnswer::Route, 1, {}, {}, "", false, 1,
                   "REQUEST_ALREADY_SERVED"},
        ResumeCase{"details refused", "VIEW_INSTORE_PAYMENT_TOVAN", 33, true, ResumeAnswer::Refused, ResumeAnswer::Route, 1, {"USER_CANCEL"}, {5}, "",
                   false, 1, nullptr},
        ResumeCase{"terminal failed", "TERMINALFAIL", 31, true, ResumeAnswer::Route, ResumeAnswer::Route, 0, {"USER_CANCEL"}, {5}, "", false, 1, nullptr},
        ResumeCase{"cancel", "CANCEL_ACTION_LOCK_SCREEN_FOREGROUND", 35, true, ResumeAnswer::Route, ResumeAnswer::Route, 0, {"USER_CANCEL"}, {5}, kResumeReceipt,
                   true, 0, nullptr},
        ResumeCase{"cancel refused", "CANCEL_ACTION_LOCK_SCREEN_FOREGROUND", 35, true, ResumeAnswer::Route, ResumeAnswer::Refused, 0, {"USER_CANCEL"},
                   {5}, "", false, 1, nullptr},
        // Back in the app while logged in: a failed payment is dropped and the screen stays.
        ResumeCase{"failed, on return", "TRANSACTION_FAIL", 30, false, ResumeAnswer::Route, ResumeAnswer::Route, 0, {}, {}, "", false, 0, nullptr}),
    [](const ::testing::TestParamInfo<ResumeCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

}  // namespace
}  // namespace tovan
