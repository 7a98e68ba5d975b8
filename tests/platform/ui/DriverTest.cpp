#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/Localization.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ViewRenderer.h"
#include "platform/notify/UserNotificationCenter.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Storyboard.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Window.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TovanTest.h"

namespace {

using namespace plat::ui;

// A small screen as the app's screens are written: a name field that enables Next, a
// confirmation alert, a pushed detail screen that presents a modal one.
class ModalViewController : public ViewController {
public:
    void viewDidLoad() override {
        setTitle("MODAL_TITLE");
        auto close = Button::buttonWithType(ButtonType::System);
        close->setTitleForState("CLOSE_BUTTON", ControlState::Normal);
        close->addTargetActionForControlEvents(this, [this](Control&) {
            dismissViewControllerAnimatedCompletion(true, nullptr);
        }, ControlEvents::TouchUpInside);
        view()->addSubview(close);
    }
};

class DetailViewController : public ViewController {
public:
    std::string name;
    void viewDidLoad() override {
        setTitle("DETAIL_TITLE");
        auto greeting = std::make_shared<Label>();
        greeting->setText("HELLO " + name);
        view()->addSubview(greeting);
        auto open = std::make_shared<Button>();
        open->setTitleForState("SHOW_MODAL", ControlState::Normal);
        open->accessibilityIdentifier = "openModal";
        open->addTargetActionForControlEvents(this, [this](Control&) {
            auto modal = Storyboard::storyboardWithNameBundle("Sample")->instantiateViewControllerWithIdentifier(
                "ModalViewController");
            presentViewControllerAnimatedCompletion(modal, true, nullptr);
        }, ControlEvents::TouchUpInside);
        view()->addSubview(open);
    }
};

class NameViewController : public ViewController, public TextFieldShouldChangeCharacters, public AlertViewClickedButtonAtIndex {
public:
    std::shared_ptr<TextField> field;
    std::shared_ptr<Button> next;

    void viewDidLoad() override {
        setTitle("NAME_TITLE");
        auto info = std::make_shared<Label>();
        info->setText("NAME_INFO");
        view()->addSubview(info);
        field = std::make_shared<TextField>();
        field->placeholder = "NAME_PLACEHOLDER";
        field->delegate = this;
        field->tag = 7;
        field->addTargetActionForControlEvents(this, [this](Control&) { next->enabled = !field->text().empty(); },
                                               ControlEvents::EditingChanged);
        view()->addSubview(field);
        next = std::make_shared<Button>();
        next->setTitleForState("NEXT_BUTTON", ControlState::Normal);
        next->enabled = false;
        next->addTargetActionForControlEvents(this, [this](Control&) {
            field->resignFirstResponder();
            auto alert = AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
                "CONFIRM_TITLE", "CONFIRM_MESSAGE", this, "CANCEL_BUTTON", {"OK_BUTTON"});
            alert->tag = 100;
            alert->show();
        }, ControlEvents::TouchUpInside);
        view()->addSubview(next);
        navigationItem.setRightBarButtonItem(BarButtonItem::initWithTitleStyleTargetAction(
            "HELP", BarButtonItemStyle::Plain, [this](BarButtonItem&) { ++helpTaps; }));
    }
    int helpTaps = 0;

    // Names are letters only, at most 10 characters.
    bool textFieldShouldChangeCharactersInRangeReplacementString(TextField& f, Range r, const std::string& s) override {
        for (char c : s)
            if (c >= '0' && c <= '9') return false;
        return utf16::length(f.text()) - r.length + utf16::length(s) <= 10;
    }
    void alertViewClickedButtonAtIndex(AlertView& alert, int64_t index) override {
        if (alert.tag != 100 || index != 1) return;
        auto detail = std::static_pointer_cast<DetailViewController>(
            Storyboard::storyboardWithNameBundle("Sample")->instantiateViewControllerWithIdentifier("DetailViewController"));
        detail->name = field->text();
        navigationController()->pushViewControllerAnimated(detail, true);
    }
};

void registerSampleScreens() {
    Storyboard::registerFactory("Sample", "NameViewController", [] { return std::make_shared<NameViewController>(); });
    Storyboard::registerFactory("Sample", "DetailViewController", [] { return std::make_shared<DetailViewController>(); });
    Storyboard::registerFactory("Sample", "ModalViewController", [] { return std::make_shared<ModalViewController>(); });
}

class DriverTest : public tovan::test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        registerSampleScreens();
        window = std::make_shared<Window>();
        auto first = Storyboard::storyboardWithNameBundle("Sample")->instantiateViewControllerWithIdentifier("NameViewController");
        window->setRootViewController(NavigationController::initWithRootViewController(first));
        window->makeKeyAndVisible();
        driver.settle();
    }
    std::shared_ptr<Window> window;
    Driver driver;
};

TEST_F(DriverTest, APersonTypesTapsAnswersPushesPresentsAndGoesBack) {
    EXPECT_EQ(driver.screenText(),
              "screen NameViewController \"NAME_TITLE\"\n"
              "nav-title \"NAME_TITLE\"\n"
              "nav-right \"HELP\"\n"
              "label \"NAME_INFO\"\n"
              "field \"\" placeholder \"NAME_PLACEHOLDER\"\n"
              "button \"NEXT_BUTTON\" disabled\n");
    EXPECT_FALSE(driver.tap("NEXT_BUTTON"));
    EXPECT_FALSE(driver.type("x"));  // nothing has the focus yet
    ASSERT_TRUE(driver.tap("#7"));
    ASSERT_TRUE(driver.type("Å1sa"));  // the digit is refused by the screen
    ASSERT_TRUE(driver.tap("HELP"));
    EXPECT_EQ(driver.screenText(),
              "screen NameViewController \"NAME_TITLE\"\n"
              "nav-title \"NAME_TITLE\"\n"
              "nav-right \"HELP\"\n"
              "label \"NAME_INFO\"\n"
              "field \"Åsa\" focused\n"
              "button \"NEXT_BUTTON\"\n");

    ASSERT_TRUE(driver.tap("NEXT_BUTTON"));
    EXPECT_EQ(driver.screenText(),
              "screen NameViewController \"NAME_TITLE\"\n"
              "nav-title \"NAME_TITLE\"\n"
              "nav-right \"HELP\"\n"
              "label \"NAME_INFO\"\n"
              "field \"Åsa\"\n"
              "button \"NEXT_BUTTON\"\n"
              "alert \"CONFIRM_TITLE\"\n"
              "  message \"CONFIRM_MESSAGE\"\n"
              "  button \"CANCEL_BUTTON\"\n"
              "  button \"OK_BUTTON\"\n");
    EXPECT_FALSE(driver.tap("HELP"));  // the alert is in the way
    EXPECT_FALSE(driver.back());
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON"));
    driver.wait(0.3);
    EXPECT_EQ(driver.screenText(),
              "screen DetailViewController \"DETAIL_TITLE\"\n"
              "back \"NAME_TITLE\"\n"
              "nav-title \"DETAIL_TITLE\"\n"
              "label \"HELLO Åsa\"\n"
              "button \"SHOW_MODAL\"\n");

    ASSERT_TRUE(driver.tap("openModal"));
    driver.wait(0.3);
    EXPECT_EQ(driver.screenText(), "screen ModalViewController \"MODAL_TITLE\"\nbutton \"CLOSE_BUTTON\"\n");
    EXPECT_FALSE(driver.back());
    ASSERT_TRUE(driver.tap("CLOSE_BUTTON"));
    driver.wait(0.3);
    EXPECT_EQ(driver.screenIdentifier(), "DetailViewController");
    ASSERT_TRUE(driver.back());
    driver.wait(0.3);
    EXPECT_EQ(driver.screenIdentifier(), "NameViewController");
    auto* name = dynamic_cast<NameViewController*>(driver.topScreen());
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->helpTaps, 1);
}

