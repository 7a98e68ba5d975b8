/*
 * Builds the introduction screen in code and fills its carousel in two stages. viewDidLoad lays
 * out the buttons, the carousel and the page dots, then parserXmlParser shows the fixed page and
 * requests the feed. A good answer goes to the XML parser, whose items come back through
 * parsingFinishWithDataArray. The carousel then pulls its pages from arrListOfObject through the
 * data source methods, with feed pages one place after their items because page 0 is fixed. Feed
 * pictures are read on a serial queue and set on the main thread, while the buttons push screens
 * made by identifier.
 */
#include "shell/DemoViewController.h"

#include <algorithm>
#include <cctype>

#include "core/Localized.h"
#include "core/net/UtilityServiceAccess.h"
#include "core/net/UtilsErrorText.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "platform/base/Device.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "shell/AppDelegate.h"
#include "shell/ShellPlaceholderScreens.h"
#include "ui/ViewHelpers.h"

namespace tovan {

using plat::ui::Color;
using plat::ui::Font;
using plat::ui::Rect;

namespace {

// Depends on the app delegate's iPhoneType string, which must match exactly. It decides the button
// gap, the carousel height and the picture name prefix together.
bool isSmallScreen() { return AppDelegate::sharedDelegate().iPhoneType == "iPhone4s"; }

// Only the first preferred language counts. It is lowercased and searched for "en", so "en-GB"
// gives true and "nb-NO" gives false. An empty list gives false, which selects the NO texts.
bool deviceSpeaksEnglish() {
    const auto languages = plat::Device::preferredLanguages();
    if (languages.empty()) return false;
    std::string first = languages.front();
    std::transform(first.begin(), first.end(), first.begin(), [](unsigned char c) { return std::tolower(c); });
    return first.find("en") != std::string::npos;
}

// Screens of the registration flow join the storyboard with their subsystem.
std::shared_ptr<plat::ui::ViewController> mainStoryboardScreen(const std::string& identifier) {
    return instantiateRegisteredScreen("MainStoryboard", identifier);
}

}  // namespace

// The carousel is shared with the view tree and may outlive this controller, while its delegate
// and data source point back here. Clearing both stops it from calling a destroyed object. The
// check covers a controller whose view never loaded.
DemoViewController::~DemoViewController() {
    if (carouselView) {
        carouselView->delegate = nullptr;
        carouselView->dataSource = nullptr;
    }
}

void DemoViewController::viewDidLoad() {
    BaseViewViewController::viewDidLoad();
    // Starts from an empty feed, so the carousel and the dots both begin with the fixed page
    // alone.
    arrListOfObject.clear();
    auto& app = AppDelegate::sharedDelegate();
    app.isActivitTimeOut = false;
    view()->backgroundColor = Color::rgb255(249, 249, 249);
    if (auto* navigation = navigationController()) removeNavigationBarDefaultLine(navigation);

    const Rect screen = plat::ui::Screen::mainScreen().bounds;
    const double width = screen.size.width;
    const double ratio = app.ratioHeight;

    // Placed up from the bottom edge: with a height of 667 and a ratio of 1 the top is at 577 and
    // the bottom at 622. The existing-user button hangs from that bottom, so moving this one moves
    // both.
    signUpButton = std::make_shared<plat::ui::Button>(Rect{25, screen.size.height - 90 * ratio, width - 50, 45});
    signUpButton->setTitleForState(L("SIGN_UP_TEXT"), plat::ui::ControlState::Normal);
    signUpButton->titleLabel->font = Font::fontWithNameSize("FedraSansAltPro-Book", 25);
    signUpButton->setTitleColorForState(Color::rgb255(249, 249, 249), plat::ui::ControlState::Normal);
    signUpButton->backgroundColor = Color::rgb255(0, 114, 114);
    signUpButton->layer.cornerRadius = 3;
    signUpButton->exclusiveTouch = true;
    signUpButton->accessibilityIdentifier = "signUpButton";
    // The buttons belong to this controller, so a strong capture in their handlers would form a
    // cycle. shared_from_this also needs the controller to be held by a shared_ptr before its view
    // loads.
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    signUpButton->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<DemoViewController>(weak.lock())) self->nextBtnAction();
        },
        plat::ui::ControlEvents::TouchUpInside);
    view()->addSubview(signUpButton);
    registerButton = std::make_shared<plat::ui::Button>();
    registerButton->hidden = true;
    view()->addSubview(registerButton);

    // With the sign-up button ending at 622, the next button starts at 642, or at 632 on the small
    // screen.
    const double gap = isSmallScreen() ? 10 : 20;
    existingUserButton = std::make_shared<plat::ui::Button>(Rect{60, signUpButton->frame.maxY() + gap, width - 120, 30});
    existingUserButton->setTitleForState(L("EXISTING_USER_TEXT"), plat::ui::ControlState::Normal);
    existingUserButton->titleLabel->font = Font::fontWithNameSize("FedraSansStd-Light", 15);
    existingUserButton->setTitleColorForState(Color::rgb255(0, 114, 114), plat::ui::ControlState::Normal);
    existingUserButton->backgroundColor = Color::whiteColor();
    existingUserButton->layer.cornerRadius = 3;
    existingUserButton->exclusiveTouch = true;
    existingUserButton->accessibilityIdentifier = "existingUserButton";
    existingUserButton->addTargetActionForControlEvents(
        this,
        [weak](plat::ui::Control&) {
            if (auto self = std::dynamic_pointer_cast<DemoViewController>(weak.lock())) self->existinUserActionForEvent();
        },
        plat::ui::ControlEvents::TouchUpInside);
    view()->addSubview(existingUserButton);

    // Lets carouselCurrentItemIndexDidChange move the dots; while this is false they stay where
    // they are.
    pageControlBeingUsed = true;

    // A width of 300 gives a height of 400, or a square of 300 on the small screen. The page dots
    // start right at this height.
    const double height = isSmallScreen() ? width : width * 4 / 3;
    carouselView = std::make_shared<plat::ui::Carousel>(Rect{0, 0, width, height});
    carouselView->type = plat::ui::CarouselType::Linear;
    carouselView->pagingEnabled = true;
    carouselView->bounces = false;
    carouselView->setClipsToBounds(true);
    carouselView->backgroundColor = Color::whiteColor();
    carouselView->accessibilityIdentifier = "demoCarousel";
    // Both are set before the first reloadData in parserXmlParser, which needs the data source to
    // count and build pages. The destructor clears them.
    carouselView->delegate = this;
    carouselView->dataSource = this;
    view()->addSubview(carouselView);

    pageControl = std::make_shared<plat::ui::PageControl>();
    pageControl->frame = Rect{0, height, width, 35};
    pageControl->pageIndicatorTintColor = Color::rgb255(0, 114, 114, 0.5);
    pageControl->currentPageIndicatorTintColor = Color::rgb255(0, 114, 114);
    pageControl->currentPage = 0;
    // The dots only report the position; swiping the carousel is what changes the page.
    pageControl->userInteractionEnabled = false;
    pageControl->accessibilityIdentifier = "demoPages";
    pageControl->numberOfPages = static_cast<int64_t>(arrListOfObject.size()) + 1;
    view()->addSubview(pageControl);

    // Comes last because it reloads the carousel at once, and its later answer updates the page
    // control as well.
    parserXmlParser();
}

