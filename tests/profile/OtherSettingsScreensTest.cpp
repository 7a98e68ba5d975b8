/*
 * Drives two settings screens the way a user would, by taps, typing and alert answers, with a few
 * direct calls to button handlers. The card tests check that removal needs a confirmation and a
 * successful answer from the service, looking at alerts, the navigation stack, a notification and
 * the shared customer profile. The account test checks the length limit of the number field and
 * what saving leads to. After an action that needs time, step or waitFor lets the app catch up
 * before the checks.
 */
#include <gtest/gtest.h>

#include "platform/base/NotificationCenter.h"
#include "profile/settings/SettingKLVVisaCardViewController.h"
#include "profile/settings/SettingPaymentDetailsVCViewController.h"
#include "tests/profile/ProfileScreenFixture.h"

namespace tovan::test {
namespace {

constexpr const char* kDeleteCard = "paymentCard/deletePaymentCard";

class OtherSettingsScreensTest : public ProfileScreenTest {
protected:
    // The card screen over a plain root, showing the card.
    std::shared_ptr<SettingKLVVisaCardViewController> showCard(std::shared_ptr<CardInfoBO> card) {
        // A test may show the card screen several times, so a session is opened only when there is
        // no token yet.
        if (Utils::getTokenID().empty()) openSession();
        auto screen = std::dynamic_pointer_cast<SettingKLVVisaCardViewController>(
            instantiateShellScreen("MainStoryboard", "SettingKLVVisaCardViewController"));
        // Set before the push, so the screen already has its card when it appears.
        screen->objcardSeleted = std::move(card);
        // The navigation controller needs a screen underneath, or the card screen would be the
        // root and could not be popped.
        auto root = std::make_shared<plat::ui::ViewController>();
        window->setRootViewController(plat::ui::NavigationController::initWithRootViewController(root));
        navigation()->pushViewControllerAnimated(screen, false);
        step();
        return screen;
    }
    // Only the id differs between cards. The fixed number is what the removal test looks for on
    // the screen.
    static std::shared_ptr<CardInfoBO> card(const std::string& id) {
        auto card = std::make_shared<CardInfoBO>();
        card->strCardId = id;
        card->strCardNumber = "5413XXXXXXXX0005";
        card->strExpireDate = "01/24";
        return card;
    }
};

// Remove asks first; only a card the service removed is announced and left behind.
TEST_F(OtherSettingsScreensTest, RemoveLeavesOnlyAfterTheServiceRemovedTheCard) {
    struct Case {
        const char* name;
        const char* id;
        bool network;
        bool removed;
    };
    // The order counts: the offline case uses card 5002 and must leave it in place for the last
    // case, which really removes it.
    for (const Case c : {Case{"unknown card", "9999", true, false}, Case{"offline", "5002", false, false},
                         Case{"removed", "5002", true, true}}) {
        SCOPED_TRACE(c.name);
        int announced = 0;
        plat::NotificationCenter::defaultCenter().addObserver(this, "DeleteCreditCard",
                                                              [&announced](const plat::Notification&) { ++announced; });
        auto screen = showCard(card(c.id));
        EXPECT_TRUE(driver.screenText().find("5413XXXXXXXX0005") != std::string::npos) << driver.screenText();
        tap("REMOVE_CARD_BUTTON_TEXT");
        ASSERT_EQ(visibleAlerts(), std::vector<std::string>{"Remove Card|REMOVE_CARD_ALERT_TEXT"});
        // The network is cut only now, with the screen and question already up, so it is the
        // removal itself that meets the outage.
        driver.setNetworkReachable(c.network);
        ASSERT_TRUE(driver.answerAlert("OK_TEXT"));
        step();
        driver.setNetworkReachable(true);
        // The observer writes to this pass's counter by reference, so it must be gone before the
        // pass ends; otherwise the next case would also call it.
        plat::NotificationCenter::defaultCenter().removeObserver(this);
        EXPECT_EQ(announced, c.removed ? 1 : 0);
        if (!c.removed) {
            EXPECT_EQ(navigation()->topViewController(), screen) << "the screen stays";
            EXPECT_EQ(visibleAlerts().size(), 1u) << "the error is shown";
            // Closes the error, because the next case expects the remove question to be the only
            // visible alert.
            driver.answerAlert("OK_BUTTON_TEXT");
            continue;
        }
        EXPECT_NE(navigation()->topViewController(), screen);
        EXPECT_TRUE(CustomerProfile::customerProfileShareInstance()->isUserdetailmodified);
        bool loaded = false;
        // Fetches the details again, so the list checked below is what the service returns after
        // the removal and not what the app held before it.
        CustomerProfile::customerProfileShareInstance()->getUserdetailfromWebservice(
            [&loaded](const std::any&, int64_t, int64_t) { loaded = true; });
        waitFor([&] { return loaded; });
        for (const auto& left : CustomerProfile::customerProfileShareInstance()->paymentCardInfoArray)
            EXPECT_NE(left->strCardId, "5002");
    }
}

TEST_F(OtherSettingsScreensTest, RemoveWithoutACardSendsNothingAndCancelKeepsIt) {
    // Even without a card the question appears and can be confirmed; the missing card must stop
    // the request after that.
    showCard(nullptr);
    tap("REMOVE_CARD_BUTTON_TEXT");
    ASSERT_TRUE(driver.answerAlert("OK_TEXT"));
    step();
    showCard(card("5002"));
    tap("REMOVE_CARD_BUTTON_TEXT");
    ASSERT_TRUE(driver.answerAlert("Cancel Button"));
    step();
    // One count covers both halves: confirming with no card, and cancelling with a real one.
    EXPECT_EQ(requestsTo(kDeleteCard), 0u);
}

// The account scene takes at most 11 characters and asks how to confirm only for a full number.
TEST_F(OtherSettingsScreensTest, AccountSceneLimitsTheFieldAndChecksItsLength) {
    auto screen = std::dynamic_pointer_cast<SettingPaymentDetailsVCViewController>(
        instantiateShellScreen("MainStoryboard", "SettingPaymentDetailsVCViewController"));
    window->setRootViewController(plat::ui::NavigationController::initWithRootViewController(screen));
    step();
    // The field starts out full with eleven characters, so the single digit typed next would be
    // the twelfth.
    EXPECT_EQ(screen->accountNoTextField->text(), "00000000000");
    tap("accountNumber");
    driver.type("5");
    EXPECT_EQ(screen->accountNoTextField->text(), "00000000000") << "no twelfth character";
    screen->btnSaveClick();
    auto sheet = AppDelegate::sharedDelegate().sharedActionSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title, "Confirm change using");
    // Clears the sheet so that the last check sees just the alert raised by the second save.
    AppDelegate::sharedDelegate().removeAllAlert();
    // After this the same save no longer offers the sheet but asks for the account number.
    screen->btnCrossClick();
    screen->btnSaveClick();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"Error !|Plase enter your account number."});
}

}  // namespace
}  // namespace tovan::test
