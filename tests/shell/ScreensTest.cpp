/*
 * Puts the shell's screens into a window one at a time, acts on them as a person would, and checks
 * what they show, open and report; the news feed's parser is fed plain strings instead. The show
 * function makes each screen the root of the shared AppDelegate's window, and a Driver then reads
 * texts, taps buttons and answers alerts there. Probe stands on the base screen and logs the
 * callbacks it gets, so a test can compare the whole log. The delegate, the alerts and the
 * settings are shared by all steps of a test, so an alert is removed before the next one is read.
 * The later tests talk to a service, whose replies come some time after the call and have to be
 * waited for.
 */
#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "platform/base/Device.h"
#include "platform/base/Localization.h"
#include "platform/base/NotificationCenter.h"
#include "platform/devices/LocationManager.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PixelBuffer.h"
#include "platform/ui/Storyboard.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"
#include "platform/devices/AddressBook.h"
#include "platform/ui/Application.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "service/world/GroupLedger.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "service/routes/ScreenRoutes.h"
#include "shell/AppDelegate.h"
#include "shell/BaseTabViewController.h"
#include "shell/DemoViewController.h"
#include "shell/HomeTabBarController.h"
#include "shell/NSXmlParser.h"
#include "shell/ShellScreens.h"
#include "shell/SplashScreenViewController.h"
#include "shell/TovanDownViewController.h"
#include "tests/core/net/PinnedService.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::ui::Driver;

// Gives the screen a navigation controller and a key window, and hands both to the shared
// delegate, through which these tests also remove alerts. The screen has settled on return, so a
// caller may read it at once.
std::shared_ptr<plat::ui::NavigationController> show(std::shared_ptr<plat::ui::ViewController> screen) {
    auto window = std::make_shared<plat::ui::Window>();
    auto navigation = std::make_shared<plat::ui::NavigationController>(std::move(screen));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    auto& app = AppDelegate::sharedDelegate();
    app.window = window;
    app.navigationController = navigation;
    Driver().settle();
    return navigation;
}

// --- the news feed

class FeedRecorder : public NSXmlParserParsingFinishWithDataArray, public NSXmlParserParsingWithError {
public:
    // Unset means that the finish callback never came, which differs from a list without entries:
    // a feed with the wrong root sets an empty list, a malformed one leaves this unset.
    std::optional<std::vector<std::shared_ptr<NSxmlParserBO>>> items;
    int errors = 0;
    void parsingFinishWithDataArray(const std::vector<std::shared_ptr<NSxmlParserBO>>& list) override { items = list; }
    // Counted rather than flagged, so a failure reported twice would not pass for one.
    void parsingWithError(int64_t, const std::string&) override { ++errors; }
};

// The parser hands its result to the recorder during the parsing call itself: the checks follow at
// once, with no run loop turned in between.
TEST(NSXmlParserTest, ReadsEntriesTrimsPiecesAndReportsErrors) {
    struct Case {
        const char* xml;
        // The expected length of the list, or -1 where no list may be delivered at all.
        int items;
        int errors;
    };
    // An entry without children still counts, so the first feed gives 2 items. Entries under a
    // root other than feed are passed over without an error, giving 0. The unclosed titleEN in the
    // last case gives one error and no list, not the part read so far.
    const Case cases[] = {
        {"<feed><entry><titleEN> Hei </titleEN><content:encodedNO>A<![CDATA[ b]]></content:encodedNO>"
         "<published>x</published><link>L</link></entry><entry/></feed>", 2, 0},
        {"<other><entry><titleEN>x</titleEN></entry></other>", 0, 0},
        {"<feed><entry><titleEN>x</entry></feed>", -1, 1},
    };
    for (const auto& c : cases) {
        FeedRecorder recorder;
        NSXmlParser parser;
        parser.setCallBackParsing(&recorder);
        parser.initParserWithResponseString(c.xml);
        EXPECT_EQ(recorder.errors, c.errors) << c.xml;
        if (c.items < 0) {
            EXPECT_FALSE(recorder.items) << c.xml;
            continue;
        }
        ASSERT_TRUE(recorder.items) << c.xml;
        EXPECT_EQ(static_cast<int>(recorder.items->size()), c.items) << c.xml;
    }
    // The loop's recorders are gone by now, so the first feed is parsed again to look into its
    // fields.
    FeedRecorder recorder;
    NSXmlParser parser;
    parser.setCallBackParsing(&recorder);
    parser.initParserWithResponseString(cases[0].xml);
    const auto& first = *recorder.items->front();
    EXPECT_EQ(first.strTitleEN, "Hei");
    // Two pieces, each with a blank at its inner edge, joined without the blanks.
    EXPECT_EQ(first.strEncodedNO, "Ab");
    EXPECT_EQ(first.strLink, "L");
    // An element the entry lacks reads as an empty string.
    EXPECT_EQ(first.strTitleNO, "");
}

