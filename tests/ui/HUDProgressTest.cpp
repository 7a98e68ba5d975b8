#include <cmath>

#include <gtest/gtest.h>

#include "platform/base/Device.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "tests/support/TovanTest.h"
#include "ui/HUDProgress.h"

namespace {

using plat::ui::Color;
using plat::ui::Rect;
using tovan::HUDProgress;

class HUDProgressTest : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        plat::Device::setScreenScale(1);
        plat::ui::Screen::mainScreen().bounds = Rect{0, 0, 320, 568};
        plat::ui::Screen::mainScreen().scale = 1;
        window = std::make_shared<plat::ui::Window>(Rect{0, 0, 320, 568});
        window->setRootViewController(std::make_shared<plat::ui::ViewController>());
        window->rootViewController()->view()->backgroundColor = Color::rgb255(10, 120, 200);
        window->makeKeyAndVisible();
        start = plat::Clock::now();
        hud = HUDProgress::sharedView();
    }
    void TearDown() override {
        HUDProgress::dismiss();
        plat::Clock::advance(5);
        hud.reset();
        window.reset();
        TovanTest::TearDown();
    }
    // Moves the manual clock to `seconds` after the test's start.
    void at(double seconds) {
        const double target = start + seconds;
        const double step = target - plat::Clock::now();
        ASSERT_GE(step, -1e-9) << "time runs forward only";
        plat::Clock::advance(std::max(0.0, step));
    }
    plat::ui::Window* keyWindow() const { return plat::ui::Application::sharedApplication().keyWindow(); }

    std::shared_ptr<plat::ui::Window> window;
    std::shared_ptr<HUDProgress> hud;
    double start = 0;
};

TEST_F(HUDProgressTest, SuccessAppearsAfterATenthFadesAfterTwoSecondsAndGivesKeyStatusBack) {
    int completions = 0;
    double completedAt = 0;
    HUDProgress::showSuccessWithStatusCompletion("DONE", [&] {
        ++completions;
        completedAt = plat::Clock::now() - start;
    });
    EXPECT_EQ(hud->state, HUDProgress::StateAppearing);
    EXPECT_EQ(hud->alpha, 0);
    ASSERT_TRUE(hud->progressWindow);
    EXPECT_EQ(keyWindow(), hud->progressWindow.get());
    EXPECT_GT(hud->progressWindow->windowLevel, window->windowLevel);

    at(0.09);
    EXPECT_EQ(hud->alpha, 0);
    EXPECT_FALSE(hud->checkmarkLayer);
    at(0.1);
    EXPECT_EQ(hud->alpha, 1);  // the 0.3 s fade-in has begun
    ASSERT_TRUE(hud->checkmarkLayer);
    EXPECT_EQ(hud->state, HUDProgress::StateAppearing);
    at(0.399);
    EXPECT_EQ(hud->state, HUDProgress::StateAppearing);
    at(0.4);
    EXPECT_EQ(hud->state, HUDProgress::StateVisible);
    EXPECT_TRUE(HUDProgress::isVisible());

    at(2.0);
    EXPECT_EQ(hud->state, HUDProgress::StateDismissing);
    EXPECT_EQ(hud->alpha, 1);
    at(2.1);
    EXPECT_EQ(hud->alpha, 0);  // the fade's target is in force from its start
    at(2.399);
    EXPECT_EQ(hud->state, HUDProgress::StateDismissing);
    EXPECT_EQ(completions, 0);
    at(2.4);
    EXPECT_EQ(hud->state, HUDProgress::StateHidden);
    EXPECT_EQ(hud->style, HUDProgress::StyleNone);
    EXPECT_TRUE(hud->progressWindow->hidden);
    EXPECT_EQ(keyWindow(), window.get());
    EXPECT_EQ(completions, 1);
    EXPECT_NEAR(completedAt, 2.4, 1e-9);
    EXPECT_EQ(hud->accessibilityValue, "hidden");
}

