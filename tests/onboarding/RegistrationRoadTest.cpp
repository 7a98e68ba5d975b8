#include <gtest/gtest.h>

#include "core/store/UtilsKeychain.h"
#include "onboarding/AccountNumberViewController.h"
#include "onboarding/CardDetailsViewController.h"
#include "onboarding/CustomerIdentificationViewController.h"
#include "onboarding/PasscodeNewViewController.h"
#include "onboarding/TovanPaymentCardSelectionViewController.h"
#include "onboarding/TermsAndConditionViewController.h"
#include "onboarding/VeriFyMobileNumberViewController.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/UserDefaults.h"
#include "shell/HomeTabBarController.h"
#include "ui/CardInfoTablCell.h"
#include "tests/onboarding/RegistrationFixture.h"

namespace tovan::test {
namespace {

using service::NewPerson;

// The front half of the registration as a person does it, against the local service.
TEST_F(RegistrationTest, NewPersonRegistersACardAndReachesThePinSetUp) {
    launchAndRoute();
    settle();
    ASSERT_EQ(rootIdentifier(), "DemoViewController");
    tap("signUpButton");
    step();
    ASSERT_TRUE(top<CustomerIdentificationViewController>());

    type(NewPerson::socialSecurityNumber);
    tap("firstName");
    type("Ola");
    tap("lastName");
    type("Nordmann");
    tap("mobileNumber");
    type(NewPerson::mobileNumber);
    ASSERT_TRUE(nextEnabled());
    tap("next");
    waitFor([this] { return bool(top<VeriFyMobileNumberViewController>()); });
    step();

    // The code the service "sent" by SMS is in its log.
    const std::string code = sentCode();
    ASSERT_EQ(code.size(), 4u);
    EXPECT_EQ(service::lastSentSms(service())->mobileNumber, NewPerson::mobileNumber);
    type("0000" == code ? "1111" : "0000");
    tap("next");
    step();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|ERROR_CODE_2005"});
    driver.answerAlert("OK_BUTTON_TEXT");
    step();
    type(code);
    tap("next");
    step();
    ASSERT_TRUE(top<AccountNumberViewController>());

    type(NewPerson::bankAccountNumber);
    step();
    EXPECT_EQ(top<AccountNumberViewController>()->bankNameLabel->text(), NewPerson::bankName);
    tap("next");
    step();
    auto page = top<CardDetailsViewController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->cardDetailScreenName, 0);
    EXPECT_FALSE(page->strPspTransactionId.empty());
    EXPECT_EQ(page->strPspTransactUrlForPayment.rfind(service().rootUrl(), 0), 0u);
    EXPECT_EQ(Utils::getMobileNumberFromKeychain(), NewPerson::mobileNumber);

    // A page the service let go meanwhile (its address opened many others) takes no card: the
    // report is refused in words, no card is registered in its place, and the page shows
    // afresh for the card to be typed again.
    plat::Clock::advance(6);
    for (int i = 0; i < 64; ++i) service().world().openCardPage("PSPF" + std::to_string(i), "127.0.0.1");
    tap("cardNumber");
    type("5555 5555 5555 4444");
    tap("expiry");
    type("03/31");
    tap("Register card");
    step();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|ERROR_CODE_4053"});
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT")) << driver.lastError;
    step();
    ASSERT_EQ(top<CardDetailsViewController>(), page) << "nothing registered";
    EXPECT_EQ(requestsTo(kRegisterCard), 1u);

    // The acquirer's page: the card in its plain form; its redirect with "OK" is reported.
    tap("cardNumber");
    type("4925 0000 0000 0004");
    tap("expiry");
    type(NewPerson::cardExpiry);
    tap("Register card");
    step();
    const auto reports = requestsAt(kRegisterCard);
    ASSERT_EQ(reports.size(), 2u);
    const plat::Json report = plat::Json::parse(reports[1].body);
    EXPECT_EQ(report.value("pspTransactionId", ""), page->strPspTransactionId);
    EXPECT_EQ(report.value("pspStatus", ""), "OK");
    EXPECT_FALSE(report.contains("paymentCardDetailID"));

