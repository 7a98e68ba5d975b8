#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/NotificationCenter.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "ui/HUDProgressConfiguration.h"
#include "ui/HUDShapeLayer.h"
#include "ui/PaymentProgressView.h"

namespace tovan {

// The one modal progress overlay of the application: a shared view driven through class
// operations that shows progress (the white payment dots), success (checkmark) or error
// (cross) over a blurred picture of the screen or a solid colour, in a window of its own or
// in a given host view. Appearance, changes of display and dismissal keep the minimum
// display times of the configuration; success and error dismiss themselves.
// Main thread only.
class HUDProgress : public plat::ui::View {
public:
    using Completion = std::function<void()>;

    static constexpr double kIndeterminate = std::numeric_limits<double>::max();
    // The pause before an appearance and before a fade, and the length of both animations.
    static constexpr double kAppearanceDelay = 0.1;
    static constexpr double kAnimationDuration = 0.3;

    enum Style : unsigned { StyleNone = 0, StyleProgress = 1, StyleSuccess = 2, StyleError = 3 };
    enum State : unsigned { StateHidden = 0, StateAppearing = 1, StateVisible = 2, StateDismissing = 3 };

    // Accessibility notifications the overlay posts (object: the overlay; the announcement
    // carries the status text under "announcement").
    static constexpr const char* kScreenChangedNotification = "UIAccessibilityScreenChangedNotification";
    static constexpr const char* kAnnouncementNotification = "UIAccessibilityAnnouncementNotification";
    static constexpr const char* kDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";

    HUDProgress();
    ~HUDProgress() override;

    // --- class operations
    static void show();
    static void showWithStatus(std::optional<std::string> status);
    static void showWithStatusOnView(std::optional<std::string> status, std::shared_ptr<plat::ui::View> view);
    static void showProgress(double progress);
    static void showProgressStatus(double progress, std::optional<std::string> status);
    static void showProgressStatusOnView(double progress, std::optional<std::string> status,
                                         std::shared_ptr<plat::ui::View> view);
    static void showSuccess();
    static void showSuccessWithCompletion(Completion completion);
    static void showSuccessWithStatus(std::optional<std::string> status);
    static void showSuccessWithStatusCompletion(std::optional<std::string> status, Completion completion);
    static void showSuccessWithStatusOnView(std::optional<std::string> status, std::shared_ptr<plat::ui::View> view);
    static void showSuccessWithStatusOnViewCompletion(std::optional<std::string> status,
                                                      std::shared_ptr<plat::ui::View> view, Completion completion);
    static void showError();
    static void showErrorWithCompletion(Completion completion);
    static void showErrorWithStatus(std::optional<std::string> status);
    static void showErrorWithStatusCompletion(std::optional<std::string> status, Completion completion);
    static void showErrorWithStatusOnView(std::optional<std::string> status, std::shared_ptr<plat::ui::View> view);
    static void showErrorWithStatusOnViewCompletion(std::optional<std::string> status,
                                                    std::shared_ptr<plat::ui::View> view, Completion completion);
    static void showHUDWithProgressStyleStatusSuperviewCompletion(double progress, unsigned style,
                                                                  std::optional<std::string> status,
                                                                  std::shared_ptr<plat::ui::View> superview,
                                                                  Completion completion);
    static void dismiss();
    static void dismissWithCompletion(Completion completion);
    static void dismissAnimatedWithCompletion(Completion completion);
    static void endDismissWithCompletion(Completion completion);
    static void updateStatus(std::optional<std::string> status);
    static void updateProgressAnimated(double progress, bool animated);
    static std::shared_ptr<HUDProgressConfiguration> configuration();
    static void setConfiguration(std::shared_ptr<HUDProgressConfiguration> configuration);
    static bool isVisible();
    static std::shared_ptr<HUDProgress> sharedView();

    // --- instance operations of the state machine
    void showProgressStatusStyleBackgroundTypeFullScreenViewCompletion(double progress,
                                                                       std::optional<std::string> status,
                                                                       unsigned style, unsigned backgroundType,
                                                                       bool fullScreen,
                                                                       std::shared_ptr<plat::ui::View> view,
                                                                       Completion completion);
    // The instance forms of the class operations updateStatus and updateProgressAnimated.
    void updateStatusOfView(std::optional<std::string> status);
    void updateProgressAnimatedOfView(double progress, bool animated);
    void animateAppearance();
    bool isIndeterminate() const { return progress == kIndeterminate; }
    void registerForNotifications();
    void applicationDidBecomeActive();
    void orientationDidChange(const plat::Notification& notification);
    std::shared_ptr<plat::ui::View> hitTest(plat::ui::Point point) override;