// --- the introduction screen

class DemoScreenTest : public test::TovanTest {};

// Follows the carousel from its single fixed page, shown while the feed is still on its way, to
// four pages, and then through a change of language, a swipe and the sign-up button.
TEST_F(DemoScreenTest, ShowsTheFixedPageThenTheFeedPagesInTheDeviceLanguage) {
    // Has to come before the storyboard is asked for a screen by its identifier.
    registerShellScreens();
    plat::Device::setPreferredLanguages({"nb-NO"});
    auto demo = std::dynamic_pointer_cast<DemoViewController>(
        plat::ui::Storyboard::storyboardWithNameBundle("MainStoryboard")->instantiateViewControllerWithIdentifier("DemoViewController"));
    ASSERT_TRUE(demo);
    show(demo);
    Driver driver;
    const std::string before = driver.screenText();
    EXPECT_NE(before.find("SIGN_UP_TEXT"), std::string::npos) << before;
    EXPECT_NE(before.find("EXISTING_USER_TEXT"), std::string::npos) << before;
    EXPECT_EQ(demo->pageControl->numberOfPages, 1);

    driver.wait(1.0);  // the feed resource answers after a second
    // The fixed page at index 0 plus three from the feed; the page control has to follow the
    // carousel's count.
    EXPECT_EQ(demo->carouselView->numberOfItems(), 4);
    EXPECT_EQ(demo->pageControl->numberOfPages, 4);
    auto page = demo->carouselViewForItemAtIndexReusingView(*demo->carouselView, 1, nullptr);
    auto title = std::dynamic_pointer_cast<plat::ui::Label>(page->viewWithAccessibilityIdentifier("pageTitle"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Betal en venn");

    plat::Device::setPreferredLanguages({"en-GB"});
    // The page made before is handed back for reuse, so its Norwegian title has to be overwritten.
    // The language is read each time a page is filled: the feed is not loaded again in between.
    // The title is looked up anew because the returned page need not be the one passed in.
    page = demo->carouselViewForItemAtIndexReusingView(*demo->carouselView, 1, page);
    title = std::dynamic_pointer_cast<plat::ui::Label>(page->viewWithAccessibilityIdentifier("pageTitle"));
    EXPECT_EQ(title->text(), "Pay a friend");

    // Two items on from the first page is index 2, the third of four. The wait lets the movement
    // end before the page control is read.
    demo->carouselView->simulateSwipeByItems(2);
    driver.wait(1.0);
    EXPECT_EQ(demo->pageControl->currentPage, 2);

    ASSERT_TRUE(driver.tap("SIGN_UP_TEXT")) << driver.lastError;
    const auto events = plat::devices::Analytics::trackedEvents();
    // Stops the test here if nothing was tracked, since back() on an empty list is undefined.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "Open Tovan New");
    EXPECT_EQ(events.back().values.at(11), "Sign Up");
}

// --- splash and service-down screens

class ShellSmallScreensTest : public test::TovanTest {};

// The phone heights 568, 667 and 736 have pictures of their own, while 480 gets splash_420. A
// tablet gets splash_420 whatever its height would give on a phone: 667 leads to splash_667 only
// with the tablet flag off.
TEST_F(ShellSmallScreensTest, SplashPictureByScreenHeight) {
    const std::tuple<double, bool, const char*> cases[] = {{568, false, "splash_568"}, {667, false, "splash_667"},
                                                           {736, false, "splash_736"}, {480, false, "splash_420"},
                                                           {667, true, "splash_420"}};
    for (const auto& [height, tablet, name] : cases) {
        EXPECT_EQ(CustomImageView::splashImageNameForScreenHeightIsTablet(height, tablet), name);
    }
}

TEST_F(ShellSmallScreensTest, ServiceDownButtonOpensTheInformationPageAndStays) {
    // Set before the screen exists, so the address is in place whether the screen reads it when
    // made or when tapped.
    plat::Settings::set("informationPageURL", "https://www.tovan.no/global/ikke-tilgang/appen.html");
    auto down = std::make_shared<TovanDownViewController>();
    show(down);
    Driver driver;
    const std::string text = driver.screenText();
    EXPECT_NE(text.find("TOVAN_DOWN_SORRY_MESSAGE"), std::string::npos) << text;
    ASSERT_TRUE(driver.tap("GO_TO_TOVAN_NO_TEXT")) << driver.lastError;
    const auto& opened = plat::ui::Application::sharedApplication().openedURLs;
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "https://www.tovan.no/global/ikke-tilgang/appen.html");
    // Opening the page leaves the app's own screen where it was.
    EXPECT_EQ(driver.topScreen(), down.get());
}

// --- the base screen

class Probe : public BaseViewViewController, public ErrorForSendAndRequestMoneyWithWebserviceTag {
public:
    // One log for all callbacks, so a comparison also catches a call too many or in the wrong
    // order.
    std::vector<std::string> calls;
    void webserviceResponceWithServiceTag(const std::any&, int64_t tag) override {
        calls.push_back("result " + std::to_string(tag));
    }
    void errorForSendAndRequestMoneyWithWebserviceTag(int64_t code, int64_t tag) override {
        calls.push_back("error " + std::to_string(code) + " " + std::to_string(tag));
    }
    // Takes the place of the base screen's own version, which does not run here; the tests learn
    // only that it was asked for.
    void removeMemory() override { calls.push_back("removeMemory"); }
};

class BaseScreenTest : public test::TovanTest {
protected:
    // Each test gets a fresh probe with an empty log, already on screen.
    void SetUp() override {
        TovanTest::SetUp();
        probe = std::make_shared<Probe>();
        show(probe);
    }
    // Empty when no alert is up, so a comparison with an empty string serves as the check that
    // nothing was shown.
    std::string alertMessage() {
        auto alert = Driver().alert();
        return alert ? alert->alertMessage() : "";
    }
    std::shared_ptr<Probe> probe;
};

// The second argument is the result code and the third the request's tag. Codes 0 and 9000 both
// count as success and pass the tag on without an alert. The two failure codes differ by one digit
// only: 123456789 shows the network text, 12345678 the server text.
TEST_F(BaseScreenTest, ResultCodesDispatch) {
    probe->checkWebservicewithResponceWitherrortagWithServicetag({}, 0, 7);
    probe->checkWebservicewithResponceWitherrortagWithServicetag({}, 9000, 8);
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"result 7", "result 8"}));
    EXPECT_EQ(alertMessage(), "");

    probe->calls.clear();
    probe->checkWebservicewithResponceWitherrortagWithServicetag({}, 123456789, 1522);
    EXPECT_EQ(probe->calls, std::vector<std::string>{"error 123456789 1522"});
    EXPECT_EQ(alertMessage(), "NETWORK_NOT_AVAILABLE");
    // The old alert has to be gone before the next code is tried, or its message could be taken
    // for the new one.
    AppDelegate::sharedDelegate().removeAllAlert();
    Driver().settle();

    probe->calls.clear();
    // The same code as before with the neighbouring tag: 1522 is passed on to the error callback,
    // 1523 is not.
    probe->checkWebservicewithResponceWitherrortagWithServicetag({}, 123456789, 1523);
    EXPECT_TRUE(probe->calls.empty());
    AppDelegate::sharedDelegate().removeAllAlert();
    Driver().settle();

    probe->checkWebservicewithResponceWitherrortagWithServicetag({}, 12345678, 1);
    EXPECT_EQ(alertMessage(), "SERVER_PROCESSING_ERROR");
}

