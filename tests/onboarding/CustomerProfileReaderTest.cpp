/*
 * Feeds service answers to the customer profile's readers and checks which fields they fill, keep
 * or refuse. What the profile reports to its block is collected in calls, so a test clears calls
 * before the answer it wants to examine. The profile keeps its state between answers, which is why
 * the tests load a full answer first and then look at what the next step changes. A full answer
 * comes in as text and reports through the block, while the limits come as parsed JSON and report
 * through a return value. Logout is the last step tested and resets part of the fields.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/store/UtilsKeychain.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "tests/onboarding/ProfileFixture.h"

namespace tovan::test {
namespace {

TEST_F(ProfileReaderTest, FullAnswerFillsTheProfileCardsAndLimits) {
    // Saved before the answer is read, because strUserMobileNumber is filled from the keychain
    // during the reading.
    Utils::setMobileNumberInKeychain("91234567");
    read(fullAnswer());
    // One answer gives one report: a second call of the block would fail here.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].hasResult);
    // The block hears 0 for success, while statusCode below keeps the service's own 9000.
    EXPECT_EQ(calls[0].code, 0);
    EXPECT_EQ(calls[0].tag, 1538);

    EXPECT_EQ(profile->statusCode, 9000);
    EXPECT_EQ(profile->firstName, "Kari");
    EXPECT_EQ(profile->lastName, "Nordmann");
    EXPECT_EQ(profile->mobileNumber, "91234567");
    EXPECT_EQ(profile->accountNumber, "12345678903");
    // Eleven digits are shown in groups of four, two and five: 12345678903 becomes 1234.56.78903.
    EXPECT_EQ(profile->accountNumberDisplay, "1234.56.78903");
    EXPECT_EQ(profile->strBalanceLimit, "1250.00");
    EXPECT_EQ(profile->invoiceStatus, 2);
    EXPECT_EQ(profile->accountSatus, 100);
    EXPECT_EQ(profile->intTotalLoyatyCount, 3);
    EXPECT_TRUE(profile->isImageAvailable());
    EXPECT_TRUE(profile->isCardExpirationAlertRequired);
    EXPECT_FALSE(profile->isBankIDAuthenticated);
    EXPECT_EQ(profile->maxNumberOfPaymentCard, 5);
    EXPECT_EQ(profile->strUserMobileNumber, "91234567") << "the keychain's number, never the answer's";

    ASSERT_EQ(profile->paymentCardInfoArray.size(), 2u);
    const auto& first = *profile->paymentCardInfoArray[0];
    EXPECT_EQ(first.strCardNumber, "4571XXXXXXXX1234");
    // The short form is the last five characters with a dot after the first of them:
    // 4571XXXXXXXX1234 ends in X1234 and gives X.1234.
    EXPECT_EQ(first.strLast4CardNumber, "X.1234");
    EXPECT_EQ(first.strCardAliasName, "Kort 5001");
    EXPECT_EQ(first.strCardId, "5001");
    EXPECT_TRUE(first.isDefaultCard);
    EXPECT_TRUE(first.isCardActive);
    EXPECT_TRUE(profile->paymentCardInfoArray[1]->isCardExpired);
    // Compares pointers: getDefaultCard returns the card object that is in the list, not a copy of
    // it.
    EXPECT_EQ(profile->getDefaultCard(), profile->paymentCardInfoArray[0]);
    // The default card's values are also held in fields of the profile itself. strCardNumber there
    // is the short form, whereas the field of the same name in a card is the whole masked number.
    EXPECT_EQ(profile->strCardNumber, "X.1234");
    EXPECT_EQ(profile->strCardType, "VISA");
    EXPECT_EQ(profile->getCardTypeName(), "logo_visa_small");
    EXPECT_FALSE(profile->isCardExpire);
    // The default card's id is also stored outside the profile, where Utils reads it.
    EXPECT_EQ(Utils::getCardID(), "5001");
    ASSERT_TRUE(profile->creditCard);
    EXPECT_EQ(profile->creditCard->strCardNumber, "4571XXXXXXXX1234");
    EXPECT_EQ(profile->creditCard->strCardId, "5001");
    EXPECT_EQ(profile->paymentCardStatus, "100");

    EXPECT_FALSE(profile->isForcedBankIDAuthenticationRequired);
    // The yearly amounts are exact decimals that may have no value, and the weekly ones are whole
    // numbers. Some limits stay texts, such as the "10" below, so the types in these comparisons
    // matter.
    EXPECT_EQ(profile->yearlySentAmount, plat::Decimal::fromString("24000"));
    EXPECT_EQ(profile->maxYearlySendLimit, plat::Decimal::fromString("25000"));
    EXPECT_EQ(profile->weeklySentAmount, 4500);
    EXPECT_EQ(profile->maxWeeklySendLimit, 5000);
    EXPECT_EQ(profile->maxDailySentTransactionCountLimit, "10");
    EXPECT_EQ(profile->transferLimitText, "Inntil 100 000 kroner i året.");
    EXPECT_EQ(profile->dailySentTransactionCount, 9);
    EXPECT_EQ(profile->weeklyRequestPaymentCountLimit, 20);
}

// Each case changes the full answer and checks what the reader made of it, after a first full
// answer has filled the profile.
TEST_F(ProfileReaderTest, EdgeCasesOfReadableAnswers) {
    // change edits a fresh copy of the full answer before it is read, and check looks at the
    // profile afterwards.
    struct Case {
        const char* name;
        std::function<void(plat::Json&)> change;
        std::function<void(const CustomerProfile&)> check;
    };
    const std::vector<Case> cases = {
        {"missing photo id is no photo", [](plat::Json& a) { a.erase("profilePhotoId"); },
         [](const CustomerProfile& p) {
             // A missing text empties the field instead of keeping the photo id of the answer
             // before. The cases without a limits object show the opposite rule.
             EXPECT_EQ(p.profilePhotoId, "");
             EXPECT_FALSE(p.isImageAvailable());
         }},
        {"(null) photo id is no photo", [](plat::Json& a) { a["profilePhotoId"] = "(null)"; },
         [](const CustomerProfile& p) { EXPECT_FALSE(p.isImageAvailable()); }},
        {"null, <null> and (null) texts are empty",
         [](plat::Json& a) {
             // JSON null and the two texts that stand for null are treated alike, so none of them
             // can turn up as a name on screen.
             a["firstName"] = nullptr;
             a["lastName"] = "<null>";
             a["emailAddress"] = "(null)";
         },
         [](const CustomerProfile& p) {
             EXPECT_EQ(p.firstName, "");
             EXPECT_EQ(p.lastName, "");
             EXPECT_EQ(p.emailAddress, "");
         }},
        {"numbers where texts are expected", [](plat::Json& a) { a["dailySentTransactionCount"] = 7; a["balanceAmount"] = 12; },
         [](const CustomerProfile& p) {
             // A number is accepted where a text is usual, and the other way round: 7 arrives as a
             // number and 12 becomes the text "12".
             EXPECT_EQ(p.dailySentTransactionCount, 7);
             EXPECT_EQ(p.strBalanceLimit, "12");
         }},
        {"null card list is empty", [](plat::Json& a) { a["paymentCardInfoList"] = nullptr; },
         [](const CustomerProfile& p) { EXPECT_TRUE(p.paymentCardInfoArray.empty()); }},
        {"missing card list is empty", [](plat::Json& a) { a.erase("paymentCardInfoList"); },
         [](const CustomerProfile& p) {
             EXPECT_TRUE(p.paymentCardInfoArray.empty());
             EXPECT_EQ(p.strCardNumber, "X.1234") << "the last default card's number stays";
         }},
        {"no default card keeps the default card's fields",
         [](plat::Json& a) {
             // The card is expired but not the default. isCardExpire follows the default card
             // alone, so it stays false below.
             a["paymentCardInfoList"] = plat::Json::array({card("7", "4571XXXXXXXX9999", false, true)});
         },
         [](const CustomerProfile& p) {
             EXPECT_EQ(p.paymentCardInfoArray.size(), 1u);
             EXPECT_EQ(p.strCardNumber, "X.1234");
             EXPECT_EQ(p.strCardType, "VISA");
             EXPECT_FALSE(p.isCardExpire);
             EXPECT_EQ(Utils::getCardID(), "5001");
         }},
        {"expired default card with an empty number",
         [](plat::Json& a) {
             // Both the default and expired, so this card does reach the profile's own fields, and
             // its id replaces 5001.
             a["paymentCardInfoList"] = plat::Json::array({card("8", "", true, true, "mastercard")});
         },
         [](const CustomerProfile& p) {
             EXPECT_EQ(p.strCardNumber, "");
             // An empty number gives an empty short form, not a lone dot.
             EXPECT_EQ(p.paymentCardInfoArray[0]->strLast4CardNumber, "");
             EXPECT_TRUE(p.isCardExpire);
             EXPECT_EQ(p.getCardTypeName(), "logo_mastercard_small");
             EXPECT_EQ(Utils::getCardID(), "8");
         }},
        {"the first of two default cards counts",
         [](plat::Json& a) {
             // The first default card is second in the list, so neither taking the first card nor
             // taking the last default would pass. Its number "abcde" is just long enough for the
             // short form a.bcde.
             a["paymentCardInfoList"] =
                 plat::Json::array({card("1", "1111122222", false, false), card("2", "abcde", true, false),
                                    card("3", "99999", true, false)});
         },
         [](const CustomerProfile& p) {
             EXPECT_EQ(p.strCardNumber, "a.bcde");
             EXPECT_EQ(p.getDefaultCard()->strCardId, "2");
         }},
        {"a number that does not decrypt is empty",
         [](plat::Json& a) { a["paymentCardInfoList"][0]["paymentCardNumber"] = "not base64 at all"; },
         [](const CustomerProfile& p) { EXPECT_EQ(p.paymentCardInfoArray[0]->strCardNumber, ""); }},
        {"no limits object keeps the limits", [](plat::Json& a) { a.erase("transactionViewDTO"); },
         [](const CustomerProfile& p) {
             // The limits are left alone as a group when the object is missing, unlike single
             // texts such as the photo id, which are emptied.
             EXPECT_EQ(p.maxWeeklySendLimit, 5000);
             EXPECT_EQ(p.transferLimitText, "Inntil 100 000 kroner i året.");
         }},
        {"an empty limits object keeps the limits", [](plat::Json& a) { a["transactionViewDTO"] = plat::Json::object(); },
         [](const CustomerProfile& p) { EXPECT_EQ(p.yearlySentAmount, plat::Decimal::fromString("24000")); }},
        {"forced BankID compares with case, the other flags without",
         [](plat::Json& a) {
             // The same text goes into both flags, so the different results below come from the
             // way each flag is compared.
             a["transactionViewDTO"]["forcedBankIDAuthenticationRequired"] = "TRUE";
             a["isBankIdAuthenticated"] = "TRUE";
         },
         [](const CustomerProfile& p) {
             EXPECT_FALSE(p.isForcedBankIDAuthenticationRequired);
             EXPECT_TRUE(p.isBankIDAuthenticated);
         }},
        {"flag texts other than true", [](plat::Json& a) { a["isCardExpirationAlertRequired"] = "yes"; a["isBankIdAuthenticated"] = "1"; },
         [](const CustomerProfile& p) {
             // Texts other than "true" mean false and the answer still counts as readable. A JSON
             // boolean or a number in the same place makes the whole answer unreadable, as the
             // next test shows.
             EXPECT_FALSE(p.isCardExpirationAlertRequired);
             EXPECT_FALSE(p.isBankIDAuthenticated);
         }},
        {"invoice flag compares exactly", [](plat::Json& a) { a["invoiceOpted"] = "y"; },
         [](const CustomerProfile& p) { EXPECT_EQ(p.invoiceStatus, 3); }},
        {"weekly amount drops its fraction", [](plat::Json& a) { a["transactionViewDTO"]["sentWeeklyAmount"] = "12.75"; },
         [](const CustomerProfile& p) { EXPECT_EQ(p.weeklySentAmount, 12); }},
        {"decimals keep every digit",
         [](plat::Json& a) { a["transactionViewDTO"]["sentYearlyAmount"] = "12345678901234567890.12"; },
         [](const CustomerProfile& p) {
             // Makes sure there is a value before it is dereferenced. The 22 digits are more than
             // a double can hold, so the text comes back whole only if the amount never passed
             // through one.
             ASSERT_TRUE(p.yearlySentAmount);
             EXPECT_EQ(p.yearlySentAmount->toString(), "12345678901234567890.12");
         }},
        {"ten-character account number shows unchanged",
         [](plat::Json& a) { a["bankAccountNumber"] = encrypted("1234567890"); },
         [](const CustomerProfile& p) { EXPECT_EQ(p.accountNumberDisplay, "1234567890"); }},
        {"missing account status reads 0", [](plat::Json& a) { a.erase("bankAccountStatus"); },
         [](const CustomerProfile& p) { EXPECT_EQ(p.accountSatus, 0); }},
        {"registered card without a status lets the card test pass",
         [](plat::Json& a) { a["paymentCardInfo"].erase("paymentCardStatus"); },
         [](const CustomerProfile& p) { EXPECT_FALSE(p.paymentCardStatus.has_value()); }},
        {"over-long texts are kept", [](plat::Json& a) { a["firstName"] = std::string(100000, 'K'); },
         [](const CustomerProfile& p) { EXPECT_EQ(p.firstName.size(), 100000u); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts the profile back to the same state before each case. Without it the fields that are
        // kept would come from the case before, for example the card id "8", and the checks of
        // kept values would depend on the order of the table.
        read(fullAnswer());
        plat::Json answer = fullAnswer();
        c.change(answer);
        // Drops the report of the first reading, so that the single call expected below belongs to
        // the changed answer.
        calls.clear();
        read(answer);
        ASSERT_EQ(calls.size(), 1u);
        // Odd contents are no failure: each of these answers must still be reported with 0.
        EXPECT_EQ(calls[0].code, 0);
        c.check(*profile);
    }
}

// An answer that cannot be read leaves every field as the last full answer left it, and
// the block hears 8787.
TEST_F(ProfileReaderTest, UnreadableAnswersKeepThePreviousProfileAndReport8787) {
    // The body is plain text, because some of the cases are not JSON at all.
    struct Case {
        const char* name;
        std::string body;
    };
    // Starts from a complete answer and changes the first name to "Ola" next to the broken part.
    // If the reader stored fields before it had examined the whole answer, "Ola" would show up
    // where the test expects "Kari".
    auto with = [](const std::function<void(plat::Json&)>& change) {
        plat::Json answer = fullAnswer();
        answer["firstName"] = "Ola";
        change(answer);
        return answer.dump();
    };
    const std::vector<Case> cases = {
        {"flag as a JSON boolean", with([](plat::Json& a) { a["isBankIdAuthenticated"] = true; })},
        {"flag as a number", with([](plat::Json& a) { a["isCardExpirationAlertRequired"] = 1; })},
        {"card flag as a boolean", with([](plat::Json& a) { a["paymentCardInfoList"][1]["isDefault"] = false; })},
        {"forced BankID as a boolean",
         with([](plat::Json& a) { a["transactionViewDTO"]["forcedBankIDAuthenticationRequired"] = true; })},
        {"card list as an object", with([](plat::Json& a) { a["paymentCardInfoList"] = plat::Json::object(); })},
        {"card that is no object", with([](plat::Json& a) { a["paymentCardInfoList"].push_back("card"); })},
        {"limits as a list", with([](plat::Json& a) { a["transactionViewDTO"] = plat::Json::array({1}); })},
        {"text as an object", with([](plat::Json& a) { a["lastName"] = {{"x", 1}}; })},
        {"registered card as a text", with([](plat::Json& a) { a["paymentCardInfo"] = "card"; })},
        {"no status", with([](plat::Json& a) { a.erase("errorCode"); })},
        // A status the service did not send never takes the error path, which logs out.
        {"status null", with([](plat::Json& a) { a["errorCode"] = nullptr; })},
        {"status empty", with([](plat::Json& a) { a["errorCode"] = ""; })},
        {"status not a number", with([](plat::Json& a) { a["errorCode"] = "OK"; })},
        {"status 0", with([](plat::Json& a) { a["errorCode"] = 0; })},
        {"status \"0\"", with([](plat::Json& a) { a["errorCode"] = "0"; })},
        {"status true", with([](plat::Json& a) { a["errorCode"] = true; })},
        {"status false", with([](plat::Json& a) { a["errorCode"] = false; })},
        {"status a list", with([](plat::Json& a) { a["errorCode"] = plat::Json::array({9000}); })},
        {"a list", "[1, 2]"},
        {"not JSON", "<html>Service Unavailable</html>"},
        {"empty", ""},
        {"too deep", std::string(200, '[') + std::string(200, ']')},
    };
    // Read once, not per case: a refused answer must change none of the checked data, so the same
    // values have to survive the whole table.
    read(fullAnswer());
    // A stored PIN serves as a marker: it is looked at after each case to see that no logout has
    // taken place.
    Utils::setPinNumber("2468");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // Called directly with the text, as the body may be empty or cut short of being JSON.
        profile->parserObjectForCustomerProfile(c.body);
        plat::Clock::advance(0);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].code, 8787);
        EXPECT_EQ(calls[0].tag, 1538);
        // The status does change: it takes 8787, while the data fields checked below keep their
        // values.
        EXPECT_EQ(profile->statusCode, 8787);
        EXPECT_EQ(profile->firstName, "Kari");
        // Name, cards and limits are checked because they come from different parts of the answer.
        // A reader that stopped halfway could have replaced one and not another.
        EXPECT_EQ(profile->paymentCardInfoArray.size(), 2u);
        EXPECT_EQ(profile->maxWeeklySendLimit, 5000);
        EXPECT_TRUE(plat::ui::Application::sharedApplication().visibleAlerts().empty()) << "no error shown";
        EXPECT_EQ(Utils::getPinNumber(), "2468") << "no logout";
    }
    calls.clear();
    // No body at all, as opposed to the empty text in the table: both end in 8787.
    profile->parserObjectForCustomerProfile(std::nullopt);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, 8787);
}

TEST_F(ProfileReaderTest, LimitsAnswerReadsItsOwnSpellingsAndLeavesTheRestAlone) {
    read(fullAnswer());
    // Two limits appear in two spellings with different amounts: receiverBankIdAmountLimit has
    // 90000.00 and receiverbankIDAmountLimit has 1.00, and the sender's pair is built the same
    // way. The expected amounts show which spelling this reader takes. The last two entries belong
    // to the full answer and must have no effect here.
    const plat::Json limits = {{"dailyRequestPaymentCountLimit", "6"},
                               {"weeklyRequestPaymentCountLimit", "21"},
                               {"dailyRequestPaymentCount", "1"},
                               {"weeklyRequestPaymentCount", "2"},
                               {"receiverBankIdAmountLimit", "90000.00"},
                               {"senderBankIdAmountLimit", "30000.00"},
                               {"receiverbankIDAmountLimit", "1.00"},
                               {"senderbankIDAmountLimit", "1.00"},
                               {"dailySentTransactionCount", "3"},
                               {"weeklySentTransactionCount", "4"},
                               {"sentYearlyAmount", "100.50"},
                               {"receivedYearlyAmount", "7"},
                               {"sentWeeklyAmount", "99.99"},
                               {"weeklySentAmountLimit", "6000"},
                               {"dailySentTransactionCountLimit", "11"},
                               {"weeklySentTransactionCountLimit", "26"},
                               {"isBankIdAuthenticated", "True"},
                               {"yearlySentAmountLimit", "1.00"},
                               {"transferLimitText", "other"}};
    // Takes parsed JSON and returns whether it could be read, so the result is checked before the
    // fields are.
    ASSERT_TRUE(profile->parserObjectForCustomerProfileLimits(limits));
    EXPECT_EQ(profile->dailyRequestPaymentCountLimit, 6);
    EXPECT_EQ(profile->weeklyRequestPaymentCount, 2);
    EXPECT_EQ(profile->receiverbankIDAmountLimit, "90000.00");
    EXPECT_EQ(profile->senderbankIDAmountLimit, "30000.00");
    // The decimal's text drops the closing zero: "100.50" comes back as "100.5".
    EXPECT_EQ(profile->yearlySentAmount->toString(), "100.5");
    // The fraction is cut off, not rounded: 99.99 gives 99, where rounding would give 100.
    EXPECT_EQ(profile->weeklySentAmount, 99);
    EXPECT_EQ(profile->maxWeeklySendLimit, 6000);
    EXPECT_EQ(profile->maxWeeklySentTransactionCountLimit, "26");
    // "True" counts, as this flag is compared without regard to case. It was false after the full
    // answer, so the change comes from here.
    EXPECT_TRUE(profile->isBankIDAuthenticated);
    // Only a full profile answer changes these.
    EXPECT_EQ(profile->maxYearlySendLimit, plat::Decimal::fromString("25000"));
    // The answer did carry a transferLimitText, "other", and a yearly limit of 1.00. Both are
    // passed over, and the values of the full answer stay.
    EXPECT_EQ(profile->transferLimitText, "Inntil 100 000 kroner i året.");
    EXPECT_EQ(profile->firstName, "Kari");

    // The boolean makes the answer unreadable, and the count of "5" is the bait: the profile has 1
    // from the answer before, so a reader that stored values as it went would leave 5 behind.
    plat::Json broken = limits;
    broken["isBankIdAuthenticated"] = false;
    broken["dailyRequestPaymentCount"] = "5";
    EXPECT_FALSE(profile->parserObjectForCustomerProfileLimits(broken));
    EXPECT_EQ(profile->dailyRequestPaymentCount, 1) << "nothing of an unreadable answer is kept";
}

TEST_F(ProfileReaderTest, LogoutClearsTheListedFieldsAndKeepsTheOthers) {
    Utils::setMobileNumberInKeychain("91234567");
    read(fullAnswer());
    // The image and the modified mark are set by hand, so that their reset by the logout can be
    // seen.
    profile->setProfileImage("/tmp/photo.png");
    profile->isUserdetailmodified = true;
    // The address is noted to show that logout empties the list in place, so a reference to it
    // taken earlier stays valid and sees it empty.
    const auto cardsObject = &profile->paymentCardInfoArray;
    profile->makeCustomerProfileobjectNilAfterlogout();

    EXPECT_TRUE(profile->paymentCardInfoArray.empty());
    EXPECT_EQ(&profile->paymentCardInfoArray, cardsObject);
    EXPECT_EQ(profile->profilePhotoId, "");
    EXPECT_FALSE(profile->getProfileImage());
    EXPECT_FALSE(profile->isImageLoaded);
    // Logout sets 300 and not 0, the value read when an answer lacks the status, so the two states
    // can be told apart.
    EXPECT_EQ(profile->accountSatus, 300);
    // Pointers to the members, so one loop can check the plain texts. Fields that may have no
    // value are checked one by one below.
    for (const std::string* text : {&profile->firstName, &profile->mobileNumber, &profile->accountNumber,
                                    &profile->senderbankIDAmountLimit, &profile->maxDailySentTransactionCountLimit,
                                    &profile->strUserMobileNumber, &profile->currentYear}) {
        EXPECT_EQ(*text, "");
    }
    // Becomes an empty text that is present, whereas transferLimitText and the decimal amounts
    // lose their value altogether. Code that tests for a value sees the two differently.
    EXPECT_EQ(profile->paymentCardStatus, "");
    EXPECT_FALSE(profile->transferLimitText);
    EXPECT_EQ(profile->statusCode, 0);
    EXPECT_FALSE(profile->yearlySentAmount);
    EXPECT_FALSE(profile->maxYearlySendLimit);
    // Whole-number limits have no empty state and go back to 0.
    EXPECT_EQ(profile->maxWeeklySendLimit, 0);
    EXPECT_EQ(profile->dailyRequestPaymentCountLimit, 0);
    EXPECT_EQ(profile->maxNumberOfPaymentCard, 0);
    EXPECT_FALSE(profile->isUserdetailmodified);
    EXPECT_FALSE(profile->isCardExpirationAlertRequired);
    // Kept until the next profile answer.
    EXPECT_TRUE(profile->creditCard);
    EXPECT_EQ(profile->strCardNumber, "X.1234");
    // accountNumber is emptied above but its display form stays, so one cannot be used to tell
    // whether the other is set.
    EXPECT_EQ(profile->accountNumberDisplay, "1234.56.78903");
    EXPECT_EQ(profile->invoiceStatus, 2);
    // The count stays although the weekly amount limit has gone to 0, so counts and limits do not
    // belong together until the next answer.
    EXPECT_EQ(profile->weeklySentTransactionCount, 20);
}

}  // namespace
}  // namespace tovan::test