    // The carousel in registration mode with exactly the registered card; Next sets up the PIN.
    auto wheel = top<TovanPaymentCardSelectionViewController>();
    ASSERT_TRUE(wheel) << driver.screenText();
    EXPECT_EQ(wheel->controllerType, 0);
    ASSERT_EQ(wheel->paymentSourceDetailsArray.size(), 1u);
    EXPECT_EQ(wheel->paymentSourceDetailsArray[0]->strCardNumber, "4925XXXXXXXX0004");
    EXPECT_EQ(wheel->paymentSourceDetailsArray[0]->strExpMonth, "12");
    EXPECT_EQ(wheel->paymentSourceDetailsArray[0]->strExpYear, "2029");
    EXPECT_EQ(wheel->carousel->numberOfItems(), 1);
    EXPECT_TRUE(wheel->addButton->hidden);
    const std::string screen = driver.screenText();
    EXPECT_NE(screen.find("4925 XXXX XXXX 0004"), std::string::npos) << screen;
    tap("next");
    step();
    auto pin = top<PasscodeNewViewController>();
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->selectScreen, 0);
}

// A card of each scheme the acquirer takes, as typed on its page and as the profile then holds
// it and a payment names it.
struct RegistrationRoadCard {
    const char* typed;
    const char* expiry;
    const char* type;
    const char* masked;
    const char* shown;  // the profile's card row after the scheme
    const char* named;  // as a payment's card button names it
};

class RegistrationRoadCardTest : public RegistrationTest, public ::testing::WithParamInterface<RegistrationRoadCard> {};

// The rest of the road: the PIN chosen and confirmed, the terms with the e-mail address, the
// activation and the first login, which opens the home tab bar greeting the new user, whose
// profile holds the card she registered.
TEST_P(RegistrationRoadCardTest, NewPersonChoosesAPinAcceptsTheTermsAndReachesHomeWithHerCard) {
    const RegistrationRoadCard& card = GetParam();
    launchAndRoute();
    settle();
    tap("signUpButton");
    step();
    type(NewPerson::socialSecurityNumber);
    tap("firstName");
    type("Ola");
    tap("lastName");
    type("Nordmann");
    tap("mobileNumber");
    type(NewPerson::mobileNumber);
    tap("next");
    waitFor([this] { return bool(top<VeriFyMobileNumberViewController>()); });
    step();
    type(sentCode());
    tap("next");
    step();
    type(NewPerson::bankAccountNumber);
    step();
    tap("next");
    step();
    ASSERT_TRUE(top<CardDetailsViewController>());
    tap("cardNumber");
    type(card.typed);
    tap("expiry");
    type(card.expiry);
    tap("Register card");
    step();
    ASSERT_TRUE(top<TovanPaymentCardSelectionViewController>()) << driver.screenText();
    tap("next");
    step();
    ASSERT_TRUE(top<PasscodeNewViewController>());
    typePin("2468");
    typePin("2468");
    step();
    ASSERT_TRUE(top<TermsAndConditionViewController>()) << driver.screenText();
    EXPECT_EQ(Utils::getPinNumber(), "2468");

    tap("email");
    type("ola@example.no");
    tap("confirmEmail");
    type("ola@example.no");
    tap("acceptTerms");
    tap("createProfile");
    waitFor([this] { return bool(top<HomeTabBarController>()); });
    EXPECT_EQ(top<HomeTabBarController>()->homeActionSelector, 0);
    const auto logins = requestsAt("login/loginP2PUser");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(decrypted(logins[0], "mobileNumber"), NewPerson::mobileNumber);
    EXPECT_EQ(decrypted(logins[0], "pinNumber"), "2468");
    EXPECT_EQ(Utils::getPinNumber(), "") << "the registration's PIN is erased";
    EXPECT_EQ(Utils::getMobileNumberFromKeychain(), NewPerson::mobileNumber);
    EXPECT_EQ(plat::UserDefaults::standard().stringForKey("Application Launched First Time"),
              "Already Launched First");
    // The home tab bar greets the new user and shows the profile of the person just registered.
    step();
    EXPECT_EQ(visibleAlerts(),
              std::vector<std::string>{"PROFILE_CREATION_MESSAGE_HEADING|PROFILE_CREATION_MESSAGE_TEXT"});
    ASSERT_TRUE(driver.answerAlert("OK_BUTTON_TEXT")) << driver.lastError;
    step();
    const auto profile = CustomerProfile::customerProfileShareInstance();
    EXPECT_EQ(profile->firstName, NewPerson::firstName);
    ASSERT_EQ(profile->paymentCardInfoArray.size(), 1u);
    const auto& held = *profile->paymentCardInfoArray[0];
    EXPECT_EQ(held.strCardType, card.type);
    EXPECT_EQ(held.strCardNumber, card.masked);
    EXPECT_EQ(held.strExpMonth + "/" + held.strExpYear, card.expiry);
    EXPECT_TRUE(held.isDefaultCard);
    EXPECT_EQ(profile->strCardType.value_or("") + " " + profile->strCardNumber.value_or(""), card.shown);
    EXPECT_EQ(CardInfoTablCell::cardText(held), card.named);
    tap("PEOPLE_TAB_TEXT");
    settle();
    EXPECT_NE(driver.screenText().find("Ola Nordmann"), std::string::npos) << driver.screenText();
}