TEST_F(BaseScreenTest, ForcedLogoutAndServiceDownClearTheScreen) {
    auto& app = AppDelegate::sharedDelegate();
    // Set first, so that the forced logout has something to change.
    app.isUserLogin = true;
    probe->webServiceErrorWithWebserviceTagWithErrorMessage(1031, 1, "");
    plat::Clock::advance(0.3);  // the forced end acts once the screens are closed
    EXPECT_TRUE(app.isPhoneDeactivated);
    EXPECT_FALSE(app.isUserLogin);
    app.removeAllAlert();
    plat::Clock::advance(1);
    // Gives the token a value, so that its clearing by code 4060 can be seen.
    Utils::setDeviceTokenId("T");
    probe->webServiceErrorWithWebserviceTagWithErrorMessage(4060, 1, "");
    EXPECT_EQ(Utils::getTokenID(), "");
    // One entry for each of the two codes. Code 1024 below shows the server's text and leaves this
    // count at 2, so it does not clear the screen.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"removeMemory", "removeMemory"}));
    probe->webServiceErrorWithWebserviceTagWithErrorMessage(1024, 1, "Serverens tekst");
    EXPECT_EQ(alertMessage(), "Serverens tekst");
    EXPECT_EQ(probe->calls.size(), 2u);
}

