#pragma once
#include <memory>
#include <string>

#include "people/P2pUser.h"
#include "people/PeopleViewController.h"
#include "people/TransactionListCustomCell.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "shell/AppDelegate.h"
#include "tests/p2p/P2PFixture.h"

namespace tovan::test {

// The people tab as the only tab of a tab bar in the application's navigation, on a phone of
// 320 x 568 points, against the local service with the demo user's session open.
class PeopleTabFixture : public P2PServiceTest {
protected:
    void SetUp() override {
        P2PServiceTest::SetUp();
        window = std::make_shared<plat::ui::Window>(plat::ui::Rect{0, 0, 320, 568});
        screen = std::make_shared<PeopleViewController>();
        screen->storyboardIdentifier = PeopleViewController::kIdentifier;
        tabs = std::make_shared<plat::ui::TabBarController>();
        tabs->setViewControllers({screen});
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
        screen.reset();
        tabs.reset();
        navigation.reset();
        AppDelegate::sharedDelegate().window.reset();
        AppDelegate::sharedDelegate().navigationController.reset();
        window.reset();
        P2PServiceTest::TearDown();
    }

    // A refresh of the list from the top, as every appearance of the tab starts it, to its end.
    void load() {
        const size_t before = requestsTo("chatV01/getAllRecentMessagesV01");
        screen->callWebserviceForLatestTransaction();
        waitFor([&] { return requestsTo("chatV01/getAllRecentMessagesV01") > before && !screen->listofTransaction.empty() &&
                             !plat::ui::Application::sharedApplication().networkActivityIndicatorVisible; });
        plat::Clock::advance(1);
    }

    // The count on the tab's own badge.
    std::string badge() {
        auto view = screen->tabBarItem()->badgeView();
        auto label = view ? std::dynamic_pointer_cast<plat::ui::Label>(view->viewWithTag(99)) : nullptr;
        return label ? label->text() : std::string("none");
    }

    plat::ui::TableView& table() { return *screen->tblTransaction; }
    // A finger drag on the list; the deceleration or bounce back ends on the clock.
    void dragBy(double dy) {
        table().simulateDrag({0, dy});
        plat::Clock::advance(1);
    }
    // A drag that brings the list's end into view and stops there.
    void dragToEnd() {
        table().simulateScrollTo(table().maximumContentOffset());
        plat::Clock::advance(1);
    }
    // The row of the person named, as the screen holds it.
    std::shared_ptr<P2PPaymentInfo> rowOf(const std::string& name) const {
        for (const auto& row : screen->listofTransaction)
            if (row->p2pUser && row->p2pUser->strUserName == name) return row;
        return nullptr;
    }
    // The cell that shows the person, scrolled into view when needed.
    std::shared_ptr<TransactionListCustomCell> cellOf(const std::string& name) {
        for (size_t i = 0; i < screen->listofTransaction.size(); ++i) {
            const auto& person = screen->listofTransaction[i]->p2pUser;
            if (!person || person->strUserName != name) continue;
            const plat::ui::IndexPath path{0, static_cast<int64_t>(i)};
            if (!table().cellForRowAtIndexPath(path)) table().simulateScrollToRow(path);
            return std::dynamic_pointer_cast<TransactionListCustomCell>(table().cellForRowAtIndexPath(path));
        }
        return nullptr;
    }

    std::shared_ptr<plat::ui::Window> window;
    std::shared_ptr<plat::ui::NavigationController> navigation;
    std::shared_ptr<plat::ui::TabBarController> tabs;
    std::shared_ptr<PeopleViewController> screen;
    plat::ui::Driver driver;
};

}  // namespace tovan::test
