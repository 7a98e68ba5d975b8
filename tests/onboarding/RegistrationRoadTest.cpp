#include <gtest/gtest.h>

#include "core/store/UtilsKeychain.h"
#include "onboarding/AccountNumberViewController.h"
#include "onboarding/CardDetailsViewController.h"
#include "onboarding/CustomerIdentificationViewController.h"
#include "onboarding/VeriFyMobileNumberViewController.h"
#include "tests/onboarding/RegistrationFixture.h"

namespace tovan::test {
namespace {

using service::NewPerson;

// The front half of the registration as a person does it, against the local service.
TEST_F(RegistrationTest, NewPersonReachesTheCardPage) {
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
}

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
    const std::string wrong = sentCode() == "0000" ? "1111" : "0000";
    for (int attempt = 1; attempt <= 3; ++attempt) {
        type(wrong);
        tap("next");
        step();
        driver.answerAlert("OK_BUTTON_TEXT");
        step();
    }
    EXPECT_TRUE(windowCovered());
    EXPECT_FALSE(driver.tap("next"));
}

}  // namespace
}  // namespace tovan::test