TEST_F(HUDProgressTest, ErrorFadesOutOnePointFourSecondsAfterTheCall) {
    HUDProgress::showErrorWithStatus("FAILED");
    at(1.3);
    EXPECT_EQ(hud->state, HUDProgress::StateDismissing);
    at(1.399);
    EXPECT_EQ(hud->alpha, 1);
    at(1.4);
    EXPECT_EQ(hud->alpha, 0);
    at(1.699);
    EXPECT_EQ(hud->state, HUDProgress::StateDismissing);
    at(1.7);
    EXPECT_EQ(hud->state, HUDProgress::StateHidden);
}

TEST_F(HUDProgressTest, ChangesOverAnIndeterminateDisplayWaitForTheMinimumDisplayTime) {
    HUDProgress::show();  // appears from 0.1 on
    at(0.2);
    HUDProgress::showWithStatus("WAIT");  // 0.1 s after it was shown: waits the other 0.2 s
    EXPECT_TRUE(hud->isWaitingToChangeHUD());
    at(0.399);
    EXPECT_FALSE(hud->status);
    at(0.4);
    EXPECT_EQ(hud->status, "WAIT");
    EXPECT_FALSE(hud->isWaitingToChangeHUD());

    // ...while a determinate value 0.1 s after that change goes through at once.
    at(0.5);
    HUDProgress::showProgress(0.5);
    EXPECT_EQ(hud->progress, 0.5);
    EXPECT_EQ(hud->state, HUDProgress::StateVisible);
}

TEST_F(HUDProgressTest, SuccessOverProgressWaitsOnlyWhileTheMinimumDisplayTimeRuns) {
    HUDProgress::showWithStatus("PROCESSING");
    at(0.2);  // visible (appearing) for 0.1 s
    HUDProgress::showSuccessWithStatus("DONE");
    at(0.399);
    EXPECT_EQ(hud->style, HUDProgress::StyleProgress);
    ASSERT_TRUE(hud->paymentProgressView);
    at(0.4);
    EXPECT_EQ(hud->style, HUDProgress::StyleSuccess);
    EXPECT_FALSE(hud->paymentProgressView);  // the dots stopped and dropped

    HUDProgress::dismiss();
    at(3);
    HUDProgress::showWithStatus("PROCESSING");
    at(8.1);  // visible for 5 s
    HUDProgress::showSuccessWithStatus("DONE");
    EXPECT_EQ(hud->style, HUDProgress::StyleSuccess);
    EXPECT_EQ(hud->statusLabel->textColor, hud->viewConfiguration->successColor);
}

TEST_F(HUDProgressTest, DismissWhileAppearingEndsAtOnceWithoutAnAppearance) {
    bool done = false;
    HUDProgress::showWithStatus("PROCESSING");
    at(0.05);
    HUDProgress::dismissWithCompletion([&] { done = true; });
    EXPECT_EQ(hud->state, HUDProgress::StateHidden);
    EXPECT_TRUE(hud->progressWindow->hidden);
    EXPECT_EQ(keyWindow(), window.get());
    plat::RunLoop::main().drain();
    EXPECT_TRUE(done);
    at(1);
    EXPECT_EQ(hud->alpha, 0);
    EXPECT_FALSE(HUDProgress::isVisible());
    EXPECT_EQ(hud->state, HUDProgress::StateHidden);
}

TEST_F(HUDProgressTest, DismissSoonAfterAChangeFadesWhenTheMinimumDisplayTimeIsOver) {
    HUDProgress::show();
    at(1);
    HUDProgress::showProgress(0.5);  // in-place change at 1.0
    at(1.05);
    HUDProgress::dismiss();
    at(1.15);
    EXPECT_EQ(hud->alpha, 0);  // fade set up: 0.15 s delay, then 0.3 s
    at(1.599);
    EXPECT_EQ(hud->state, HUDProgress::StateDismissing);
    at(1.6);
    EXPECT_EQ(hud->state, HUDProgress::StateHidden);
}

