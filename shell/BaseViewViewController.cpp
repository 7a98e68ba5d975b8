/*
 * Gives the app's screens their common behaviour: bar styling, alerts, service error handling,
 * form field marking, permission prompts, picture picking and event tracking. A service answer
 * enters through checkWebservicewithResponceWitherrortagWithServicetag, which either passes the
 * result to the screen's own handler or takes down the loader and shows an error. Alerts made here
 * are registered with the app delegate, and taps come back through alertViewClickedButtonAtIndex,
 * told apart by the alert's tag. Callbacks that may outlive a screen hold it weakly, so a
 * controller must already be owned by a shared_ptr before the methods that make them run.
 */
#include "shell/BaseViewViewController.h"

#include <algorithm>

#include "core/Localized.h"
#include "core/net/ProfileServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "core/net/detail/AnswerReader.h"
#include "platform/base/Files.h"
#include "platform/base/Formatters.h"
#include "platform/base/RunLoop.h"
#include "platform/devices/AddressBook.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/ImageContext.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ActionSheet.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "ui/AlertView.h"
#include "ui/BaseTableViewCell.h"
#include "ui/UtilsFormatting.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;

namespace {

const Color kAccent = Color::rgb255(0, 114, 114);
const Color kBackground = Color::rgb255(249, 249, 249);
// ChangeBorderToOriginalColor paints this on whatever view it is given, so a field that started
// with another border colour ends up with this one.
const Color kFieldBorder = Color::rgb255(212, 212, 212);
constexpr const char* kAppSettingsURL = "app-settings:";

// Filters the codes passed on by sendAndRequestMoneyErrorWithWebservice. A service whose tag is
// missing here gets the general error message but no call to the screen's own error method.
bool isSendOrRequestTag(int64_t tag) { return tag == 1521 || tag == 1522 || tag == 1532 || tag == 1544; }

}  // namespace

// A screen that overrides this has to call it, or it loses the bar colours, the two-finger tap and
// the exclusive buttons.
void BaseViewViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->backgroundColor = kBackground;
    // The bar belongs to the navigation controller and is shared by the screens on its stack, so
    // these colours stay after this screen is gone. A screen shown without a navigation controller
    // skips this part.
    if (auto* bar = ownNavigationBar()) {
        bar->barTintColor = kAccent;
        bar->translucent = false;
        bar->titleFont = Font::fontWithNameSize("FedraSansStd-Medium", 18);
        bar->titleColor = Color::whiteColor().withAlpha(0.7);
    }
    // Reaches only items that exist when the view loads; either side may be null. Items created
    // later have to be styled by whoever makes them, for example through styleBarItemTitle.
    for (const auto& item : {navigationItem.leftBarButtonItem(), navigationItem.rightBarButtonItem()}) {
        if (item) {
            item->setTitleTextAttributesForState(plat::ui::TextAttributes{std::nullopt, Color::whiteColor()},
                                                 plat::ui::ControlState::Normal);
        }
    }
    // The view keeps the recognizer and the controller keeps the view, so a strong capture would
    // form a cycle and the screen would never be freed.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto tap = std::make_shared<plat::ui::TapGestureRecognizer>([weak](plat::ui::GestureRecognizer& recognizer) {
        if (auto self = std::dynamic_pointer_cast<BaseViewViewController>(weak.lock())) self->handleMultiTap(recognizer);
    });
    tap->numberOfTouchesRequired = 2;
    view()->addGestureRecognizer(tap);
    // Stops two buttons from being pressed at the same time, which could start two actions at
    // once. Only direct children of the view are covered; a button inside a container must set the
    // flag itself.
    for (const auto& subview : view()->subviews()) {
        if (std::dynamic_pointer_cast<plat::ui::Button>(subview)) subview->exclusiveTouch = true;
    }
}

// Null when the screen is not inside a navigation controller, so callers check before use. The
// pointer is borrowed from that controller and should not be stored.
plat::ui::NavigationBar* BaseViewViewController::ownNavigationBar() const {
    auto* navigation = navigationController();
    return navigation ? navigation->navigationBar().get() : nullptr;
}

// --- the leave-the-flow alert