INSTANTIATE_TEST_SUITE_P(
    Cards, RegistrationRoadCardTest,
    ::testing::Values(RegistrationRoadCard{"4111 1111 1111 1111", "12/29", "VISA", "4111XXXXXXXX1111", "VISA X.1111",
                                           "Visa x.xx11"},
                      RegistrationRoadCard{"5555 5555 5555 4444", "03/31", "MASTERCARD", "5555XXXXXXXX4444",
                                           "MASTERCARD X.4444", "Mastercard x.xx44"}),
    [](const ::testing::TestParamInfo<RegistrationRoadCard>& info) { return std::string(info.param.type); });

TEST_F(RegistrationTest, ThirdWrongCodeFreezesTheEntry) {
    launchAndRoute();
    settle();
    tap("signUpButton");
    step();
    type(NewPerson::socialSecurityNumber);
    tap("firstName");
    type("Ola");
    tap("lastName");
    type("N");
    tap("mobileNumber");
    type(NewPerson::mobileNumber);
    tap("next");
    waitFor([this] { return bool(top<VeriFyMobileNumberViewController>()); });
    step();
    const std::string right = sentCode();
    const std::string wrong = right == "0000" ? "1111" : "0000";
    for (int attempt = 1; attempt <= 3; ++attempt) {
        type(wrong);
        tap("next");
        step();
        driver.answerAlert("OK_BUTTON_TEXT");
        step();
    }
    EXPECT_TRUE(windowCovered());
    EXPECT_FALSE(driver.tap("next"));

    // The freeze voided the code: once the entry is back, it is refused, and a new one works.
    plat::Clock::advance(120);
    settle();
    ASSERT_FALSE(windowCovered());
    type(right);
    tap("next");
    step();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"ERROR_TEXT|ERROR_CODE_2005"});
    driver.answerAlert("OK_BUTTON_TEXT");
    step();
    tap("resendCode");
    step();
    driver.answerAlert("OK_BUTTON_TEXT");
    step();
    type(sentCode());
    tap("next");
    step();
    EXPECT_TRUE(top<AccountNumberViewController>()) << driver.screenText();
}

}  // namespace
}  // namespace tovan::test