// A field of each keyboard type on a screen of its own, focused.
std::shared_ptr<TextField> focusedFieldWithKeyboard(Driver& driver, KeyboardType keyboard) {
    auto screen = std::make_shared<ViewController>();
    auto field = std::make_shared<TextField>();
    field->keyboardType = keyboard;
    field->accessibilityIdentifier = "input";
    screen->view()->addSubview(field);
    auto w = std::make_shared<Window>();
    w->setRootViewController(screen);
    w->makeKeyAndVisible();
    driver.settle();
    EXPECT_TRUE(driver.tap("input"));
    return field;
}

TEST_F(DriverTest, AKeyboardTypesOnlyTheKeysItHas) {
    const struct {
        KeyboardType keyboard;
        std::string typed;
        std::string error;  // empty: typed as it stands
    } cases[] = {
        {KeyboardType::NumberPad, "0123456789", ""},
        {KeyboardType::NumberPad, "1,50", "the number pad has no key \",\": nothing typed"},
        {KeyboardType::NumberPad, "500,01", "the number pad has no key \",\": nothing typed"},
        {KeyboardType::NumberPad, "12.5", "the number pad has no key \".\": nothing typed"},
        {KeyboardType::NumberPad, "-5", "the number pad has no key \"-\": nothing typed"},
        {KeyboardType::NumberPad, "1 000", "the number pad has no key \" \": nothing typed"},
        {KeyboardType::NumberPad, "١٢", "the number pad has no key \"١\": nothing typed"},
        {KeyboardType::NumberPad, "12\n", "the number pad has no key return: nothing typed"},
        {KeyboardType::PhonePad, "+4791234567", ""},
        {KeyboardType::PhonePad, "9123 4567", "the phone pad has no key \" \": nothing typed"},
        {KeyboardType::DecimalPad, "12.5", ""},  // the device's locale is en_US
        {KeyboardType::DecimalPad, "12,5", "the decimal pad has no key \",\": nothing typed"},
        {KeyboardType::Default, "Åse 1,50 😀\n", ""},
        {KeyboardType::EmailAddress, "ola@example.no", ""},
    };
    for (const auto& c : cases) {
        auto field = focusedFieldWithKeyboard(driver, c.keyboard);
        ASSERT_TRUE(field->isFirstResponder()) << c.typed;
        const bool typed = driver.type(c.typed);
        EXPECT_EQ(typed, c.error.empty()) << c.typed;
        if (c.error.empty()) {
            EXPECT_EQ(field->text(), c.typed.back() == '\n' ? c.typed.substr(0, c.typed.size() - 1) : c.typed);
        } else {
            EXPECT_EQ(driver.lastError.text(), c.error);
            EXPECT_EQ(field->text(), "") << c.typed << ": a refused text types nothing";
        }
    }
}

// Shows an alert once its text reaches three characters, as a screen's length check does.
class AlertAtThree : public TextFieldShouldChangeCharacters {
public:
    int alerts = 0;
    bool textFieldShouldChangeCharactersInRangeReplacementString(TextField& f, Range r, const std::string& s) override {
        if (utf16::length(f.text()) - r.length + utf16::length(s) <= 3) return true;
        ++alerts;
        AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles("TOO_LONG", "", nullptr, "OK", {})
            ->show();
        return false;
    }
};

TEST_F(DriverTest, AnAlertTakesTheKeyboardFromTheFieldBelowIt) {
    auto field = focusedFieldWithKeyboard(driver, KeyboardType::Default);
    auto check = std::make_shared<AlertAtThree>();
    field->delegate = check.get();
    // The fourth key brings up the alert; the keys after it reach nothing.
    EXPECT_FALSE(driver.type("abcdefgh"));
    EXPECT_EQ(driver.lastError.text(), "an alert came up after 4 of 8 keys; the rest were not typed");
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(check->alerts, 1);
    ASSERT_NE(driver.alert(), nullptr);
    EXPECT_TRUE(field->isFirstResponder()) << "the field keeps its focus under the alert";
    EXPECT_FALSE(driver.type("x"));
    EXPECT_EQ(driver.lastError.text(), "an alert is in the way: nothing typed");
    EXPECT_FALSE(driver.backspace(2));
    EXPECT_EQ(driver.lastError.text(), "an alert is in the way: nothing deleted");
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(check->alerts, 1);
    ASSERT_TRUE(driver.answerAlert("OK"));
    EXPECT_TRUE(driver.backspace());
    EXPECT_EQ(field->text(), "ab");
}

TEST_F(DriverTest, BackTakesTheLeftBarButtonWhateverItsTitle) {
    auto home = std::make_shared<ViewController>();
    home->setTitle("HOME_SCREEN");
    auto conversation = std::make_shared<ViewController>();
    conversation->setTitle("CONVERSATION");
    int homeTaps = 0;
    conversation->navigationItem.setLeftBarButtonItem(BarButtonItem::initWithTitleStyleTargetAction(
        "Home", BarButtonItemStyle::Plain, [&](BarButtonItem&) {
            ++homeTaps;
            conversation->navigationController()->popViewControllerAnimated(false);
        }));
    auto navigation = NavigationController::initWithRootViewController(home);
    auto w = std::make_shared<Window>();
    w->setRootViewController(navigation);
    w->makeKeyAndVisible();
    EXPECT_FALSE(driver.back()) << "the first screen has no way back";
    navigation->pushViewControllerAnimated(conversation, false);
    driver.settle();
    ASSERT_TRUE(driver.back()) << driver.lastError;
    EXPECT_EQ(homeTaps, 1);
    EXPECT_EQ(driver.screenTitle(), "HOME_SCREEN");
}

// A tab's first screen puts the person's profile where a back button would be; `back` there
// says there is nowhere to go rather than opening the profile. Both layouts: the tab bar
// pushed on a navigation (the home screen), and a tab that is a navigation of its own.
TEST_F(DriverTest, BackOnATabsFirstScreenGoesNowhere) {
    int profileTaps = 0;
    const auto profileButton = [&profileTaps] {
        return BarButtonItem::initWithTitleStyleTargetAction("PROFILE", BarButtonItemStyle::Plain,
                                                             [&profileTaps](BarButtonItem&) { ++profileTaps; });
    };
    auto login = std::make_shared<ViewController>();
    auto home = std::make_shared<TabBarController>();
    home->setViewControllers({std::make_shared<ViewController>()});
    home->navigationItem.hidesBackButton = true;
    home->navigationItem.setLeftBarButtonItem(profileButton());
    auto pushedHome = NavigationController::initWithRootViewController(login);
    pushedHome->pushViewControllerAnimated(home, false);

    auto people = std::make_shared<ViewController>();
    people->navigationItem.setLeftBarButtonItem(profileButton());
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({NavigationController::initWithRootViewController(people)});

    for (const std::shared_ptr<ViewController>& root : {std::shared_ptr<ViewController>(pushedHome),
                                                        std::shared_ptr<ViewController>(tabs)}) {
        window->setRootViewController(root);
        driver.settle();
        EXPECT_FALSE(driver.back());
        EXPECT_EQ(driver.lastError.text(), "nothing to go back to: this is the first screen of a tab");
        EXPECT_EQ(profileTaps, 0);
    }
    // A screen pushed over the tab is left through its own left bar button.
    auto detail = std::make_shared<ViewController>();
    detail->navigationItem.setLeftBarButtonItem(BarButtonItem::initWithTitleStyleTargetAction(
        "CLOSE", BarButtonItemStyle::Plain,
        [&detail](BarButtonItem&) { detail->navigationController()->popViewControllerAnimated(false); }));
    people->navigationController()->pushViewControllerAnimated(detail, false);
    driver.settle();
    EXPECT_TRUE(driver.back()) << driver.lastError;
    EXPECT_EQ(people->navigationController()->topViewController(), people);
}