TEST_F(HUDProgressTest, DismissOfAHiddenOverlayNeverCallsItsCompletion) {
    bool called = false;
    HUDProgress::dismissWithCompletion([&] { called = true; });
    at(2);
    EXPECT_FALSE(called);
}

TEST_F(HUDProgressTest, ShowDuringTheFirstTenthOfADismissalTakesTheOverlayBack) {
    bool called = false;
    HUDProgress::showProgress(0.2);
    at(1);
    HUDProgress::dismissWithCompletion([&] { called = true; });
    at(1.05);
    HUDProgress::showProgress(0.3);
    EXPECT_EQ(hud->state, HUDProgress::StateVisible);
    at(3);
    EXPECT_EQ(hud->state, HUDProgress::StateVisible);
    EXPECT_EQ(hud->alpha, 1);
    EXPECT_FALSE(called);
}

TEST_F(HUDProgressTest, AWaitingChangeDuringTheFadeStillEndsHiddenWithKeyStatusBack) {
    HUDProgress::show();
    at(1);
    HUDProgress::showSuccess();  // in place at 1.0
    at(1.05);
    HUDProgress::dismiss();  // the fade is set up at 1.15 with a 0.15 s delay: it ends at 1.6
    at(1.2);
    HUDProgress::show();  // over success: waits 0.1 s, then finds nothing visible
    EXPECT_EQ(hud->state, HUDProgress::StateVisible);
    at(1.6);
    EXPECT_EQ(hud->state, HUDProgress::StateHidden);
    EXPECT_TRUE(hud->progressWindow->hidden);
    EXPECT_EQ(keyWindow(), window.get());
    EXPECT_TRUE(hud->isWaitingToChangeHUD());

    at(3.5);  // the success's own dismissal was due at 3.0 and found nothing to end
    HUDProgress::show();  // goes straight through
    EXPECT_EQ(hud->state, HUDProgress::StateAppearing);
    at(3.9);
    EXPECT_EQ(hud->state, HUDProgress::StateVisible);
}

TEST_F(HUDProgressTest, ANewAppearanceWhileFadingKeepsTheOriginalKeyWindow) {
    HUDProgress::showProgress(0.1);
    at(1);
    HUDProgress::dismiss();
    at(1.2);  // fading; the overlay's own window is still key
    EXPECT_EQ(keyWindow(), hud->progressWindow.get());
    HUDProgress::showProgress(0.2);
    EXPECT_EQ(hud->state, HUDProgress::StateAppearing);
    EXPECT_EQ(hud->originalKeyWindow, window);
    at(2);
    EXPECT_EQ(hud->state, HUDProgress::StateVisible);
    HUDProgress::dismiss();
    at(3);
    EXPECT_EQ(hud->state, HUDProgress::StateHidden);
    EXPECT_EQ(keyWindow(), window.get());
}

TEST_F(HUDProgressTest, ProgressDisplayRunsWhiteDotsInTheCircleArea) {
    HUDProgress::show();
    at(0.1);
    ASSERT_TRUE(hud->paymentProgressView);
    EXPECT_EQ(hud->paymentProgressView->progressViewType(), 2);
    EXPECT_EQ(hud->paymentProgressView->frame, (Rect{0, 0, 90, 90}));
    ASSERT_EQ(hud->circleSublayers.size(), 1u);
    EXPECT_EQ(hud->circleSublayers[0].paymentProgress, hud->paymentProgressView);
    at(0.1 + 0.6 * 4 + 1e-6);
    EXPECT_EQ(hud->paymentProgressView->timerCount, 4);

    auto dots = hud->paymentProgressView;
    HUDProgress::showErrorWithStatus("FAILED");
    EXPECT_FALSE(hud->paymentProgressView);
    EXPECT_FALSE(dots->progressTimer);
    ASSERT_TRUE(hud->crossLayer);
    ASSERT_TRUE(hud->circleProgressLineLayer);
    EXPECT_EQ(hud->circleProgressLineLayer->layer.animationKeys(), std::vector<std::string>{"appearance"});
}