void DemoViewController::viewWillAppear(bool animated) {
    BaseViewViewController::viewWillAppear(animated);
    // This style is application-wide, so viewWillDisappear sets it to 1 when the screen leaves.
    plat::ui::Application::sharedApplication().statusBarStyle = 0;
    if (auto* navigation = navigationController()) {
        // The bar belongs to the navigation controller and is shared with the screens pushed on
        // it, so this look is applied on each appearance rather than once at load.
        auto bar = navigation->navigationBar();
        bar->backgroundColor = Color::clearColor();
        bar->backgroundImage = std::make_shared<plat::Image>();
        bar->shadowImage.reset();
        bar->translucent = true;
    }
}

void DemoViewController::viewWillDisappear(bool animated) {
    BaseViewViewController::viewWillDisappear(animated);
    plat::ui::Application::sharedApplication().statusBarStyle = 1;
}

// Reloads first, so the fixed page is visible while the request is still under way. The completion
// holds the controller weakly and does nothing if the screen has gone by then.
void DemoViewController::parserXmlParser() {
    if (carouselView) carouselView->reloadData();
    Utils::checkNetworkConnection();
    auto weak = std::weak_ptr<ViewController>(shared_from_this());
    auto request = std::make_shared<UtilityServiceAccess>();
    request->getTutorialDataForURLCompletionBlock(
        Utils::getCarouselURL(), [weak](const std::optional<plat::net::HttpResponse>& response,
                                       const std::optional<std::string>& body,
                                       const std::optional<plat::net::HttpError>& error) {
            auto self = std::dynamic_pointer_cast<DemoViewController>(weak.lock());
            if (!self) return;
            // Success needs all of these: no error, a response, status 200 and a body. Anything
            // else, such as a 404 with a body, shows the server error message and leaves the fixed
            // page in place.
            if (!error && response && response->statusCode == 200 && body) {
                self->parser = std::make_shared<NSXmlParser>();
                // The receiver is set before the text is handed over, so a parser that reports
                // during that call already has somewhere to deliver its items.
                self->parser->setCallBackParsing(self.get());
                self->parser->initParserWithResponseString(*body);
            } else {
                self->showServerErrorMessage();
            }
        });
}

