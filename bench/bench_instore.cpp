// Paying at Tovan Kaffebar's simulated terminal against the local service on loopback, from the
// amount the cashier keys to the payment approved (the terminal has answered result 1), beside
// its floor measured in the same run: the same requests as bare pinned POSTs (the payment's
// details and its approval). The phone is connected and waits for the amount before each
// round; the terminal link runs over the in-process radio, and the screens' own waits (the
// 0.3 s before the approval, animations) run on the manual clock and are not counted.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/BenchApp.h"
#include "bench/support/PinnedService.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "merchant/P2bProcessPaymentViewController.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/RunLoop.h"
#include "platform/devices/LocationManager.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "service/LocalService.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "service/devices/SimulatedTerminals.h"
#include "shell/AppDelegate.h"
#include "shell/HomeTabBarController.h"
#include "tests/support/FreshProcess.h"
#include "ui/UtilsFormatting.h"

namespace {

using tovan::AppDelegate;
using Clock = std::chrono::steady_clock;

constexpr const char* kShopTerminal = "Tovan Kaffebar";

using tovan::bench::quiet;
using tovan::bench::rootNavigation;

using tovan::bench::idle;

// The radio's advertisements and the screens' waits take more steps of the clock than a send.
bool until(const std::function<bool()>& cond) { return tovan::bench::until(cond, 4000); }

tovan::service::TerminalEngine& terminal() { return *tovan::service::SimulatedTerminals::shared().find(kShopTerminal); }

int64_t pendingState() {
    const auto& pending = AppDelegate::sharedDelegate().objExternalPaymentRequest;
    return pending ? pending->merchantTransactionType : -1;
}

// The screen on top of what is presented over the home tab bar (a payment screen may be
// presented over another one).
std::shared_ptr<plat::ui::ViewController> presentedTop() {
    std::shared_ptr<plat::ui::ViewController> top = rootNavigation();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    auto inner = std::dynamic_pointer_cast<plat::ui::NavigationController>(top);
    return inner && inner != rootNavigation() ? inner->topViewController() : nullptr;
}

// Back to the home tab bar, the terminal taken away and held against the phone again, until
// the phone is connected and waits for the amount.
bool connectedAndWaiting() {
    auto navigation = rootNavigation();
    if (navigation && navigation->presentedViewController()) navigation->dismissViewControllerAnimatedCompletion(false);
    quiet();
    auto& terminals = tovan::service::SimulatedTerminals::shared();
    terminals.move(kShopTerminal, false);
    // Detection comes back 5 s after an approved payment's session.
    plat::Clock::advance(6.0);
    quiet();
    terminals.move(kShopTerminal, true);
    return until([] {
        return pendingState() == 29 && terminal().phonePresent() &&
               std::dynamic_pointer_cast<tovan::P2bProcessPaymentViewController>(presentedTop()) != nullptr;
    });
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_Instore(benchmark::State& state) {
    for (auto _ : state) {
        if (!connectedAndWaiting()) {
            state.SkipWithError("the phone did not connect to the terminal");
            return;
        }
        const auto start = Clock::now();
        terminal().keyAmount(8900);
        // The pay button shown with the amount; its action runs as a tap on it would.
        std::shared_ptr<tovan::P2bProcessPaymentViewController> screen;
        const bool shown = until([&] {
            screen = std::dynamic_pointer_cast<tovan::P2bProcessPaymentViewController>(presentedTop());
            return pendingState() == 27 && idle() && screen && screen->btnPay && !screen->btnPay->hidden;
        });
        if (shown) screen->btnPay->sendActionsForControlEvents(plat::ui::ControlEvents::TouchUpInside);
        if (!shown || !until([] { return terminal().resultSent().has_value(); })) {
            state.SkipWithError("the payment did not reach the terminal's result");
            return;
        }
        state.SetIterationTime(since(start));
        if (terminal().resultSent() != 1) {
            state.SkipWithError("the terminal did not answer result 1");
            return;
        }
    }
}
BENCHMARK(BM_Instore)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();

// The two requests as bare pinned POSTs, for a transaction the terminal's operator opened.
void BM_Floor(benchmark::State& state) {
    using tovan::bench::postPinnedUrl;
    const std::string base = tovan::Utils::getP2BBaseURL();
    const std::string alias = tovan::Utils::getAliasProfileIdKeyChain();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string id = tovan::service::openInstoreTransaction({"K201", kShopTerminal, alias, 8900, ""});
        state.ResumeTiming();
        const std::string token = tovan::Utils::getAuthToken();
        const plat::Json details = plat::Json::parse(
            postPinnedUrl(base + "v1/payment/request/details", {{"tokenID", token}, {"transactionInfo", {{"tovanTransactionId", id}}}}),
            nullptr, false);
        const plat::Json approved = plat::Json::parse(
            postPinnedUrl(base + "v1/payment/instore/terminal/approve",
                          {{"tokenID", token}, {"transactionInfo", {{"tovanTransactionId", id}, {"paymentCardId", "5001"}}}}),
            nullptr, false);
        if (id.empty() || !details.is_object() || details.value("errorCode", 0) != 9000 || !approved.is_object() ||
            approved.value("errorCode", 0) != 9000) {
            state.SkipWithError("the floor's requests were refused");
            break;
        }
    }
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    tovan::bench::BenchApp app;
    return tovan::bench::runAgainstLocalService(
        argc, argv, "instore", "BM_Instore", "BM_Floor",
        [&](tovan::service::LocalService& service) {
            // A phone that pays in stores, logged in with the demo user's PIN, its cards fetched,
            // and the terminal on the counter.
            tovan::Utils::setPayInstoreStatusToUserDefault(1);
            tovan::Utils::setAliasProfileIdKeychain(tovan::service::OperatorWorld::aliasProfileId(service.world().user()));
            plat::devices::LocationManager::setAuthorizationStatus(plat::devices::AuthorizationStatus::AuthorizedAlways);
            app.startAtPinScreen();
            plat::ui::Driver driver;
            driver.type("1357");
            until([] {
                auto navigation = rootNavigation();
                return navigation && std::dynamic_pointer_cast<tovan::HomeTabBarController>(navigation->topViewController()) &&
                       !tovan::CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray.empty();
            });
            // On the counter across the shop, advertising on the manual clock the app runs on.
            tovan::service::SimulatedTerminals::shared().place(kShopTerminal, false);
            quiet();
        },
        [&] { app.stop(); });
}
