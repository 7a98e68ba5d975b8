// The card issuer's 3-D Secure page against the local service's page: its links end the page
// through the provider's redirect address, which is never loaded.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "p2p/D3SecureVerifyViewController.h"
#include "platform/base/NotificationCenter.h"
#include "service/routes/PageRoutes.h"
#include "tests/onboarding/PinFixture.h"

namespace tovan::test {
namespace {

// Keeps each report as one string, outcome first: true with "transactionId=N7001" becomes "YES
// transactionId=N7001", and false with no transaction becomes "NO " with its trailing space.
// Comparing the whole list checks outcome, text and number of calls together.
struct Payer : d3SecurevalidationDelegate {
    std::vector<std::string> heard;
    void d3SecureValidationSucceedWithTransactionID(bool ok, const std::string& transaction) override {
        heard.push_back(std::string(ok ? "YES " : "NO ") + transaction);
    }
};

// Watches both ways the page can end: a report to the delegate, kept in payer, or a dismissal
// notification, counted in dismissed. The merchant flag decides which of them a cancel uses, so
// the cancel tests check that one happened and the other did not.
class D3SecurePageTest : public PinTest {
protected:
    void SetUp() override {
        PinTest::SetUp();
        launchRegistered();
        // The page knows its end by the redirect address, so no test here means anything without
        // one. A failed ASSERT in SetUp makes gtest skip the test body, though TearDown still
        // runs.
        ASSERT_FALSE(Utils::getRedirectionURL().empty());
        dismissals = plat::NotificationCenter::defaultCenter().addObserver(
            this, D3SecureVerifyViewController::kDismissNotification, [this](const plat::Notification&) { ++dismissed; });
    }
    void TearDown() override {
        // Removed by the token from addObserver, and before the base tears down, since the
        // callback counts into this fixture.
        plat::NotificationCenter::defaultCenter().removeObserver(dismissals);
        PinTest::TearDown();
    }

    // A payment flow presented over the root with the page pushed onto it, its page loaded.
    std::shared_ptr<D3SecureVerifyViewController> openPage(bool merchant, const std::string& transaction = "N7001") {
        // A plain screen under the page gives the flow a root of its own, as in a payment where
        // the page comes later.
        auto first = std::make_shared<plat::ui::ViewController>();
        flow = plat::ui::NavigationController::initWithRootViewController(first);
        window->rootViewController()->presentViewControllerAnimatedCompletion(flow, false);
        settle();
        auto page = std::make_shared<D3SecureVerifyViewController>();
        // The page the operator opened for the held payment, as its approve answer names it.
        page->setD3SecureUrl(
            service::secureValidationPageUrl(service(), transaction, service().world().user().mobileNumber, {}));
        // The address, delegate and merchant flag are all set before the push, which brings the
        // page up and starts its load.
        page->setDelegate(&payer);
        page->setIsFromMerchnatPaymnet(merchant);
        flow->pushViewControllerAnimated(page, false);
        settle();
        // The web view may not exist yet, so it is tested first. An empty address is ruled out as
        // well, because a view that has not begun to load is also not loading.
        waitFor([page] { return page->webView && !page->webView->URL().empty() && !page->webView->isLoading(); });
        plat::Clock::advance(kSettleTime);
        settle();
        return page;
    }
    void tapOnPage(const std::string& text) {
        ASSERT_TRUE(driver.tap(text)) << driver.lastError << "\n" << driver.screenText();
        plat::Clock::advance(kSettleTime);
        settle();
    }
    bool flowShown() const { return window->rootViewController()->presentedViewController() != nullptr; }

    // Declared before flow on purpose to keep: members are destroyed in reverse order, so the
    // fixture lets go of the flow before the payer that the page points to.
    Payer payer;
    std::shared_ptr<plat::ui::NavigationController> flow;
    int dismissed = 0;
    plat::NotificationCenter::Token dismissals = 0;
};

TEST_F(D3SecurePageTest, CompleteReportsYesWithTheTransactionOnceAndKeepsThePage) {
    auto page = openPage(false);
    // Kept to compare after the tap, which must leave the web view on this same address.
    const std::string shown = page->webView->URL();
    EXPECT_NE(shown.find("3dsecure"), std::string::npos);
    EXPECT_EQ(page->webView->loadedRequests.at(0).cachePolicy,
              plat::ui::URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData);
    EXPECT_EQ(page->webView->loadedRequests.at(0).timeoutInterval, 30);

    tapOnPage("Complete");
    // The transaction arrives as the name and value from the redirect's query, not as the bare
    // N7001.
    EXPECT_EQ(payer.heard, std::vector<std::string>{"YES transactionId=N7001"});
    EXPECT_EQ(page->webView->URL(), shown) << "the redirect is never loaded";
    EXPECT_EQ(flow->topViewController(), page) << "the delegate decides what comes next";

    // The page reaching the redirect address again, with either outcome, changes nothing.
    tapOnPage("Complete");
    tapOnPage("Cancel");
    EXPECT_EQ(payer.heard.size(), 1u);
    EXPECT_TRUE(flowShown());
    EXPECT_EQ(dismissed, 0);
}

TEST_F(D3SecurePageTest, CancelClosesThePersonToPersonFlowAndPostsDismissal) {
    openPage(false);
    tapOnPage("Cancel");
    // In a person to person flow the page closes the whole flow itself and the delegate hears
    // nothing.
    EXPECT_FALSE(flowShown());
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(payer.heard.empty());
    EXPECT_NE(driver.screenText().find("SECURE_PAYMENT_CANCELLED_TEXT"), std::string::npos)
        << "the person hears that nothing was paid\n" << driver.screenText();
}

TEST_F(D3SecurePageTest, CancelInAMerchantFlowReportsNoAndLeavesThePageToTheDelegate) {
    auto page = openPage(true);
    tapOnPage("Cancel");
    EXPECT_EQ(payer.heard, std::vector<std::string>{"NO "});
    EXPECT_TRUE(flowShown());
    EXPECT_EQ(flow->topViewController(), page);
    EXPECT_EQ(dismissed, 0);
    // The bar button is the same cancel.
    page->cancelButtonAction();
    // The bar button reports again even though the page's own Cancel already did, so the count
    // goes from 1 to 2.
    EXPECT_EQ(payer.heard.size(), 2u);
}

// The redirect address inside another address, or the outcome missing, is an ordinary page.
TEST_F(D3SecurePageTest, OtherAddressesLoadAndReportNothing) {
    auto page = openPage(false);
    const std::string redirect = Utils::getRedirectionURL();
    // Each address fails one condition: the first has an outcome but only carries the redirect
    // address in its query, the second starts with the redirect address but has no responseCode.
    for (const std::string& url : std::vector<std::string>{"https://issuer.example/next?back=" + redirect + "?a=1&responseCode=OK",
                                  redirect + "?transactionId=N7001"}) {
        SCOPED_TRACE(url);
        plat::ui::URLRequest request = plat::ui::URLRequest::requestWithURL(url);
        // Asks the navigation handler directly; true lets the load go on, where a recognised
        // redirect would be stopped.
        EXPECT_TRUE(page->webViewShouldStartLoadWithRequestNavigationType(*page->webView, request,
                                                                          plat::ui::NavigationType::LinkActivated));
    }
    EXPECT_TRUE(payer.heard.empty());
    // No outcome is recorded either, so the page can still report a real one later.
    EXPECT_FALSE(page->hasOutcome());
}

}  // namespace
}  // namespace tovan::test