// Replaces the whole list rather than adding to it. The list must change before reloadData,
// because the data source methods read it. Four items give five pages and five dots.
void DemoViewController::parsingFinishWithDataArray(const std::vector<std::shared_ptr<NSxmlParserBO>>& items) {
    arrListOfObject = items;
    if (carouselView) carouselView->reloadData();
    if (pageControl) pageControl->numberOfPages = static_cast<int64_t>(arrListOfObject.size()) + 1;
}

void DemoViewController::parsingWithError(int64_t, const std::string&) {}

// Must give the same count as numberOfPages on the page control, or the dots and the pages drift
// apart. It is at least 1, since the fixed page does not depend on the feed.
int64_t DemoViewController::numberOfItemsInCarousel(plat::ui::Carousel&) {
    return static_cast<int64_t>(arrListOfObject.size()) + 1;
}

// Places a half-transparent strip near the foot of the page. For a page 400 high and a ratio of 1
// it starts at 295 and ends at 383, leaving 17 below it. The caller must add the returned view to
// the page after the picture, so that it lies on top.
std::shared_ptr<plat::ui::View> DemoViewController::captionBand(const Rect& page, const std::string& title,
                                                               const std::string& text) const {
    const double ratio = AppDelegate::sharedDelegate().ratioHeight;
    const double bandHeight = 88 * ratio;
    auto band = std::make_shared<plat::ui::View>(Rect{0, page.size.height - 100 * ratio - 5, page.size.width, bandHeight});
    band->backgroundColor = Color::blackColor().withAlpha(0.5);
    auto titleLabel = std::make_shared<plat::ui::Label>(Rect{0, 10, page.size.width, 30});
    titleLabel->setText(title);
    titleLabel->textAlignment = plat::ui::TextAlignment::Center;
    titleLabel->textColor = Color::whiteColor();
    titleLabel->font = Font::fontWithNameSize("FedraSansStd-Medium", 25);
    titleLabel->adjustsFontSizeToFitWidth = true;
    titleLabel->accessibilityIdentifier = "pageTitle";
    band->addSubview(titleLabel);
    // The text takes the rest of the band: room for the two lines a page's text wraps to.
    auto textLabel = std::make_shared<plat::ui::Label>(Rect{10, 38, page.size.width - 20, std::max(0.0, bandHeight - 38 - 2)});
    textLabel->setText(text);
    textLabel->textAlignment = plat::ui::TextAlignment::Center;
    textLabel->textColor = Color::whiteColor();
    textLabel->font = Font::fontWithNameSize("FedraSansStd-Light", 15);
    textLabel->numberOfLines = 10;
    textLabel->adjustsFontSizeToFitWidth = true;
    textLabel->accessibilityIdentifier = "pageText";
    band->addSubview(textLabel);
    return band;
}