void BaseViewViewController::alertViewClickedButtonAtIndex(plat::ui::AlertView& alertView, int64_t buttonIndex) {
    // Answers the alert raised by cancelButtonClickToRoot, where index 1 is OK. Other tags and the
    // cancel button are ignored. A subclass that overrides this has to forward the tag here, or OK
    // no longer leaves the set-up.
    if (alertView.tag != kLeaveSetUpAlertTag || buttonIndex != 1) return;
    // The set-up is abandoned: the PIN chosen in it goes too.
    Utils::clearPinNumber();
    // The bar is brought back before leaving because its hidden state belongs to the navigation
    // controller and would carry over to the screen returned to.
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false);
    // An identification screen goes straight back to the root. Otherwise a user who is not logged
    // in first has the half-made profile deleted, and the return follows only when that succeeds.
    // A logged-in user on another screen stays where they are.
    if (isCustomerIdentificationScreen()) {
        CrossButtonClick();
    } else if (!AppDelegate::sharedDelegate().isUserLogin) {
        deleteIncompleteProfile();
    }
}

// --- service results and errors

void BaseViewViewController::checkWebservicewithResponceWitherrortagWithServicetag(const std::any& result,
                                                                                   int64_t code, int64_t tag) {
    // Both 0 and 9000 count as success. The loader is not taken down on this path, so the handler
    // that receives the result has to do that.
    if (code == 0 || code == 9000) {
        webserviceResponceWithServiceTag(result, tag);
        return;
    }
    hideLoader();
    // The screen is told in addition to the message below, not instead of it. With code 42 and tag
    // 1521 the loader goes, the screen's error method runs, and then the text for 42 is shown.
    sendAndRequestMoneyErrorWithWebservice(code, tag);
    if (code == 123456789) {
        showInternetConnectionError();
    } else if (code == 12345678) {
        showServerErrorMessage();
    } else {
        Utils::showErrorMessage(code);
    }
}

void BaseViewViewController::sendAndRequestMoneyErrorWithWebservice(int64_t code, int64_t tag) {
    if (!isSendOrRequestTag(tag)) return;
    // A cross-cast: the base does not implement the interface itself, so only a subclass that also
    // inherits it is told, and for other screens the call does nothing.
    if (auto* answers = dynamic_cast<ErrorForSendAndRequestMoneyWithWebserviceTag*>(this)) {
        answers->errorForSendAndRequestMoneyWithWebserviceTag(code, tag);
    }
}

// The order decides which reaction wins. A code that needs a mandatory action clears memory and
// shows no text here, even when a message came with it; next comes the given message, and the text
// for the code is used only when that message is empty.
void BaseViewViewController::webServiceErrorWithWebserviceTagWithErrorMessage(int64_t code, int64_t tag,
                                                                              const std::string& message) {
    hideLoader();
    if (Utils::performMandatoryAction(code)) {
        removeMemory();
    } else if (!message.empty()) {
        AppDelegateExtension::sharedManager().showAlertWithAlertMessageWithAlertTag("", message, 1);
    } else {
        Utils::showErrorMessage(code);
    }
}

void BaseViewViewController::showInternetConnectionError() {
    AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), L("NETWORK_NOT_AVAILABLE"),
                                                           L("OK_BUTTON_TEXT"));
}

void BaseViewViewController::showServerErrorMessage() {
    AppDelegate::sharedDelegate().customAlertMessageButton(L("ERROR_TEXT"), L("SERVER_PROCESSING_ERROR"),
                                                           L("OK_BUTTON_TEXT"));
}

// Both arguments are ignored, so the text is the same whatever service failed.
void BaseViewViewController::showErrorMessageWithWebserviceTag(const std::string&, int64_t) { showServerErrorMessage(); }

// Here the code does pick the text; only the tag is ignored.
void BaseViewViewController::showCustomErrorMessageWithWebservicetag(int64_t code, int64_t) {
    Utils::showErrorMessage(code);
}

void BaseViewViewController::showLoader() { Utils::showActivityIndicatorMessage(true, L("Loading...")); }
void BaseViewViewController::hideLoader() { Utils::showActivityIndicatorMessage(false, L("Loading...")); }

// --- alerts

std::shared_ptr<plat::ui::AlertView> BaseViewViewController::showRegisteredAlert(
    const std::string& title, const std::string& message, std::optional<std::string> cancel,
    std::vector<std::string> others, plat::ui::AlertViewDelegate* delegate, int64_t tag) {
    // The single place where this class builds its standard alerts. Registering before show lets
    // the app delegate know the alert by the time it is visible. The tag is set last, so it can be
    // relied on when a button is tapped but not while show is running.
    auto alert = plat::ui::AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        alertTitleOrDefault(title), message, delegate, std::move(cancel), std::move(others));
    AppDelegate::sharedDelegate().setSharedAlertView(alert);
    alert->show();
    alert->tag = tag;
    return alert;
}

