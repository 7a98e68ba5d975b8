#include "ui/HUDProgress.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Device.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextMetrics.h"
#include "ui/HUDRotationViewController.h"
#include "ui/UIColorHUDContrast.h"
#include "ui/UIImageHUDEmpty.h"
#include "ui/UIImageHUDImageEffects.h"

namespace tovan {

using plat::ui::AnimationOptions::AllowUserInteraction;
using plat::ui::AnimationOptions::BeginFromCurrentState;
using plat::ui::AnimationOptions::CurveEaseIn;
using plat::ui::AnimationOptions::CurveEaseOut;
using plat::ui::Animation;
using plat::ui::Application;
using plat::ui::Color;
using plat::ui::LayoutConstraint;
using plat::ui::Point;
using plat::ui::Rect;
using plat::ui::View;
using plat::ui::Window;

namespace {

struct Shared {
    std::shared_ptr<HUDProgress> view;
    std::shared_ptr<HUDProgressConfiguration> configuration;
    bool resetRegistered = false;
};

Shared& shared() {
    static Shared s;
    if (!s.resetRegistered) {
        s.resetRegistered = true;
        plat::ProcessState::registerReset([] {
            if (s.view) {
                plat::NotificationCenter::defaultCenter().removeObserver(s.view.get());
                if (s.view->paymentProgressView) s.view->paymentProgressView->stopAnimation();
                // The overlay and its own window (or host) hold each other.
                s.view->removeFromSuperview();
                s.view->progressWindow.reset();
                s.view->originalKeyWindow.reset();
                s.view->animateAppearanceOperation.reset();
            }
            s = Shared{};
        });
    }
    return s;
}

double now() { return plat::Clock::now(); }

bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

// Draws a view and its visible subviews as the screen shows them: background colours,
// pictures and texts, at the view's alpha.
void drawViewTree(plat::ImageContext& context, const View& view, Point origin, double alpha) {
    if (view.hidden || view.alpha <= 0) return;
    alpha *= view.alpha;
    const Rect rect{origin, view.frame.size};
    if (view.backgroundColor) {
        Color c = *view.backgroundColor;
        context.fillRect(rect, c.withAlpha(c.alpha * alpha));
    }
    if (auto* imageView = dynamic_cast<const plat::ui::ImageView*>(&view); imageView && imageView->image) {
        if (imageView->image->hasBitmap()) context.drawImage(*imageView->image, rect);
    }
    if (auto* label = dynamic_cast<const plat::ui::Label*>(&view); label && !label->text().empty())
        context.drawText(label->text(), rect, label->textColor);
    context.saveState();
    if (view.clipsToBounds()) context.clipToRect(rect);
    for (const auto& sub : view.subviews()) {
        const Point at{origin.x + sub->frame.origin.x - view.boundsOrigin.x,
                       origin.y + sub->frame.origin.y - view.boundsOrigin.y};
        drawViewTree(context, *sub, at, alpha);
    }
    context.restoreState();
}

std::shared_ptr<Window> sharedWindowFor(Window* window) {
    if (!window) return nullptr;
    for (const auto& w : Application::sharedApplication().windows())
        if (w.get() == window) return w;
    return std::static_pointer_cast<Window>(window->shared_from_this());
}

}  // namespace

HUDProgress::HUDProgress() {
    if (!shared().configuration) shared().configuration = HUDProgressConfiguration::defaultConfiguration();
    viewConfiguration = shared().configuration;
    loadFromLayout();
}

HUDProgress::~HUDProgress() {
    plat::NotificationCenter::defaultCenter().removeObserver(this);
    if (paymentProgressView) paymentProgressView->stopAnimation();
}

// The layout of "HUDProgressView": a backdrop filling the overlay, the content area centred
// in it, the circle area at the top of the content and the status label below.
void HUDProgress::loadFromLayout() {
    backgroundImageView = std::make_shared<plat::ui::ImageView>();
    contentView = std::make_shared<plat::ui::ImageView>();
    circleProgressView = std::make_shared<View>();
    statusLabel = std::make_shared<plat::ui::Label>();
    statusLabel->textAlignment = plat::ui::TextAlignment::Center;
    statusLabel->numberOfLines = 0;
    statusLabel->lineBreakMode = plat::ui::LineBreakMode::WordWrapping;
    statusLabel->accessibilityIdentifier = "HUDProgressStatus";
    addSubview(backgroundImageView);
    addSubview(contentView);
    contentView->addSubview(circleProgressView);
    contentView->addSubview(statusLabel);
    auto constraint = [this](const char* identifier, double constant) {
        auto c = std::make_shared<LayoutConstraint>(identifier, constant);
        addConstraint(c);
        return c;
    };
    const double circle = viewConfiguration->circleSize;
    circleProgressViewWidthConstraint = constraint("circleProgressViewWidth", circle);
    circleProgressViewHeightConstraint = constraint("circleProgressViewHeight", circle);
    circleProgressViewToStatusLabelVerticalSpaceConstraint = constraint("circleToStatusSpace", 20);
    statusLabelHeightConstraint = constraint("statusLabelHeight", 0);
    circleProgressViewTopToSuperViewConstraint = constraint("circleTop", 20);
    statusLabelBottomToSuperViewConstraint = constraint("statusBottom", 20);
    contentViewWidthConstraint = constraint("contentViewWidth", 270);
    accessibilityIdentifier = "HUDProgress";
    registerForNotifications();
}

void HUDProgress::layoutSubviews() {
    const Rect b = bounds();
    backgroundImageView->frame = Rect{0, 0, b.size.width, b.size.height};
    const double width = contentViewWidthConstraint->constant;
    const double height = contentFittingHeight();
    contentView->frame = Rect{(b.size.width - width) / 2, (b.size.height - height) / 2, width, height};
    const double circleWidth = circleProgressViewWidthConstraint->constant;
    const double circleHeight = circleProgressViewHeightConstraint->constant;
    const double top = circleProgressViewTopToSuperViewConstraint->constant;
    circleProgressView->frame = Rect{(width - circleWidth) / 2, top, circleWidth, circleHeight};
    statusLabel->frame = Rect{10, top + circleHeight + circleProgressViewToStatusLabelVerticalSpaceConstraint->constant,
                              std::max(0.0, width - 20), statusLabelHeightConstraint->constant};
}

double HUDProgress::contentFittingHeight() const {
    return circleProgressViewTopToSuperViewConstraint->constant + circleProgressViewHeightConstraint->constant +
           circleProgressViewToStatusLabelVerticalSpaceConstraint->constant + statusLabelHeightConstraint->constant +
           statusLabelBottomToSuperViewConstraint->constant;
}

// The stand-in platform has no interface idiom; a screen whose shorter side is at least
// 768 points is a tablet's.
bool HUDProgress::isTabletIdiom() {
    const auto& bounds = plat::ui::Screen::mainScreen().bounds;
    return std::min(bounds.size.width, bounds.size.height) >= 768;
}

// --- class operations

std::shared_ptr<HUDProgress> HUDProgress::sharedView() {
    auto& s = shared();
    if (!s.view) s.view = std::make_shared<HUDProgress>();
    return s.view;
}

std::shared_ptr<HUDProgressConfiguration> HUDProgress::configuration() { return shared().configuration; }

void HUDProgress::setConfiguration(std::shared_ptr<HUDProgressConfiguration> configuration) {
    auto& s = shared();
    s.configuration = std::move(configuration);
    if (s.view) s.view->viewConfiguration = s.configuration;
}

bool HUDProgress::isVisible() {
    auto& s = shared();
    return s.view && s.view->visible();
}

bool HUDProgress::visible() const { return superview() != nullptr && alpha > 0; }

std::shared_ptr<View> HUDProgress::host() const {
    if (!superview()) return nullptr;
    return superview()->shared_from_this();
}

void HUDProgress::showHUDWithProgressStyleStatusSuperviewCompletion(double progress, unsigned style,
                                                                    std::optional<std::string> status,
                                                                    std::shared_ptr<View> superview,
                                                                    Completion completion) {
    auto view = sharedView();
    auto config = shared().configuration ? shared().configuration : view->viewConfiguration;
    view->showProgressStatusStyleBackgroundTypeFullScreenViewCompletion(progress, std::move(status), style,
                                                                        config->backgroundType, config->isFullScreen(),
                                                                        std::move(superview), std::move(completion));
}

void HUDProgress::show() { showWithStatus(std::nullopt); }
void HUDProgress::showWithStatus(std::optional<std::string> status) { showWithStatusOnView(std::move(status), nullptr); }
void HUDProgress::showWithStatusOnView(std::optional<std::string> status, std::shared_ptr<View> view) {
    showProgressStatusOnView(kIndeterminate, std::move(status), std::move(view));
}
void HUDProgress::showProgress(double progress) { showProgressStatus(progress, std::nullopt); }
void HUDProgress::showProgressStatus(double progress, std::optional<std::string> status) {
    showProgressStatusOnView(progress, std::move(status), nullptr);
}
void HUDProgress::showProgressStatusOnView(double progress, std::optional<std::string> status,
                                           std::shared_ptr<View> view) {
    showHUDWithProgressStyleStatusSuperviewCompletion(progress, StyleProgress, std::move(status), std::move(view),
                                                      nullptr);
}
void HUDProgress::showSuccess() { showSuccessWithStatusOnViewCompletion(std::nullopt, nullptr, nullptr); }
void HUDProgress::showSuccessWithCompletion(Completion completion) {
    showSuccessWithStatusOnViewCompletion(std::nullopt, nullptr, std::move(completion));
}
void HUDProgress::showSuccessWithStatus(std::optional<std::string> status) {
    showSuccessWithStatusOnViewCompletion(std::move(status), nullptr, nullptr);
}
void HUDProgress::showSuccessWithStatusCompletion(std::optional<std::string> status, Completion completion) {
    showSuccessWithStatusOnViewCompletion(std::move(status), nullptr, std::move(completion));
}
void HUDProgress::showSuccessWithStatusOnView(std::optional<std::string> status, std::shared_ptr<View> view) {
    showSuccessWithStatusOnViewCompletion(std::move(status), std::move(view), nullptr);
}
void HUDProgress::showSuccessWithStatusOnViewCompletion(std::optional<std::string> status, std::shared_ptr<View> view,
                                                        Completion completion) {
    showHUDWithProgressStyleStatusSuperviewCompletion(kIndeterminate, StyleSuccess, std::move(status), std::move(view),
                                                      std::move(completion));
}
void HUDProgress::showError() { showErrorWithStatusOnViewCompletion(std::nullopt, nullptr, nullptr); }
void HUDProgress::showErrorWithCompletion(Completion completion) {
    showErrorWithStatusOnViewCompletion(std::nullopt, nullptr, std::move(completion));
}
void HUDProgress::showErrorWithStatus(std::optional<std::string> status) {
    showErrorWithStatusOnViewCompletion(std::move(status), nullptr, nullptr);
}
void HUDProgress::showErrorWithStatusCompletion(std::optional<std::string> status, Completion completion) {
    showErrorWithStatusOnViewCompletion(std::move(status), nullptr, std::move(completion));
}
void HUDProgress::showErrorWithStatusOnView(std::optional<std::string> status, std::shared_ptr<View> view) {
    showErrorWithStatusOnViewCompletion(std::move(status), std::move(view), nullptr);
}
void HUDProgress::showErrorWithStatusOnViewCompletion(std::optional<std::string> status, std::shared_ptr<View> view,
                                                      Completion completion) {
    showHUDWithProgressStyleStatusSuperviewCompletion(kIndeterminate, StyleError, std::move(status), std::move(view),
                                                      std::move(completion));
}

void HUDProgress::dismiss() {
    sharedView()->stopPaymentProgress();
    dismissWithCompletion(nullptr);
}

void HUDProgress::dismissWithCompletion(Completion completion) {
    auto view = sharedView();
    if (view->state == StateHidden) return;
    const unsigned noted = view->state;
    view->state = StateDismissing;
    if (noted == StateAppearing) {
        if (view->animateAppearanceOperation) view->animateAppearanceOperation->cancelled = true;
        endDismissWithCompletion(std::move(completion));
        return;
    }
    plat::dispatchMainAfter(kAppearanceDelay, [completion = std::move(completion)] {
        if (sharedView()->state == StateDismissing) dismissAnimatedWithCompletion(completion);
    });
}

void HUDProgress::dismissAnimatedWithCompletion(Completion completion) {
    auto view = sharedView();
    const double minimum = view->viewConfiguration->minimumDisplayTime;
    double delay = minimum;
    if (view->showActionTrigerredDate) {
        const double elapsed = now() - *view->showActionTrigerredDate;
        delay = elapsed < minimum ? minimum - elapsed : 0;
    }
    View::animate(
        kAnimationDuration, delay, CurveEaseIn | BeginFromCurrentState | AllowUserInteraction,
        [view] {
            if (view->state == StateDismissing) view->alpha = 0;
        },
        [view, completion = std::move(completion)](bool) {
            if (view->alpha != 0 && view->contentView->alpha != 0) return;
            // A change of display that had to wait took the overlay over while it faded out;
            // nothing is on screen, so this dismissal still ends (the waiting change is then
            // dropped and the next show request goes straight through).
            if (view->state == StateVisible) view->state = StateDismissing;
            endDismissWithCompletion(completion);
        });
}

void HUDProgress::endDismissWithCompletion(Completion completion) {
    auto view = sharedView();
    if (view->state == StateDismissing) {
        view->state = StateHidden;
        view->cancelCircleAnimation();
        view->accessibilityValue = "hidden";
        view->style = StyleNone;
        // Nothing is shown any more: a later request must not take an in-place change for a
        // visible overlay.
        view->alpha = 0;
        plat::NotificationCenter::defaultCenter().post(kScreenChangedNotification, view.get());
        if (view->progressWindow && !view->progressWindow->hidden) {
            view->progressWindow->hidden = true;
            if (view->originalKeyWindow) view->originalKeyWindow->makeKeyAndVisible();
        }
        Application::sharedApplication().statusBarStyle = view->rootControllerStatusBarStyle;
    }
    if (completion) plat::dispatchMainAsync(std::move(completion));
}

void HUDProgress::updateStatus(std::optional<std::string> status) { sharedView()->updateStatusOfView(std::move(status)); }

void HUDProgress::updateProgressAnimated(double progress, bool animated) {
    sharedView()->updateProgressAnimatedOfView(progress, animated);
}

// --- the state machine

void HUDProgress::showProgressStatusStyleBackgroundTypeFullScreenViewCompletion(
    double newProgress, std::optional<std::string> newStatus, unsigned newStyle, unsigned newBackgroundType,
    bool newFullScreen, std::shared_ptr<View> view, Completion completion) {
    auto self = std::static_pointer_cast<HUDProgress>(shared_from_this());
    const bool mustWait = !waitingToChangeHUD &&
                          (style == StyleSuccess || style == StyleError ||
                           (style == StyleProgress && isIndeterminate() && newProgress == kIndeterminate));
    if (mustWait) {
        waitingToChangeHUD = true;
        state = StateVisible;
        const double minimum = viewConfiguration->minimumDisplayTime;
        const double rest = showActionTrigerredDate ? minimum - (now() - *showActionTrigerredDate) : minimum;
        if (rest > 0) {
            plat::dispatchMainAfter(rest, [self, newProgress, newStatus, newStyle, newBackgroundType, newFullScreen,
                                           view, completion] {
                if (self->state != StateDismissing && self->visible())
                    self->showProgressStatusStyleBackgroundTypeFullScreenViewCompletion(
                        newProgress, newStatus, newStyle, newBackgroundType, newFullScreen, view, completion);
            });
            return;
        }
    }

    waitingToChangeHUD = false;
    progress = newProgress;
    status = newStatus;
    style = newStyle;
    backgroundType = newBackgroundType;
    fullScreen = newFullScreen;
    accessibilityValue = "displayed";

    if (visible()) {
        state = StateVisible;
        View::animate(kAnimationDuration, 0, 0, [this] { setupUI(false); });
        showActionTrigerredDate = now();
        animateUI();
    } else {
        state = StateAppearing;
        if (view)
            addToView(view);
        else
            addToWindow();
        setupUI(true);
        auto operation = std::make_shared<Operation>();
        std::weak_ptr<HUDProgress> weak = self;
        operation->block = [weak] {
            if (auto hud = weak.lock()) {
                hud->animateUI();
                hud->animateAppearance();
            }
        };
        animateAppearanceOperation = operation;
        plat::dispatchMainAfter(kAppearanceDelay, [self] {
            auto op = self->animateAppearanceOperation;
            if (!op || op->queued || op->finished) return;
            op->queued = true;
            plat::dispatchMainAsync([op] {
                if (!op->cancelled) op->block();
                op->finished = true;
            });
        });
    }

    if (style == StyleSuccess || style == StyleError) {
        const double after = style == StyleSuccess ? viewConfiguration->minimumSuccessDisplayTime
                                                   : viewConfiguration->minimumErrorDisplayTime;
        plat::dispatchMainAfter(after, [completion] { dismissWithCompletion(completion); });
    }
}

void HUDProgress::animateAppearance() {
    View::animate(0, 0, BeginFromCurrentState, [] {});
    alpha = 0;
    contentView->transform = plat::ui::AffineTransform::scale(1.2, 1.2);
    showActionTrigerredDate = now();
    auto self = std::static_pointer_cast<HUDProgress>(shared_from_this());
    View::animate(
        kAnimationDuration, 0, CurveEaseOut,
        [self] {
            self->alpha = 1;
            self->contentView->transform = plat::ui::AffineTransform::identity();
        },
        [self](bool) {
            if (self->state != StateAppearing) return;
            auto& center = plat::NotificationCenter::defaultCenter();
            center.post(kScreenChangedNotification, self.get());
            center.post(kAnnouncementNotification, self.get(),
                        plat::Json{{"announcement", self->status.value_or("")}});
            self->state = StateVisible;
        });
}

void HUDProgress::updateStatusOfView(std::optional<std::string> text) {
    if (visible()) {
        View::animate(kAnimationDuration, 0, 0, [this, text] {
            setupStatus(text);
            layoutIfNeeded();
        });
    } else {
        setupStatus(std::move(text));
        layoutIfNeeded();
    }
}

void HUDProgress::updateProgressAnimatedOfView(double value, bool) {
    if (style != StyleProgress) return;
    if (isIndeterminate()) {
        auto currentHost = host();
        if (currentHost && currentHost == progressWindow) currentHost = nullptr;
        showProgressStatusStyleBackgroundTypeFullScreenViewCompletion(value, status, style, backgroundType, fullScreen,
                                                                      currentHost, nullptr);
        return;
    }
    progress = std::clamp(value, 0.0, 1.0);
}

void HUDProgress::registerForNotifications() {
    auto& center = plat::NotificationCenter::defaultCenter();
    center.addObserver(this, plat::ui::ApplicationDidBecomeActiveNotification,
                       [this](const plat::Notification&) { applicationDidBecomeActive(); });
    center.addObserver(this, kDeviceOrientationDidChangeNotification,
                       [this](const plat::Notification& n) { orientationDidChange(n); });
}

void HUDProgress::applicationDidBecomeActive() {
    if (state == StateVisible && style == StyleProgress && isIndeterminate()) animateCircleWithInfiniteLoop();
}

void HUDProgress::orientationDidChange(const plat::Notification&) {
    if (!visible()) return;
    if (dynamic_cast<Window*>(superview()))
        View::animate(kAnimationDuration, 0, 0, [this] { updateUIForOrientation(); });
    else
        updateUIForOrientation();
}

std::shared_ptr<View> HUDProgress::hitTest(Point point) {
    if (viewConfiguration->doesAllowUserInteraction() && !fullScreen) return nullptr;
    if (hidden || alpha <= 0.01 || !userInteractionEnabled) return nullptr;
    if (!pointInside(point)) return nullptr;
    return shared_from_this();
}

// --- building the display

void HUDProgress::setupUI(bool withStatusBar) {
    if (withStatusBar) setupStatusBar();
    setupGestures();
    setupConstraints();
    setupCircleProgressView();
    setupStatus(status);
    setupBackground();
    // The steps above only change constraints: the overlay is laid out once, here.
    layoutIfNeeded();
}

void HUDProgress::setupStatusBar() {
    auto& app = Application::sharedApplication();
    rootControllerStatusBarStyle = app.statusBarStyle;
    if (!fullScreen) return;
    if (backgroundType == 1)
        app.statusBarStyle = UIColorHUDContrast::statusBarStyleConstrastStyle(viewConfiguration->backgroundFillColor);
    else if (backgroundType == 0)
        app.statusBarStyle = UIColorHUDContrast::statusBarStyleConstrastStyle(viewConfiguration->backgroundTintColor);
    else
        app.statusBarStyle = 0;
}

void HUDProgress::setupGestures() {
    const auto recognizers = gestureRecognizers();
    for (const auto& recognizer : recognizers) removeGestureRecognizer(recognizer);
    if (!viewConfiguration->tapBlock) return;
    auto tap = std::make_shared<plat::ui::TapGestureRecognizer>();
    tap->addTargetAction(this, [this](plat::ui::GestureRecognizer&) { performTapBlock(); });
    addGestureRecognizer(tap);
}

void HUDProgress::performTapBlock() {
    if (viewConfiguration->tapBlock) viewConfiguration->tapBlock(*this);
}

void HUDProgress::setupConstraints() {
    const double margin = hasText(status) ? 10 : 20;
    circleProgressViewTopToSuperViewConstraint->constant = margin;
    statusLabelBottomToSuperViewConstraint->constant = margin;
    if (fullScreen)
        contentViewWidthConstraint->constant = frame.size.width;
    else if (isTabletIdiom())
        contentViewWidthConstraint->constant = 270;
    else
        contentViewWidthConstraint->constant = std::min(frame.size.width - 50, 270.0);
    setNeedsLayout();
}

void HUDProgress::setupCircleProgressView() {
    const double size = viewConfiguration->circleSize;
    circleProgressViewWidthConstraint->constant = size;
    circleProgressViewHeightConstraint->constant = size;
    circleProgressView->layer.cornerRadius = size / 2;
    circleProgressView->setClipsToBounds(true);
    circleProgressView->backgroundColor = Color::clearColor();
    setNeedsLayout();
    removeAllSubLayersOfLayer();
}

void HUDProgress::setupStatus(std::optional<std::string> text) {
    status = std::move(text);
    Animation fade = Animation::transition("fade");
    fade.duration = 0.5;
    fade.timingFunction = "easeInEaseOut";
    statusLabel->layer.addAnimationForKey(fade, "kCATransitionFade");
    statusLabel->textColor = style == StyleSuccess ? viewConfiguration->successColor : viewConfiguration->statusColor;
    statusLabel->setText(status.value_or(""));
    statusLabel->font = viewConfiguration->statusFont;
    statusLabel->hidden = !hasText(status);
    updateStatusConstraints();
}

void HUDProgress::updateStatusConstraints() {
    circleProgressViewToStatusLabelVerticalSpaceConstraint->constant = hasText(status) ? 20 : 0;
    const double width = std::max(0.0, contentViewWidthConstraint->constant - 20);
    statusLabelHeightConstraint->constant =
        hasText(status) ? plat::ui::TextMetrics::sizeOfText(*status, statusLabel->font, width).height : 0;
    setNeedsLayout();
}

void HUDProgress::setupBackground() {
    if (visible())
        updateBackgroundConstraints();
    else
        updateBackground();
}

void HUDProgress::updateBackgroundConstraints() {
    if (fullScreen || hasText(status)) return;
    circleProgressViewTopToSuperViewConstraint->constant = 20;
    statusLabelBottomToSuperViewConstraint->constant = 20;
    contentViewWidthConstraint->constant = contentFittingHeight();
    setNeedsLayout();
}

void HUDProgress::updateUIForOrientation() {
    setupConstraints();
    updateStatusConstraints();
    updateBackgroundConstraints();
    layoutIfNeeded();
}

// --- drawing

void HUDProgress::animateUI() {
    switch (style) {
    case StyleProgress: setupPaymentProgressCircle(); break;
    case StyleSuccess: setupSuccessUI(); break;
    case StyleError: setupErrorUI(); break;
    default: break;
    }
}

void HUDProgress::stopPaymentProgress() {
    if (!paymentProgressView) return;
    paymentProgressView->stopAnimation();
    paymentProgressView.reset();
}

void HUDProgress::setupPaymentProgressCircle() {
    if (paymentProgressView) paymentProgressView->stopAnimation();
    paymentProgressView = PaymentProgressView::initProgresType(2);
    const Rect area = circleProgressView->bounds();
    paymentProgressView->frame = Rect{0, 0, area.size.width, area.size.height};
    paymentProgressView->initialize();
    paymentProgressView->setClipsToBounds(true);
    paymentProgressView->backgroundColor = Color::clearColor();
    paymentProgressView->startAnimation();
    circleSublayers.push_back({nullptr, paymentProgressView});
}

namespace {
// A shape layer of the circle area, stroked in `color`.
std::shared_ptr<HUDShapeLayer> shapeLayer(const char* name, const Color& color, std::optional<Color> fill,
                                          double lineWidth) {
    auto layer = std::make_shared<HUDShapeLayer>();
    layer->name = name;
    layer->strokeColor = color;
    layer->fillColor = std::move(fill);
    layer->lineWidth = lineWidth;
    return layer;
}
}  // namespace

void HUDProgress::setupSuccessUI() {
    stopPaymentProgress();
    setupSuccessRoundCircleWithColor(viewConfiguration->successColor);
    const double w = circleProgressView->frame.size.width, h = circleProgressView->frame.size.height;
    checkmarkLayer =
        shapeLayer("checkmark", viewConfiguration->successColor, std::nullopt, viewConfiguration->lineWidth);
    checkmarkLayer->moveTo({0.31 * w, 0.45 * h});
    checkmarkLayer->lineTo({0.5 * w, 0.61 * h});
    checkmarkLayer->lineTo({0.9 * w, 0.17 * h});
    checkmarkLayer->lineCap = "round";
    checkmarkLayer->lineJoin = "round";
    showCircleWithMark(checkmarkLayer);
    animateSuccess();
}

void HUDProgress::setupErrorUI() {
    stopPaymentProgress();
    setupFullRoundCircleWithColor(viewConfiguration->errorColor);
    const double w = circleProgressView->frame.size.width, h = circleProgressView->frame.size.height;
    crossLayer = shapeLayer("cross", viewConfiguration->errorColor, std::nullopt, viewConfiguration->lineWidth);
    crossLayer->moveTo({0.72 * w, 0.27 * h});
    crossLayer->lineTo({0.27 * w, 0.72 * h});
    crossLayer->moveTo({0.27 * w, 0.27 * h});
    crossLayer->lineTo({0.72 * w, 0.72 * h});
    showCircleWithMark(crossLayer);
    animateError();
}

void HUDProgress::showCircleWithMark(const std::shared_ptr<HUDShapeLayer>& mark) {
    circleSublayers.push_back({circleProgressLineLayer, nullptr});
    circleSublayers.push_back({mark, nullptr});
    circleProgressLineLayer->layer.removeAllAnimations();
    circleProgressView->layer.removeAllAnimations();
    mark->layer.removeAllAnimations();
}

void HUDProgress::setupSuccessRoundCircleWithColor(const Color& color) {
    const double r = viewConfiguration->circleSize / 2;
    circleProgressLineLayer =
        shapeLayer("successCircle", color, viewConfiguration->circleFillBackgroundColor, viewConfiguration->lineWidth);
    // Counter-clockwise from -60° to -15°: the 45° sector between them stays open for the
    // end of the checkmark.
    circleProgressLineLayer->arc({r, r}, r - viewConfiguration->lineWidth, -M_PI / 3, -M_PI / 12, false);
    circleProgressLineLayer->lineCap = "round";
    circleProgressLineLayer->hidden = true;
    circleProgressView->layer.cornerRadius = 0;
}

void HUDProgress::setupFullRoundCircleWithColor(const Color& color) {
    const double r = viewConfiguration->circleSize / 2;
    circleProgressLineLayer =
        shapeLayer("errorCircle", color, viewConfiguration->circleFillBackgroundColor, viewConfiguration->lineWidth);
    circleProgressLineLayer->arc({r, r}, r - viewConfiguration->lineWidth, -M_PI / 2, 3 * M_PI / 2 + M_PI / 36, true);
}

namespace {
Animation kept(Animation a) {
    a.removedOnCompletion = false;
    return a;
}
}  // namespace

void HUDProgress::animateSuccess() {
    Animation draw = Animation::basic("strokeEnd");
    draw.fromValue = 0;
    draw.toValue = 1;
    draw.duration = 0.6;
    draw.timingFunction = "easeIn";
    checkmarkLayer->layer.addAnimationForKey(kept(draw), "strokeEnd");
    checkmarkLayer->strokeEnd = 1;
    std::weak_ptr<HUDShapeLayer> circle = circleProgressLineLayer;
    auto self = std::static_pointer_cast<HUDProgress>(shared_from_this());
    const Color color = viewConfiguration->successColor;
    plat::dispatchMainAfter(0.3, [self, circle, color] {
        auto layer = circle.lock();
        if (layer && layer == self->circleProgressLineLayer) self->animateSuccessCircleWithColor(color);
    });
}

void HUDProgress::animateSuccessCircleWithColor(const Color&) {
    if (!circleProgressLineLayer) return;
    circleProgressLineLayer->hidden = false;
    Animation draw = Animation::basic("strokeEnd");
    draw.fromValue = 0;
    draw.toValue = 1;
    draw.duration = 0.3;
    circleProgressLineLayer->layer.addAnimationForKey(kept(draw), "strokeEnd");
    circleProgressLineLayer->strokeEnd = 1;
}

void HUDProgress::animateError() { animateFullCircleWithColor(viewConfiguration->errorColor); }

void HUDProgress::animateFullCircleWithColor(const Color& color) {
    if (!circleProgressLineLayer) return;
    Animation appearance = Animation::basic(superview() ? "strokeColor" : "alpha");
    appearance.duration = 0.6;
    if (!superview()) {
        appearance.fromValue = 0;
        appearance.toValue = 1;
    }
    circleProgressLineLayer->layer.addAnimationForKey(kept(appearance), "appearance");
    circleProgressLineLayer->strokeColor = color;
}

void HUDProgress::animateCircleWithInfiniteLoop() {
    Animation rotation = Animation::basic("transform.rotation.z");
    rotation.toValue = 2 * M_PI;
    rotation.duration = 1;
    rotation.repeatCount = HUGE_VAL;
    circleProgressView->layer.addAnimationForKey(rotation, "rotationAnimation");
}

void HUDProgress::cancelCircleAnimation() {
    View::performWithoutAnimation([this] {
        circleProgressView->layer.removeAllAnimations();
        if (!circleProgressLineLayer) return;
        circleProgressLineLayer->layer.removeAllAnimations();
        circleProgressLineLayer->strokeEnd = 0;
        std::erase_if(circleSublayers, [this](const Sublayer& s) { return s.shape == circleProgressLineLayer; });
        circleProgressLineLayer.reset();
    });
}

void HUDProgress::removeAllSubLayersOfLayer() {
    circleSublayers.clear();
}

// --- attaching

void HUDProgress::addToWindow() {
    auto& app = Application::sharedApplication();
    auto key = sharedWindowFor(app.keyWindow());
    // Key status must go back to the window that had it before the overlay took its own
    // window, never to that own window (a show while the overlay is still fading out).
    if (key && key != progressWindow) originalKeyWindow = key;
    const Rect windowFrame = originalKeyWindow ? originalKeyWindow->frame : plat::ui::Screen::mainScreen().bounds;
    if (!progressWindow) {
        progressWindow = std::make_shared<Window>(windowFrame);
        progressWindow->accessibilityIdentifier = "HUDProgressWindow";
        progressWindow->setRootViewController(std::make_shared<HUDRotationViewController>());
    }
    progressWindow->frame = windowFrame;
    double level = plat::ui::WindowLevel::Normal;
    for (const auto& w : app.windows())
        if (w != progressWindow) level = w->windowLevel;
    progressWindow->windowLevel = level + 1;
    progressWindow->makeKeyAndVisible();
    addToView(progressWindow);
}

void HUDProgress::addToView(const std::shared_ptr<View>& view) {
    if (!view) return;
    if (superview() == view.get()) return;
    if (auto* old = superview()) {
        for (const auto& c : constraintsToSuperview) old->removeConstraint(c);
        constraintsToSuperview.clear();
        removeFromSuperview();
    }
    view->addSubview(shared_from_this());
    if (!dynamic_cast<plat::ui::TableView*>(view.get())) {
        using plat::ui::LayoutAttribute;
        using plat::ui::LayoutRelation;
        constraintsToSuperview.clear();
        for (auto attribute : {LayoutAttribute::Top, LayoutAttribute::Bottom, LayoutAttribute::Leading,
                               LayoutAttribute::Trailing})
            constraintsToSuperview.push_back(
                LayoutConstraint::constraintWithItem(this, attribute, LayoutRelation::Equal, view.get(), attribute, 1, 0));
        translatesAutoresizingMaskIntoConstraints = false;
        for (const auto& c : constraintsToSuperview) view->addConstraint(c);
        view->layoutIfNeeded();
    }
    alpha = 0;
    frame = view->bounds();
    boundsOrigin = {};
}

// --- background

void HUDProgress::updateBackground() {
    std::shared_ptr<plat::Image> picture;
    std::optional<Color> color;
    if (backgroundType == 0) {
        picture = blurredScreenShot();
        color = Color::clearColor();
    } else if (backgroundType == 1) {
        picture = UIImageHUDEmpty::emptyImage();
        color = viewConfiguration->backgroundFillColor;
    }
    updateBackgroundConstraints();
    if (fullScreen) {
        backgroundImageView->image = picture;
        backgroundImageView->backgroundColor = color;
        contentView->layer.cornerRadius = 0;
        contentView->setClipsToBounds(false);
        contentView->image = UIImageHUDEmpty::emptyImage();
        contentView->backgroundColor = Color::clearColor();
    } else {
        backgroundImageView->image = UIImageHUDEmpty::emptyImage();
        backgroundImageView->backgroundColor = Color::blackColor().withAlpha(0.35);
        contentView->layer.cornerRadius = status ? 8 : 15;
        contentView->setClipsToBounds(true);
        contentView->image = picture;
        contentView->contentMode = plat::ui::ContentMode::Center;
        contentView->backgroundColor = viewConfiguration->backgroundFillColor;
    }
}

std::shared_ptr<plat::Image> HUDProgress::blurredScreenShot() {
    if (!originalKeyWindow) return nullptr;
    const Rect frame = originalKeyWindow->frame;
    if (frame.size.width < 1 || frame.size.height < 1) return nullptr;
    // The screen is recorded as it is now and rasterised only when the blurred picture is first
    // shown: the overlay often goes before anything draws it.
    plat::ImageContext context(frame.size, false, 0, /*recordOnly=*/true);
    drawViewTree(context, *originalKeyWindow, {0, 0}, 1.0);
    return applyTintEffectWithColorImage(viewConfiguration->backgroundTintColor, context.image());
}

std::shared_ptr<plat::Image> HUDProgress::applyTintEffectWithColorImage(const Color& color,
                                                                       const std::shared_ptr<plat::Image>& image) {
    if (!image) return nullptr;
    std::optional<Color> tint;
    if (color.alpha > 0) tint = color;
    return UIImageHUDImageEffects::applyBlurWithRadiusTintColorSaturationDeltaFactorMaskImage(*image, 10, tint, 1,
                                                                                             nullptr);
}

}  // namespace tovan