TEST_F(HUDProgressTest, SuccessShapesLeaveTheCheckmarkEndInTheOpenSector) {
    HUDProgress::showSuccess();
    at(0.1);
    ASSERT_TRUE(hud->checkmarkLayer && hud->circleProgressLineLayer);
    const auto& arc = hud->circleProgressLineLayer->path.at(0);
    EXPECT_DOUBLE_EQ(arc.radius, 45 - 7);
    EXPECT_FALSE(arc.clockwise);
    EXPECT_TRUE(hud->circleProgressLineLayer->hidden);
    const auto end = hud->checkmarkLayer->currentPoint();
    EXPECT_DOUBLE_EQ(end.x, 81);
    EXPECT_DOUBLE_EQ(end.y, 0.17 * 90);
    const double angle = std::atan2(end.y - 45, end.x - 45);
    EXPECT_GT(angle, arc.startAngle);
    EXPECT_LT(angle, arc.endAngle);
    at(0.4);  // the circle shows 0.3 s after the checkmark starts
    EXPECT_FALSE(hud->circleProgressLineLayer->hidden);
    ASSERT_EQ(hud->circleSublayers.size(), 2u);
    EXPECT_EQ(hud->circleSublayers[1].shape, hud->checkmarkLayer);
}

TEST_F(HUDProgressTest, BoxSizesFollowTheStatusTextTheIdiomAndTheHost) {
    auto config = HUDProgress::configuration()->copy();
    config->fullScreen = false;
    HUDProgress::setConfiguration(config);

    HUDProgress::showWithStatus("");
    EXPECT_TRUE(hud->statusLabel->hidden);
    EXPECT_EQ(hud->circleProgressViewTopToSuperViewConstraint->constant, 20);
    EXPECT_EQ(hud->contentView->frame.size.width, hud->contentView->frame.size.height);
    EXPECT_EQ(hud->contentView->frame.size.width, 130);
    EXPECT_EQ(hud->contentView->layer.cornerRadius, 8);
    HUDProgress::dismiss();
    at(1);

    HUDProgress::show();
    EXPECT_EQ(hud->contentView->layer.cornerRadius, 15);
    HUDProgress::dismiss();
    at(2);

    HUDProgress::showWithStatus("PROCESSING");
    EXPECT_EQ(hud->contentView->frame.size.width, 270);
    EXPECT_EQ(hud->circleProgressViewTopToSuperViewConstraint->constant, 10);
    EXPECT_FALSE(hud->statusLabel->hidden);
    HUDProgress::dismiss();
    at(3);

    auto host = std::make_shared<plat::ui::View>(Rect{10, 10, 300, 400});
    window->rootViewController()->view()->addSubview(host);
    HUDProgress::showWithStatusOnView("PROCESSING", host);
    EXPECT_EQ(hud->superview(), host.get());
    EXPECT_EQ(hud->constraintsToSuperview.size(), 4u);
    EXPECT_EQ(hud->contentView->frame.size.width, 250);
    HUDProgress::dismiss();
    at(4);

    plat::ui::Screen::mainScreen().bounds = Rect{0, 0, 768, 1024};
    HUDProgress::showWithStatus("PROCESSING");
    EXPECT_EQ(hud->contentView->frame.size.width, 270);
}

TEST_F(HUDProgressTest, TableHostGetsNoEdgeConstraints) {
    auto table = std::make_shared<plat::ui::TableView>(Rect{0, 0, 320, 400});
    window->rootViewController()->view()->addSubview(table);
    HUDProgress::showWithStatusOnView("PROCESSING", table);
    EXPECT_EQ(hud->superview(), table.get());
    EXPECT_TRUE(hud->constraintsToSuperview.empty());
    EXPECT_EQ(hud->frame, table->bounds());
}