TEST_F(BaseScreenTest, ContactsPermissionPaths) {
    using Status = plat::devices::AddressBookAuthorizationStatus;
    std::vector<bool> answers;
    // Adds an entry for each answer, so the list shows how often the handler was called as well as
    // with what.
    auto record = [&answers](bool granted) { answers.push_back(granted); };

    plat::devices::AddressBook::setPromptAnswer(false);
    probe->checkContactListAccessPermissionWithCompletionHandler(record);
    // The prompt is answered later, on the main loop. The drain after it lets a late call of the
    // handler arrive before the list is checked for being empty.
    test::runMainUntil([] { return plat::devices::AddressBook::authorizationStatus() != Status::NotDetermined; });
    plat::RunLoop::main().drain();
    EXPECT_TRUE(answers.empty());  // a refusal at the prompt answers nothing
    // The refusal is now on record, so no prompt comes and the handler is told false before the
    // call returns.
    probe->checkContactListAccessPermissionWithCompletionHandler(record);
    EXPECT_EQ(answers, std::vector<bool>{false});

    plat::devices::AddressBook::setAuthorizationStatus(Status::Authorized);
    probe->checkContactListAccessPermissionWithCompletionHandler(record);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));
}

TEST_F(BaseScreenTest, LocationAndBluetoothLeadToTheSettings) {
    // A reference to the application's own list, so the later counts include addresses opened
    // after this line.
    auto& opened = plat::ui::Application::sharedApplication().openedURLs;
    plat::devices::LocationManager::setAuthorizationStatus(plat::devices::AuthorizationStatus::AuthorizedWhenInUse);
    probe->checkLocationAuthorizationPermission();
    EXPECT_TRUE(opened.empty());
    probe->checkLocationPermissionforInstore();  // needs always-authorisation
    EXPECT_EQ(opened.size(), 1u);

    // With Bluetooth off the screen shows an alert, and its settings button opens the second
    // address.
    AppDelegate::sharedDelegate().isBlueToothOn = false;
    probe->showBlueToothPopOver();
    Driver driver;
    driver.settle();
    ASSERT_TRUE(driver.answerAlert("SETTINGS_TEXT")) << driver.lastError;
    driver.wait(1.0);
    EXPECT_EQ(opened.size(), 2u);
}

