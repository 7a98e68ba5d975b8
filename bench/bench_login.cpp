// A PIN login against the local service on loopback, from the four typed digits to the home
// tab bar on top, beside its floor measured in the same run: the same token request and login
// as bare pinned POSTs (with the key wrapping and field encryption the service needs to accept
// them). The screen's own waits (the 0.1 s before the check, the push animation) run on the
// manual clock and are not counted: only the work is.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/support/BenchApp.h"
#include "bench/support/PinnedService.h"
#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/ConnectionUtility.h"
#include "core/net/DelegateChannel.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "onboarding/PasscodeNewViewController.h"
#include "onboarding/RegisteredPhone.h"
#include "platform/base/Localization.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "service/LocalService.h"
#include "shell/AppDelegate.h"
#include "shell/HomeTabBarController.h"
#include "shell/InActivityLogout.h"
#include "shell/ShellScreens.h"
#include "tests/support/FreshProcess.h"

namespace {

using tovan::AppDelegate;

using tovan::bench::quiet;
using tovan::bench::rootNavigation;

bool homeOnTop() {
    auto navigation = rootNavigation();
    return navigation && std::dynamic_pointer_cast<tovan::HomeTabBarController>(navigation->topViewController());
}

// Back on the PIN screen, as after a logout, with the keyboard up.
void backToPinScreen() {
    quiet();
    auto& app = AppDelegate::sharedDelegate();
    app.isUserLogin = false;
    tovan::Utils::setAuthToken("");
    rootNavigation()->popToRootViewControllerAnimated(false);
    quiet();
}

// Kept out of line so that a profiler can collect this part alone
// (valgrind --tool=callgrind --toggle-collect='*timedLogin*').
[[gnu::noinline]] const char* timedLogin(plat::ui::Driver& driver) {
    static std::string why;  // the returned text outlives the call
    if (!driver.type("1357")) return (why = driver.lastError.text()).c_str();
    plat::Clock::advance(0.1);
    if (!tovan::test::runMainUntil(homeOnTop, 30)) return "the login did not reach the home tab bar";
    return nullptr;
}

void BM_Login(benchmark::State& state) {
    plat::ui::Driver driver;
    for (auto _ : state) {
        // Back on the PIN screen first; only the way from the typed digits to the home tab
        // bar is timed.
        backToPinScreen();
        const auto start = std::chrono::steady_clock::now();
        if (const char* error = timedLogin(driver)) {
            state.SkipWithError(error);
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    backToPinScreen();
}
BENCHMARK(BM_Login)->Unit(benchmark::kMillisecond)->MinTime(0.5)->UseManualTime();

void BM_Floor(benchmark::State& state) {
    const std::string device = tovan::deviceVendorIdentifier();
    for (auto _ : state) {
        const auto wrapped = tovan::Utils::drawWrappedPayloadKey();
        const plat::Json token = plat::Json::parse(tovan::bench::postPinned("REQUEST_UNAUTHORIZED_TOKEN_URL",
                                                        plat::Json{{"deviceID", device},
                                                                   {"encryptionKey", wrapped->wrapped},
                                                                   {"applicationVersion", "1.0"},
                                                                   {"deviceOS", "iOS"}}),
                                                   nullptr, false);
        tovan::Utils::setRandomKey(wrapped->key);
        const auto next = tovan::Utils::generateRandomData(32);
        const plat::Json login = plat::Json::parse(
            tovan::bench::postPinned("LOGIN_P2P_USER_URL", plat::Json{{"tokenID", token.value("tokenID", "")},
                                                  {"pinNumber", tovan::Utils::encryptData("1357")},
                                                  {"deviceID", device},
                                                  {"encryptionKey", tovan::Utils::encryptKeyData(*next)},
                                                  {"mobileNumber", tovan::Utils::encryptData("91234567")}}),
            nullptr, false);
        if (!login.is_object() || login.value("errorCode", 0) != 9000) {
            state.SkipWithError("the floor's login was refused");
            break;
        }
    }
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
    tovan::bench::BenchApp app;
    return tovan::bench::runAgainstLocalService(
        argc, argv, "login", "BM_Login", "BM_Floor", [&](tovan::service::LocalService&) { app.startAtPinScreen(); },
        [&] { app.stop(); });
}
