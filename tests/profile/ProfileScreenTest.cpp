/*
 * Drives the profile screen through its rows, switches, section footers and Back button, and
 * checks what it shows, which requests it sends and what it leaves in shared state. A test opens
 * the screen through the fixture, acts by a tap, a notification or a direct call, and runs step()
 * before reading results that come later. The profile, the Bluetooth flag, the location status and
 * the stored choice live outside the screen, so after changing them on an open screen a test calls
 * getUserInformation() to build the rows again.
 */
#include <gtest/gtest.h>

#include "onboarding/TovanPaymentCardSelectionViewController.h"
#include "platform/devices/LocationManager.h"
#include "profile/BalanceViewController.h"
#include "profile/MyProfileAccountViewController.h"
#include "tests/profile/ProfileScreenFixture.h"
#include "ui/HeaderViewCustomView.h"

namespace tovan::test {
namespace {

using plat::devices::AuthorizationStatus;

// What the list shows for profiles with parts missing, and what the account row hands on.
TEST_F(ProfileScreenTest, RowsFollowTheProfileAndTheAccountIsDottedFromElevenCharacters) {
    openSession();
    struct Case {
        const char* email;
        std::optional<std::string> cardType, cardNumber;
        const char* account;
        const char* detail;  // the card row
        const char* handedOn;
    };
    // The card row joins type and number with one space, and a missing part counts as empty: no
    // card at all gives " ", and a type alone gives "VISA " with the space kept. Eleven characters
    // of account are split four, two and five, so 12345678903 becomes 1234.56.78903, while ten
    // characters or none pass through unchanged.
    const Case cases[] = {
        {"kari@example.no", "VISA", "X.1234", "12345678903", "VISA X.1234", "1234.56.78903"},
        {"", std::nullopt, std::nullopt, "1234567890", " ", "1234567890"},
        {"", "VISA", std::nullopt, "", "VISA ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        // The profile is one shared object, so each case overwrites the card fields even when it
        // has no card; a number left from the case before would show up in the row.
        auto profile = CustomerProfile::customerProfileShareInstance();
        profile->emailAddress = c.email;
        profile->strCardType = c.cardType;
        profile->strCardNumber = c.cardNumber;
        profile->accountNumber = c.account;
        profile->accountNumberDisplay = CustomerProfile::accountNumberForDisplay(c.account);
        auto screen = showProfile();
        ASSERT_EQ(screen->arrDetailInfo.size(), 5u);
        EXPECT_EQ(row(*screen, 0, 0).myProfileTableCellDetails, c.email);
        EXPECT_EQ(row(*screen, 1, 1).myProfileTableCellDetails, c.detail);
        EXPECT_EQ(row(*screen, 3, 0).myProfileTableCellType, MyProfileRow::kLogout);
        EXPECT_EQ(row(*screen, 4, 0).myProfileTableCellType, MyProfileRow::kDelete);

        tap("Account_Number_Title");
        auto account = std::dynamic_pointer_cast<MyProfileAccountViewController>(navigation()->topViewController());
        ASSERT_TRUE(account) << driver.screenText();
        EXPECT_EQ(account->strAccountNumber, c.handedOn);
        EXPECT_EQ(account->objLoginUserDetail, profile);
    }
}

// Opens rows by their titles and checks the screen that comes up, going back after each. The email
// is emptied after the profile has loaded, so the first case shows that the row can still be
// tapped with nothing in its detail.
TEST_F(ProfileScreenTest, InformationRowsOpenTheirScreensAndAnEmptyEmailStillOpens) {
    auto screen = openProfile();
    CustomerProfile::customerProfileShareInstance()->emailAddress.clear();
    screen->getUserInformation();
    struct Case {
        const char* row;
        const char* identifier;
    };
    for (const Case c : {Case{"E-MAIL_LABEL", "ChangeEmail_Id"},
                         Case{"PAYMENT_SOURCE_SCREEN_TITLE", "TovanPaymentCardSelectionViewController"},
                         Case{"BALANCE_VIEW_CONTROLLER_TITLE", "BalanceViewController"}}) {
        tap(c.row);
        auto top = navigation()->topViewController();
        EXPECT_EQ(top->storyboardIdentifier, c.identifier);
        // Both casts give null for other screens, so a mode is checked just where the type has
        // one: controllerType 1 for the card screen and selectScreen 1 for the balance screen.
        if (auto wheel = std::dynamic_pointer_cast<TovanPaymentCardSelectionViewController>(top)) {
            EXPECT_EQ(wheel->controllerType, 1);
        }
        if (auto balance = std::dynamic_pointer_cast<BalanceViewController>(top)) {
            EXPECT_EQ(balance->selectScreen, 1);
        }
        navigation()->popViewControllerAnimated(false);
        step();
        // The one request counted is the load from openProfile(). The row name is a char pointer,
        // so it is wrapped in std::string to compare the text and not the address.
        if (std::string(c.row) == "E-MAIL_LABEL") {
            EXPECT_EQ(requestsTo("profile/getProfileInfoV03"), 1u) << "coming back rebuilds the rows from memory";
        }
    }
    tap("settings");
    EXPECT_EQ(navigation()->topViewController()->storyboardIdentifier, "KLV_Setting_ViewController");
}

// An account change posted to an open screen must cover the window at once, before any step(), and
// uncover it when the reload has been taken. Back is then called twice with no step() between, so
// the second call comes before the test has let the first one finish.
TEST_F(ProfileScreenTest, TwoTapsOnBackPopOnceAndAnAccountChangeReloadsWithTheLoader) {
    auto screen = openProfile();
    plat::NotificationCenter::defaultCenter().post("ChangeAccountNumber", nullptr, {{"AccountNumber", "12345678903"}});
    EXPECT_TRUE(windowCovered()) << "the loader stands while the profile reloads";
    step();
    EXPECT_FALSE(windowCovered());
    EXPECT_EQ(requestsTo("profile/getProfileInfoV03"), 2u);

    navigation()->pushViewControllerAnimated(std::make_shared<plat::ui::ViewController>(), false);
    navigation()->popViewControllerAnimated(false);
    step();
    screen->backButtonClickForHome();
    screen->backButtonClickForHome();
    step();
    EXPECT_EQ(navigation()->viewControllers().size(), 1u);
    EXPECT_EQ(navigation()->topViewController(), opener);
}

// The payment-services footer: section heights and the hint under the switches.
TEST_F(ProfileScreenTest, SectionHeadersAndFootersHaveTheirHeights) {
    auto screen = openProfile();
    auto& table = *screen->tblMyprofile;
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, 0), 30);
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, 3), 10);
    // Height and view have to agree: a section without a hint reports 0 and returns no view, while
    // section 4 reports 35 and returns one.
    EXPECT_EQ(screen->tableViewHeightForFooterInSection(table, 2), 0) << "no hint, no footer";
    EXPECT_FALSE(screen->tableViewViewForFooterInSection(table, 2));
    EXPECT_EQ(screen->tableViewHeightForFooterInSection(table, 4), 35);
    auto footer = std::dynamic_pointer_cast<HeaderViewCustomView>(screen->tableViewViewForFooterInSection(table, 4));
    ASSERT_TRUE(footer);
    EXPECT_EQ(footer->lblHeaderView->text(), "DELETE_PROFILE_INFO_LABEL");
    EXPECT_EQ(footer->lblHeaderView->textAlignment, plat::ui::TextAlignment::Center);
}