// Expects the loader to be up already and takes it down on both ways out. A null picture or a
// failed encoding ends quietly, with no share sheet and no message.
void BaseViewViewController::shareCapturedScreenshot(const std::shared_ptr<plat::Image>& picture) {
    const auto jpeg = picture ? plat::imageJPEGRepresentation(*picture, 1.0) : std::nullopt;
    if (!jpeg) {
        hideLoader();
        return;
    }
    plat::ui::ActivityItem item;
    item.data = *jpeg;
    auto sheet = std::make_shared<plat::ui::ActivityViewController>(std::vector<plat::ui::ActivityItem>{item});
    // Hidden before the sheet is presented, so that the loader does not stay over it.
    hideLoader();
    presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

std::shared_ptr<plat::ui::AlertView> BaseViewViewController::ShowAlertWithTitleWithMessageWithCancelButtonWithOkWithdelegateWithTag(
    const std::string& title, const std::string& message, const std::string& cancel, const std::string& other,
    plat::ui::AlertViewDelegate*, int64_t tag) {
    // The delegate argument is not used: taps always come to this screen. A caller that passes
    // another object will not have it called.
    return showRegisteredAlert(title, message, cancel, {other}, this, tag);
}

std::shared_ptr<plat::ui::AlertView> BaseViewViewController::ShowAlertViewWithisDelegateWithTagWithtitle(
    const std::string& message, bool isDelegate, int64_t tag, const std::string& title) {
    // Without a delegate nobody hears the tap, so the tag is dropped as well: tag 7 with
    // isDelegate false gives an alert with tag 0.
    plat::ui::AlertViewDelegate* delegate = nullptr;
    if (isDelegate) delegate = this;
    return showRegisteredAlert(title, message, L("OK_BUTTON_TEXT"), {}, delegate, isDelegate ? tag : 0);
}

std::shared_ptr<plat::ui::AlertView> BaseViewViewController::showAlertWithAlertMessageWithCancelbuttonWithOkButtonWithTag(
    const std::string& title, const std::string& message, const std::string& cancel, const std::string& ok,
    int64_t tag) {
    return showRegisteredAlert(title, message, cancel, {ok}, this, tag);
}

std::shared_ptr<plat::ui::AlertView>
BaseViewViewController::showAlertWithAlertMessageWithCancelbuttonWithFirstButtonWithSecondButtonWithTag(
    const std::string& title, const std::string& message, const std::string& cancel, const std::string& first,
    const std::string& second, int64_t tag) {
    // The tapped button arrives as an index, so the order of first and second here has to match
    // what the screen's alert handler expects.
    return showRegisteredAlert(title, message, cancel, {first, second}, this, tag);
}

// --- navigation bar and views

namespace {
// A bar button that cannot be used yet is dimmed, yet stays readable on the teal bar (over 3:1).
constexpr double kDisabledBarItemAlpha = plat::ui::BarButtonItem::kDimmedTitleAlpha;
}  // namespace

void BaseViewViewController::styleBarItemTitle(const std::shared_ptr<plat::ui::BarButtonItem>& item, Font font,
                                               double alpha) {
    // Accepting null lets callers pass whatever the navigation item holds without checking that a
    // button exists.
    if (!item) return;
    item->setTitleTextAttributesForState(plat::ui::TextAttributes{font, Color::whiteColor().withAlpha(alpha)},
                                         plat::ui::ControlState::Normal);
}

// A true rightItem draws the right title dimmed, as for a step not yet complete, but does not
// touch the item's enabled flag. Call disableNextButton to block taps too, and enableNextButton to
// restore full white. The title font set in viewDidLoad is replaced for the whole bar.
void BaseViewViewController::showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton(const std::string& title,
                                                                                         bool leftItem,
                                                                                         bool rightItem) {
    navigationItem.title = title;
    if (auto* bar = ownNavigationBar()) {
        bar->titleFont = Font::fontWithNameSize("FedraSansAltPro-Book", 20);
        bar->titleColor = Color::whiteColor();
    }
    if (leftItem) styleBarItemTitle(navigationItem.leftBarButtonItem(), Font::fontWithNameSize("FedraSansAltPro-Book", 15), 1);
    if (rightItem)
        styleBarItemTitle(navigationItem.rightBarButtonItem(), Font::fontWithNameSize("FedraSansStd-Medium", 15), kDisabledBarItemAlpha);
}

// Changes the flag and the look together so that they cannot disagree. It also sets the medium
// font at 15, so a left item styled in the book font by
// showTitleoftheNavigationBarTitleWithBarbuttonWithRightButton changes typeface on its first
// enable or disable.
void BaseViewViewController::setBarItemEnabled(const std::shared_ptr<plat::ui::BarButtonItem>& item, bool enabled) {
    if (!item) return;
    item->enabled = enabled;
    styleBarItemTitle(item, Font::fontWithNameSize("FedraSansStd-Medium", 15), enabled ? 1 : kDisabledBarItemAlpha);
}

// Next stands for the right item and Cancel for the left one, whatever their titles say. If the
// item is absent the call does nothing.
void BaseViewViewController::enableNextButton() { setBarItemEnabled(navigationItem.rightBarButtonItem(), true); }
void BaseViewViewController::disableNextButton() { setBarItemEnabled(navigationItem.rightBarButtonItem(), false); }
void BaseViewViewController::enableCancelButton() { setBarItemEnabled(navigationItem.leftBarButtonItem(), true); }
void BaseViewViewController::disableCancelButton() { setBarItemEnabled(navigationItem.leftBarButtonItem(), false); }

// Restyles both sides, not just the right one, and at full white, so a dimmed item looks active
// afterwards even if it is still disabled.
void BaseViewViewController::changeColorRightButtombar() {
    styleBarItemTitle(navigationItem.leftBarButtonItem(), Font::fontWithNameSize("FedraSansAltPro-Book", 16), 1);
    styleBarItemTitle(navigationItem.rightBarButtonItem(), Font::fontWithNameSize("FedraSansAltPro-Book", 16), 1);
}

namespace {

// The button keeps a copy of the action for as long as it lives, and the controller's navigation
// item keeps the button. An action must therefore capture the controller weakly, as the callers
// below do.
std::shared_ptr<plat::ui::Button> barButton(plat::ui::Rect frame, const std::string& imageName,
                                            std::function<void()> action) {
    auto button = std::make_shared<plat::ui::Button>(frame);
    button->setImageForState(plat::Image::imageNamed(imageName), plat::ui::ControlState::Normal);
    button->setImageNameForState(imageName, plat::ui::ControlState::Normal);
    button->exclusiveTouch = true;
    button->addTargetActionForControlEvents(button.get(), [action](plat::ui::Control&) { action(); },
                                            plat::ui::ControlEvents::TouchUpInside);
    return button;
}

}  // namespace

// The width follows the title: a text measured at 70 points gives a button 100 wide, the extra 30
// being for the arrow. The measuring font and the label's font have to stay the same, or the title
// may be cut off. This button calls backButtonClickForHome, while the image-only one calls
// backButtonClick.
void BaseViewViewController::customBackButton(const std::string& title) {
    navigationItem.hidesBackButton = true;
    // Measured in the title's own font, with room for the arrow beside it.
    const double width =
        Utils::getSizeOftheStringWithFontWithSize(title, Font::fontWithNameSize("FedraSansAltPro-Book", 16), {200, 40})
            .width +
        30;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto button = barButton({0, 0, width, 40}, "back", [weak] {
        if (auto self = std::dynamic_pointer_cast<BaseViewViewController>(weak.lock())) self->backButtonClickForHome();
    });
    button->setTitleForState(title, plat::ui::ControlState::Normal);
    button->titleLabel->font = Font::fontWithNameSize("FedraSansAltPro-Book", 16);
    // The negative left insets pull the arrow and the title towards the screen edge, the arrow
    // more than the title, which opens a gap between them.
    button->imageEdgeInsets = {0, -25, 0, 0};
    button->titleEdgeInsets = {0, -17, 0, 0};
    auto item = plat::ui::BarButtonItem::initWithCustomView(button);
    styleBarItemTitle(item, Font::fontWithNameSize("FedraSansAltPro-Book", 14), 1);
    navigationItem.setLeftBarButtonItem(item);
}

// A false flag means leave that side alone, not clear it: with backButton false and rightButton
// true, an existing left item stays and only the right one is replaced. The system back button is
// hidden in either case.
void BaseViewViewController::createCustomNavigationBarWithBackButtonWithImageWithRightButtonWithImageText(
    bool backButton, const std::string& image, bool rightButton, const std::string& rightImage) {
    navigationItem.hidesBackButton = true;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    if (backButton) {
        auto button = barButton({0, 0, 40, 40}, image, [weak] {
            if (auto self = std::dynamic_pointer_cast<BaseViewViewController>(weak.lock())) self->backButtonClick();
        });
        button->imageEdgeInsets = {0, -25, 0, 0};
        navigationItem.setLeftBarButtonItem(plat::ui::BarButtonItem::initWithCustomView(button));
    }
    if (rightButton) {
        auto button = barButton({0, 0, 40, 40}, rightImage, [weak] {
            if (auto self = std::dynamic_pointer_cast<BaseViewViewController>(weak.lock())) self->rightButtonClick();
        });
        // The negative right inset moves the picture towards the screen edge, mirroring the back
        // button.
        button->imageEdgeInsets = {0, 0, 0, -20};
        navigationItem.setRightBarButtonItem(plat::ui::BarButtonItem::initWithCustomView(button));
    }
}

void BaseViewViewController::HidebackButtonAndShowCrossButtonAtRight(bool showCross) {
    navigationItem.hidesBackButton = true;
    // With showCross false the call only hides the back button; a right item set earlier remains.
    if (!showCross) return;
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto button = barButton({0, 0, 40, 40}, "cross", [weak] {
        if (auto self = std::dynamic_pointer_cast<BaseViewViewController>(weak.lock())) self->CrossButtonClick();
    });
    button->imageEdgeInsets = {0, 0, 0, -20};
    navigationItem.setRightBarButtonItem(plat::ui::BarButtonItem::initWithCustomView(button));
}

namespace {

std::shared_ptr<plat::ui::ImageView> titleLogo(const std::string& name) {
    // Centred by the screen's width rather than the view's, which may not be laid out yet. On a
    // screen 320 wide the logo starts at (320 - 107) / 2 = 106.5.
    const double windowWidth = plat::ui::Screen::mainScreen().bounds.size.width;
    auto logo = std::make_shared<plat::ui::ImageView>(plat::ui::Rect{(windowWidth - 107) / 2, 20, 107, 24});
    ViewHelpers::showImageNamed(*logo, name);
    return logo;
}

}  // namespace

void BaseViewViewController::setNavigationTitleImage() { navigationItem.titleView = titleLogo("tovanlogo_green_top"); }

void BaseViewViewController::setWhiteNavigationTitleImage() { navigationItem.titleView = titleLogo("tovanlogo_top"); }

plat::ui::Rect BaseViewViewController::boundsBelowBars() {
    constexpr double kBarsHeight = 64;
    const plat::ui::Rect bounds = view()->bounds();
    // A view 480 high gives an area starting 64 lower and 416 high. The max keeps the height at
    // zero, not negative, for a view shorter than the bars.
    return {bounds.origin.x, bounds.origin.y + kBarsHeight, bounds.size.width, std::max(0.0, bounds.size.height - kBarsHeight)};
}

// Removes the image views exactly two levels below the bar, whatever they show; direct children
// and deeper views are kept. The bar is shared, so the change holds for the other screens of that
// navigation controller as well.
void BaseViewViewController::removeNavigationBarDefaultLine(plat::ui::NavigationController* navigation) {
    if (!navigation) return;
    for (const auto& child : navigation->navigationBar()->subviews()) {
        // A copy of the list, because removeFromSuperview changes the child's subviews while the
        // loop is running.
        auto grandchildren = child->subviews();
        for (const auto& view : grandchildren) {
            if (std::dynamic_pointer_cast<plat::ui::ImageView>(view)) view->removeFromSuperview();
        }
    }
}

void BaseViewViewController::backGroudColorForCreateProfile() { view()->backgroundColor = kBackground; }

// The spacing applies to the whole text. The range takes its length from the attributed string,
// since text.size() counts bytes and would be too long for text with accented letters.
plat::ui::AttributedString BaseViewViewController::attributedNSString(const std::string& text) {
    plat::ui::AttributedString attributed(text);
    plat::ui::AttributedString::Run paragraph;
    paragraph.range = {0, attributed.length()};
    paragraph.lineSpacing = 3;
    attributed.addAttributes(paragraph);
    return attributed;
}

// Swings the view 10 points to each side: a centre at x 160 moves between 150 and 170. Each pass
// takes 0.05 seconds and is reversed, twice over, so about 0.2 seconds in all. Only the layer's
// animation moves, not the view's frame, so the view ends where it started, and the fixed key
// makes a new shake replace one still running.
void BaseViewViewController::animationShake(plat::ui::View* view) {
    if (!view) return;
    const plat::ui::Point centre = view->center();
    auto shake = plat::ui::Animation::basic("position");
    shake.duration = 0.05;
    shake.repeatCount = 2;
    shake.autoreverses = true;
    shake.fromPoint = plat::ui::Point{centre.x - 10, centre.y};
    shake.toPoint = plat::ui::Point{centre.x + 10, centre.y};
    view->layer.addAnimationForKey(std::move(shake), "position");
}

namespace {

// Only describes the transition; nothing moves until the caller adds the returned animation to a
// layer.
plat::ui::Animation pushTransition(const char* subtype, double start, double end) {
    auto push = plat::ui::Animation::transition("push", subtype);
    push.startProgress = start;
    push.endProgress = end;
    return push;
}

}  // namespace

plat::ui::Animation BaseViewViewController::showPushAnimationFromRight() { return pushTransition("fromRight", 0, 1); }
plat::ui::Animation BaseViewViewController::showPushAnimationFromLeft() { return pushTransition("fromLeft", 0, 1); }
plat::ui::Animation BaseViewViewController::showPopAnimation() { return pushTransition("fromRight", 1, 0); }

std::shared_ptr<plat::ui::Label> BaseViewViewController::createLableWithTextWithFontWithTextAlignmentWithTextColor(
    plat::ui::Rect frame, const std::string& text, Font font, plat::ui::TextAlignment alignment, Color color) {
    return makeClearLabel(frame, text, alignment, color, font);
}

// For fields without a border of their own: sets the width and corners first, as a colour alone
// would not show on a border of zero width.
void BaseViewViewController::ChangeBorderToredColorOftextFiledWithtext(plat::ui::View& field, const std::string& key) {
    field.layer.borderWidth = 1;
    field.layer.cornerRadius = 3;
    ChangeBorderToredColorWithtext(field, key);
}

// The screen has one error label, so marking a second field moves the message there while the
// first field keeps its red border until it is reset. The key is looked up as localized text. The
// label is placed from the field's frame, so the field should be a direct child of the view: one
// ending at y 120 gets its message at 123.
void BaseViewViewController::ChangeBorderToredColorWithtext(plat::ui::View& field, const std::string& key) {
    field.layer.borderColor = Color::redColor();
    if (lblErroMessage) lblErroMessage->removeFromSuperview();
    lblErroMessage = createLableWithTextWithFontWithTextAlignmentWithTextColor(
        {10, field.frame.maxY() + 3, view()->frame.size.width - 20, 20}, L(key),
        Font::fontWithNameSize("FedraSansStd-Light", 12), plat::ui::TextAlignment::Left, Color::redColor());
    view()->addSubview(lblErroMessage);
}

void BaseViewViewController::ChangeBorderToOriginalColorOftextField(plat::ui::View& field) {
    field.layer.borderWidth = 1;
    field.layer.cornerRadius = 3;
    ChangeBorderToOriginalColor(field);
}

// Also removes the screen's one error label, whichever field it was shown for. When several fields
// are wrong, reset the good ones first and mark the bad one last, or its message disappears.
void BaseViewViewController::ChangeBorderToOriginalColor(plat::ui::View& field) {
    field.layer.borderColor = kFieldBorder;
    if (lblErroMessage) {
        lblErroMessage->removeFromSuperview();
        lblErroMessage.reset();
    }
}

// Returns the time of day and not the date, for example 14:05. The fixed locale keeps the 24-hour
// form whatever the user's region settings are.
std::string BaseViewViewController::getCurrentDate() {
    return plat::DateFormatter("en_US", "HH:mm").format(std::chrono::system_clock::now());
}

// --- flow exits

void BaseViewViewController::cancelButtonClickToRoot() {
    // Only asks. The leaving itself happens in alertViewClickedButtonAtIndex, which recognises
    // this alert by its tag.
    ShowAlertWithTitleWithMessageWithCancelButtonWithOkWithdelegateWithTag(
        L("CANCEL_SET_UP_HEADING"), L("CANCEL_SET_UP_TEXT"), L("CANCEL_BUTTON_TEXT"), L("OK_BUTTON_TEXT"), this,
        kLeaveSetUpAlertTag);
}

// The common way out of a flow. Without a navigation controller it just closes the keyboard.
void BaseViewViewController::CrossButtonClick() {
    hideKeyBoard();
    if (auto* navigation = navigationController()) navigation->popToRootViewControllerAnimated(true);
}

void BaseViewViewController::deleteIncompleteProfile() {
    // Checked first so that an offline user gets the network message at once; nothing is deleted
    // and the screen stays open.
    if (!Utils::isReachableOnNetWork()) {
        showInternetConnectionError();
        return;
    }
    // Read by the business-object rules: only an "errorCode" of 9000 is a success.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // The stored token is cleared even if the screen has gone by then, because the profile it
    // stood for no longer exists on the server. Only the return to the root needs the screen.
    auto deleted = [weak](const plat::Json&) {
        Utils::setDeviceTokenId("");
        if (auto self = std::dynamic_pointer_cast<BaseViewViewController>(weak.lock())) self->CrossButtonClick();
    };
    // A failure keeps the token and the screen, so the user can try to leave again with the same
    // token.
    auto failed = [](const std::any&, int64_t code, int64_t) { Utils::showErrorMessage(code); };
    auto request = std::make_shared<ProfileServiceAccess>();
    request->deleteIncompleteProfileForTokenIdCompletionBlock(Utils::getTokenID(),
                                                              detail::answerReader(0, deleted, failed));
}

// --- permissions and pictures

void BaseViewViewController::checkContactListAccessPermissionWithCompletionHandler(
    std::function<void(bool granted)> handler) {
    using Status = plat::devices::AddressBookAuthorizationStatus;
    // A decision made earlier is answered at once, before this method returns; only an undecided
    // status leads to the system prompt and a later answer. Callers must cope with both timings.
    switch (plat::devices::AddressBook::authorizationStatus()) {
        case Status::Restricted:
        case Status::Denied:
            if (handler) handler(false);
            return;
        case Status::Authorized:
            if (handler) handler(true);
            return;
        case Status::NotDetermined:
            break;
    }
    auto book = plat::devices::AddressBook::createWithOptions();
    // The callback holds the address book so that it lives until the user answers. The answer is
    // moved to the main thread because handlers usually touch the screen.
    book->requestAccessWithCompletion([book, handler](bool granted, int64_t) {
        plat::dispatchMainAsync([granted, handler] {
            // A refusal at the prompt leaves the handler uncalled.
            if (granted && handler) handler(true);
        });
    });
}

// Needs no screen, which lets callbacks use it after their controller has gone. Does nothing where
// the settings address cannot be opened.
void BaseViewViewController::openApplicationSettings() {
    auto& application = plat::ui::Application::sharedApplication();
    if (application.canOpenURL(kAppSettingsURL)) application.openURL(kAppSettingsURL);
}

void BaseViewViewController::checkLocationAuthorizationPermission() {
    AppDelegateExtension::sharedManager().checkLocationServiceAuthorizationStaus([](bool enabled, bool authorised) {
        // Both conditions must hold: location switched on but not authorised for this app still
        // opens the settings. When all is in order nothing happens, and the caller is not told the
        // outcome.
        if (!(enabled && authorised)) openApplicationSettings();
    });
}

void BaseViewViewController::checkLocationPermissionforInstore() {
    AppDelegateExtension::sharedManager().checkLocationServiceStausforInstore([](bool enabled, bool authorised) {
        if (!(enabled && authorised)) openApplicationSettings();
    });
}

void BaseViewViewController::showBlueToothPopOver() {
    if (AppDelegate::sharedDelegate().isBlueToothOn) return;
    // Settings is passed as the cancel button and Cancel as an ordinary one, which is why the
    // handler below acts on index 0.
    auto alert = AlertView::initWithTitleMessagePresentationStyleCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        L("ALLOW_BLUETOOTH_TEXT"), L("ALLOW_BLUETOOTH_MESSAGE_TEXT"), 1, L("SETTINGS_TEXT"), std::nullopt,
        {L("CANCEL_BUTTON_TEXT")});
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    alert->showWithDismissHandler([weak](int64_t index, const std::string&) {
        if (index != 0) return;
        if (auto self = std::dynamic_pointer_cast<BaseViewViewController>(weak.lock())) {
            self->navigateBlueToothSettingPage();
        } else {
            // The user did ask for the settings, so they open even if the screen has been closed
            // in the meantime.
            openApplicationSettings();
        }
    });
}

