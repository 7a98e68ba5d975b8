#include "shell/ShellScreens.h"

#include "merchant/MerchantModels.h"
#include "core/net/detail/PinningHook.h"
#include "onboarding/OnboardingScreens.h"
#include "p2p/P2PScreens.h"
#include "people/PaymentHistoryDetailP2pViewController.h"
#include "people/PeopleModels.h"
#include "profile/ProfileScreens.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/Window.h"
#include "purchases/PurchaseModels.h"
#include "shell/AppDelegate.h"
#include "shell/DemoViewController.h"
#include "shell/HomeTabBarController.h"
#include "shell/InActivityLogout.h"
#include "shell/ShellPlaceholderScreens.h"
#include "shell/SplashScreenViewController.h"
#include "shell/TovanDownViewController.h"

namespace tovan {

void registerShellScreens() {
    using plat::ui::Storyboard;
    Storyboard::registerFactory("MainStoryboard", "DemoViewController", [] { return std::make_shared<DemoViewController>(); });
    Storyboard::registerFactory("MainStoryboard", "SplashScreenViewController",
                                [] { return std::make_shared<SplashScreenViewController>(); });
    Storyboard::registerFactory("MainStoryboard", "TovanDownViewController",
                                [] { return std::make_shared<TovanDownViewController>(); });
    Storyboard::registerFactory("MainStoryboard", "HomeTabBarController",
                                [] { return std::make_shared<HomeTabBarController>(); });
}

void registerSubsystemModels() {
    registerOnboardingModels();
    registerP2PModels();
    registerPeopleModels();
    registerMerchantModels();
    registerPurchaseModels();
}

std::shared_ptr<plat::ui::Window> installApplication(std::shared_ptr<InActivityLogout> application,
                                                     std::shared_ptr<plat::ui::ViewController> launchScreen) {
    registerShellScreens();
    registerOnboardingScreens();
    registerP2PScreens();
    registerPeopleScreens();
    registerProfileScreens();
    registerShellPlaceholderScreens();
    registerSubsystemModels();
    detail::pinOperatorPages();
    plat::ui::Application::setSharedApplication(application);
    application->delegate = AppDelegate::sharedDelegatePointer();
    auto window = std::make_shared<plat::ui::Window>();
    window->setRootViewController(plat::ui::NavigationController::initWithRootViewController(std::move(launchScreen)));
    AppDelegate::sharedDelegate().window = window;
    window->makeKeyAndVisible();
    return window;
}

}  // namespace tovan