// Pay in store switched on under each state of Bluetooth and location: the question asked,
// the hint's ending, and whether the detection starts. The choice is kept on in every case.
TEST_F(ProfileScreenTest, PayInStoreOnAsksForWhatIsMissingAndStartsOnlyWithBoth) {
    Utils::setAliasProfileIdKeychain("A5001");
    struct Case {
        bool bluetooth;
        AuthorizationStatus location;
        const char* alert;  // "" none
        const char* hintEnd;
        int starts;
    };
    // Bluetooth is asked for first, so with both missing the alert names Bluetooth alone while the
    // hint's ending names both. Location counts as present just with AuthorizedAlways:
    // AuthorizedWhenInUse gives the same alert, hint and zero starts as Denied.
    const Case cases[] = {
        {true, AuthorizationStatus::AuthorizedAlways, "", "", 1},
        {true, AuthorizationStatus::AuthorizedWhenInUse, "ALLOW_LOCATION_TEXT", " ONLY_LOCATION_DISABLE_TEXT", 0},
        {true, AuthorizationStatus::Denied, "ALLOW_LOCATION_TEXT", " ONLY_LOCATION_DISABLE_TEXT", 0},
        {false, AuthorizationStatus::AuthorizedAlways, "ALLOW_BLUETOOTH_TEXT", " ONLY_BLUETOOTH_DISABLE_TEXT", 0},
        {false, AuthorizationStatus::AuthorizedWhenInUse, "ALLOW_BLUETOOTH_TEXT", " LOCATION_BLUETOOTH_DISABLE_TEXT", 0},
        {false, AuthorizationStatus::Denied, "ALLOW_BLUETOOTH_TEXT", " LOCATION_BLUETOOTH_DISABLE_TEXT", 0},
    };
    auto screen = openProfile();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hintEnd) + (c.bluetooth ? " bluetooth" : " no bluetooth"));
        Utils::setPayInstoreStatusToUserDefault(0);
        AppDelegate::sharedDelegate().isBlueToothOn = c.bluetooth;
        plat::devices::LocationManager::setAuthorizationStatus(c.location);
        screen->getUserInformation();
        screen->tblMyprofile->reloadData();
        EXPECT_EQ(hint(*screen), "") << "off: no hint whatever is missing";
        // Cleared just before the tap, so that c.starts counts this tap alone.
        scans->starts = 0;

        ASSERT_TRUE(driver.tapView(switchOf(*screen, 1)));
        step();
        EXPECT_TRUE(Utils::retriveInstorePaystatusFromUserDefault());
        EXPECT_TRUE(switchOf(*screen, 1)->isOn());
        EXPECT_EQ(scans->starts, c.starts);
        const auto alerts = visibleAlerts();
        if (*c.alert) {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0].substr(0, alerts[0].find('|')), c.alert);
            driver.answerAlert("CANCEL_BUTTON_TEXT");
        } else {
            EXPECT_TRUE(alerts.empty());
        }
        const std::string text = hint(*screen);
        if (*c.hintEnd) {
            EXPECT_EQ(text, std::string("PLEASE_OPEN_TEXT_LABLESETTINGS_TEXT") + c.hintEnd);
            EXPECT_EQ(screen->tableViewHeightForFooterInSection(*screen->tblMyprofile, 2), 35);
        } else {
            EXPECT_EQ(text, "");
        }
        // Switched off again: the hint goes and the detection ends, whatever is missing.
        const int ends = scans->ends;
        ASSERT_TRUE(driver.tapView(switchOf(*screen, 1)));
        step();
        EXPECT_FALSE(Utils::retriveInstorePaystatusFromUserDefault());
        EXPECT_EQ(hint(*screen), "");
        // The count of ends runs on through the loop, so it is compared with its value before the
        // tap. A rise of one is expected even in the cases where the detection never started.
        EXPECT_EQ(scans->ends, ends + 1);
    }
}