void BaseViewViewController::navigateBlueToothSettingPage() { openApplicationSettings(); }

void BaseViewViewController::showPhotoMenu(bool photoShown, int64_t tagWithoutPhoto, int64_t tagWithPhoto,
                                           plat::ui::ActionSheetDelegate* delegate) {
    std::vector<std::string> buttons =
        photoShown ? std::vector<std::string>{L("REMOVE EXISTING_PHOTO"), L("TAKE_NEW_PHOTO"), L("CHOOSE_NEW_PHOTO")}
                   : std::vector<std::string>{L("TAKE_PHOTO"), L("CHOOSE_PHOTO")};
    auto sheet = plat::ui::ActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        "", delegate, L("CANCEL_BUTTON_TEXT"), std::nullopt, buttons);
    // The tag tells the delegate which set of buttons was shown, since the same position means
    // different things: taking a photo is the first choice without a photo and the second, after
    // removal, with one.
    sheet->tag = photoShown ? tagWithPhoto : tagWithoutPhoto;
    AppDelegate::sharedDelegate().setSharedActionSheet(sheet);
    sheet->showInView(view().get());
}

bool BaseViewViewController::photoLibraryRefused() {
    using Status = plat::ui::AssetsLibraryAuthorizationStatus;
    // An undecided status is not a refusal, so this returns false until the user has answered the
    // prompt.
    const auto status = plat::ui::AssetsLibrary::authorizationStatus();
    return status == Status::Restricted || status == Status::Denied;
}

