// Sending 100 kr to Per Olsen against the local service on loopback, from the typed amount to
// the payment done (the conversation screen on top), with the card that asks for 3-D Secure,
// beside its floor measured in the same run: the same requests as bare pinned calls (the fee
// after the typing pause, the fee again on Next, the approval, the 3-D Secure page and its
// Complete, and the authentication). The screens' own waits (the fee pause, animations) run on the manual clock
// and are not counted; nor is choosing the card in the picker, which sends nothing.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/BenchApp.h"
#include "bench/support/PinnedService.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/UtilsSession.h"
#include "core/net/detail/PinningHook.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/D3SecureVerifyViewController.h"
#include "p2p/InitiatePaymentViewController.h"
#include "p2p/P2PPaymentInfo.h"
#include "p2p/P2PProcessViewController.h"
#include "people/MessageViewController.h"
#include "people/P2pUser.h"
#include "platform/base/Device.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/WebView.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "shell/AppDelegate.h"
#include "shell/HomeTabBarController.h"
#include "tests/support/FreshProcess.h"

namespace {

using tovan::AppDelegate;
using Clock = std::chrono::steady_clock;

constexpr const char* kPer = "41234567";

using tovan::bench::quiet;
using tovan::bench::rootNavigation;

using tovan::bench::idle;
using tovan::bench::until;

struct Flow {
    std::shared_ptr<tovan::P2PPaymentInfo> payment;
    std::shared_ptr<plat::ui::NavigationController> navigation;
    template <class T>
    std::shared_ptr<T> top() const {
        return std::dynamic_pointer_cast<T>(navigation ? navigation->topViewController() : nullptr);
    }
};

// The amount screen for a send to Per, presented over the home tab bar as the people tab
// opens it.
Flow openSend() {
    Flow flow;
    auto per = std::make_shared<tovan::P2pUser>();
    per->strMobileNumber = kPer;
    per->strUserName = "Per Olsen";
    per->strProfileId = "2001";
    flow.payment = tovan::P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(3, per);
    auto amount = std::dynamic_pointer_cast<tovan::InitiatePaymentViewController>(
        plat::ui::Storyboard::storyboardWithNameBundle("P2PPayment")
            ->instantiateViewControllerWithIdentifier("InitiatePaymentViewController"));
    if (!amount) return flow;
    amount->setInitiateP2PTransaction(flow.payment);
    flow.navigation = std::make_shared<plat::ui::NavigationController>(amount);
    rootNavigation()->topViewController()->presentViewControllerAnimatedCompletion(flow.navigation, false);
    quiet();
    return flow;
}

void closeFlow(Flow& flow) {
    if (flow.navigation && flow.navigation->presentingViewController())
        flow.navigation->dismissViewControllerAnimatedCompletion(false);
    quiet();
    flow = {};
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The service the benchmarks pay through, set before they run.
tovan::service::LocalService* gService = nullptr;

// Each payment goes within the limits the operator holds the user to: one day after another
// passes on the wall-clock date until the next 100 kr may go, as it would for a person who
// pays every day. False when a year and more of days brings no room.
bool roomForAPayment() {
    if (!gService) return false;
    const auto& ledger = gService->world().ledger();
    const std::string payer = gService->world().user().mobileNumber;
    for (int day = 0; day < 400; ++day) {
        if (ledger.refusalOf(payer, "200", 100 * 100) == 0) return true;
        plat::Device::setCurrentDate(plat::Device::currentDate() + std::chrono::hours(24));
    }
    return false;
}

void BM_Send(benchmark::State& state) {
    plat::ui::Driver driver;
    for (auto _ : state) {
        if (!roomForAPayment()) {
            state.SkipWithError("the limits leave no room for a payment");
            return;
        }
        Flow flow = openSend();
        if (!flow.navigation) {
            state.SkipWithError("no amount screen");
            return;
        }
        // Typed amount to the confirmation screen.
        auto start = Clock::now();
        if (!driver.type("100")) {
            state.SkipWithError(driver.lastError.text().c_str());
            return;
        }
        plat::Clock::advance(tovan::InitiatePaymentViewController::kFeeDelay);
        auto amount = flow.top<tovan::InitiatePaymentViewController>();
        if (!until([&] { return idle() && !amount->lblFee->hidden; }) || !driver.tap("NEXT_BUTTON_TEXT") ||
            !until([&] { return flow.top<tovan::P2PProcessViewController>() != nullptr; })) {
            state.SkipWithError("the confirmation screen did not come");
            return;
        }
        double seconds = since(start);

        // The card that asks for 3-D Secure, chosen in the picker (not timed).
        if (!driver.tap("paymentCard") || !driver.tap("Kredittkort x.xx07") ||
            !until([&] { return flow.payment->selectedCard &&
                                flow.payment->selectedCard->strCardId == tovan::service::OperatorWorld::kSecureCardId &&
                                !flow.top<tovan::P2PProcessViewController>()->paymentSourcePopover; })) {
            state.SkipWithError("the card picker did not take the card");
            return;
        }

        // Pay to the payment done.
        start = Clock::now();
        if (!driver.tap("TOVAN_IT_BUTTON_TEXT") || !until([&] {
                auto page = flow.top<tovan::D3SecureVerifyViewController>();
                return page && page->webView && !page->webView->URL().empty() && !page->webView->isLoading();
            }) ||
            !driver.tap("Complete") || !until([&] { return flow.top<tovan::MessageViewController>() != nullptr; })) {
            state.SkipWithError("the payment did not end on the conversation");
            return;
        }
        seconds += since(start);
        state.SetIterationTime(seconds);
        closeFlow(flow);
    }
}
BENCHMARK(BM_Send)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();

// The page as the web view fetches it: a GET pinned to the operator's key, completed on the
// main loop; a page's link that redirects answers 302.
bool getPage(const std::string& url, int status = 200) {
    plat::net::HttpRequest request;
    request.method = "GET";
    request.url = url;
    bool done = false;
    bool ok = false;
    plat::net::HttpClient::sendAsync(std::move(request), tovan::detail::pinningTrustHook(), [&](const plat::net::HttpResult& result) {
        ok = result.ok() && result.response.statusCode == status;
        done = true;
    });
    tovan::test::runMainUntil([&] { return done; }, 30);
    return ok;
}

// A text in the answer's "result"; empty when there is none.
std::string resultText(const plat::Json& answer, const char* key) {
    if (!answer.is_object() || !answer.contains("result") || !answer["result"].is_object()) return {};
    const auto& value = answer["result"];
    auto it = value.find(key);
    return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void BM_Floor(benchmark::State& state) {
    using tovan::bench::postPinnedUrl;
    const std::string base = tovan::Utils::getP2PBaseURL();
    const std::string card = tovan::service::OperatorWorld::kSecureCardId;
    for (auto _ : state) {
        state.PauseTiming();
        const bool room = roomForAPayment();
        state.ResumeTiming();
        if (!room) {
            state.SkipWithError("the limits leave no room for a payment");
            break;
        }
        const std::string token = tovan::Utils::getTokenID();
        const plat::Json feeBody = {{"tokenID", token}, {"transactionAmount", "100"}};
        plat::Json fee;
        for (int i = 0; i < 2; ++i) fee = plat::Json::parse(postPinnedUrl(base + "payment/getSurchargeFeeBeforePayment", feeBody), nullptr, false);
        const std::string surcharge = resultText(fee, "surchargeFee");
        const std::string receiver = tovan::Utils::encryptData(kPer);
        const plat::Json approve = plat::Json::parse(
            postPinnedUrl(base + "v1/payment/p2p/approve", {{"tokenID", token},
                                                            {"transactionAmount", "100"},
                                                            {"transactionText", "TOVAN_TEXT"},
                                                            {"receiverMobileNumber", receiver},
                                                            {"surchargeFee", surcharge},
                                                            {"cardId", card}}),
            nullptr, false);
        const std::string page = resultText(approve, "terminalURL");
        const std::string netsId = resultText(approve, "netsTransactionId");
        const size_t at = page.find("3dsecure?");
        if (surcharge.empty() || at == std::string::npos || netsId.empty()) {
            // What the operator said instead, so the run says why it stopped.
            const std::string why = "the floor's approval asked for no 3-D Secure page: " +
                  (approve.is_object() ? approve.value("responseInfo", plat::Json::object()).dump() : "no answer");
            state.SkipWithError(why.c_str());
            break;
        }
        // The page, then its Complete, which the operator records and redirects to the outcome.
        std::string complete = page;
        complete.replace(at, 9, "3dsecure/complete?");
        if (!getPage(page) || !getPage(complete, 302)) {
            state.SkipWithError("the floor's 3-D Secure page did not complete");
            break;
        }
        const plat::Json done = plat::Json::parse(
            postPinnedUrl(base + "v1/payment/p2p/authenticate", {{"tokenID", token},
                                                                 {"transactionAmount", "100"},
                                                                 {"transactionText", "TOVAN_TEXT"},
                                                                 {"surchargeFee", surcharge},
                                                                 {"receiverMobileNumber", receiver},
                                                                 {"cardId", card},
                                                                 {"netsTransactionId", netsId},
                                                                 {"secureValidationRequired", "true"},
                                                                 {"authenticated3dsecure", "true"}}),
            nullptr, false);
        if (!done.is_object() || done.value("errorCode", 0) != 9000) {
            state.SkipWithError("the floor's authentication was refused");
            break;
        }
    }
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    tovan::bench::BenchApp app;
    return tovan::bench::runAgainstLocalService(
        argc, argv, "send", "BM_Send", "BM_Floor",
        [&](tovan::service::LocalService& service) {
            // Logged in with the demo user's PIN, the profile and its cards fetched.
            app.startAtPinScreen();
            plat::ui::Driver driver;
            driver.type("1357");
            until([] {
                auto navigation = rootNavigation();
                return navigation && std::dynamic_pointer_cast<tovan::HomeTabBarController>(navigation->topViewController()) &&
                       !tovan::CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray.empty();
            });
            quiet();
            // The demo world leaves the user one payment today, and the operator counts every
            // payment after it (the floor's too): the runs move the date on to the next day the
            // limits leave room for one.
            gService = &service;
        },
        [&] { app.stop(); });
}
