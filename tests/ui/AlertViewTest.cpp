#include <gtest/gtest.h>

#include "platform/base/Localization.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "shell/AppDelegate.h"
#include "tests/support/TovanTest.h"
#include "ui/AlertView.h"

namespace tovan {
namespace {

using plat::ui::Application;

struct Answer {
    int calls = 0;
    int64_t index = -1;
    std::string title;
    AlertView::DismissHandler handler() {
        return [this](int64_t i, const std::string& t) {
            ++calls;
            index = i;
            title = t;
        };
    }
};

class AlertViewTest : public test::TovanTest {
protected:
    std::shared_ptr<plat::ui::Alert> shownAlert() {
        plat::Clock::advance(0);
        auto alerts = Application::sharedApplication().visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    // Taps the action with that index (the order in which the actions were added).
    static void tapAction(const std::shared_ptr<AlertView>& alert, size_t index) {
        ASSERT_TRUE(alert->activeAlertcontroller->tapActionAtIndex(index));
        plat::Clock::advance(1);
    }
};

TEST_F(AlertViewTest, TypedButtonsAndTheIndexAndTitleHandedToTheHandler) {
    struct Case {
        int type;
        size_t tap;
        std::vector<std::string> titles;  // in index order
    };
    const std::vector<Case> cases = {
        {0, 0, {"OK_BUTTON_TEXT"}},
        {2, 0, {"YES_TEXT", "NO_TEXT"}},
        {2, 1, {"YES_TEXT", "NO_TEXT"}},
        {1, 1, {"OK_BUTTON_TEXT", "CANCEL_BUTTON_TEXT"}},
        {3, 0, {"OK_BUTTON_TEXT", "CANCEL_BUTTON_TEXT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " tap " + std::to_string(c.tap));
        auto alert = AlertView::initWithTypeMessageTitleFromResource(c.type, "MESSAGE_KEY", "TITLE_KEY", true);
        ASSERT_EQ(alert->activeAlertcontroller->actions().size(), c.titles.size());
        for (size_t i = 0; i < c.titles.size(); ++i)
            EXPECT_EQ(alert->activeAlertcontroller->actions()[i]->title, c.titles[i]);
        Answer answer;
        alert->showWithDismissHandler(answer.handler());
        ASSERT_NE(shownAlert(), nullptr);
        tapAction(alert, c.tap);
        EXPECT_EQ(answer.calls, 1);
        EXPECT_EQ(answer.index, static_cast<int64_t>(c.tap));
        EXPECT_EQ(answer.title, c.titles[c.tap]);
        EXPECT_TRUE(Application::sharedApplication().visibleAlerts().empty());
        EXPECT_EQ(alert->activeDismissHandler, nullptr);
        EXPECT_EQ(alert->selfStrongReference, nullptr);
    }
}

TEST_F(AlertViewTest, ResourceTextsFallBackOnlyWhenLookedUp) {
    plat::Localization::setEchoKeys(false);
    plat::Localization::setText("ALERT_TITLE_TEXT", "Notice");
    plat::Localization::setText("SERVER_PROCESSING_ERROR", "Something went wrong");
    plat::Localization::setText("HELLO", "Hello");

    auto looked = AlertView::initWithTypeMessageTitleFromResource(0, "EMPTY_TEXT_KEY", "", true);
    EXPECT_EQ(looked->activeAlertcontroller->alertTitle(), "Notice");
    EXPECT_EQ(looked->activeAlertcontroller->alertMessage(), "Something went wrong");

    auto plain = AlertView::initWithTypeMessageTitleFromResource(0, "", "HELLO", false);
    EXPECT_EQ(plain->activeAlertcontroller->alertTitle(), "HELLO");
    EXPECT_EQ(plain->activeAlertcontroller->alertMessage(), "");

    auto found = AlertView::initWithTypeMessageTitleFromResource(0, "HELLO", "HELLO", true);
    EXPECT_EQ(found->activeAlertcontroller->alertMessage(), "Hello");

    plat::Localization::setText("ALERT_WORD_TEXT", "Alert");
    auto worded = AlertView::initWithTypeMessageFromResource(0, "HELLO", true);
    EXPECT_EQ(worded->activeAlertcontroller->alertTitle(), "Alert");
    EXPECT_EQ(worded->activeAlertcontroller->alertMessage(), "Hello");
    auto unworded = AlertView::initWithTypeMessageFromResource(0, "", false);
    EXPECT_EQ(unworded->activeAlertcontroller->alertMessage(), "");
    // No alert goes without a title, also when its caller gives none.
    auto untitled = AlertView::initWithTypeMessageTitleFromResource(0, "HELLO", "", false);
    EXPECT_EQ(untitled->activeAlertcontroller->alertTitle(), "Notice");
    auto bare = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        std::nullopt, "M", 1, "OK", std::nullopt, {});
    EXPECT_EQ(bare->activeAlertcontroller->alertTitle(), "Notice");
}

TEST_F(AlertViewTest, CancelIsAlwaysIndexZeroAndDestructiveShiftsTheOthers) {
    auto noCancel = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        "T", "M", 1, std::nullopt, std::nullopt, {"First"});
    Answer a;
    noCancel->showWithDismissHandler(a.handler());
    shownAlert();
    tapAction(noCancel, 1);
    EXPECT_EQ(a.index, 1);
    EXPECT_EQ(a.title, "First");

    auto destructive = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        "T", "M", 0, "Cancel", "Delete", {"Camera", "Library"});
    EXPECT_EQ(destructive->activeAlertcontroller->preferredStyle(), plat::ui::AlertControllerStyle::ActionSheet);
    Answer b;
    destructive->showWithDismissHandler(b.handler());
    shownAlert();
    tapAction(destructive, 3);
    EXPECT_EQ(b.index, 3);
    EXPECT_EQ(b.title, "Library");
}

TEST_F(AlertViewTest, APersonsTapThroughTheDriverReachesTheHandler) {
    auto alert = AlertView::initWithTypeMessageTitleFromResource(2, "M", "T", false);
    Answer answer;
    alert->showWithDismissHandler(answer.handler());
    alert.reset();  // the shown wrapper keeps itself alive
    plat::Clock::advance(0);
    plat::ui::Driver driver;
    ASSERT_TRUE(driver.answerAlert("NO_TEXT")) << driver.lastError;
    driver.wait(1);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_EQ(answer.index, 1);
    EXPECT_EQ(answer.title, "NO_TEXT");
    EXPECT_EQ(AppDelegate::sharedDelegate().sharedAlertViewReference, nullptr);
}

TEST_F(AlertViewTest, WithoutAHandlerATapOnlyCloses) {
    auto alert = AlertView::initWithTypeMessageFromResource(0, "M", true);
    alert->showWithDismissHandler(nullptr);
    shownAlert();
    tapAction(alert, 0);
    EXPECT_TRUE(Application::sharedApplication().visibleAlerts().empty());
    EXPECT_EQ(alert->activeAlertcontroller, nullptr);
}

TEST_F(AlertViewTest, DismissingFromCodeNeverCallsTheHandler) {
    auto alert = AlertView::initWithTypeMessageFromResource(1, "M", true);
    Answer answer;
    alert->showWithDismissHandler(answer.handler());
    shownAlert();
    alert->dismissAlertController();
    plat::Clock::advance(1);
    EXPECT_EQ(answer.calls, 0);
    EXPECT_TRUE(Application::sharedApplication().visibleAlerts().empty());
    EXPECT_EQ(alert->activeAlertcontroller, nullptr);
    EXPECT_EQ(alert->selfStrongReference, nullptr);
    for (const auto& w : Application::sharedApplication().windows()) EXPECT_FALSE(w->windowLevel >= plat::ui::WindowLevel::Alert);
    alert->dismissAlertController();  // already closed: nothing happens
}

TEST_F(AlertViewTest, TheAlertWindowIsKeyWhileShownAndTheAppWindowGetsTheKeyBack) {
    auto appWindow = std::make_shared<plat::ui::Window>();
    appWindow->setRootViewController(std::make_shared<plat::ui::ViewController>());
    appWindow->makeKeyAndVisible();
    auto alert = AlertView::initWithTypeMessageFromResource(0, "M", true);
    alert->showWithDismissHandler(nullptr);
    shownAlert();
    ASSERT_NE(Application::sharedApplication().keyWindow(), appWindow.get());
    EXPECT_EQ(Application::sharedApplication().keyWindow()->windowLevel, plat::ui::WindowLevel::Alert);
    tapAction(alert, 0);
    EXPECT_EQ(Application::sharedApplication().keyWindow(), appWindow.get());
}

// Two wrappers up at once: the delegate holds the later one, and closing the earlier one
// does not take the later one's registration with it.
TEST_F(AlertViewTest, ClosingAnEarlierWrapperKeepsTheLaterRegistration) {
    auto& delegate = AppDelegate::sharedDelegate();
    auto first = AlertView::initWithTypeMessageFromResource(0, "FIRST", true);
    first->showWithDismissHandler(nullptr);
    shownAlert();
    auto second = AlertView::initWithTypeMessageFromResource(0, "SECOND", true);
    second->showWithDismissHandler(nullptr);
    shownAlert();
    ASSERT_EQ(delegate.sharedAlertViewReference, second);
    tapAction(first, 0);
    EXPECT_EQ(delegate.sharedAlertViewReference, second);
    delegate.removeAllAlert();
    plat::Clock::advance(1);
    EXPECT_TRUE(Application::sharedApplication().visibleAlerts().empty());
}

}  // namespace
}  // namespace tovan