TEST_F(HUDProgressTest, BlurredBackgroundIsTheTintedScreenOrNothingWithoutAWindow) {
    auto host = std::make_shared<plat::ui::View>(Rect{0, 0, 100, 100});
    window->rootViewController()->view()->addSubview(host);
    HUDProgress::showWithStatusOnView("X", host);
    EXPECT_FALSE(hud->backgroundImageView->image);  // never took its own window: nothing to draw
    EXPECT_EQ(hud->backgroundImageView->backgroundColor, Color::clearColor());
    HUDProgress::dismiss();
    at(1);

    HUDProgress::show();
    auto picture = hud->backgroundImageView->image;
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size, (plat::Size{320, 568}));
    // The screen as it was when the overlay came, even when it changes before the picture is drawn.
    const auto shownColour = window->rootViewController()->view()->backgroundColor;
    window->rootViewController()->view()->backgroundColor = Color::rgb255(255, 0, 0);
    // The screen's colour under black at alpha 0.6.
    const auto pixel = picture->bitmap().at(160, 300);
    EXPECT_EQ(pixel.r, 4);
    EXPECT_EQ(pixel.g, 48);
    EXPECT_EQ(pixel.b, 80);
    window->rootViewController()->view()->backgroundColor = shownColour;
    EXPECT_EQ(plat::ui::Application::sharedApplication().statusBarStyle, 1);  // light on dark tint
    HUDProgress::dismiss();
    at(2);
    EXPECT_EQ(plat::ui::Application::sharedApplication().statusBarStyle, 0);
}

TEST_F(HUDProgressTest, TouchesPassThroughOnlyAnInteractiveBox) {
    HUDProgress::show();
    at(1);
    EXPECT_EQ(hud->hitTest({10, 10}), hud);
    auto config = HUDProgress::configuration()->copy();
    config->allowUserInteraction = true;
    HUDProgress::setConfiguration(config);
    EXPECT_EQ(hud->hitTest({10, 10}), hud);  // still full screen
    hud->fullScreen = false;
    EXPECT_EQ(hud->hitTest({10, 10}), nullptr);
}

TEST_F(HUDProgressTest, BecomingActiveTurnsAnIndeterminateProgressUntilTheNextDismissal) {
    HUDProgress::show();
    at(1);
    plat::NotificationCenter::defaultCenter().post(plat::ui::ApplicationDidBecomeActiveNotification);
    EXPECT_TRUE(hud->circleProgressView->layer.animationForKey("rotationAnimation"));
    HUDProgress::dismiss();
    at(2);
    EXPECT_FALSE(hud->circleProgressView->layer.animationForKey("rotationAnimation"));
}

TEST_F(HUDProgressTest, ProgressUpdatesClampOrReplaceAnIndeterminateDisplay) {
    HUDProgress::showSuccess();
    HUDProgress::updateProgressAnimated(0.4, true);  // not a progress display: ignored
    EXPECT_EQ(hud->progress, HUDProgress::kIndeterminate);
    at(3);

    HUDProgress::show();
    at(1 + 3);
    HUDProgress::updateProgressAnimated(0.4, false);  // replaces the indeterminate display
    EXPECT_EQ(hud->progress, 0.4);
    HUDProgress::updateProgressAnimated(7, false);
    EXPECT_EQ(hud->progress, 1);
    HUDProgress::updateStatus("HALF");
    EXPECT_EQ(hud->statusLabel->text(), "HALF");
}

TEST_F(HUDProgressTest, TapBlockReceivesTheOverlay) {
    auto config = HUDProgress::configuration()->copy();
    HUDProgress* tapped = nullptr;
    config->tapBlock = [&](HUDProgress& h) { tapped = &h; };
    HUDProgress::setConfiguration(config);
    HUDProgress::show();
    ASSERT_EQ(hud->gestureRecognizers().size(), 1u);
    hud->gestureRecognizers()[0]->fire({5, 5});
    EXPECT_EQ(tapped, hud.get());
}

}  // namespace