// Builds the page for one carousel position. Position 0 is the fixed page and may be reused; later
// positions show feed items and ignore reusingView.
std::shared_ptr<plat::ui::View> DemoViewController::carouselViewForItemAtIndexReusingView(
    plat::ui::Carousel& carousel, int64_t index, std::shared_ptr<plat::ui::View> reusingView) {
    const Rect page{0, 0, carousel.frame.size.width, carousel.frame.size.height};
    if (index == 0) {
        // The carousel may offer a view that was a feed page, so the tag is checked first. Feed
        // pages carry their index as tag, which stays clear of 1000 while the feed has fewer than
        // 1000 items.
        if (reusingView && reusingView->tag == kFixedPageTag) return reusingView;
        auto view = std::make_shared<plat::ui::View>(page);
        view->tag = kFixedPageTag;
        auto picture = std::make_shared<plat::ui::ImageView>(page);
        const std::string name = isSmallScreen() ? "iPhone4_img1.jpg" : "img1.jpg";
        ViewHelpers::showImageNamed(*picture, name);
        view->addSubview(picture);
        view->addSubview(captionBand(page, L("DEMO_SCREEN_TITLE"), L("DEMO_SCREEN_SUBTITLE")));
        return view;
    }
    // A feed page is always built afresh, so it shows its own item.
    auto view = std::make_shared<plat::ui::View>(page);
    view->tag = index;
    // Page 3 shows arrListOfObject[2]. An index past the list gives null instead of reading out of
    // range. The conditional yields a copy of the pointer, and the reference keeps that copy alive
    // to the end of the method.
    const auto& item = static_cast<size_t>(index - 1) < arrListOfObject.size() ? arrListOfObject[index - 1] : nullptr;
    auto picture = std::make_shared<plat::ui::ImageView>(page);
    view->addSubview(picture);
    // Without an item the page still needs a view, so it goes back with an empty picture and no
    // caption.
    if (!item) return view;
    const bool english = deviceSpeaksEnglish();
    view->addSubview(captionBand(page, english ? item->strTitleEN : item->strTitleNO,
                                 english ? item->strEncodedEN : item->strEncodedNO));
    // An item image of "a.jpg" becomes "iPhone4_a.jpg" on the small screen, so the feed's pictures
    // must exist under both names.
    const std::string name = (isSmallScreen() ? "iPhone4_" : "") + item->strImage;
    if (!imageQueue_) imageQueue_ = std::make_unique<plat::SerialQueue>("Image Queue");
    // Weak, so a queued read does not keep a discarded page's picture view alive.
    std::weak_ptr<plat::ui::ImageView> weakPicture = picture;
    // Captures only the name and the weak picture, not the controller. The read can then finish
    // after the screen has gone without touching it.
    imageQueue_->async([name, weakPicture] {
        auto image = plat::Image::imageNamed(name);
        if (!image) return;
        // Views are changed on the main thread only, so the loaded image goes back there. If the
        // page was dropped in the meantime, the lock fails and the image is simply released.
        plat::dispatchMainAsync([image, name, weakPicture] {
            if (auto target = weakPicture.lock()) {
                target->image = image;
                target->imageName = name;
            }
        });
    });
    return view;
}

// Needs no offset: carousel position 0 and dot 0 both stand for the fixed page.
void DemoViewController::carouselCurrentItemIndexDidChange(plat::ui::Carousel& carousel) {
    if (pageControlBeingUsed && pageControl) pageControl->currentPage = carousel.currentItemIndex();
}

// Checks the network before opening registration. The event is tracked ahead of the push, so it
// counts taps made while online even if no screen could be made.
void DemoViewController::nextBtnAction() {
    signUpButton->exclusiveTouch = true;
    if (Utils::isReachableOnNetWork()) {
        trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Open Tovan New", "Sign Up", 11);
        if (auto next = mainStoryboardScreen("CustomerIdentificationViewController")) {
            if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(next, true);
        }
        return;
    }
    showRegisteredAlert(L("ERROR"), L("NETWORK_NOT_AVAILABLE"), L("OK"), {}, nullptr, 0);
}

// Unlike sign-up, this does not check the network first. The cast is needed for customBackButton,
// so a screen not derived from BaseViewViewController is not pushed, though the tap is still
// tracked.
void DemoViewController::existinUserActionForEvent() {
    existingUserButton->exclusiveTouch = true;
    auto next = std::dynamic_pointer_cast<BaseViewViewController>(mainStoryboardScreen("ReactivateViewContoller"));
    auto* navigation = navigationController();
    if (next && navigation) {
        // Pushed first: the screen colours the navigation bar it loads in, and its back button
        // then takes the place of the Cancel its loading set.
        navigation->pushViewControllerAnimated(next, true);
        next->customBackButton(L("Back"));
    }
    trackAnalyticsEventWithEventDescriptionWithValueWithParameter("Open Tovan New", "Existing User", 11);
}

// Pushes without a network check or tracking, and does nothing when the screen cannot be made or
// there is no navigation controller.
void DemoViewController::LoginBtnAction() {
    if (auto next = mainStoryboardScreen("TermsAndConditionViewController")) {
        if (auto* navigation = navigationController()) navigation->pushViewControllerAnimated(next, true);
    }
}

}  // namespace tovan
