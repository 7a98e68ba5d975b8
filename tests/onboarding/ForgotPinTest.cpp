// The forgotten-PIN screen and the new PIN after it: the card field's typing, the card readers,
// and the roads by card and by BankID against the local service, as a person taps them.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/BankIDValidationViewController.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/ForGotPinViewController.h"
#include "onboarding/GetCardInfoParser.h"
#include "onboarding/ReactivateViewContoller.h"
#include "onboarding/ValidateCardParser.h"
#include "platform/base/Device.h"
#include "platform/base/NotificationCenter.h"
#include "profile/MyProfileAccountViewController.h"
#include "profile/MyProfileViewController.h"
#include "service/routes/ForgotPinRoutes.h"
#include "service/world/OperatorWorld.h"
#include "shell/AppDelegateExtension.h"
#include "shell/HomeTabBarController.h"
#include "tests/onboarding/RegistrationFixture.h"
#include "tests/support/BankIdPage.h"
#include "tests/support/OperatorClient.h"
#include "tests/support/TovanTest.h"
#include "tests/support/ServicePaths.h"

namespace tovan::test {
namespace {

using ForgotPinScreen = ForGotPinViewController;

// Service paths as the request log and the canned replies know them; one spelling serves both
// counting requests and replacing an answer.
constexpr const char* kCardInfo = "reactivation/getCardInfo";
constexpr const char* kValidateCard = "reactivation/validateCard";
constexpr const char* kByCard = "reactivation/reactivateProfileByCard";
constexpr const char* kByBankId = "reactivation/reactivateProfileByBankID";
constexpr const char* kAccountChange = "bankAccount/updateBankAccount";

// Keys typed one at a time ("<" is a backspace) and the text the field then shows.
std::string typed(const std::string& keys, std::string display = {}) {
    // Feeds the field's own rule key by key. A refused key gives no value and leaves the display
    // as it was, which is how an eleventh digit or a letter drops out.
    for (char key : keys) {
        // An empty replacement stands for the backspace, as it does when a text field reports a
        // deletion.
        const auto next = ForgotPinScreen::cardDisplayAfterKey(display, key == '<' ? std::string() : std::string(1, key));
        if (next) display = *next;
    }
    return display;
}

TEST(CardNumberField, ShowsSixAndFourDigitsAroundTheMask) {
    struct Case {
        const char* keys;
        const char* shown;
    };
    // Traced for "1234567<<<": seven digits show "1234 56** **** 7", the first backspace takes the
    // 7, the second takes the trailing space, and the third would eat into the mask, so the field
    // empties. For "12345<6" the display goes "1234 5", "1234 ", "1234 6".
    const Case cases[] = {
        {"1234567890", "1234 56** **** 7890"},
        {"12345678901", "1234 56** **** 7890"},  // an eleventh digit is ignored
        {"123a4", "1234"},                        // a letter is ignored
        {"12345", "1234 5"},
        {"12345<", "1234 "},                      // the space stays
        {"12345<6", "1234 6"},                    // and no second one comes
        {"123456", "1234 56** **** "},            // the sixth digit brings the mask
        {"1234567", "1234 56** **** 7"},
        {"1234567<", "1234 56** **** "},
        {"1234567<<", "1234 56** ****"},
        {"1234567<<<", ""},                       // reaching back into the mask clears all
        {"<", ""},
        {"1<", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(typed(c.keys), c.shown) << c.keys;
    // No value means the change is refused as a whole: a digit with a space after it is not taken,
    // although ten digits given at once are.
    EXPECT_FALSE(ForgotPinScreen::cardDisplayAfterKey("1234", "7 "));
    EXPECT_EQ(ForgotPinScreen::cardDisplayAfterKey("", "1234567890"), "1234 56** **** 7890") << "a longer text digit by digit";
    // The spaces go and the mask stays, leaving 6 digits, 6 stars and 4 digits, 16 places in all.
    // In the next line the eight X of a stored number turn into stars in the same way.
    EXPECT_EQ(ForgotPinScreen::maskedCardNumber("1234 56** **** 7890"), "123456******7890");
    EXPECT_EQ(ForgotPinScreen::maskedCardNumber("4571 XXXX XXXX 1234"), "4571********1234");
    // The service fills the two hidden places among the first six with zeros and stars the rest:
    // 4571XX becomes 457100, then six stars, then 1234. This is why the tests below type
    // 4571001234 for the demo card: the field shows "4571 00** **** 1234", which masks to the same
    // 457100******1234.
    EXPECT_EQ(service::provenCardNumber("4571XXXXXXXX1234"), "457100******1234");
}

class CardReaders : public TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        // A fixed payload key of 32 equal bytes, so the number encrypted in the test can be read
        // back by the parser without opening a session.
        Utils::setRandomKey(GZOEncodeDecode::encodeByBase64(plat::Bytes(32, 0x5A)));
    }
};

TEST_F(CardReaders, TheCardInfoAnswerGivesTheCardWhateverTheCode) {
    const std::string number = Utils::encryptData("4571XXXXXXXX1234");
    // A success code and a refusal give the same card: the parser fills the card from the fields
    // and leaves judging the code to its caller.
    for (const char* code : {"9000", "4002"}) {
        GetCardInfoParser reader;
        // The card id comes as a JSON number and is expected back as the string "5001"; the code
        // comes as a string and is returned as a number.
        const plat::Json answer = {{"errorCode", code},           {"paymentCardType", "VISA"},
                                   {"paymentCardNumber", number}, {"paymentCardExpiryYear", "29"},
                                   {"paymentCardExpiryMonth", "08"}, {"paymentCardDetailID", 5001}};
        EXPECT_EQ(reader.parseJSONResponse(answer.dump()), std::stoll(code));
        ASSERT_TRUE(reader.objCardDetail) << code;
        EXPECT_EQ(reader.objCardDetail->strCardType, "VISA");
        EXPECT_EQ(reader.objCardDetail->strCardNumber, "4571XXXXXXXX1234");
        EXPECT_EQ(reader.objCardDetail->strExpYear, "29");
        EXPECT_EQ(reader.objCardDetail->strExpMonth, "08");
        EXPECT_EQ(reader.objCardDetail->strCardId, "5001");
    }
    struct Case {
        const char* body;
        int64_t code;
        bool card;
    };
    // Two kinds of bad answer are told apart. JSON with the wrong shape, such as a list where text
    // belongs or a list at the root, gives 8787 and no card; text that is not JSON gives 0 and no
    // card. An object without a code also gives 0 but still makes a card.
    const Case cases[] = {
        {R"({"paymentCardType":null,"paymentCardNumber":"not a cipher"})", 0, true},  // no code, no number
        {R"({"errorCode":"9000","paymentCardType":["VISA"]})", 8787, false},
        {R"([{"errorCode":"9000"}])", 8787, false},
        {"not json", 0, false},
    };
    for (const auto& c : cases) {
        // A new reader for each body, so that a card from an earlier case cannot pass for this
        // one's.
        GetCardInfoParser reader;
        EXPECT_EQ(reader.parseJSONResponse(std::string(c.body)), c.code) << c.body;
        EXPECT_EQ(reader.objCardDetail != nullptr, c.card) << c.body;
        // An undecryptable number does not cost the card: the object exists with an empty number.
        if (reader.objCardDetail) {
            EXPECT_EQ(reader.objCardDetail->strCardNumber, "") << c.body;
        }
    }
    // A missing body counts as a malformed answer, not as one without a code.
    EXPECT_EQ(GetCardInfoParser().parseJSONResponse(std::nullopt), 8787);
    EXPECT_EQ(ValidateCardParser().parseJSONResponse(std::string(R"({"errorCode":"4044"})")), 4044);
    EXPECT_EQ(ValidateCardParser().parseJSONResponse(std::string(R"({"errorCode":{}})")), 8787);
}

// The demo world's registered user on her phone, at the PIN screen.
class ForgotPinTest : public RegistrationTest {
protected:
    service::OperatorWorld& world() { return service().world(); }

