#pragma once
#include <memory>
#include <string>

#include "groups/GroupScreens.h"
#include "groups/GroupViewController.h"
#include "p2p/P2PScreens.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "tests/groups/GroupFixture.h"

namespace tovan::test {

// The groups tab as the second tab of a tab bar in the application's navigation, on a phone
// of 320 x 568 points, against the local service with a session open.
class GroupScreensFixture : public GroupServiceTest {
protected:
    void SetUp() override {
        GroupServiceTest::SetUp();
        registerGroupScreens();
        registerP2PScreens();
        window = std::make_shared<plat::ui::Window>(plat::ui::Rect{0, 0, 320, 568});
        tab = std::make_shared<GroupViewController>();
        tab->storyboardIdentifier = GroupViewController::kIdentifier;
        tabs = std::make_shared<plat::ui::TabBarController>();
        tabs->setViewControllers({std::make_shared<plat::ui::ViewController>(), tab});
        tabs->setSelectedIndex(1);
        navigation = plat::ui::NavigationController::initWithRootViewController(tabs);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        auto& app = AppDelegate::sharedDelegate();
        app.window = window;
        app.navigationController = navigation;
        plat::Clock::advance(1);
    }
    void TearDown() override {
        settle();
        plat::Clock::advance(1);
        AppDelegate::sharedDelegate().removeAllAlert();
        tab.reset();
        tabs.reset();
        navigation.reset();
        AppDelegate::sharedDelegate().window.reset();
        AppDelegate::sharedDelegate().navigationController.reset();
        window.reset();
        GroupServiceTest::TearDown();
    }
    // The first page of the user's groups, as every appearance of the tab asks for it.
    void loadGroups() {
        tab->callWebseriveForUpdateGroup();
        waitFor([&] { return tab->objAllGroup && !tab->objAllGroup->isRequestInFlight(); });
        plat::Clock::advance(1);
    }
    // Runs the loop until the screen's requests have ended and the loader is gone.
    void quiet() {
        for (int i = 0; i < 4; ++i) {
            settle();
            plat::Clock::advance(1);
        }
    }
    std::shared_ptr<plat::ui::ViewController> top() { return navigation->topViewController(); }
    std::string alertMessage() {
        auto shown = plat::ui::Driver().alert();
        return shown ? shown->alertMessage() : std::string();
    }

    std::shared_ptr<plat::ui::Window> window;
    std::shared_ptr<GroupViewController> tab;
    std::shared_ptr<plat::ui::TabBarController> tabs;
    std::shared_ptr<plat::ui::NavigationController> navigation;
};

}  // namespace tovan::test