// Calls the cropping function directly: 200 by 100, with a height below the target, still comes
// out as 120 by 120.
TEST_F(BaseScreenTest, PickedPhotoIsCroppedOnlyWhenBothSidesExceed120) {
    auto crop = BaseViewViewController::squareAndSmallWithSizeMake(
        *plat::Image::withPixels(plat::PixelBuffer(200, 100)), {120, 120});
    ASSERT_TRUE(crop);
    EXPECT_DOUBLE_EQ(crop->size.width, 120);
    EXPECT_DOUBLE_EQ(crop->size.height, 120);
}

// --- the incomplete profile

class DeleteIncompleteProfileTest : public test::PinnedServiceTest {};

TEST_F(DeleteIncompleteProfileTest, OnlyAnAnswerOf9000DropsTheProfile) {
    openSession();
    auto probe = std::make_shared<Probe>();
    show(probe);
    const std::string token = Utils::getTokenID();
    // With an empty token the last wait of this test would succeed at once and show nothing.
    ASSERT_FALSE(token.empty());

    service().setCannedReply("profile/deleteIncompleteP2PProfile", service::Reply::json({{"errorCode", "1024"}}));
    probe->deleteIncompleteProfile();
    // The alert tells that the reply has been handled; only then does an unchanged token mean
    // anything.
    ASSERT_TRUE(test::runMainUntil([] { return Driver().alert() != nullptr; }));
    EXPECT_EQ(Utils::getTokenID(), token);  // the user stays, the code's text is shown
    EXPECT_EQ(Driver().alert()->alertMessage(), "ERROR_CODE_1024");
    AppDelegate::sharedDelegate().removeAllAlert();
    Driver().settle();

    // From here the service answers by itself again, and the token's clearing is the sign that the
    // profile was dropped.
    service().clearCannedReply("profile/deleteIncompleteP2PProfile");
    probe->deleteIncompleteProfile();
    ASSERT_TRUE(test::runMainUntil([] { return Utils::getTokenID().empty(); }));
}

// --- the root tab bar after a login