    // The PIN screen's forgot link: the forgotten-PIN screen in mode 2, its card fetched.
    std::shared_ptr<ForgotPinScreen> openFromPinScreen() {
        launchRegistered();
        // These are EXPECT because an ASSERT cannot return from a function with a result; callers
        // assert on the returned screen, which is null when another screen is on top.
        EXPECT_TRUE(driver.tap("FORGOT_PIN_TEXT")) << driver.lastError;
        step();
        auto screen = top<ForgotPinScreen>();
        EXPECT_TRUE(screen) << driver.screenText();
        return screen;
    }
    void typeCard(const std::string& digits) {
        tap("cardNumber");
        type(digits);
    }
    void clearCard() {
        tap("cardNumber");
        // The full display "1234 56** **** 7890" has 19 characters, so 19 backspaces reach the
        // start from whatever was typed. The field empties earlier, on reaching the mask, and the
        // remaining ones change nothing.
        driver.backspace(19);
    }
    // A screen of the mode as the root of the window's navigation.
    std::shared_ptr<ForgotPinScreen> showMode(int64_t mode) {
        // A session is opened only when there is no token yet, so a test can prepare its own token
        // first and have the screen meet it.
        if (Utils::getTokenID().empty()) openSession();
        Utils::setMobileNumberInKeychain("91234567");
        // Makes this phone the one registered for the number. Without that the service would
        // answer the card request with its refusal for another phone.
        world().setRegisteredPhone("91234567", Utils::getSHA512EncryptedKey());
        auto screen = std::dynamic_pointer_cast<ForgotPinScreen>(instantiateShellScreen("MainStoryboard", "ForGotPinViewController"));
        // The mode is set before the screen goes into the window, so it appears in that mode from
        // the start.
        screen->setForgotScreen(mode);
        window->setRootViewController(plat::ui::NavigationController::initWithRootViewController(screen));
        settle();
        return screen;
    }
    // The new PIN was confirmed: the re-activation, then the login it starts.
    void finishReactivation(const std::shared_ptr<PasscodeNewViewController>& pin, size_t logins) {
        // The count covers the whole test, so earlier logins must be included: after three wrong
        // PINs the login that follows the re-activation is number 4.
        waitFor([this, logins] { return requestsTo(kLogin) >= logins; });
        finishLogin(pin);
    }
    std::shared_ptr<PasscodeNewViewController> newPin(const std::string& pin) {
        // One screen object takes both entries, going from selectScreen 7 for the new PIN to 8 for
        // its confirmation, so the pointer stays good for finishReactivation.
        auto screen = top<PasscodeNewViewController>();
        EXPECT_TRUE(screen) << driver.screenText();
        if (!screen) return nullptr;
        typePin(pin);
        typePin(pin);
        step();
        return screen;
    }
    // The BankID page, presented over the screen or its navigation.
    std::shared_ptr<BankIDValidationViewController> bankIdPage() {
        auto* nav = dynamic_cast<plat::ui::NavigationController*>(window->rootViewController().get());
        if (!nav) return nullptr;
        // Either the top screen or the navigation controller itself may be the presenter, so both
        // are asked. The page sits inside a navigation controller of its own, hence the two casts.
        for (auto presenter : {nav->topViewController(), window->rootViewController()}) {
            auto presented = presenter ? std::dynamic_pointer_cast<plat::ui::NavigationController>(
                                             presenter->presentedViewController())
                                       : nullptr;
            auto page = presented ? std::dynamic_pointer_cast<BankIDValidationViewController>(presented->topViewController())
                                  : nullptr;
            if (page) return page;
        }
        return nullptr;
    }
    // Chooses the kind on the action sheet of the BankID row and waits for the page.
    void startBankId(const std::string& row, const std::string& kind) {
        // Checks the row's wording before tapping it, since the tap goes by the fixed name
        // "bankId" and would pass under another label.
        EXPECT_NE(driver.screenText().find("label \"" + row + "\""), std::string::npos) << driver.screenText();
        tap("bankId");
        chooseBankId(kind);
    }
    // Chooses the kind on the BankID sheet that is up and waits for the page.
    void chooseBankId(const std::string& kind) {
        // A failed ASSERT in here leaves only this helper, not the test; the tests therefore check
        // bankIdPage() themselves where they depend on it.
        ASSERT_TRUE(driver.alert()) << driver.screenText();
        EXPECT_EQ(driver.alert()->shownButtonTitles(),
                  (std::vector<std::string>{"BANKID_MOBILE_SCREEN_TITLE", "BANKID_SCREEN_TITLE", "CANCEL_BUTTON_TEXT"}));
        ASSERT_TRUE(driver.answerAlert(kind)) << driver.lastError;
        // The page must exist, have an address and have stopped loading. The address is asked for
        // as well because a web view that has not begun to load is not loading either.
        waitFor([this] {
            auto page = bankIdPage();
            return page && page->webViewBankID && !page->webViewBankID->URL().empty() &&
                   !page->webViewBankID->isLoading();
        });
        step();
    }
    void tapOnPage(const std::string& link) {
        tap(link);
        settlePage();
    }
    void settlePage() {
        // Tapping a link may close the page, so a page that is gone ends the wait just like one
        // that has finished validating.
        waitFor([this] { return !bankIdPage() || !bankIdPage()->isValidating(); });
        step();
        step();
    }
    static bool onHome(const std::shared_ptr<plat::ui::NavigationController>& nav) {
        // A null navigation controller counts as not being home, so callers may pass the result of
        // a lookup directly.
        return nav && std::dynamic_pointer_cast<HomeTabBarController>(nav->topViewController()) != nullptr;
    }
};

TEST_F(ForgotPinTest, ByCardTheNewPinReactivatesAndLogsInWithoutBankId) {
    launchRegistered();
    tap("FORGOT_PIN_TEXT");
    // Stays below the 0.3 s delay of the card fetch, so the screen can be seen before its card has
    // come.
    plat::Clock::advance(0.1);
    settle();
    auto screen = top<ForgotPinScreen>();
    ASSERT_TRUE(screen) << driver.screenText();
    EXPECT_EQ(screen->ForgotScreen, 2);
    EXPECT_EQ(requestsTo(kCardInfo), 0u) << "the card is fetched 0.3 s later";

    // Next waits for the card, even with every digit typed.
    typeCard("1234567890");
    EXPECT_EQ(screen->txtInputFields->text(), "1234 56** **** 7890");
    EXPECT_FALSE(nextEnabled());
    step();
    ASSERT_EQ(requestsTo(kCardInfo), 1u);
    EXPECT_EQ(decrypted(requestsAt(kCardInfo)[0], "mobileNumber"), "91234567");
    ASSERT_TRUE(screen->objCard);
    EXPECT_EQ(screen->objCard->strCardId, "5001");
    // The stored number is shown in groups of four as a hint of which card is meant, with its
    // hidden digits left as X.
    EXPECT_EQ(screen->txtInputFields->placeholder, "4571 XXXX XXXX 1234");
    EXPECT_EQ(screen->imgViewCard->imageName, "logo_visa_small");
    EXPECT_TRUE(nextEnabled());

    // Digits that are not the demo card's are sent masked and refused.
    tap("next");
    step();
    auto checks = requestsAt(kValidateCard);
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(decrypted(checks[0], "paymentCardNumber"), "123456******7890");
    EXPECT_NE(member(checks[0], "paymentCardNumber"), "123456******7890") << "sent encrypted";
    EXPECT_EQ(decrypted(checks[0], "mobileNumber"), "91234567");
    EXPECT_EQ(member(checks[0], "paymentCardDetailID"), "5001");
    // Compared unsorted, so this pins the order of the members as well as their names; the other
    // keysOf checks in these tests do the same.
    EXPECT_EQ(keysOf(checks[0]),
              (std::vector<std::string>{"tokenID", "paymentCardNumber", "mobileNumber", "paymentCardDetailID"}));
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|ERROR_CODE_4044"});
    EXPECT_EQ(top<ForgotPinScreen>(), screen);
    // The alert is removed before typing again, and the step lets that take effect.
    delegate().removeAllAlert();
    step();

    clearCard();
    EXPECT_EQ(screen->txtInputFields->text(), "");
    EXPECT_FALSE(nextEnabled());
    // The demo card's proof: the first four digits, zeros for the two hidden places, and the last
    // four.
    typeCard("4571001234");
    tap("next");
    step();
    step();
    auto pin = top<PasscodeNewViewController>();
    ASSERT_TRUE(pin) << driver.screenText();
    EXPECT_EQ(pin->selectScreen, 7);
    EXPECT_EQ(pin->maskedCardNo, "457100******1234");
    EXPECT_FALSE(pin->isForBankID);
    // The card id is put aside here for the re-activation request, and is empty again once that
    // has succeeded.
    EXPECT_EQ(Utils::getMaskedCardID(), "5001");

    typePin("2468");
    // The first entry moves the same screen on to the confirmation without sending anything.
    EXPECT_EQ(pin->selectScreen, 8) << driver.screenText();
    typePin("2468");
    finishReactivation(pin, 1);
    const auto reactivations = requestsAt(kByCard);
    ASSERT_EQ(reactivations.size(), 1u);
    EXPECT_EQ(keysOf(reactivations[0]),
              (std::vector<std::string>{"tokenID", "cardNumber", "mobileNumber", "cardID", "newPinNumber"}));
    EXPECT_EQ(decrypted(reactivations[0], "cardNumber"), "457100******1234");
    EXPECT_EQ(decrypted(reactivations[0], "mobileNumber"), "91234567");
    EXPECT_EQ(decrypted(reactivations[0], "newPinNumber"), "2468");
    EXPECT_EQ(member(reactivations[0], "cardID"), "5001") << "the card id travels in the clear";
    EXPECT_EQ(Utils::getMaskedCardID(), "");

    // The test types no PIN for this login: the app starts it by itself with the new PIN once the
    // re-activation has gone through.
    const auto logins = requestsAt(kLogin);
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(keysOf(logins[0]), (std::vector<std::string>{"tokenID", "pinNumber", "applicationVersion", "deviceID",
                                                           "encryptionKey", "deviceOS", "devicePlatform",
                                                           "mobileNumber", "notificationToken", "languageCode",
                                                           "touchToken", "isLockScreenTokenRequired"}));
    EXPECT_EQ(decrypted(logins[0], "pinNumber"), "2468");
    EXPECT_EQ(world().user().pin, "2468");
    EXPECT_TRUE(onHome(navigation())) << driver.screenText();
}

// A phone re-activated by SMS code is not the phone her profile was registered on, so the
// service checks no card there (4051): the screen says so and offers BankID at once, never
// that the profile is gone; BankID then resets the PIN, and the login with it makes this
// phone the profile's.
TEST_F(ForgotPinTest, OnAPhoneReactivatedBySmsCodeTheCardIsForHerOwnPhoneAndBankIdResetsThePin) {
    // Goes in by the SMS road instead of launchRegistered, so this phone is known for the number
    // without being the one her profile is registered on.
    show<ReactivateViewContoller>("ReactivateViewContoller");
    type("91234567");
    tap("next");
    // The code can be read only after the service has been asked to send one, so the request is
    // awaited before sentCode.
    waitFor([this] { return requestsTo(kGenerateOTP) == 1; });
    step();
    type(sentCode());
    tap("next");
    step();
    ASSERT_TRUE(top<PasscodeNewViewController>()) << driver.screenText();

    tap("FORGOT_PIN_TEXT");
    step();
    auto screen = top<ForgotPinScreen>();
    ASSERT_TRUE(screen) << driver.screenText();
    ASSERT_EQ(requestsTo(kCardInfo), 1u);
    // The code recorded with a request is the service's answer to it, so this shows why the screen
    // has no card.
    EXPECT_EQ(requestsAt(kCardInfo)[0].code, service::kCardCheckOnItsPhone);
    EXPECT_TRUE(screen->isCardCheckElsewhere);
    EXPECT_FALSE(screen->objCard);
    const std::string shown = driver.screenText();
    EXPECT_EQ(shown.find("ERROR_CODE_4002"), std::string::npos) << shown;
    // No login was ever made on this phone: a new start of the app is no reason here.
    EXPECT_NE(shown.find("FORGOT_PIN_CARD_OTHER_PHONE_INFO"), std::string::npos) << shown;
    ASSERT_TRUE(driver.alert()) << shown;
    EXPECT_EQ(driver.alert()->alertTitle(), "FORGOT_PIN_CARD_OTHER_PHONE_INFO");
    // The card row takes no digits here.
    EXPECT_FALSE(screen->txtInputFields->enabled);
    // Calls the field's delegate directly, past the disabled field, with an insertion at the
    // start: even then the digit must not be kept.
    screen->textFieldShouldChangeCharactersInRangeReplacementString(*screen->txtInputFields, {0, 0}, "4");
    EXPECT_EQ(screen->strAccountNumber, "");

    // The screen has put up the BankID sheet by itself, so the kind is chosen without tapping the
    // row first.
    chooseBankId("BANKID_SCREEN_TITLE");
    ASSERT_TRUE(bankIdPage()) << driver.screenText();
    EXPECT_EQ(member(requestsAt("utility/getBankIdURL").back(), "bankIdStep"), "forgottenPin");
    ASSERT_TRUE(test::fillBankIdPage(driver, world())) << driver.lastError;
    tapOnPage("Approve");
    auto pin = newPin("2468");
    ASSERT_TRUE(pin);
    finishReactivation(pin, 1);
    EXPECT_EQ(requestsTo(kByBankId), 1u);
    // The whole reset went without a card check, which this phone would have been refused.
    EXPECT_EQ(requestsTo(kValidateCard), 0u);
    EXPECT_EQ(world().user().pin, "2468");
    // The login with the new PIN has moved the registration: the key stored for the number is now
    // this phone's.
    EXPECT_EQ(world().registeredPhoneKey("91234567"), Utils::getSHA512EncryptedKey());
    EXPECT_TRUE(onHome(navigation())) << driver.screenText();
}

// On her registered phone, once her profile went to another phone, the card is not checked
// here either. The app's new start is named as a possible reason only where it can be one: no
// login since the app started; after a login in this run only the other phone is.
TEST_F(ForgotPinTest, TheCardElsewhereNamesTheNewStartOnlyWhereItCanBeTheReason) {
    const struct {
        bool loggedInSinceStart;
        const char* said;
    } cases[] = {
        {false, "FORGOT_PIN_CARD_ELSEWHERE_INFO"},
        {true, "FORGOT_PIN_CARD_OTHER_PHONE_INFO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        // From the second case on the fixture is rebuilt, since both the login in this run and the
        // registration on the other phone would carry over.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        ASSERT_NO_FATAL_FAILURE(launchRegistered());
        // In the second case she logs in here before the other phone takes the profile over; the
        // login is what rules out the new start as the reason.
        if (c.loggedInSinceStart) {
            typePin("1357");
            finishLogin(pinScreen());
        }
        // She logs in with her PIN on another phone, which the service then knows as hers.
        OperatorClient other(*running, "her-other-phone");
        ASSERT_TRUE(other.connect());
        ASSERT_EQ(other.logIn("91234567", "1357"), 9000);
        if (c.loggedInSinceStart) {
            // Logs out only now, after the other phone's login, to bring the PIN screen back. In
            // the first case it is still up from the launch.
            AppDelegateExtension::sharedManager().logoutApplication();
            step();
        }
        ASSERT_TRUE(top<PasscodeNewViewController>()) << driver.screenText();
        tap("FORGOT_PIN_TEXT");
        step();
        auto screen = top<ForgotPinScreen>();
        ASSERT_TRUE(screen) << driver.screenText();
        // A new request token first where the logout left none, then the card.
        for (int i = 0; i < 10 && !screen->isCardCheckElsewhere; ++i) step();
        ASSERT_TRUE(screen->isCardCheckElsewhere) << driver.screenText();
        EXPECT_EQ(screen->cardInfoText(), c.said);
        ASSERT_TRUE(driver.alert()) << driver.screenText();
        EXPECT_EQ(driver.alert()->alertTitle(), c.said);
    }
}

TEST_F(ForgotPinTest, ALockedProfileIsReactivatedByBankIdAndTheLoginCarriesIt) {
    launchRegistered();
    auto pinScreenAtStart = pinScreen();
    // Three wrong PINs lock the profile and bring the alert that offers re-activation. They also
    // account for the first three logins in the count further down.
    for (int i = 0; i < 3; ++i) {
        typePin("1111");
        finishLogin(pinScreenAtStart);
    }
    ASSERT_TRUE(driver.alert());
    ASSERT_TRUE(driver.answerAlert("ALERT_REACTIVATE_BUTTON_TITLE")) << driver.lastError;
    step();
    auto screen = top<ForgotPinScreen>();
    ASSERT_TRUE(screen) << driver.screenText();
    // A locked profile opens the screen in mode 1, where the forgot link opens it in mode 2; the
    // mode shows again in the row's label and in the bankIdStep sent.
    EXPECT_EQ(screen->ForgotScreen, 1);

    startBankId("REACTIVATE_USING_BANKID_BUTTON_TITLE", "BANKID_SCREEN_TITLE");
    ASSERT_TRUE(bankIdPage()) << driver.screenText();
    // The kind chosen on the sheet decides this member: the plain BankID title gives "false", the
    // mobile one "true".
    EXPECT_EQ(member(requestsAt("utility/getBankIdURL").back(), "bankIdMobile"), "false");
    EXPECT_EQ(member(requestsAt("utility/getBankIdURL").back(), "bankIdStep"), "reactivation");
    ASSERT_TRUE(test::fillBankIdPage(driver, world())) << driver.lastError;
    tapOnPage("Approve");
    EXPECT_FALSE(bankIdPage());
    // Approval leaves two marks, this stored flag and the one on the profile. The flag makes the
    // next login carry forcedBankIDAuthenticated, and is down again after that login.
    EXPECT_TRUE(Utils::getBankidAuthReqFor1026());
    EXPECT_TRUE(CustomerProfile::customerProfileShareInstance()->isBankIDAuthenticated);
    auto pin = top<PasscodeNewViewController>();
    ASSERT_TRUE(pin) << driver.screenText();
    EXPECT_EQ(pin->selectScreen, 7);
    EXPECT_TRUE(pin->isForBankID);
    EXPECT_FALSE(pin->isForBankIDMobile);

    typePin("2468");
    typePin("2468");
    finishReactivation(pin, 4);
    const auto reactivations = requestsAt(kByBankId);
    ASSERT_EQ(reactivations.size(), 1u);
    EXPECT_EQ(keysOf(reactivations[0]), (std::vector<std::string>{"tokenID", "bankIdStatus", "mobileNumber", "newPinNumber"}));
    EXPECT_EQ(member(reactivations[0], "bankIdStatus"), "1");
    EXPECT_EQ(decrypted(reactivations[0], "newPinNumber"), "2468");
    EXPECT_EQ(decrypted(reactivations[0], "mobileNumber"), "91234567");

    // The new PIN goes twice, each time encrypted on its own: then as the login's PIN.
    const auto logins = requestsAt(kLogin);
    ASSERT_EQ(logins.size(), 4u);
    EXPECT_EQ(member(logins[3], "forcedBankIDAuthenticated"), "1");
    // Index 9 is the tenth member. In the card test's login, which carries no such flag, that
    // place belongs to languageCode.
    EXPECT_EQ(keysOf(logins[3])[9], "forcedBankIDAuthenticated");
    EXPECT_EQ(decrypted(logins[3], "pinNumber"), "2468");
    // The same PIN gives two different texts on the wire, so equal values here would mean that one
    // encryption had been reused.
    EXPECT_NE(member(logins[3], "pinNumber"), member(reactivations[0], "newPinNumber"));
    EXPECT_FALSE(Utils::getBankidAuthReqFor1026());
    EXPECT_TRUE(onHome(navigation())) << driver.screenText();
}

TEST_F(ForgotPinTest, CancelledBankIdStepsSayCancelledAndTheScreenStays) {
    auto screen = openFromPinScreen();
    ASSERT_TRUE(screen);
    // Cancel on the sheet starts nothing.
    tap("bankId");
    // Cancelling on the sheet comes before the page address is requested, so there is no step to
    // report as cancelled.
    ASSERT_TRUE(driver.answerAlert("CANCEL_BUTTON_TEXT")) << driver.lastError;
    step();
    EXPECT_EQ(requestsTo("utility/getBankIdURL"), 0u);

    // Two ways out of an open page, the app's own button and the page's link. Both must end with
    // the same alert and the same screen object on top.
    for (const char* leave : {"CANCEL_BUTTON_TEXT", "Cancel"}) {
        startBankId("VERIFY_USING_BANKID", "BANKID_MOBILE_SCREEN_TITLE");
        EXPECT_EQ(member(requestsAt("utility/getBankIdURL").back(), "bankIdMobile"), "true");
        EXPECT_EQ(member(requestsAt("utility/getBankIdURL").back(), "bankIdStep"), "forgottenPin");
        tapOnPage(leave);
        EXPECT_FALSE(bankIdPage()) << leave;
        EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ALERT_TITLE_TEXT|BANK_ID_CANCELLED_TEXT"}) << leave;
        EXPECT_EQ(top<ForgotPinScreen>(), screen) << leave;
        EXPECT_FALSE(screen->isBankIdAuthenticated);
        delegate().removeAllAlert();
        step();
    }
    // Neither cancelled step may leave the flag behind, or a later login would claim a BankID step
    // that did not happen.
    EXPECT_FALSE(Utils::getBankidAuthReqFor1026());
}

// One mistyped answer on the BankID page, in the phone's language: the page says why in place
// and keeps the identity number typed; the right code then completes the step, or the page's
// own Cancel leaves it, said as cancelled.
TEST_F(ForgotPinTest, AMistypedBankIdAnswerIsCorrectedOrCancelledOnThePage) {
    struct Case {
        const char* language;
        const char* reason;
        const char* then;
    };
    const char* wrongEn = "The identity number or the BankID code is wrong. Try again.";
    const char* wrongNb = "Fødselsnummeret eller BankID-koden er feil. Prøv igjen.";
    // A right answer between two wrong ones keeps the number clear of the freeze.
    const Case cases[] = {
        {"en-US", wrongEn, "approve"}, {"en-US", wrongEn, "cancel"},
        {"nb-NO", wrongNb, "approve"}, {"nb-NO", wrongNb, "cancel"},
    };
    const std::string identity = world().user().socialSecurityNumber;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " then " + c.then);
        // The language is set before the screen is built, so that the page is requested in it.
        plat::Device::setPreferredLanguages({c.language});
        // Each case puts up a new screen but keeps the same service world, so wrong answers add up
        // across the cases.
        auto screen = showMode(2);
        startBankId("VERIFY_USING_BANKID", "BANKID_SCREEN_TITLE");
        ASSERT_TRUE(bankIdPage()) << driver.screenText();
        // Read once the page is up and then reused, so the wrong try and the right one both derive
        // from the same code.
        const std::string code = world().lastBankIdCode()->second;
        tap("socialSecurityNumber");
        type(identity);
        tap("bankIdCode");
        // Changes the last digit only, and surely to another one: a code ending in 0 gets 1, any
        // other ending gets 0, so 123456 would become 123450. The length stays right, and the
        // refusal is about the value.
        type(code.substr(0, code.size() - 1) + (code.back() == '0' ? "1" : "0"));
        tapOnPage("approve");
        const std::string shown = driver.screenText();
        ASSERT_TRUE(bankIdPage()) << shown;
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        EXPECT_NE(shown.find("field \"" + identity + "\""), std::string::npos) << "the number typed stays\n" << shown;

        if (std::string(c.then) == "approve") {
            tap("bankIdCode");
            type(code);
            // A double tap: the second meets the loading overlay, so one answer goes.
            const size_t answers = requestsTo("pages/bankid/approve");
            // A bare tap without settling, so that the second one falls while the first is still
            // being validated.
            tap("approve");
            EXPECT_FALSE(driver.tap("approve"));
            settlePage();
            EXPECT_EQ(requestsTo("pages/bankid/approve"), answers + 1);
            EXPECT_FALSE(bankIdPage()) << driver.screenText();
            auto pin = top<PasscodeNewViewController>();
            ASSERT_TRUE(pin) << driver.screenText();
            EXPECT_EQ(pin->selectScreen, 7);
            EXPECT_TRUE(pin->isForBankID);
        } else {
            tapOnPage("cancel");
            EXPECT_FALSE(bankIdPage()) << driver.screenText();
            EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ALERT_TITLE_TEXT|BANK_ID_CANCELLED_TEXT"});
            EXPECT_EQ(top<ForgotPinScreen>(), screen);
            // A wrong answer followed by a cancel must not count as a BankID step done.
            EXPECT_FALSE(Utils::getBankidAuthReqFor1026());
            delegate().removeAllAlert();
            step();
        }
    }
}

TEST_F(ForgotPinTest, FailedCardAnswersShowTheirTextAndLeaveNextDisabledWithoutACard) {
    struct Case {
        const char* name;
        service::Reply reply;
        std::vector<std::string> alerts;
    };
    // The three failures differ in what they show: an HTTP error hides the success code in its
    // body behind a general text, a refusal shows the text for its code, and an unreadable success
    // shows no alert. None of them yields a card.
    const Case cases[] = {
        {"http 500", service::Reply::json({{"errorCode", "9000"}}, 500), {"ERROR_TEXT|SERVER_PROCESSING_ERROR"}},
        {"service code", service::Reply::json({{"errorCode", "4002"}}), {"ERROR_TEXT|ERROR_CODE_4002"}},
        {"unreadable", service::Reply{200, R"({"errorCode":"9000","paymentCardType":{}})"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In place before the screen is shown, because the screen fetches its card without being
        // asked.
        service().setCannedReply(kCardInfo, c.reply);
        auto screen = showMode(2);
        ASSERT_TRUE(screen);
        // Typing the full ten digits leaves the missing card as the reason why Next stays off.
        typeCard("4571001234");
        step();
        EXPECT_EQ(visibleAlerts(), c.alerts);
        EXPECT_FALSE(screen->objCard);
        EXPECT_FALSE(nextEnabled()) << "no card, no check";
        delegate().removeAllAlert();
        step();
        EXPECT_FALSE(driver.tap("next"));
        // Calls the handler directly, past the disabled button, to show that it too sends nothing
        // without a card.
        screen->nextButtonClick();
        step();
        EXPECT_EQ(requestsTo(kValidateCard), 0u);
    }
}

TEST_F(ForgotPinTest, WithTheLastLoginsTokenTheScreenOpensAFreshSessionFirst) {
    openSession();
    const std::string loggedIn = Utils::getTokenID();
    // Making the authenticated token equal to the current one is what marks the session as the
    // last login's. showMode then finds a token and opens no session of its own.
    Utils::setAuthToken(loggedIn);
    auto screen = showMode(1);
    ASSERT_TRUE(screen);
    // The old token is captured by value and compared with the live one; the change shows that the
    // screen has obtained a new session.
    waitFor([loggedIn] { return Utils::getTokenID() != loggedIn; });
    step();
    const auto asked = requestsAt(kCardInfo);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(member(asked[0], "tokenID"), loggedIn);
    EXPECT_TRUE(screen->objCard);
}

TEST_F(ForgotPinTest, ARefusedReactivationKeepsTheNewPinAndTheSameConfirmationRetries) {
    auto screen = openFromPinScreen();
    ASSERT_TRUE(screen);
    typeCard("4571001234");
    tap("next");
    step();
    step();
    auto pin = top<PasscodeNewViewController>();
    ASSERT_TRUE(pin);
    // Refuses the re-activation after the card itself has been accepted, so the failure strikes
    // once both PIN entries are made.
    service().setCannedReply(kByCard, service::Reply::json({{"errorCode", "4045"}}));
    typePin("2468");
    typePin("2468");
    step();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|ERROR_CODE_4045"});
    EXPECT_EQ(pin->selectScreen, 8);
    // The confirmation stays typed in full, so she does not have to start again from the card.
    EXPECT_EQ(pin->entry(), "2468");
    EXPECT_EQ(requestsTo(kLogin), 0u);
    delegate().removeAllAlert();
    step();

    // Hands the path back to the real service, so that the retry can succeed.
    service().clearCannedReply(kByCard);
    // Taking away the last digit and typing 8 completes 2468 again, and completing the entry is
    // what sends it. The same confirmation thus gives a second re-activation, and the first and
    // only login.
    ASSERT_TRUE(driver.backspace()) << driver.lastError;
    typePin("8");
    finishReactivation(pin, 1);
    EXPECT_EQ(requestsTo(kByCard), 2u);
    EXPECT_EQ(requestsTo(kLogin), 1u);
    EXPECT_TRUE(onHome(navigation())) << driver.screenText();
}

// Mode 0: the profile's account screen asks for the proof before a new account is sent.
class AccountChangeTest : public ForgotPinTest {
protected:
    std::shared_ptr<ForgotPinScreen> open() {
        openSession();
        Utils::setMobileNumberInKeychain("91234567");
        auto profile = std::make_shared<MyProfileViewController>();
        // The stack is built as the app has it: the profile at the root, then the account screen,
        // then this one. The return to the profile can be checked only because the account screen
        // lies between.
        window->setRootViewController(plat::ui::NavigationController::initWithRootViewController(profile));
        auto* nav = dynamic_cast<plat::ui::NavigationController*>(window->rootViewController().get());
        account = std::make_shared<MyProfileAccountViewController>();
        account->strChangedAccountNumber = "15031234562";
        nav->pushViewControllerAnimated(account, false);
        auto screen = std::dynamic_pointer_cast<ForgotPinScreen>(instantiateShellScreen("MainStoryboard", "ForGotPinViewController"));
        screen->setForgotScreen(0);
        // The screen is given the account screen that holds the new number, and a card as well, so
        // it has no card to fetch.
        screen->objMyProfileAccountScreen = account;
        screen->objCard = std::make_shared<CardInfoBO>();
        screen->objCard->strCardId = "5001";
        screen->objCard->strCardNumber = "4571XXXXXXXX1234";
        screen->objCard->strCardType = "visa";
        nav->pushViewControllerAnimated(screen, false);
        step();
        // Emptied right before observing, so that it holds nothing from before the proof.
        changed.clear();
        plat::NotificationCenter::defaultCenter().addObserver(
            this, "ChangeAccountNumber", [this](const auto& n) { changed.push_back(n.userInfo); });
        return screen;
    }
    void TearDown() override {
        // The observer captures this, so it is removed before the fixture goes; a later
        // notification would otherwise reach a dead object.
        plat::NotificationCenter::defaultCenter().removeObserver(this);
        ForgotPinTest::TearDown();
    }
    std::shared_ptr<MyProfileAccountViewController> account;
    std::vector<plat::Json> changed;
};

TEST_F(AccountChangeTest, ACardProofSendsTheNewAccountAndReturnsToTheProfile) {
    auto screen = open();
    EXPECT_EQ(requestsTo(kCardInfo), 0u) << "the opener handed the card over";
    EXPECT_EQ(screen->imgViewCard->imageName, "logo_visa_small") << "the type in any case";
    // The answer spells the account with dots while the request sends bare digits, so the
    // notification below shows that the service's spelling is passed on.
    service().setCannedReply(kAccountChange,
                             service::Reply::json({{"errorCode", "9000"}, {"bankAccountNumber", "1503.12.34562"}}));
    typeCard("4571001234");
    tap("next");
    step();
    const auto sent = requestsAt(kAccountChange);
    ASSERT_EQ(sent.size(), 1u);
    // A card proof sends the card's number and id next to the account, and no BankID member.
    EXPECT_EQ(keysOf(sent[0]), (std::vector<std::string>{"tokenID", "bankAccountNumber", "cardNumber", "cardId"}));
    EXPECT_EQ(decrypted(sent[0], "bankAccountNumber"), "15031234562");
    EXPECT_EQ(decrypted(sent[0], "cardNumber"), "457100******1234");
    EXPECT_EQ(member(sent[0], "cardId"), "5001");
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0], (plat::Json{{"AccountNumber", "1503.12.34562"}}));
    // The profile screen reloads the profile on the change; the canned answer left the
    // service's own account as it was.
    EXPECT_EQ(requestsTo("profile/getProfileInfoV03"), 1u);
    // The top is the root again, so both this screen and the account screen have been left.
    EXPECT_TRUE(top<MyProfileViewController>()) << "back past the account screen";
}

TEST_F(AccountChangeTest, ABankIdProofSendsTheStatusAndNoCard) {
    open();
    // No canned reply here: the service itself has to accept the BankID step before it changes the
    // account.
    startBankId("VERIFY_USING_BANKID", "BANKID_SCREEN_TITLE");
    EXPECT_EQ(member(requestsAt("utility/getBankIdURL").back(), "bankIdStep"), "accountChange");
    ASSERT_TRUE(test::fillBankIdPage(driver, world())) << driver.lastError;
    tapOnPage("Approve");
    const auto sent = requestsAt(kAccountChange);
    ASSERT_EQ(sent.size(), 1u);
    // The status takes the place of the two card members, although the screen still holds the card
    // it was opened with.
    EXPECT_EQ(keysOf(sent[0]), (std::vector<std::string>{"tokenID", "bankAccountNumber", "isBankIdAuthenticated"}));
    EXPECT_EQ(member(sent[0], "isBankIdAuthenticated"), "1");
    EXPECT_EQ(decrypted(sent[0], "bankAccountNumber"), "15031234562");
    EXPECT_FALSE(Utils::getBankidAuthReqFor1026()) << "mode 0 asks no later login for BankID";
    ASSERT_EQ(changed.size(), 1u);
    // The service confirmed the BankID step itself, so it changed the account and echoes it.
    EXPECT_EQ(changed[0], (plat::Json{{"AccountNumber", "1503.12.34562"}}));
    EXPECT_TRUE(top<MyProfileViewController>());
}

}  // namespace
}  // namespace tovan::test
