#include <gtest/gtest.h>

#include "platform/base/RunLoop.h"
#include "platform/devices/AddressBook.h"
#include "platform/devices/CentralManager.h"
#include "platform/devices/LocationManager.h"
#include "platform/graphics/Image.h"
#include "platform/net/Reachability.h"
#include "platform/notify/UserNotificationCenter.h"
#include "platform/ui/AccessibilityModal.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Carousel.h"
#include "platform/ui/Driver.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImagePicker.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/WebView.h"
#include "platform/ui/Window.h"
#include "tests/support/TovanTest.h"

namespace {

using namespace plat::ui;
using plat::devices::AddressBook;
using plat::devices::AddressBookAuthorizationStatus;
using plat::devices::LocationManager;

// Three pages of a tutorial.
struct Pages : CarouselDataSource {
    int64_t numberOfItemsInCarousel(Carousel&) override { return 3; }
    std::shared_ptr<View> carouselViewForItemAtIndexReusingView(Carousel&, int64_t index, std::shared_ptr<View>) override {
        auto label = std::make_shared<Label>(Rect{0, 0, 320, 200});
        label->setText("Tutorial " + std::to_string(index + 1));
        return label;
    }
};

// A screen with everything a person swipes, taps or chooses: an unlabelled button, a carousel,
// a paged scroll view, a page control, a view that answers a swipe to the right, segments and
// a web page.
class Gallery : public ViewController, public WebViewDelegate, public WebViewShouldStartLoadWithRequestNavigationType {
public:
    Pages pages;
    std::shared_ptr<Carousel> carousel;
    std::shared_ptr<ScrollView> paged;
    std::shared_ptr<PageControl> dots;
    std::shared_ptr<SegmentedControl> segments;
    std::shared_ptr<WebView> web;
    std::vector<std::string> log;

    void viewDidLoad() override {
        auto unlabelled = std::make_shared<Button>(Rect{0, 0, 40, 40});
        unlabelled->addTargetActionForControlEvents(this, [this](Control&) { log.push_back("unlabelled"); },
                                                    ControlEvents::TouchUpInside);
        view()->addSubview(unlabelled);

        carousel = std::make_shared<Carousel>(Rect{0, 40, 320, 200});
        carousel->pagingEnabled = true;
        carousel->accessibilityIdentifier = "tutorial";
        carousel->dataSource = &pages;
        view()->addSubview(carousel);
        carousel->reloadData();

        paged = std::make_shared<ScrollView>(Rect{0, 240, 320, 100});
        paged->pagingEnabled = true;
        paged->contentSize = Size{960, 100};
        for (int i = 0; i < 3; ++i) {
            auto label = std::make_shared<Label>(Rect{320.0 * i, 0, 320, 100});
            label->setText("Page " + std::to_string(i + 1));
            paged->addSubview(label);
        }
        view()->addSubview(paged);

        dots = std::make_shared<PageControl>();
        dots->frame = Rect{0, 340, 320, 20};
        dots->numberOfPages = 2;
        dots->accessibilityIdentifier = "dots";
        view()->addSubview(dots);

        auto swipeable = std::make_shared<Label>(Rect{0, 360, 320, 40});
        swipeable->setText("Swipe to pay");
        swipeable->userInteractionEnabled = true;
        auto recognizer = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer&) { log.push_back("swiped"); });
        recognizer->direction = SwipeDirection::Right;
        swipeable->addGestureRecognizer(recognizer);
        view()->addSubview(swipeable);

        segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"Sent", "Received", "Archived"});
        segments->frame = Rect{0, 400, 320, 30};
        segments->setEnabledForSegmentAtIndex(false, 2);
        segments->addTargetActionForControlEvents(
            this, [this](Control&) { log.push_back("segment " + std::to_string(segments->selectedSegmentIndex)); },
            ControlEvents::ValueChanged);
        view()->addSubview(segments);

        web = std::make_shared<WebView>(Rect{0, 430, 320, 100});
        web->fetchesPages = false;
        web->delegate = this;
        view()->addSubview(web);
    }
    // The application takes its own outcome links and lets every other page load.
    bool webViewShouldStartLoadWithRequestNavigationType(WebView&, const URLRequest& request, NavigationType) override {
        log.push_back("link " + request.url);
        return request.url.rfind("tovan://", 0) != 0;
    }
};

class DriverActionsTest : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        screen = std::make_shared<Gallery>();
        window = std::make_shared<Window>(Rect{0, 0, 320, 568});
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        driver.settle();
    }
    std::shared_ptr<Gallery> screen;
    std::shared_ptr<Window> window;
    Driver driver;
};