void BaseViewViewController::checkStatusoftheOftheImageControllerForlabum(
    const std::shared_ptr<plat::ui::ImagePickerController>& picker) {
    using Status = plat::ui::AssetsLibraryAuthorizationStatus;
    if (!picker) return;
    const auto status = plat::ui::AssetsLibrary::authorizationStatus();
    if (status == Status::Authorized) {
        presentViewControllerAnimatedCompletion(picker, true);
        return;
    }
    // A restricted or denied library ends here without a message; callers that want to explain it
    // can ask photoLibraryRefused.
    if (status != Status::NotDetermined) return;
    auto library = std::make_shared<plat::ui::AssetsLibrary>();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    // The block can be called more than once, for several groups and again at the end of the list,
    // and stop does not rule out that last call. The shared flag makes sure the picker is
    // presented once.
    auto presented = std::make_shared<bool>(false);
    // Reading the groups is what makes the system ask for permission; the groups themselves are
    // not used. Both blocks hold the library so that it stays alive until the answer comes.
    library->enumerateGroupsWithTypesUsingBlockFailureBlock(
        ~0u,
        [library, weak, picker, presented](const plat::ui::AssetsGroup*, bool* stop) {
            if (stop) *stop = true;
            if (*presented) return;
            *presented = true;
            if (auto self = weak.lock()) self->presentViewControllerAnimatedCompletion(picker, true);
        },
        [library, picker](int64_t) {
            if (picker->presentingViewController()) picker->dismissViewControllerAnimatedCompletion(true);
        });
}