// A tap anywhere on the hint acts on what it names: the application's settings page.
TEST_F(ProfileScreenTest, TappingTheHintOpensTheSettingsPage) {
    auto screen = openProfile();
    // No switch is tapped: with Bluetooth off, rebuilding the rows is enough to bring up the hint,
    // which depends on pay in store being on when the screen opens.
    AppDelegate::sharedDelegate().isBlueToothOn = false;
    screen->getUserInformation();
    screen->tblMyprofile->reloadData();
    auto footer = std::dynamic_pointer_cast<HeaderViewCustomView>(
        screen->tableViewViewForFooterInSection(*screen->tblMyprofile, 2));
    ASSERT_TRUE(footer);
    // The list belongs to the shared application and may already hold entries, so the test
    // compares with its size beforehand.
    const size_t before = plat::ui::Application::sharedApplication().openedURLs.size();
    screen->settinglocationAndBluetoothCheck(*footer->lblHeaderView);
    const auto opened = plat::ui::Application::sharedApplication().openedURLs;
    ASSERT_EQ(opened.size(), before + 1);
    EXPECT_EQ(opened.back(), "app-settings:");
}

// The two switch rows share a cell class; a reused cell never keeps the other row's handler.
TEST_F(ProfileScreenTest, EachSwitchRunsOnlyItsOwnHandlerAfterReloads) {
    auto screen = openProfile();
    // Each reload fills the cells again. A handler added without taking away the earlier one would
    // raise the counts below above 1 and make one tap run several handlers.
    for (int reload = 0; reload < 3; ++reload) screen->tblMyprofile->reloadData();
    ASSERT_EQ(switchOf(*screen, 0)->actionCountForControlEvents(plat::ui::ControlEvents::ValueChanged), 1u);
    ASSERT_EQ(switchOf(*screen, 1)->actionCountForControlEvents(plat::ui::ControlEvents::ValueChanged), 1u);
    ASSERT_TRUE(driver.tapView(switchOf(*screen, 1)));
    step();
    EXPECT_EQ(requestsTo("profile/invoice/true") + requestsTo("profile/invoice/false"), 0u);
    EXPECT_FALSE(Utils::retriveInstorePaystatusFromUserDefault());
}

// The invoice switch starts off, so the first tap asks for true and the second for false. A kept
// choice is read back through a second profile load; a refused one leaves the switch on and
// invoiceStatus at 1, with one alert.
TEST_F(ProfileScreenTest, InvoiceSwitchIsKeptByTheServiceAndRolledBackOnARefusal) {
    auto screen = openProfile();
    EXPECT_FALSE(switchOf(*screen, 0)->isOn());
    ASSERT_TRUE(driver.tapView(switchOf(*screen, 0)));
    step();
    EXPECT_EQ(requestsTo("profile/invoice/true"), 1u);
    EXPECT_EQ(requestsTo("profile/getProfileInfoV03"), 2u) << "a kept choice reloads the profile";
    EXPECT_EQ(CustomerProfile::customerProfileShareInstance()->invoiceStatus, 1);
    EXPECT_TRUE(switchOf(*screen, 0)->isOn());
    EXPECT_TRUE(visibleAlerts().empty());

    service().setRoute("profile/invoice/false", [](const service::Request&) {
        return service::Reply::json({{"responseInfo", {{"responseCode", "4021"}, {"responseMessage", ""}}}});
    });
    ASSERT_TRUE(driver.tapView(switchOf(*screen, 0)));
    step();
    EXPECT_TRUE(switchOf(*screen, 0)->isOn()) << "back where it was before the tap";
    EXPECT_EQ(CustomerProfile::customerProfileShareInstance()->invoiceStatus, 1);
    EXPECT_EQ(visibleAlerts().size(), 1u);
}

}  // namespace
}  // namespace tovan::test