// A text key names its text wherever a shown text is named: an element to tap, a text to wait
// for, an alert's button; the shown text itself goes first.
TEST_F(DriverTest, ATextKeyNamesTheTextItStandsFor) {
    plat::Localization::setEchoKeys(false);
    plat::Localization::setText("GO_ON", "NEXT_BUTTON");
    plat::Localization::setText("ASK_HELP", "HELP");
    plat::Localization::setText("ARE_YOU_SURE", "CONFIRM_TITLE");
    plat::Localization::setText("YES", "OK_BUTTON");
    // A key that is also a shown text: the shown text wins.
    plat::Localization::setText("NAME_INFO", "HELP");
    auto* screen = dynamic_cast<NameViewController*>(driver.topScreen());
    ASSERT_NE(screen, nullptr);

    EXPECT_TRUE(driver.shows("GO_ON"));
    EXPECT_FALSE(driver.shows("NO_SUCH_KEY"));
    EXPECT_FALSE(driver.tap("GO_ON")) << "the disabled Next, found by its key";
    EXPECT_EQ(driver.lastError.text(), "\"NEXT_BUTTON\" is disabled");
    driver.tap("NAME_INFO");
    EXPECT_EQ(screen->helpTaps, 0) << "the label, not the help button";
    ASSERT_TRUE(driver.tap("ASK_HELP")) << driver.lastError;
    EXPECT_EQ(screen->helpTaps, 1);

    ASSERT_TRUE(driver.tap("#7"));
    ASSERT_TRUE(driver.type("Kari"));
    ASSERT_TRUE(driver.tap("GO_ON")) << driver.lastError;
    EXPECT_TRUE(driver.waitFor("ARE_YOU_SURE", 1)) << driver.lastError;
    EXPECT_FALSE(driver.answerAlert("NO_SUCH_KEY"));
    ASSERT_TRUE(driver.answerAlert("YES")) << driver.lastError;
    driver.wait(0.3);
    EXPECT_EQ(driver.screenIdentifier(), "DetailViewController");
}

TEST_F(DriverTest, WaitsForATextOrAScreenUntilItsSeconds) {
    auto later = std::make_shared<Label>();
    later->setText("LATER");
    later->hidden = true;
    driver.topScreen()->view()->addSubview(later);
    const double start = plat::Clock::now();
    plat::RunLoop::main().postAfter(2, [later] { later->hidden = false; });
    EXPECT_FALSE(driver.waitFor("LATER", 1));
    EXPECT_EQ(driver.lastError.text(), "\"LATER\" did not show within 1 second");
    EXPECT_TRUE(driver.waitFor("LATER", 5)) << driver.lastError;
    EXPECT_LT(plat::Clock::now() - start, 2.5) << "it stops waiting once the text shows";
    EXPECT_TRUE(driver.waitFor("NameViewController", 0));  // a screen by its identifier
    EXPECT_TRUE(driver.waitFor("HELP", 0));                // a bar button
    EXPECT_FALSE(driver.waitFor("", 5));
}

// A locked phone shows its notifications over whatever covers the app: the newest one is
// waited for by its title, its text (or their keys) or one of its category's actions; an older
// one, or an action of another category, is not.
TEST_F(DriverTest, WaitsForTheNewestNotificationWhateverCoversTheWindow) {
    using namespace plat::notify;
    plat::Localization::setEchoKeys(false);
    plat::Localization::setText("ASKS_TO_PAY", "Kiosken asks you to pay");
    auto& center = UserNotificationCenter::currentNotificationCenter();
    center.setAuthorizationStatus(AuthorizationStatus::Authorized);
    center.setNotificationCategories(
        {NotificationCategory::categoryWithIdentifierActionsIntentIdentifiersOptions(
             "PAY_CATEGORY", {NotificationAction::actionWithIdentifierTitleOptions("PAY_NOW", "Pay", ActionOptionNone)}, {},
             CategoryOptionNone),
         NotificationCategory::categoryWithIdentifierActionsIntentIdentifiersOptions(
             "OTHER_CATEGORY", {NotificationAction::actionWithIdentifierTitleOptions("OPEN", "Open", ActionOptionNone)},
             {}, CategoryOptionNone)});
    const auto deliver = [&](const std::string& id, const std::string& title, const std::string& body,
                             const std::string& category) {
        NotificationContent content;
        content.title = title;
        content.body = body;
        content.categoryIdentifier = category;
        center.addNotificationRequestWithCompletionHandler(
            NotificationRequest::requestWithIdentifierContentTrigger(id, content, std::nullopt), [](int64_t) {});
    };
    auto cover = std::make_shared<View>(window->bounds());
    window->addSubview(cover);
    ASSERT_TRUE(driver.overlay());

    deliver("older", "Connected", "Waiting for the amount", "OTHER_CATEGORY");
    EXPECT_TRUE(driver.waitFor("OPEN", 5)) << driver.lastError;
    deliver("newest", "Ready to pay", "Kiosken asks you to pay", "PAY_CATEGORY");
    EXPECT_TRUE(driver.waitFor("PAY_NOW", 5)) << driver.lastError;
    for (const char* shown : {"Ready to pay", "Kiosken asks you to pay", "ASKS_TO_PAY"})
        EXPECT_TRUE(driver.waitFor(shown, 0)) << shown;
    for (const char* gone : {"Connected", "OPEN", "PAY_CATEGORY", "Pay"})
        EXPECT_FALSE(driver.waitFor(gone, 0)) << gone;
    cover->removeFromSuperview();
}

TEST_F(DriverTest, AnAlertInAWindowOfItsOwnStandsOverTheScreenBelowIt) {
    auto alertWindow = std::make_shared<Window>();
    alertWindow->setRootViewController(std::make_shared<ViewController>());
    alertWindow->windowLevel = WindowLevel::Alert;
    alertWindow->makeKeyAndVisible();
    auto alert = AlertController::alertControllerWithTitleMessagePreferredStyle("OOPS", "SOMETHING",
                                                                                AlertControllerStyle::Alert);
    // Answered, the alert takes its window away, as the app's alert wrapper does.
    alert->addAction(AlertAction::actionWithTitleStyleHandler("OK_BUTTON", AlertActionStyle::Cancel, [&](AlertAction&) {
        alertWindow->hidden = true;
        Application::sharedApplication().removeWindow(alertWindow.get());
    }));
    alertWindow->rootViewController()->presentViewControllerAnimatedCompletion(alert, false, nullptr);
    driver.settle();
    EXPECT_EQ(driver.screenText(),
              "screen NameViewController \"NAME_TITLE\"\n"
              "alert \"OOPS\"\n"
              "  message \"SOMETHING\"\n"
              "  button \"OK_BUTTON\"\n");
    // Its picture is the screen below, dimmed, not the alert window's own empty screen.
    driver.topScreen()->view()->backgroundColor = Color::rgba(0, 0, 1);
    const auto picture = driver.screenImage();
    ASSERT_NE(picture, nullptr);
    const auto bitmap = picture->bitmap();
    const auto corner = bitmap.at(5, bitmap.height() - 5);
    EXPECT_GT(int(corner.b), int(corner.r) + 50) << "the screen shows through, dimmed";
    EXPECT_LT(int(corner.b), 200) << "dimmed";
    EXPECT_FALSE(driver.tap("NEXT_BUTTON")) << "the alert is in the way";
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON"));
    driver.wait(0.5);
    EXPECT_EQ(driver.screenIdentifier(), "NameViewController");
}

// The screen text says what the alert says: its title and its message; an alert without a title
// is read by its message, never as an empty title with only its buttons.
TEST_F(DriverTest, ScreenTextGivesTheAlertsTitleAndMessage) {
    const struct {
        const char* title;
        const char* message;
        const char* shown;
    } cases[] = {
        {"OOPS", "SOMETHING", "alert \"OOPS\"\n  message \"SOMETHING\"\n  button \"NO\"\n  button \"YES\"\n"},
        {"", "START IT?", "alert \"START IT?\"\n  button \"NO\"\n  button \"YES\"\n"},
        {"OOPS", "", "alert \"OOPS\"\n  button \"NO\"\n  button \"YES\"\n"},
    };
    for (const auto& c : cases) {
        auto alert = AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(c.title, c.message, nullptr,
                                                                                              "NO", {"YES"});
        alert->show();
        driver.settle();
        const std::string text = driver.screenText();
        const auto at = text.find("\nalert ");
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.substr(at + 1), c.shown) << c.title << "/" << c.message;
        ASSERT_TRUE(driver.answerAlert("NO"));
        driver.wait(0.5);
    }
}