void BaseViewViewController::imagePickerControllerDidFinishPickingMediaWithInfo(plat::ui::ImagePickerController& picker,
                                                                              const plat::ui::PickedMediaInfo& info) {
    std::optional<plat::Bytes> jpeg;
    if (info.originalImage) {
        const auto& image = *info.originalImage;
        // Both sides must exceed 120 for the picture to be reduced, first to a 120 square and then
        // to 60. A picture of 640 by 480 ends as 60 by 60, while one of 120 by 300 is encoded at
        // its own size and shape.
        if (image.size.width > 120 && image.size.height > 120) {
            auto first = squareAndSmallWithSizeMake(image, {120, 120});
            auto second = first ? squareAndSmallWithSizeMake(*first, {60, 60}) : nullptr;
            if (second) jpeg = plat::codec::encodeJpeg(second->bitmap(), 1.0);
        } else {
            jpeg = plat::codec::encodeJpeg(image.bitmap(), 1.0);
        }
    }
    // Runs even when there was no picture or it could not be converted, then with empty bytes, so
    // updateUserPhoto has to accept an empty value. The picker closes in either case.
    updateUserPhoto(jpeg.value_or(plat::Bytes{}));
    picker.dismissViewControllerAnimatedCompletion(true);
}

// Fills the target and cuts off what sticks out, keeping the proportions. For 200 by 100 into 60
// by 60 the scale is the larger of 0.3 and 0.6, so the picture is drawn 120 by 60 starting at x
// -30, losing 30 on each side. Returns null for an image without width or height, which would
// otherwise mean dividing by zero.
std::shared_ptr<plat::Image> BaseViewViewController::squareAndSmallWithSizeMake(const plat::Image& image,
                                                                               plat::ui::Size size) {
    if (image.size.width <= 0 || image.size.height <= 0) return nullptr;
    const double scale = std::max(size.width / image.size.width, size.height / image.size.height);
    const double width = image.size.width * scale;
    const double height = image.size.height * scale;
    plat::ImageContext context({size.width, size.height}, false, 0);
    context.drawImage(image, {(size.width - width) / 2, (size.height - height) / 2, width, height});
    return context.image();
}

// --- analytics

void BaseViewViewController::trackAnalyticsEventWithEventDescriptionWithValueWithParameter(
    const std::string& description, const std::string& value, int64_t parameter) {
    // Looked up (and the folder checked) when a screen first tracks an event rather than with
    // every screen's view: most screens track none, and the home screen loads several at once.
    if (documentsDirectoryPath.empty()) documentsDirectoryPath = plat::files::documentsDirectory().string();
    // A new event replaces the previous one on each call, so values set for an earlier event do
    // not carry over, and each event sent from here has a single parameter.
    analyticsEvent = plat::devices::AnalyticsEvent(documentsDirectoryPath, description);
    analyticsEvent->setValueForParameter(value, parameter);
    plat::devices::Analytics::trackEvent(*analyticsEvent);
}

}  // namespace tovan