TEST_F(DriverActionsTest, NothingNamedIsNeverTheFirstUnlabelledElement) {
    EXPECT_FALSE(driver.tap(""));
    EXPECT_FALSE(driver.lastError.empty());
    EXPECT_FALSE(driver.scroll("nothing here", 100));
    EXPECT_FALSE(driver.swipe("nothing here", SwipeDirection::Left));
    EXPECT_FALSE(driver.selectSegment(""));
    EXPECT_TRUE(screen->log.empty()) << screen->log.front();
}

TEST_F(DriverActionsTest, SwipesTurnPagesOfCarouselsScrollViewsAndPageControlsAndReachRecognisers) {
    // Unnamed, the swipe goes to the first thing on the screen that moves: the carousel.
    ASSERT_TRUE(driver.swipe("", SwipeDirection::Left)) << driver.lastError;
    driver.wait(1);
    EXPECT_EQ(screen->carousel->currentItemIndex(), 1);
    ASSERT_TRUE(driver.swipe("tutorial", SwipeDirection::Left)) << driver.lastError;
    driver.wait(1);
    EXPECT_EQ(screen->carousel->currentItemIndex(), 2);
    EXPECT_FALSE(driver.swipe("tutorial", SwipeDirection::Left)) << "the last page";
    EXPECT_EQ(driver.lastError.text(), "\"tutorial\" does not move with a swipe left");
    ASSERT_TRUE(driver.swipe("Tutorial 3", SwipeDirection::Right)) << "a page's text belongs to the carousel";
    driver.wait(1);
    EXPECT_EQ(screen->carousel->currentItemIndex(), 1);

    ASSERT_TRUE(driver.swipe("Page 1", SwipeDirection::Left)) << driver.lastError;
    driver.wait(1);
    EXPECT_EQ(screen->paged->contentOffset().x, 320);
    ASSERT_TRUE(driver.swipe("Page 2", SwipeDirection::Right));
    driver.wait(1);
    EXPECT_EQ(screen->paged->contentOffset().x, 0);
    EXPECT_FALSE(driver.swipe("Page 1", SwipeDirection::Up)) << "nothing scrolls vertically there";

    ASSERT_TRUE(driver.swipe("dots", SwipeDirection::Left));
    EXPECT_EQ(screen->dots->currentPage, 1);
    EXPECT_FALSE(driver.swipe("dots", SwipeDirection::Left));

    ASSERT_TRUE(driver.swipe("Swipe to pay", SwipeDirection::Right));
    EXPECT_EQ(screen->log, (std::vector<std::string>{"swiped"}));
    EXPECT_FALSE(driver.swipe("Swipe to pay", SwipeDirection::Left));
}

TEST_F(DriverActionsTest, SegmentsPhotosAndLinksAreChosenAsAPersonWould) {
    ASSERT_TRUE(driver.selectSegment("Received")) << driver.lastError;
    EXPECT_EQ(screen->segments->selectedSegmentIndex, 1);
    EXPECT_FALSE(driver.selectSegment("Archived"));
    EXPECT_EQ(driver.lastError.text(), "the segment \"Archived\" is disabled");
    EXPECT_FALSE(driver.selectSegment("Pending"));
    EXPECT_EQ(screen->log, (std::vector<std::string>{"segment 1"}));
    screen->log.clear();

    ASSERT_TRUE(driver.followLink("https://example.com/terms")) << driver.lastError;
    EXPECT_EQ(screen->web->URL(), "https://example.com/terms");
    ASSERT_TRUE(driver.followLink("tovan://bankid?status=ok"));
    EXPECT_EQ(screen->web->URL(), "https://example.com/terms") << "the application kept its own link";
    EXPECT_FALSE(screen->web->isLoading());
    EXPECT_EQ(screen->log, (std::vector<std::string>{"link https://example.com/terms", "link tovan://bankid?status=ok"}));

    EXPECT_FALSE(driver.pickPhoto());
    EXPECT_EQ(driver.lastError.text(), "no photo picker is shown");
    struct Picked : ImagePickerControllerDelegate, ImagePickerControllerDidFinishPickingMediaWithInfo {
        std::vector<std::shared_ptr<plat::Image>> images;
        void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                const PickedMediaInfo& info) override {
            images.push_back(info.originalImage);
            picker.dismissViewControllerAnimatedCompletion(false);
        }
    } picked;
    const auto image = plat::Image::withPixels(plat::PixelBuffer(30, 20), 1.0);
    for (const auto& chosen : {image, std::shared_ptr<plat::Image>()}) {
        auto picker = std::make_shared<ImagePickerController>();
        picker->delegate = &picked;
        screen->presentViewControllerAnimatedCompletion(picker, false, nullptr);
        driver.settle();
        EXPECT_FALSE(driver.followLink("https://example.com")) << "the picker covers the page";
        ASSERT_TRUE(driver.pickPhoto(chosen)) << driver.lastError;
        driver.wait(1);
        EXPECT_EQ(driver.topScreen(), screen.get());
    }
    ASSERT_EQ(picked.images.size(), 2u);
    EXPECT_EQ(picked.images[0], image);
    ASSERT_TRUE(picked.images[1]) << "the picker's prepared picture";
    EXPECT_EQ(picked.images[1]->pixelWidth(), 640);
}

