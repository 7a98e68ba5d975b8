#pragma once
#include <memory>
#include <string>

#include "onboarding/CustomerProfile.h"
#include "p2p/D3SecureVerifyViewController.h"
#include "p2p/InitiatePaymentViewController.h"
#include "p2p/P2PPaymentInfo.h"
#include "p2p/P2PProcessViewController.h"
#include "people/MessageViewController.h"
#include "people/P2pUser.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Storyboard.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "shell/HomeTabBarController.h"
#include "tests/onboarding/PinFixture.h"

namespace tovan::test {

// The demo world's user logged in at the home tab bar, with the person-to-person flow opened
// as its openers open it: the amount screen from the storyboard, presented in a navigation
// controller of its own.
class P2PFlowTest : public PinTest {
protected:
    static constexpr const char* kPer = "41234567";
    static constexpr const char* kFee = "payment/getSurchargeFeeBeforePayment";
    static constexpr const char* kApprove = "v1/payment/p2p/approve";
    static constexpr const char* kAuthenticate = "v1/payment/p2p/authenticate";
    static constexpr const char* kRequest = "payment/requestPaymentV02";
    static constexpr const char* kLimits = "profile/fetchLimits";

    void SetUp() override {
        PinTest::SetUp();
        launchRegistered();
        auto screen = pinScreen();
        typePin("1357");
        finishLogin(screen);
        waitFor([this] {
            return requestsTo(kLimits) >= 1 && !CustomerProfile::customerProfileShareInstance()->firstName.empty();
        });
        quiet();
        dismissals = plat::NotificationCenter::defaultCenter().addObserver(
            this, D3SecureVerifyViewController::kDismissNotification, [this](const plat::Notification&) { ++dismissed; });
    }
    void TearDown() override {
        plat::NotificationCenter::defaultCenter().removeObserver(dismissals);
        PinTest::TearDown();
    }

    void quiet() {
        settle();
        plat::Clock::advance(kSettleTime);
        settle();
    }

    static std::shared_ptr<P2pUser> per() {
        auto user = std::make_shared<P2pUser>();
        user->strMobileNumber = kPer;
        user->strUserName = "Per Olsen";
        user->strProfileId = "2001";
        return user;
    }

    // The screen the flow is presented from: the window's top screen.
    std::shared_ptr<plat::ui::ViewController> topScreen() {
        auto root = std::dynamic_pointer_cast<plat::ui::NavigationController>(window->rootViewController());
        std::shared_ptr<plat::ui::ViewController> top = root ? root->topViewController() : nullptr;
        while (top && top->presentedViewController()) {
            top = top->presentedViewController();
            if (auto nav = std::dynamic_pointer_cast<plat::ui::NavigationController>(top)) top = nav->topViewController();
        }
        return top;
    }

    // Opens the amount screen for the payment over the given screen (the top one by default).
    std::shared_ptr<InitiatePaymentViewController> openAmountScreen(
        std::shared_ptr<P2PPaymentInfo> payment, std::shared_ptr<plat::ui::ViewController> over = nullptr) {
        auto screen = std::dynamic_pointer_cast<InitiatePaymentViewController>(
            plat::ui::Storyboard::storyboardWithNameBundle("P2PPayment")
                ->instantiateViewControllerWithIdentifier("InitiatePaymentViewController"));
        EXPECT_TRUE(screen);
        if (!screen) return nullptr;
        screen->setInitiateP2PTransaction(std::move(payment));
        flow = std::make_shared<plat::ui::NavigationController>(screen);
        (over ? over : topScreen())->presentViewControllerAnimatedCompletion(flow, true);
        quiet();
        return screen;
    }
    std::shared_ptr<InitiatePaymentViewController> openSend(int64_t type = 3) {
        payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(type, per());
        return openAmountScreen(payment);
    }

    // Types the amount and lets the fee pause pass and its answer arrive.
    void typeAmount(const std::string& digits) {
        ASSERT_TRUE(driver.type(digits)) << driver.lastError;
        plat::Clock::advance(InitiatePaymentViewController::kFeeDelay);
        quiet();
    }
    void tap(const std::string& what) {
        ASSERT_TRUE(driver.tap(what)) << driver.lastError << "\n" << driver.screenText();
        quiet();
    }
    // The screen on top of the payment flow.
    std::shared_ptr<plat::ui::ViewController> flowTop() { return flow ? flow->topViewController() : nullptr; }
    bool flowShown() { return flow && flow->presentingViewController() != nullptr; }
    template <class T>
    std::shared_ptr<T> flowTopAs() {
        return std::dynamic_pointer_cast<T>(flowTop());
    }
    // Waits for the 3-D Secure page on top of the flow to show its page.
    std::shared_ptr<D3SecureVerifyViewController> waitForSecurePage() {
        waitFor([this] {
            auto page = flowTopAs<D3SecureVerifyViewController>();
            return page && page->webView && !page->webView->URL().empty() && !page->webView->isLoading();
        });
        quiet();
        return flowTopAs<D3SecureVerifyViewController>();
    }
    // Chooses the card by the text of its row in the card picker.
    void chooseCard(const std::string& rowText) {
        tap("paymentCard");
        tap(rowText);
        plat::Clock::advance(P2PProcessViewController::kPickerFade);
        quiet();
    }

    service::P2PLedger& ledger() { return service().world().ledger(); }

    std::shared_ptr<P2PPaymentInfo> payment;
    std::shared_ptr<plat::ui::NavigationController> flow;
    int dismissed = 0;
    plat::NotificationCenter::Token dismissals = 0;
};

}  // namespace tovan::test