    // --- display build, drawing, attaching and background
    void setupUI(bool withStatusBar);
    void setupStatusBar();
    void setupGestures();
    void setupConstraints();
    void setupCircleProgressView();
    void setupStatus(std::optional<std::string> status);
    void setupBackground();
    void updateStatusConstraints();
    void updateBackgroundConstraints();
    void updateUIForOrientation();
    void animateUI();
    // Stops and drops the payment progress view, when there is one.
    void stopPaymentProgress();
    void setupPaymentProgressCircle();
    void setupSuccessUI();
    void setupErrorUI();
    void setupSuccessRoundCircleWithColor(const plat::ui::Color& color);
    void setupFullRoundCircleWithColor(const plat::ui::Color& color);
    // Puts the circle line and then `mark` into the circle area, with no animation running.
    void showCircleWithMark(const std::shared_ptr<HUDShapeLayer>& mark);
    void animateSuccess();
    void animateSuccessCircleWithColor(const plat::ui::Color& color);
    void animateError();
    void animateFullCircleWithColor(const plat::ui::Color& color);
    void animateCircleWithInfiniteLoop();
    void cancelCircleAnimation();
    void removeAllSubLayersOfLayer();  // of the circle area
    void addToWindow();
    void addToView(const std::shared_ptr<plat::ui::View>& view);
    void updateBackground();
    std::shared_ptr<plat::Image> blurredScreenShot();
    std::shared_ptr<plat::Image> applyTintEffectWithColorImage(const plat::ui::Color& color,
                                                               const std::shared_ptr<plat::Image>& image);
    void performTapBlock();

    void layoutSubviews() override;

    // --- display fields
    unsigned style = StyleNone;
    double progress = kIndeterminate;
    std::optional<std::string> status;
    unsigned backgroundType = 0;
    bool fullScreen = true;
    unsigned state = StateHidden;
    bool waitingToChangeHUD = false;
    std::optional<double> showActionTrigerredDate;  // clock seconds
    // The shared configuration as this view holds it (the class operation `configuration`
    // returns the shared one).
    std::shared_ptr<HUDProgressConfiguration> viewConfiguration;
    int rootControllerStatusBarStyle = 0;
    std::string accessibilityValue;

    bool isFullScreen() const { return fullScreen; }
    bool isWaitingToChangeHUD() const { return waitingToChangeHUD; }

    // --- views, layers and the rest
    std::shared_ptr<plat::ui::ImageView> backgroundImageView;
    std::shared_ptr<plat::ui::ImageView> contentView;
    std::shared_ptr<plat::ui::View> circleProgressView;
    std::shared_ptr<plat::ui::Label> statusLabel;
    std::shared_ptr<PaymentProgressView> paymentProgressView;
    std::shared_ptr<HUDShapeLayer> checkmarkLayer, crossLayer;
    std::shared_ptr<HUDShapeLayer> circleProgressLineLayer;
    // What the circle area's layer holds, in order: shape layers and the payment progress
    // view's layer.
    struct Sublayer {
        std::shared_ptr<HUDShapeLayer> shape;
        std::shared_ptr<PaymentProgressView> paymentProgress;
    };
    std::vector<Sublayer> circleSublayers;
    std::shared_ptr<plat::ui::LayoutConstraint> circleProgressViewWidthConstraint, circleProgressViewHeightConstraint,
        circleProgressViewToStatusLabelVerticalSpaceConstraint, statusLabelHeightConstraint,
        circleProgressViewTopToSuperViewConstraint, statusLabelBottomToSuperViewConstraint, contentViewWidthConstraint;
    std::vector<std::shared_ptr<plat::ui::LayoutConstraint>> constraintsToSuperview;
    std::shared_ptr<plat::ui::Window> progressWindow;
    std::shared_ptr<plat::ui::Window> originalKeyWindow;

    // The pending appearance, run by the overlay's one-at-a-time queue on the main loop.
    struct Operation {
        std::function<void()> block;
        bool queued = false;
        bool cancelled = false;
        bool finished = false;
    };
    std::shared_ptr<Operation> animateAppearanceOperation;

private:
    void loadFromLayout();
    bool visible() const;
    std::shared_ptr<plat::ui::View> host() const;
    double contentFittingHeight() const;
    static bool isTabletIdiom();
};

}  // namespace tovan