// A pop-over over the whole screen with one button of its own; escape takes it away.
class Sheet : public View, public AccessibilityModal {
public:
    Sheet() : View(Rect{0, 0, 320, 568}) {
        accessibilityLabel = "Choose a card";
        auto row = std::make_shared<Button>(Rect{20, 400, 280, 40});
        row->setTitleForState("Visa x.xx34", ControlState::Normal);
        row->addTargetActionForControlEvents(this, [this](Control&) { ++rowTaps; }, ControlEvents::TouchUpInside);
        addSubview(row);
    }
    bool accessibilityPerformEscape() override {
        removeFromSuperview();
        return true;
    }
    int rowTaps = 0;
};

// While a pop-over is up nothing beneath it is reached, as a finger would not: taps, swipes,
// segments and links beneath it are refused with the reason; what it shows and what lies above
// it still take touches, also where a covered element shows the same text (the card chosen
// before, under the picker's row); back escapes it and leaves the screen under it as it was.
TEST_F(DriverActionsTest, APopoverKeepsWhatItCoversOutOfReachUntilBackEscapesIt) {
    auto chosen = std::make_shared<Button>(Rect{20, 100, 280, 40});
    chosen->setTitleForState("Visa x.xx34", ControlState::Normal);
    int chosenTaps = 0;
    chosen->addTargetActionForControlEvents(this, [&chosenTaps](Control&) { ++chosenTaps; }, ControlEvents::TouchUpInside);
    screen->view()->addSubview(chosen);
    auto sheet = std::make_shared<Sheet>();
    screen->view()->addSubview(sheet);
    auto above = std::make_shared<Button>(Rect{0, 0, 100, 40});
    above->setTitleForState("Above", ControlState::Normal);
    screen->view()->addSubview(above);
    driver.settle();

    EXPECT_EQ(driver.popover(), sheet);
    const std::string text = driver.screenText();
    EXPECT_NE(text.find("popover \"Choose a card\" covers what lies below it\n"), std::string::npos) << text;
    EXPECT_NE(text.find("segments \"Sent | Received | Archived\" covered\n"), std::string::npos)
        << "the dimmed screen is still listed: " << text;
    EXPECT_NE(text.find("button \"Visa x.xx34\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("button \"Above\"\n"), std::string::npos) << text;

    EXPECT_FALSE(driver.tap("Swipe to pay"));
    EXPECT_EQ(driver.lastError.text(), "\"Swipe to pay\" lies under \"Choose a card\": tap outside it or go back to close it first");
    EXPECT_FALSE(driver.swipe("tutorial", SwipeDirection::Left));
    EXPECT_EQ(driver.lastError.key(), "CONSOLE_UNDER_POPOVER");
    EXPECT_FALSE(driver.selectSegment("Received"));
    EXPECT_EQ(driver.lastError.key(), "CONSOLE_UNDER_POPOVER");
    EXPECT_FALSE(driver.tapView(screen->segments));
    EXPECT_EQ(driver.lastError.key(), "CONSOLE_VIEW_UNDER_POPOVER");
    EXPECT_FALSE(driver.followLink("https://example.com/terms"));
    EXPECT_TRUE(screen->log.empty()) << screen->log.front();
    EXPECT_EQ(screen->carousel->currentItemIndex(), 0);

    EXPECT_NE(text.find("button \"Visa x.xx34\" covered\n"), std::string::npos) << text;
    ASSERT_TRUE(driver.tap("Visa x.xx34")) << driver.lastError;
    EXPECT_EQ(sheet->rowTaps, 1) << "the finger meets the pop-over's row";
    EXPECT_EQ(chosenTaps, 0);
    ASSERT_TRUE(driver.tap("Above")) << driver.lastError;

    ASSERT_TRUE(driver.back()) << driver.lastError;
    EXPECT_FALSE(sheet->superview());
    EXPECT_FALSE(driver.popover());
    EXPECT_EQ(driver.topScreen(), screen.get());
    ASSERT_TRUE(driver.selectSegment("Received")) << driver.lastError;
    EXPECT_EQ(screen->log, (std::vector<std::string>{"segment 1"}));
}

