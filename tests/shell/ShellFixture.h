#pragma once
#include <memory>
#include <string>

#include "platform/base/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "shell/InActivityLogout.h"
#include "shell/ShellPlaceholderScreens.h"
#include "shell/ShellScreens.h"
#include "tests/core/net/PinnedService.h"

namespace tovan::test {

// The application as the program starts it: the idle-timer application object, the delegate,
// a window showing the launch screen, and the local service pinned as the operator.
class ShellTest : public PinnedServiceTest {
protected:
    void SetUp() override {
        PinnedServiceTest::SetUp();
        application = std::make_shared<InActivityLogout>();
        auto launch = std::make_shared<plat::ui::ViewController>();
        launch->storyboardIdentifier = "LaunchScreen";
        window = installApplication(application, launch);
    }
    void TearDown() override {
        settle();
        window.reset();
        application.reset();
        PinnedServiceTest::TearDown();
    }

    static AppDelegate& delegate() { return AppDelegate::sharedDelegate(); }
    static AppDelegateExtension& coordinator() { return AppDelegateExtension::sharedManager(); }

    // Launch and first activation; the chain starts 2 s later and routes.
    // The app is logged in without the PIN road: the operator knows the phone's token as the
    // demo user's session, as a login leaves it.
    void markLoggedIn() {
        AppDelegate::sharedDelegate().isUserLogin = true;
        service().world().startSession(Utils::getTokenID(), service().world().user().mobileNumber);
    }
    void launchAndRoute() {
        application->launchWithOptions();
        plat::RunLoop::main().drain();
        ASSERT_EQ(service().requestCount(), 0u) << "the chain waits 2 s after the activation";
        plat::Clock::advance(2.0);
        ASSERT_TRUE(runMainUntil([] { return AppDelegate::sharedDelegate().isLuanchedApp; }));
        settle();
    }
    std::string rootIdentifier() const {
        auto root = window->rootViewController();
        if (auto navigation = std::dynamic_pointer_cast<plat::ui::NavigationController>(root))
            root = navigation->viewControllers().empty() ? nullptr : navigation->viewControllers().front();
        return root ? root->storyboardIdentifier : std::string();
    }
    std::string topIdentifier() {
        auto top = coordinator().topViewController();
        return top ? top->storyboardIdentifier : std::string();
    }
    // The screen of the payment flow presented over the root, in its own navigation controller.
    std::shared_ptr<plat::ui::ViewController> presentedPayment() {
        auto* navigation = dynamic_cast<plat::ui::NavigationController*>(window->rootViewController().get());
        auto presented = navigation ? navigation->presentedViewController() : nullptr;
        auto inner = std::dynamic_pointer_cast<plat::ui::NavigationController>(presented);
        return inner ? inner->topViewController() : nullptr;
    }

    std::shared_ptr<InActivityLogout> application;
    std::shared_ptr<plat::ui::Window> window;
};

}  // namespace tovan::test
