#pragma once
#include <functional>
#include <memory>

#include "core/store/HXDBFunctions.h"
#include "onboarding/RegisteredPhone.h"
#include "platform/base/Localization.h"
#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "shell/InActivityLogout.h"
#include "shell/ShellScreens.h"
#include "tests/support/FreshProcess.h"

// What the benchmarks that drive the application share: the application as the program starts
// it on a phone where the demo user registered, the window's navigation, and a wait for what
// is under way to end.
namespace tovan::bench {

inline std::shared_ptr<plat::ui::NavigationController> rootNavigation() {
    return std::dynamic_pointer_cast<plat::ui::NavigationController>(
        AppDelegate::sharedDelegate().window->rootViewController());
}

inline bool idle() { return plat::net::HttpClient::transfersInFlight() == 0; }

// Runs the loop until the condition holds, at most `steps` times: transfers are waited for, and
// when none is under way the manual clock moves on in small steps (animations, the radio's
// advertisements, the screens' short waits).
inline bool until(const std::function<bool()>& cond, int steps = 2000) {
    for (int i = 0; i < steps; ++i) {
        plat::RunLoop::main().drain();
        if (cond()) return true;
        if (!idle()) {
            test::runMainUntil([&] { return cond() || idle(); }, 30);
        } else {
            plat::Clock::advance(0.05);
        }
    }
    return cond();
}

// Lets everything started so far end: transfers, what they posted, and the database work
// they queued (a long list of transactions takes a while to store).
inline void quiet() {
    for (int i = 0; i < 5; ++i) {
        test::runMainUntil(idle, 30);
        HXDBFunctions::sharedDBFunctions().checkIfDBExists();  // after what is queued before it
        plat::Clock::advance(1.0);
    }
}

// The application on the manual clock with texts as their keys, started up to the PIN screen.
struct BenchApp {
    std::shared_ptr<InActivityLogout> application;
    std::shared_ptr<plat::ui::Window> window;

    void startAtPinScreen() {
        plat::Clock::useManual();
        plat::Localization::setEchoKeys(true);
        writeRegisteredPhone("91234567");
        application = std::make_shared<InActivityLogout>();
        window = installApplication(application, std::make_shared<plat::ui::ViewController>());
        application->launchWithOptions();
        plat::Clock::advance(2.0);
        test::runMainUntil([] { return AppDelegate::sharedDelegate().isLuanchedApp; }, 60);
        quiet();
    }
    void stop() {
        application->terminate();
        window.reset();
        application.reset();
    }
};

}  // namespace tovan::bench