TEST_F(DriverActionsTest, LifeCycleStepsGoOnlyFromTheStatesTheyStartFrom) {
    auto& app = Application::sharedApplication();
    app.launchWithOptions();
    ASSERT_EQ(app.applicationState(), ApplicationState::Active);
    EXPECT_FALSE(driver.becomeActive());
    EXPECT_FALSE(driver.enterForeground());
    ASSERT_TRUE(driver.resignActive());
    EXPECT_EQ(app.applicationState(), ApplicationState::Inactive);
    EXPECT_FALSE(driver.resignActive());
    ASSERT_TRUE(driver.becomeActive());
    ASSERT_TRUE(driver.enterBackground());
    EXPECT_EQ(app.applicationState(), ApplicationState::Background);
    EXPECT_FALSE(driver.enterBackground());
    EXPECT_FALSE(driver.becomeActive());
    EXPECT_EQ(driver.lastError.text(), "the application is in the background: bring it to the foreground");
    ASSERT_TRUE(driver.enterForeground());
    EXPECT_EQ(app.applicationState(), ApplicationState::Active);
}

TEST_F(DriverActionsTest, PermissionsAnswerTheQuestionAndLaterChangeTheSetting) {
    // Undecided: the answer waits for the question.
    ASSERT_TRUE(driver.answerPermission("photos", false));
    EXPECT_EQ(AssetsLibrary::authorizationStatus(), AssetsLibraryAuthorizationStatus::NotDetermined);
    int64_t failure = 0;
    AssetsLibrary().enumerateGroupsWithTypesUsingBlockFailureBlock(0, nullptr, [&](int64_t code) { failure = code; });
    driver.settle();
    EXPECT_EQ(failure, AssetsLibrary::kAccessUserDeniedError);
    EXPECT_EQ(AssetsLibrary::promptCount(), 1);
    // Decided: the person changes the setting.
    ASSERT_TRUE(driver.answerPermission("photos", true));
    EXPECT_EQ(AssetsLibrary::authorizationStatus(), AssetsLibraryAuthorizationStatus::Authorized);

    AddressBook::setAuthorizationStatus(AddressBookAuthorizationStatus::Authorized);
    LocationManager::setAuthorizationStatus(plat::devices::AuthorizationStatus::AuthorizedAlways);
    auto& center = plat::notify::UserNotificationCenter::currentNotificationCenter();
    center.setAuthorizationStatus(plat::notify::AuthorizationStatus::Authorized);
    for (const char* kind : {"contacts", "location", "notifications"}) ASSERT_TRUE(driver.answerPermission(kind, false));
    EXPECT_EQ(AddressBook::authorizationStatus(), AddressBookAuthorizationStatus::Denied);
    EXPECT_EQ(LocationManager::authorizationStatus(), plat::devices::AuthorizationStatus::Denied);
    EXPECT_EQ(center.settings().authorizationStatus, plat::notify::AuthorizationStatus::Denied);
    EXPECT_FALSE(driver.answerPermission("camera", true));

    struct Radio : plat::devices::CentralManagerDelegate {
        std::vector<plat::devices::ManagerState> states;
        void centralManagerDidUpdateState(plat::devices::CentralManager& central) override {
            states.push_back(central.state());
        }
    } radio;
    plat::devices::CentralManager central(&radio, false);
    driver.settle();
    ASSERT_TRUE(driver.answerPermission("bluetooth", false));
    driver.setBluetoothPowered(false);
    driver.setBluetoothPowered(true);
    using plat::devices::ManagerState;
    EXPECT_EQ(radio.states, (std::vector<ManagerState>{ManagerState::PoweredOn, ManagerState::Unauthorized,
                                                       ManagerState::PoweredOff, ManagerState::PoweredOn}));

    driver.setNetworkReachable(false);
    EXPECT_FALSE(plat::net::Reachability::isReachable());
    driver.setNetworkReachable(true);
    EXPECT_TRUE(plat::net::Reachability::isReachable());
}

}  // namespace