// The saved picture is the whole screen at the screen's scale, with an alert drawn over it.
TEST_F(DriverTest, SavesThePictureOfTheScreenAsPng) {
    window->backgroundColor = Color::whiteColor();
    const auto folder = std::filesystem::temp_directory_path() / ("tovan-screen-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto file = (folder / "screen.png").string();
    ASSERT_TRUE(driver.saveScreen(file)) << driver.lastError;
    auto saved = plat::Image::imageWithContentsOfFile(file);
    ASSERT_NE(saved, nullptr);
    const double scale = plat::ui::Screen::mainScreen().scale;
    EXPECT_EQ(saved->pixelWidth(), int(window->frame.size.width * scale));
    EXPECT_EQ(saved->pixelHeight(), int(window->frame.size.height * scale));
    const auto plain = saved->bitmap();
    const int midX = plain.width() / 2, midY = plain.height() / 2;
    EXPECT_EQ(plain.at(midX, midY), (plat::PixelBuffer::Rgba{255, 255, 255, 255}));

    ASSERT_TRUE(driver.tap("#7"));
    ASSERT_TRUE(driver.type("Ola"));
    ASSERT_TRUE(driver.tap("NEXT_BUTTON"));
    const auto withAlert = driver.screenImage();
    ASSERT_NE(withAlert, nullptr);
    const auto dimmed = withAlert->bitmap().at(5, plain.height() - 5);
    EXPECT_LT(dimmed.r, 200) << "the screen under the alert is dimmed";
    std::vector<std::string> texts;
    for (const auto& c : withAlert->picture->commands)
        if (c.kind == plat::DrawCommand::Kind::DrawText) texts.push_back(c.text);
    for (const char* text : {"CONFIRM_TITLE", "CONFIRM_MESSAGE", "CANCEL_BUTTON", "OK_BUTTON"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;

    EXPECT_FALSE(driver.saveScreen((folder / "missing" / "screen.png").string()));
    EXPECT_NE(driver.lastError.text().find("cannot write"), std::string::npos) << driver.lastError;
    std::filesystem::remove_all(folder);
}

// The refusal of an SMS code as the operator words it: longer drawn than the fixed metric
// counts it, so a box sized by the metric cut its last line.
constexpr const char* kLongAlertMessages[] = {
    "Too many SMS codes for this number were asked for just now from phones that have not confirmed it (this one "
    "among them), so no code was sent. Nobody typed a wrong code: this is a limit on codes asked for. Ask for a new "
    "code in 58 minutes.",
    "Det er bedt om for mange SMS-koder for dette nummeret akkurat nå fra telefoner som ikke har bekreftet det "
    "(denne blant dem), så ingen kode ble sendt. Ingen har skrevet feil kode: dette er en grense for hvor mange "
    "koder det kan bes om. Be om en ny kode om 58 minutter.",
};

// The drawn alert is as tall as its lines drawn on the real glyphs: every line of its message
// shows whole, in the picture and to the screen check.
TEST_F(DriverTest, TheDrawnAlertHoldsEveryLineOfItsMessage) {
    const double scale = plat::ui::Screen::mainScreen().scale;
    const Font messageFont = Font::systemFontOfSize(13);
    for (const char* message : kLongAlertMessages) {
        // The box's inner width: 270 less its margins.
        ASSERT_GT(plat::drawnLineCount(message, messageFont, 240, scale), TextMetrics::lineCount(message, messageFont, 240))
            << "the message wraps to more lines drawn than the metric counts: " << message;
        auto alert = AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles("ERROR_TEXT", message,
                                                                                              nullptr, "OK_BUTTON");
        alert->show();
        driver.settle();
        const auto picture = driver.screenImage();
        ASSERT_NE(picture, nullptr);
        bool drawn = false;
        for (const auto& c : picture->picture->commands) {
            if (c.kind != plat::DrawCommand::Kind::DrawText || c.text != message) continue;
            drawn = true;
            EXPECT_FALSE(c.cut) << message;
            EXPECT_NEAR(c.rect.size.height,
                        plat::drawnLineCount(message, messageFont, 240, scale) * messageFont.lineHeight(), 1e-6);
        }
        EXPECT_TRUE(drawn) << message;
        for (const auto& problem : driver.screenProblems()) EXPECT_NE(problem.rfind("alert: ", 0), 0u) << problem;
        ASSERT_TRUE(driver.answerAlert("OK_BUTTON"));
        driver.wait(0.5);
    }
}

// A message too long for the screen is cut at the last line that fits, the box stays on the
// screen, and the screen check reports the cut line as an alert's.
TEST_F(DriverTest, TheScreenCheckReportsACutAlertLine) {
    std::string message;
    for (int i = 0; i < 12; ++i) message += std::string(kLongAlertMessages[0]) + " ";
    auto alert =
        AlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles("ERROR_TEXT", message, nullptr, "OK_BUTTON");
    alert->show();
    driver.settle();
    std::vector<std::string> problems;
    for (const auto& problem : driver.screenProblems())
        if (problem.rfind("alert: ", 0) == 0) problems.push_back(problem);
    ASSERT_EQ(problems.size(), 1u) << ::testing::PrintToString(problems);
    EXPECT_EQ(problems.front().rfind("alert: cut: \"Too many SMS codes", 0), 0u) << problems.front();
    const auto picture = driver.screenImage();
    ASSERT_NE(picture, nullptr);
    for (const auto& c : picture->picture->commands) {
        if (c.kind == plat::DrawCommand::Kind::DrawText) {
            EXPECT_LE(c.rect.maxY(), window->frame.size.height) << c.text.substr(0, 20) << " lies below the screen";
        }
    }
}

// A view that draws itself, as the PIN dots do: one filled dot and one empty position.
class DotsView : public View {
public:
    DotsView() : View(Rect{20, 200, 100, 40}) {
        drawn.commands.push_back({plat::DrawCommand::Kind::Mark, {10, 10, 18, 18}, Color::blackColor(), nullptr, "ellipse"});
        drawn.commands.push_back({plat::DrawCommand::Kind::FillRect, {40, 18, 18, 3}, Color::blackColor(), nullptr, {}});
    }
    const plat::Picture* ownDrawing() const override { return &drawn; }
    plat::Picture drawn;
};

// The picture of a screen in a tab bar shows what a person reads on its bars: the title and
// bar buttons, each tab's title and its badge; a picture without a resource is a quiet box,
// and a view that draws itself shows its drawing.
TEST_F(DriverTest, ThePictureShowsTheNavigationBarAndTheTabBarWithItsBadges) {
    auto people = std::make_shared<ViewController>();
    people->setTitle("PEOPLE_TAB");
    people->navigationItem.title = "PEOPLE_TITLE";
    people->navigationItem.setRightBarButtonItem(
        BarButtonItem::initWithTitleStyleTargetAction("EDIT", BarButtonItemStyle::Plain, nullptr));
    auto missing = std::make_shared<ImageView>(plat::Image::imageNamed("no-such-picture"));
    missing->imageName = "no-such-picture";
    missing->frame = {20, 100, 40, 40};
    people->view()->addSubview(missing);
    people->view()->addSubview(std::make_shared<DotsView>());
    auto groups = std::make_shared<ViewController>();
    groups->setTitle("GROUPS_TAB");
    groups->tabBarItem()->setBadgeValue("12");
    auto tabs = std::make_shared<TabBarController>();
    auto peopleTab = NavigationController::initWithRootViewController(people);
    peopleTab->tabBarItem()->title = "PEOPLE_TAB";
    tabs->setViewControllers({peopleTab, groups});
    window->setRootViewController(tabs);
    driver.settle();
    ASSERT_NE(driver.screenImage(), nullptr);
    // The window's own drawing, whose record lists every text.
    const auto picture = plat::renderView(*window, window->frame.size, 1);
    ASSERT_NE(picture, nullptr);
    std::vector<std::string> texts;
    bool placeholder = false;
    std::optional<Rect> dot;
    for (const auto& c : picture->picture->commands) {
        if (c.kind == plat::DrawCommand::Kind::DrawText) texts.push_back(c.text);
        if (c.kind == plat::DrawCommand::Kind::FillRect && c.text == "placeholder") placeholder = true;
        if (c.kind == plat::DrawCommand::Kind::FillRect && c.text == "ellipse") dot = c.rect;
    }
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->size.width, 18);
    EXPECT_EQ(picture->bitmap().at(int(dot->midX()), int(dot->midY())).r, 0) << "the dot is filled";
    for (const char* text : {"PEOPLE_TITLE", "EDIT", "PEOPLE_TAB", "GROUPS_TAB", "12"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    EXPECT_TRUE(placeholder);
    const auto badge = groups->tabBarItem()->badgeView();
    ASSERT_NE(badge, nullptr);
    EXPECT_GT(badge->frame.size.width, 0) << "a badge has a place on its tab";
    EXPECT_GT(badge->frame.origin.x, 0);
}

TEST_F(DriverTest, EveryTouchPassesTheApplicationsEventHookWithItsPhase) {
    class Watching : public Application {
    public:
        std::vector<TouchPhase> phases;
        void sendEvent(const Event& event) override {
            Application::sendEvent(event);
            if (!event.allTouches().empty()) phases.push_back(event.allTouches().front().phase);
        }
    };
    auto watching = std::make_shared<Watching>();
    Application::setSharedApplication(watching);
    auto tabs = std::make_shared<TabBarController>();
    auto people = std::make_shared<ViewController>();
    people->setTitle("PEOPLE_TAB");
    auto groups = std::make_shared<ViewController>();
    groups->setTitle("GROUPS_TAB");
    groups->tabBarItem()->setBadgeValue("2");
    auto button = std::make_shared<Button>();
    button->setTitleForState("PAY", ControlState::Normal);
    int pays = 0;
    button->addTargetActionForControlEvents(nullptr, [&](Control&) { ++pays; }, ControlEvents::TouchUpInside);
    people->view()->addSubview(button);
    tabs->setViewControllers({people, groups});
    auto w = std::make_shared<Window>();
    w->setRootViewController(tabs);
    w->makeKeyAndVisible();
    driver.settle();
    EXPECT_EQ(driver.screenText(),
              "screen ViewController \"PEOPLE_TAB\"\n"
              "button \"PAY\"\n"
              "tab \"PEOPLE_TAB\" selected\n"
              "tab \"GROUPS_TAB\" badge 2\n");
    ASSERT_TRUE(driver.tap("PAY"));
    EXPECT_EQ(pays, 1);
    EXPECT_EQ(watching->phases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
    ASSERT_TRUE(driver.tap("GROUPS_TAB"));
    EXPECT_EQ(tabs->selectedIndex(), 1u);
}

// A list of thirty rows with a refresh control and segments above it.
class TouchedListScreen : public ViewController, public TableViewDataSource {
public:
    std::shared_ptr<TableView> table;
    void viewDidLoad() override {
        auto segments = std::make_shared<SegmentedControl>(std::vector<std::string>{"SENT", "RECEIVED"});
        segments->frame = Rect{0, 0, 320, 30};
        view()->addSubview(segments);
        table = std::make_shared<TableView>(Rect{0, 30, 320, 300});
        table->registerClassForCellReuseIdentifier<TableViewCell>("Row");
        table->dataSource = this;
        table->addSubview(std::make_shared<RefreshControl>());
        view()->addSubview(table);
        table->reloadData();
    }
    int64_t tableViewNumberOfRowsInSection(TableView&, int64_t) override { return 30; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& t, const IndexPath& p) override {
        auto cell = t.dequeueReusableCellWithIdentifierForIndexPath("Row", p);
        cell->textLabel()->setText("ROW " + std::to_string(p.row));
        return cell;
    }
};

// An application that counts the touches it sees begin, showing two tabs: the sample's name
// screen in a navigation controller, and a list.
class CountingBegan : public Application {
public:
    int began = 0;
    void sendEvent(const Event& event) override {
        Application::sendEvent(event);
        if (!event.allTouches().empty() && event.allTouches().front().phase == TouchPhase::Began) ++began;
    }
};
struct TwoTabs {
    std::shared_ptr<CountingBegan> counting;
    std::shared_ptr<NameViewController> nameScreen;
    std::shared_ptr<Window> window;
};
TwoTabs showTwoTabs(Driver& driver, bool launched) {
    TwoTabs shown;
    shown.counting = std::make_shared<CountingBegan>();
    Application::setSharedApplication(shown.counting);
    if (launched) shown.counting->launchWithOptions();
    shown.nameScreen = std::static_pointer_cast<NameViewController>(
        Storyboard::storyboardWithNameBundle("Sample")->instantiateViewControllerWithIdentifier("NameViewController"));
    auto nav = NavigationController::initWithRootViewController(shown.nameScreen);
    nav->setTitle("NAME_TAB");
    auto tabs = std::make_shared<TabBarController>();
    auto list = std::make_shared<TouchedListScreen>();
    list->setTitle("LIST_TAB");
    tabs->setViewControllers({nav, list});
    shown.window = std::make_shared<Window>();
    shown.window->setRootViewController(tabs);
    shown.window->makeKeyAndVisible();
    driver.settle();
    return shown;
}

// Whatever a person does begins a touch that the application sees before anything else, as on
// the phone (the idle logout restarts on it): a control, a bar button, back, a tab, an alert's
// button, each key typed or deleted, a row, a segment, a scroll, a drag and a pull.
TEST_F(DriverTest, EveryActionOfAPersonBeginsATouchTheApplicationSees) {
    const TwoTabs shown = showTwoTabs(driver, false);
    const auto& counting = shown.counting;

    struct Step {
        const char* what;
        std::function<bool()> act;
        int touches;
    };
    const std::vector<Step> steps = {
        {"bar button", [&] { return driver.tap("HELP"); }, 1},
        {"field", [&] { return driver.tap("#7"); }, 1},
        {"keys", [&] { return driver.type("Ann"); }, 3},
        {"backspace", [&] { return driver.backspace(2); }, 2},
        {"control", [&] { return driver.tap("NEXT_BUTTON"); }, 1},
        {"alert", [&] { return driver.answerAlert("OK_BUTTON"); }, 1},
        {"back", [&] { return driver.back(); }, 1},
        {"tab", [&] { return driver.tap("LIST_TAB"); }, 1},
        {"segment", [&] { return driver.selectSegment("RECEIVED"); }, 1},
        {"scroll", [&] { return driver.scroll("", 200); }, 1},
        {"drag", [&] { return driver.drag("", -40); }, 1},
        {"pull", [&] { return driver.pull(""); }, 1},
        {"row", [&] { return driver.tap("ROW 4"); }, 1},
    };
    for (const auto& step : steps) {
        const int before = counting->began;
        ASSERT_TRUE(step.act()) << step.what << ": " << driver.lastError << "\n" << driver.screenText();
        EXPECT_EQ(counting->began - before, step.touches) << step.what;
    }
    EXPECT_EQ(driver.screenTitle(), "LIST_TAB");
}

// Out of the person's reach (the app in the background, behind the lock screen or another app,
// or ignoring interaction events), no action of a finger reaches the app: each is refused with
// that reason before any other (an alert in the way, nothing called so), nothing is touched,
// and the same action works once the app is back within reach.
TEST_F(DriverTest, EveryActionIsRefusedWhileTheAppIsOutOfReach) {
    const TwoTabs shown = showTwoTabs(driver, true);
    const auto& counting = shown.counting;
    const auto& nameScreen = shown.nameScreen;

    struct Away {
        const char* what;
        std::function<void()> leave;
        std::function<void()> come;
        const char* reason;
    };
    const std::vector<Away> aways = {
        {"background", [&] { ASSERT_TRUE(driver.enterBackground()); }, [&] { ASSERT_TRUE(driver.enterForeground()); },
         "CONSOLE_APP_IN_BACKGROUND"},
        {"ignoring", [&] { counting->beginIgnoringInteractionEvents(); },
         [&] { counting->endIgnoringInteractionEvents(); }, "CONSOLE_TOUCHES_IGNORED"},
    };
    struct Step {
        const char* what;
        std::function<bool()> act;
    };
    const std::vector<Step> steps = {
        {"bar button", [&] { return driver.tap("HELP"); }},
        {"field", [&] { return driver.tap("#7"); }},
        {"keys", [&] { return driver.type("Ann"); }},
        {"hardware keys", [&] { return driver.typeOnHardwareKeyboard("e"); }},
        {"backspace", [&] { return driver.backspace(2); }},
        {"control", [&] { return driver.tap("NEXT_BUTTON"); }},
        {"alert's button by tap", [&] { return driver.tap("CANCEL_BUTTON"); }},
        {"control again", [&] { return driver.tap("NEXT_BUTTON"); }},
        {"alert", [&] { return driver.answerAlert("OK_BUTTON"); }},
        {"back", [&] { return driver.back(); }},
        {"tab", [&] { return driver.tap("LIST_TAB"); }},
        {"segment", [&] { return driver.selectSegment("RECEIVED"); }},
        {"scroll", [&] { return driver.scroll("", 200); }},
        {"drag", [&] { return driver.drag("", -40); }},
        {"pull", [&] { return driver.pull(""); }},
        {"row", [&] { return driver.tap("ROW 4"); }},
        {"swipe", [&] { return driver.swipe("ROW 5", SwipeDirection::Left); }},
    };
    for (const auto& step : steps) {
        for (const auto& away : aways) {
            away.leave();
            const std::string before = driver.screenText();
            const int touches = counting->began;
            EXPECT_FALSE(step.act()) << step.what << " while " << away.what;
            EXPECT_EQ(driver.lastError.key(), away.reason) << step.what << " while " << away.what;
            EXPECT_EQ(counting->began, touches) << step.what << " while " << away.what;
            EXPECT_EQ(driver.screenText(), before) << step.what << " while " << away.what;
            away.come();
        }
        ASSERT_TRUE(step.act()) << step.what << ": " << driver.lastError << "\n" << driver.screenText();
    }
    EXPECT_EQ(nameScreen->helpTaps, 1);
    EXPECT_EQ(driver.screenTitle(), "LIST_TAB");
    // The reason comes before any other a person could be told.
    for (const auto& away : aways) {
        away.leave();
        EXPECT_FALSE(driver.tap("NO_SUCH_THING"));
        EXPECT_EQ(driver.lastError.key(), away.reason) << away.what;
        away.come();
    }
}

// In the background the window still holds the last screen: screen says the app is out of
// reach, in the phone's language, until it is back in front. That line alone stands for the
// cover an app lays over its window on the way out, which is no loading overlay to wait for.
TEST_F(DriverTest, ScreenSaysWhileTheAppIsInTheBackground) {
    auto& app = Application::sharedApplication();
    app.launchWithOptions();
    auto cover = std::make_shared<View>(window->bounds());
    cover->backgroundColor = Color::blackColor().withAlpha(0.5);
    window->addSubview(cover);
    ASSERT_TRUE(driver.enterBackground());
    const std::string text = driver.screenText();
    const std::string line = "background \"" + plat::Problem("CONSOLE_SCREEN_IN_BACKGROUND").text() + "\"\n";
    EXPECT_EQ(text.find(line), text.find('\n') + 1) << text;
    EXPECT_EQ(text.find("overlay"), std::string::npos) << text;
    EXPECT_TRUE(driver.waitFor("NameViewController", 0)) << "nothing to wait for";
    cover->removeFromSuperview();
    EXPECT_NE(line, "background \"CONSOLE_SCREEN_IN_BACKGROUND\"\n") << "the line has a text of its own";
    ASSERT_TRUE(driver.enterForeground());
    EXPECT_EQ(driver.screenText().find("background"), std::string::npos);
    // Only the background: an inactive app (a system prompt over it) still shows as it is.
    ASSERT_TRUE(driver.resignActive());
    EXPECT_EQ(driver.screenText().find("background"), std::string::npos);
}

TEST_F(DriverTest, LifeCycleCallbacksAndOpenedUrlsAreRecorded) {
    struct Delegate : ApplicationOpenURLOptions {
        std::vector<std::string> log;
        bool applicationDidFinishLaunchingWithOptions(Application&, const plat::Json&) override {
            log.push_back("launch");
            return true;
        }
        void applicationWillResignActive(Application&) override { log.push_back("resign"); }
        void applicationDidEnterBackground(Application&) override { log.push_back("background"); }
        void applicationWillEnterForeground(Application&) override { log.push_back("foreground"); }
        void applicationDidBecomeActive(Application&) override { log.push_back("active"); }
        bool applicationOpenURLOptions(Application&, const std::string& url, const plat::Json&) override {
            log.push_back("open " + url);
            return true;
        }
    };
    auto delegate = std::make_shared<Delegate>();
    auto& app = Application::sharedApplication();
    app.delegate = delegate;
    app.launchWithOptions();
    app.enterBackground();
    EXPECT_EQ(app.applicationState(), ApplicationState::Background);
    app.enterForeground();
    EXPECT_TRUE(app.openURLFromApplication("tovan://pay?x=1", "com.example.shop"));
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"launch", "active", "resign", "background", "foreground",
                                                       "active", "open tovan://pay?x=1"}));
    EXPECT_TRUE(app.openURL("https://example.com/terms"));
    EXPECT_FALSE(app.canOpenURL("bankid:///?autostarttoken=1"));
    app.openableSchemes.insert("bankid");
    EXPECT_TRUE(app.openURL("bankid:///?autostarttoken=1"));
    EXPECT_EQ(app.openedURLs, (std::vector<std::string>{"https://example.com/terms", "bankid:///?autostarttoken=1"}));
}

// The console program, run as a person would use it: it starts its own operator service,
// shows the first screen once the start-up is done and then answers the commands.
class ConsoleTest : public ::testing::Test {
protected:
    struct Run {
        int status = -1;
        std::string out;
        std::string err;
    };

    void SetUp() override {
        program = tovan::test::programBesideThisOne("tovan");
        if (program.empty() || !std::filesystem::exists(program)) GTEST_SKIP() << "the tovan program is not built";
        buildFolder = program.parent_path();
        scratch = std::filesystem::temp_directory_path() / ("tovan-console-" + std::to_string(getpid()));
        std::filesystem::create_directories(scratch);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }

    std::filesystem::path writeScript(const std::string& text) {
        const auto script = scratch / "script";
        std::ofstream(script, std::ios::binary) << text;
        return script;
    }

    // Runs the program with these arguments, its resources found without TOVAN_RESOURCES.
    // The locale is the person's: C.UTF-8 gives the English texts, nb_NO.UTF-8 the Norwegian.
    Run run(const std::filesystem::path& executable, const std::string& arguments,
            const std::filesystem::path& folder = {}, const std::string& locale = "C.UTF-8",
            bool checkScreens = false) {
        const auto errors = scratch / "stderr";
        const std::string command = (folder.empty() ? std::string() : "cd " + folder.string() + " && ") + "env -u TOVAN_RESOURCES -u LC_ALL -u LC_MESSAGES -u TOVAN_CHECK_SCREENS LANG=" + locale + (checkScreens ? " TOVAN_CHECK_SCREENS=1" : "") + " DBUS_SESSION_BUS_ADDRESS=disabled: TOVAN_HOME=" + (scratch / "home").string() +
                                    " TOVAN_KEYCHAIN=" + (scratch / "keychain").string() + " " +
                                    executable.string() + " " + arguments + " </dev/null 2>" + errors.string();
        const auto [status, output] = tovan::test::runCommand(command);
        Run result;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = output;
        std::ifstream in(errors, std::ios::binary);
        result.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return result;
    }

    std::filesystem::path buildFolder;
    std::filesystem::path program;
    std::filesystem::path scratch;
};

// The refusals, of the options and of the start-up's checks, are in the person's language.
TEST_F(ConsoleTest, RefusesBadArgumentsBeforeAnythingStarts) {
    const std::string folder = scratch.string();
    const std::string settings = (scratch / "home" / "settings.json").string();
    const struct {
        std::string arguments;
        std::string locale;
        std::string error;
    } cases[] = {
        {"--script", "C.UTF-8", "tovan: --script needs a file\n"},
        // Paths are quoted as the settings file's are, in each language's quotes.
        {"--script " + folder + "/missing", "C.UTF-8", "tovan: the script \"" + folder + "/missing\" does not exist\n"},
        {"--script " + folder + "/missing", "nb_NO.UTF-8", "tovan: skriptet «" + folder + "/missing» finnes ikke\n"},
        {"--script " + folder, "C.UTF-8", "tovan: the script \"" + folder + "\" is a folder, not a file\n"},
        {"--fly", "C.UTF-8", "tovan: unknown option \"--fly\"\n"},
        {"--script", "nb_NO.UTF-8", "tovan: --script trenger en fil\n"},
        {"--script " + folder, "nb_NO.UTF-8", "tovan: skriptet «" + folder + "» er en mappe, ikke en fil\n"},
        {"--fly", "nb_NO.UTF-8", "tovan: ukjent valg «--fly»\n"},
        {"--contacts " + folder, "C.UTF-8", "tovan: the address book \"" + folder + "\" is a folder, not a file\n"},
        {"--contacts " + folder, "nb_NO.UTF-8", "tovan: adresseboken «" + folder + "» er en mappe, ikke en fil\n"},
        {"--contacts " + folder + "/missing.json", "C.UTF-8",
         "tovan: the address book \"" + folder + "/missing.json\" is neither here nor among the resources\n"},
        {"--contacts " + folder + "/missing.json", "nb_NO.UTF-8",
         "tovan: adresseboken «" + folder + "/missing.json» finnes verken her eller blant ressursene\n"},
        {"--instore", "nb_NO.UTF-8", "tovan: --instore trenger --registered MOBIL"},
        // The settings file below is not JSON: the start-up check refuses it, naming the file.
        {"--script /dev/null", "C.UTF-8", "tovan: the settings file \"" + settings + "\" is not JSON\n"},
        {"--script /dev/null", "nb_NO.UTF-8", "tovan: innstillingsfilen «" + settings + "» er ikke JSON\n"},
    };
    std::filesystem::create_directories(scratch / "home");
    std::filesystem::permissions(scratch / "home", std::filesystem::perms::owner_all);
    std::ofstream(settings, std::ios::binary) << "restHost=pay.example";
    std::filesystem::permissions(settings, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    for (const auto& c : cases) {
        const Run result = run(program, c.arguments, {}, c.locale);
        EXPECT_EQ(result.status, 2) << c.locale << " " << c.arguments;
        EXPECT_EQ(result.err.rfind(c.error, 0), 0u) << c.locale << " " << c.arguments << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.arguments;
    }
}

// A number the phone cannot have registered is refused before anything is written: no
// keychain, no key file beside it, no data; the refusal is in the person's language.
TEST_F(ConsoleTest, RefusesABadRegisteredNumberBeforeWritingAnything) {
    for (const auto& [locale, text] : {std::pair{"C.UTF-8", "--registered needs a mobile number"},
                                       std::pair{"nb_NO.UTF-8", "--registered trenger et mobilnummer"}}) {
        const Run result = run(program, "--registered 12", {}, locale);
        EXPECT_EQ(result.status, 2) << locale;
        EXPECT_EQ(result.err.rfind(std::string("tovan: ") + text, 0), 0u) << locale << ": " << result.err;
        std::vector<std::string> written;
        for (const auto& entry : std::filesystem::directory_iterator(scratch))
            if (entry.path().filename() != "stderr") written.push_back(entry.path().filename().string());
        EXPECT_TRUE(written.empty()) << locale << ": " << ::testing::PrintToString(written);
    }
}

TEST_F(ConsoleTest, RunsAScriptFromTheFirstScreen) {
    const auto script = writeScript("# sample\n"
                                    "help\n"
                                    "tap NOTHING\n"
                                    "tap\n"
                                    "fly away\n"
                                    "fingerprint wave\n" +
                                    std::string(64 * 1024 + 1, 'x') +
                                    "\n"
                                    "wait 0.01\n"
                                    "wait 0x10\n"
                                    "wait 1e3\n"
                                    "wait-for NOTHING 0.2\n"
                                    "wait-for DemoViewController 5\n"
                                    "screen\n"
                                    "swipe left\n"
                                    "swipe left demoCarousel\n"
                                    "swipe left\n"
                                    "screen\n"
                                    "swipe left\n"
                                    "photo /nonexistent/picture.png\n"
                                    "quit\n"
                                    "screen\n");
    const Run result = run(program, "--keys --script " + script.string());
    EXPECT_EQ(result.status, 0) << result.err;

    // On stderr: what the start-up waited for, then one line per mistake, in order.
    EXPECT_NE(result.err.find("tovan: waiting for the start-up chain"), std::string::npos) << result.err;
    const std::string errors = "error: nothing called \"NOTHING\" on the screen\n"
                               "error: tap needs TEXT\n"
                               "error: unknown command \"fly\" (help lists the commands)\n"
                               "error: fingerprint needs add, remove, match or fail\n"
                               "error: line 7 is longer than 64 KiB; skipped\n"
                               "error: wait needs a number of seconds from 0 to 3600 (like 2 or 0.5)\n"
                               "error: wait needs a number of seconds from 0 to 3600 (like 2 or 0.5)\n"
                               "error: \"NOTHING\" did not show within 0.2 seconds\n"
                               "error: nothing on the screen moves with a swipe left\n"
                               "error: no picture can be read from \"/nonexistent/picture.png\"\n";
    EXPECT_NE(result.err.find(errors), std::string::npos) << result.err;

    // On stdout: the first screen, the command list, the same screen again and the last page.
    const std::string& out = result.out;
    const auto help = out.find("help ");
    ASSERT_NE(help, std::string::npos) << out;
    const std::string first = out.substr(0, help);
    EXPECT_EQ(first.rfind("screen DemoViewController", 0), 0u) << first;
    EXPECT_NE(first.find("button \"SIGN_UP_TEXT\""), std::string::npos) << first;
    EXPECT_NE(first.find("button \"EXISTING_USER_TEXT\""), std::string::npos) << first;
    EXPECT_NE(first.find("pages \"demoPages\" 1 of 4"), std::string::npos) << "the feed's pages are in: " << first;
    const auto again = out.find(first, help);
    ASSERT_NE(again, std::string::npos) << "the mistakes changed nothing: " << out;
    const std::string commands = out.substr(help, again - help);
    for (const char* command : {"screen", "save-screen FILE", "tap TEXT", "type TEXT", "backspace", "alert [BUTTON]", "back", "swipe",
                                "scroll", "segment", "photo", "link URL", "allow KIND", "deny KIND", "network on|off",
                                "bluetooth on|off", "background", "foreground", "resign", "activate", "push JSON",
                                "wait SECONDS", "wait-for TEXT-OR-SCREEN [SECONDS]", "fingerprint add|remove|match|fail", "quit"})
        EXPECT_NE(commands.find("\n" + std::string(command)), std::string::npos) << command << " in " << commands;
    const std::string last = out.substr(again + first.size());
    EXPECT_EQ(last.rfind("screen DemoViewController", 0), 0u) << last;
    EXPECT_NE(last.find("pages \"demoPages\" 4 of 4"), std::string::npos) << last;
    EXPECT_EQ(last.find("screen", 1), std::string::npos) << "nothing after quit runs: " << last;
}

// With the operator service run apart (here one nobody answers), the shop's simulated terminals
// have no service to open their payments with: placing one says why, in the phone's language,
// and puts nothing on the radio, so the phone is never left connected to a payment that fails.
// The console's own notes and the errors of its commands and of the driver are in that
// language too, under the same tags.
TEST_F(ConsoleTest, PayingInAShopWithTheServiceApartSaysWhyItCannotWork) {
    std::filesystem::create_directories(scratch / "home");
    std::filesystem::permissions(scratch / "home", std::filesystem::perms::owner_all);
    const auto settings = scratch / "home" / "settings.json";
    std::ofstream(settings, std::ios::binary) << R"({"restHost": "https://127.0.0.1:9/"})";
    std::filesystem::permissions(settings, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto script = writeScript("terminal place Tovan Kaffebar near\n"
                                    "terminal move Tovan Kaffebar far\n"
                                    "terminal show Tovan Kaffebar\n"
                                    "terminal cancel Tovan Kaffebar\n"
                                    "type 12\n"
                                    "lock\n"
                                    "notifications\n"
                                    "quit\n");
    const struct {
        const char* locale;
        const char* reason;
        const char* note;    // the start-up ends at the alert that the service cannot be reached
        const char* errors;  // the console's, then the driver's
        const char* notifications;  // the listing's notes; its tags stay
    } cases[] = {
        {"C.UTF-8", "error: Paying in a shop works only with the operator service built into the app",
         "tovan: the start-up stopped at an alert; answer it, then resign and activate to try again\n",
         "error: Tovan Kaffebar has no transaction waiting for the phone\n"
         "error: an alert is in the way: nothing typed\n",
         "notifications: 0, the phone is locked\n"},
        {"nb_NO.UTF-8", "error: Betaling i butikk virker bare med operatørtjenesten som er bygd inn i appen",
         "tovan: oppstarten stoppet ved et varsel; svar på det, og prøv igjen med resign og activate\n",
         "error: Tovan Kaffebar har ingen transaksjon som venter på telefonen\n"
         "error: et varsel er i veien: ingenting ble skrevet\n",
         "notifications: 0, telefonen er låst\n"},
    };
    for (const auto& c : cases) {
        const Run result = run(program, "--script " + script.string(), {}, c.locale);
        EXPECT_EQ(result.status, 0) << c.locale << ": " << result.err;
        size_t count = 0;
        for (auto at = result.err.find(c.reason); at != std::string::npos; at = result.err.find(c.reason, at + 1)) ++count;
        EXPECT_EQ(count, 2u) << "place and move both say why: " << result.err;
        EXPECT_NE(result.out.find("radio: not placed"), std::string::npos) << result.out;
        EXPECT_NE(result.err.find(c.note), std::string::npos) << c.locale << ": " << result.err;
        EXPECT_NE(result.err.find(c.errors), std::string::npos) << c.locale << ": " << result.err;
        EXPECT_NE(result.out.find(c.notifications), std::string::npos) << c.locale << ": " << result.out;
    }
}

// The example scripts of app/scripts, one test each per language: a script waits in real time
// for the local service, so all of them together would outlast one test's time limit.
std::vector<std::string> exampleScripts() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TOVAN_SOURCE_DIR) / "app" / "scripts", ec))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A phone's language as the script runs in it, and two texts of the first screens that only it
// shows: the introduction's sign-up button and the PIN screen's forgotten-PIN button.
struct ScriptLanguage {
    const char* name;
    const char* locale;
    const char* signUp;
    const char* forgotPin;
};
constexpr ScriptLanguage kScriptLanguages[] = {
    {"English", "C.UTF-8", "Sign up", "Forgot your PIN?"},
    {"Norwegian", "nb_NO.UTF-8", "Registrer deg", "Glemt PIN?"},
};

class ExampleScriptTest : public ConsoleTest,
                          public ::testing::WithParamInterface<std::tuple<std::string, ScriptLanguage>> {};

TEST(ExampleScripts, ThereAreSome) { EXPECT_FALSE(exampleScripts().empty()); }

// Installed, the program finds its resources in <prefix>/share/tovan beside <prefix>/bin; the
// example script runs there without a mistake, in English and in Norwegian alike.
TEST_P(ExampleScriptTest, RunsFromAnInstalledPrefix) {
    namespace fs = std::filesystem;
    const auto& [name, language] = GetParam();
    std::error_code ec;
    const fs::path sources = fs::read_symlink(buildFolder / "resources", ec).parent_path();
    ASSERT_FALSE(ec) << "the build folder links its resources to the sources";
    const fs::path script = sources / "app" / "scripts" / name;

    // In the build folder, so that the program can be linked rather than copied.
    const auto prefix = buildFolder / ("console-prefix-" + std::to_string(getpid()));
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "share");
    fs::create_hard_link(program, prefix / "bin" / "tovan", ec);
    if (ec) fs::copy_file(program, prefix / "bin" / "tovan", ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::copy(sources / "resources", prefix / "share" / "tovan", fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::remove_all(scratch / "home");
    fs::remove_all(scratch / "keychain");
    // A script names the program's options it needs on a line "# options: ...".
    std::string options;
    // Every script names the screen it ends on, "# ends on: IDENTIFIER": its last printed screen.
    std::string endsOn;
    // Its "Start with" line, "#   tovan OPTIONS --script app/scripts/NAME", names the same options.
    std::string startWith;
    std::ifstream in(script);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# options: ", 0) == 0) options = line.substr(11);
        if (line.rfind("# ends on: ", 0) == 0) endsOn = line.substr(11);
        if (line.rfind("#   tovan ", 0) == 0) startWith = line.substr(10);
    }
    ASSERT_FALSE(startWith.empty()) << script << " says how to start it";
    ASSERT_FALSE(endsOn.empty()) << script << " says the screen it ends on";
    EXPECT_EQ(startWith, (options.empty() ? "" : options + " ") + "--script app/scripts/" + name) << script;
    // As docs/console.md shows it: no --keys, the phone's texts, run from a folder of its own (where
    // a picture the script saves lands). Every step the script names holds in both languages,
    // so a step that finds nothing is an "error:" line in either. Every screen it prints is
    // checked as drawn: readable, not cut, nothing under the bars.
    const Run result =
        run(prefix / "bin" / "tovan", options + " --script " + script.string(), scratch, language.locale, true);
    EXPECT_EQ(result.status, 0) << script << result.err;
    EXPECT_EQ(result.err.find("error:"), std::string::npos) << script << result.err;
    // The first screen shows the language's texts: the phone runs in that language.
    if (options.find("--registered") != std::string::npos) {
        EXPECT_EQ(result.out.rfind("screen PasscodeNewViewController", 0), 0u) << script << result.out;
        EXPECT_NE(result.out.find("button \"" + std::string(language.forgotPin) + "\""), std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find("in HomeTabBarController"), std::string::npos) << script << result.out;
    } else {
        EXPECT_EQ(result.out.rfind("screen DemoViewController", 0), 0u) << script << result.out << result.err;
        EXPECT_NE(result.out.find("button \"" + std::string(language.signUp) + "\""), std::string::npos)
            << result.out;
    }
    // A picture the script saves lands in the folder it runs in, nowhere else.
    for (auto at = result.out.find("saved the screen to "); at != std::string::npos;
         at = result.out.find("saved the screen to ", at + 1)) {
        const auto end = result.out.find('\n', at);
        const std::string file = result.out.substr(at + 20, end - at - 20);
        EXPECT_EQ(file.find('/'), std::string::npos) << script << " saves " << file << " outside its folder";
        EXPECT_TRUE(fs::is_regular_file(scratch / file)) << file;
    }
    {
        const auto at = result.out.rfind("\nscreen ");
        const size_t last = at == std::string::npos ? 0 : at + 1;
        EXPECT_EQ(result.out.compare(last, 7 + endsOn.size() + 1, "screen " + endsOn + " "), 0)
            << script << result.out.substr(last);
    }
    fs::remove_all(prefix, ec);
}

INSTANTIATE_TEST_SUITE_P(App, ExampleScriptTest,
                         ::testing::Combine(::testing::ValuesIn(exampleScripts()), ::testing::ValuesIn(kScriptLanguages)),
                         [](const ::testing::TestParamInfo<ExampleScriptTest::ParamType>& info) {
                             std::string name;
                             for (char c : std::get<0>(info.param))
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name + "In" + std::get<1>(info.param).name;
                         });

}  // namespace