TEST_F(DeleteIncompleteProfileTest, TabBarAfterLoginShowsBadgesAndTheMerchantMenu) {
    // The routes have to be in place before the tab bar sends its first requests.
    service::installScreenRoutes(service(), 25);
    openSession();
    registerShellScreens();
    auto home = std::dynamic_pointer_cast<HomeTabBarController>(
        plat::ui::Storyboard::storyboardWithNameBundle("MainStoryboard")->instantiateViewControllerWithIdentifier("HomeTabBarController"));
    home->homeActionSelector = 1;
    show(home);
    EXPECT_TRUE(AppDelegate::sharedDelegate().isUserLogin);
    ASSERT_EQ(home->viewControllers().size(), 3u);

    auto tab = std::dynamic_pointer_cast<BaseTabViewController>(home->viewControllers()[0]);
    ASSERT_TRUE(tab && tab->customCollectionViewController);
    // A reference, so the wait below sees the items as they arrive.
    auto& strip = tab->customCollectionViewController->dataArray;
    // Reads the text of the label tagged 99 in a tab's badge. A tab without a badge gives "none",
    // which keeps a badge not yet loaded apart from one showing "0". The parameter hides the outer
    // variable of the same name.
    auto badge = [&](size_t tab) {
        auto badgeView = home->viewControllers()[tab]->tabBarItem()->badgeView();
        auto label = badgeView ? std::dynamic_pointer_cast<plat::ui::Label>(badgeView->viewWithTag(99)) : nullptr;
        return label ? label->text() : std::string("none");
    };
    // Each tab's badge comes from its own request; wait for all three.
    ASSERT_TRUE(test::runMainUntil([&] {
        return strip.size() == 24 && badge(0) != "none" && badge(1) != "none" && badge(2) != "none";
    }, 30.0)) << strip.size();
    EXPECT_EQ(strip[0]->getMenuTitle(), "TOVAN_MENU");
    EXPECT_EQ(strip[3]->getMenuTitle(), "GROUP_MENU");
    // The shops follow the four fixed items, so shop n stands at 4 + n: Butikk 0 at 4 and Butikk
    // 19 at 23, which makes the 24 items waited for.
    EXPECT_EQ(strip[4]->getMenuTitle(), "Butikk 0");
    EXPECT_EQ(strip[23]->getMenuTitle(), "Butikk 19");
    // The people tab's badge and its own list count the same unread messages of the world.
    EXPECT_EQ(badge(0), std::to_string(service().world().ledger().unreadCount(service().world().user().mobileNumber)));
    // Two counts of zero would also be equal, so this makes sure there was something to count.
    EXPECT_NE(badge(0), "0");
    // The groups tab's badge counts the unread chat messages of the user's groups.
    EXPECT_EQ(badge(1), std::to_string(service().world().groups().unreadCount(service().world().user().mobileNumber)));
    EXPECT_NE(badge(1), "0");
    EXPECT_EQ(badge(2), "5") << "the demo world's waiting requests and invoices";
    EXPECT_TRUE(AppDelegate::sharedDelegate().isMenuCacheAvailable);
    const auto selected = home->viewControllers()[1]->tabBarItem()->titleTextAttributesForState(
        plat::ui::ControlState::Selected);
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->font, plat::ui::Font::fontWithNameSize("FedraSansAltPro-Book", 10));
    EXPECT_EQ(selected->color, plat::ui::Color::rgb255(231, 106, 11));

    plat::NotificationCenter::defaultCenter().post("LoadLoginInfo");
    // The name may reach the label after the post has returned, hence the wait.
    ASSERT_TRUE(test::runMainUntil([&] { return tab->userNameLabel->text() == "Kari Nordmann"; }, 30.0))
        << tab->userNameLabel->text();

    // With requests waiting, the app turns to the purchases tab once it has their count, which on a
    // busy machine can come after everything above: each item below must start from where it rests.
    ASSERT_TRUE(test::runMainUntil([&] { return home->selectedIndex() == 2; }, 30.0)) << home->selectedIndex();

    // Each of the four fixed items leads to a screen a person can leave again, also where that
    // screen stands in for one not built yet.
    for (size_t row = 0; row < 4; ++row) {
        Driver driver;
        driver.settle();
        // Hides the tab bar of the same name inside the loop. The screen the app rests on is
        // remembered by its identifier, so leaving and returning can be told without naming each
        // item's screen.
        const std::string home = driver.screenIdentifier();
        // Calls the strip's selection handler directly, with the position and the item a tap would
        // give.
        tab->customCollectionControllerDidSelectItemAtIndexPathWithSeletedItem(
            *tab->customCollectionViewController, plat::ui::IndexPath::indexPathForRowInSection(int64_t(row), 0), strip[row]);
        // Each pass moves the app's clock by 0.1 seconds while the main loop serves the requests,
        // so both animations and replies get on.
        ASSERT_TRUE(test::runMainUntil([&] { driver.wait(0.1); return driver.screenIdentifier() != home; })) << row;
        driver.wait(1);  // the presentation comes to rest
        // Taken before going back, so a failure message can still name the screen that was opened.
        const std::string opened = driver.screenIdentifier();
        ASSERT_TRUE(driver.back()) << opened << ": " << driver.lastError;
        EXPECT_TRUE(test::runMainUntil([&] { driver.wait(0.1); return driver.screenIdentifier() == home; }))
            << opened << " left for " << driver.screenIdentifier();
    }
}

}  // namespace
}  // namespace tovan
