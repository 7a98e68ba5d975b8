/*
 * Walks one table of texts twice, once for a phone in English and once for one in Norwegian, and
 * checks that what is shown contains the wording of that language. Setup fixes the phone's
 * languages and loads the string tables; the test then logs one client in, takes an order from the
 * mini store's page and opens a BankID page. Small lambdas fetch the texts over JSON calls, plain
 * page requests or straight from app code. The rows run from top to bottom against the same
 * running service, so what one row pays, raises or uses up is there for the rows after it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/Localized.h"
#include "core/net/UtilsRequest.h"
#include "merchant/InterAppCommunicationManager.h"
#include "platform/base/Device.h"
#include "platform/base/Formatters.h"
#include "platform/base/JsonReader.h"
#include "platform/base/Localization.h"
#include "platform/ui/AlertController.h"
#include "profile/settings/KLV_Setting_ViewController.h"
#include "service/world/OperatorWorld.h"
#include "tests/support/OperatorClient.h"
#include "ui/UtilsFormatting.h"

namespace tovan {
namespace {

// A phone in one language: the app's own texts from its tables, and the operator's (a
// receipt's status, a refusal's reason, the mini store's pages) as the service words them
// for the phone's Accept-Language.
class TextsByLanguage : public test::LocalServiceTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        LocalServiceTest::SetUp();
        // The parameter is a plain character pointer; wrapping it in a string makes == compare the
        // letters and not the addresses.
        english = std::string(GetParam()) == "en";
        plat::Localization::setEchoKeys(false);
        plat::Device::setPreferredLanguages({english ? "en-US" : "nb-NO"});
        const std::string tables = std::string(TOVAN_SOURCE_DIR) + "/resources/strings/";
        // English is loaded in both runs and Norwegian on top of it, so in the Norwegian run an
        // entry of nb.json has to win over the English one loaded before it, or the rows that call
        // L() would show English.
        plat::Localization::loadTable(tables + "en.json");
        if (!english) plat::Localization::loadTable(tables + "nb.json");
    }

    // The page at the operator's address, asked for in the phone's language; with a form, the
    // form posted there.
    std::string page(const std::string& path, const std::string& session = "", const std::string& form = "") {
        // Without a form the request keeps its default method and has no body; with one it becomes
        // a POST. The session goes in the Authorization header only when one is given, which is
        // how a row can look at the same page as a visitor without a session.
        plat::net::HttpRequest request;
        request.url = running->url(path);
        request.headers = {{"Accept-Language", english ? "en" : "nb"}};
        if (!session.empty()) request.headers.emplace_back("Authorization", "Token " + session);
        if (!form.empty()) {
            request.method = "POST";
            request.body = plat::toBytes(form);
            request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
        }
        const auto result = plat::net::HttpClient::sendBlocking(request, running->trustsOwnCertificate());
        // Only the body is handed back, not the HTTP status, so a refusal page and an ordinary
        // page are judged alike, by their words.
        return plat::toString(result.response.body);
    }

    // Set from the parameter in SetUp before the test body starts; the default is never what a row
    // sees.
    bool english = true;
};

TEST_P(TextsByLanguage, EveryTextIsInThePhonesLanguage) {
    test::OperatorClient kari(*running, "texts-phone");
    ASSERT_TRUE(kari.connect());
    ASSERT_EQ(kari.logIn("91234567", "1357"), 9000);
    // Set after the login, whose answer is checked by code alone, and before the first reply whose
    // wording is compared.
    kari.language = english ? "en" : "nb";
    auto transaction = [&](const std::string& path, const std::string& id) {
        return kari.post(path, {{"transactionInfo", {{"tovanTransactionId", id}}}});
    };
    // Approves a shop payment with the given card. The reply is ignored by the rows that call it:
    // they read the outcome from a later request, so a failed approval shows up there as the wrong
    // text.
    auto approve = [&](const std::string& id, const std::string& card) {
        return kari.post("v1/payment/p2b/approve", {{"transactionInfo", {{"tovanTransactionId", id}, {"paymentCardId", card}}}});
    };

    // The mini store makes an order each time its shop is shown to a session; its "Buy" link
    // names it.
    const std::string shop = page("pages/ministore?saleUnitId=204", kari.token);
    const size_t named = shop.find("transactionId=");
    // The test has to stop here when the link is missing: npos + 14 wraps round to 13, and the
    // next line would cut a meaningless piece of the page and use it as an order id.
    ASSERT_NE(named, std::string::npos) << shop;
    // "transactionId=" is 14 characters long and the id ends at the closing quote. With the name
    // at 100 and the quote at 118, the id starts at 114 and is 118 - 100 - 14 = 4 characters long.
    const std::string order = shop.substr(named + 14, shop.find('"', named) - named - 14);

    // A BankID page answered with a code too short to be any code.
    const std::string bankIdPage = service().world().openBankIdPage(kari.token, "91234567",
                                                                    service::OperatorWorld::BankIdStep::ForgottenPin);
    // The form names the page by its id and carries no session. Two rows answer the same page,
    // first with "123" and then with an empty code, so the first refusal must leave the page open
    // for the second to get its own reason.
    auto bankIdAnswer = [&](const std::string& code) {
        return page("pages/bankid/approve", "",
                    "id=" + bankIdPage + "&mobile=false&socialSecurityNumber=01019012480&bankIdCode=" + code);
    };

    // The share sheet's line for a file offered as it stands.
    auto sheetFor = [](plat::Bytes bytes) {
        // Only the bytes are given, no name or type, so the line shown has to be worked out from
        // the content and its length: four bytes give "JPEG picture, 4 bytes", two others just
        // "file, 2 bytes".
        plat::ui::ActivityItem file;
        file.data = std::move(bytes);
        return std::make_shared<plat::ui::ActivityViewController>(std::vector<plat::ui::ActivityItem>{file})->alertMessage();
    };

    // The limits sentence of the balance screen, as the profile carries it.
    auto limitsSentence = [&] {
        return kari.post("profile/getProfileInfoV03", plat::Json::object())["transactionViewDTO"].value("transferLimitText", "");
    };
    // The same asked for as the app asks, in the phone's languages (no header of the test's own).
    auto asTheAppAsks = [&](const std::string& path, plat::Json body) {
        // This way round does not use the test client, so the session token is put into the body
        // by hand; the body is taken by value, which leaves the caller's object as it was.
        body["tokenID"] = kari.token;
        // The request is built by the app's own function, so its language can only come from the
        // device languages chosen in SetUp. That is what these rows test beyond the ones that go
        // through the client.
        const auto result = plat::net::HttpClient::sendBlocking(
            Utils::createPostRequestForURLStringWithRawRequestBody(running->url(path), body.dump()),
            running->trustsOwnCertificate());
        return plat::readJsonObject(plat::toString(result.response.body)).value_or(plat::Json::object());
    };
    // A limit raise: the BankID page approved for it, then the limits asked for again.
    auto raiseLimits = [&] {
        const plat::Json opened = kari.post("utility/getBankIdURL", {{"devicePlatform", "iOS"},
                                                                      {"bankIdMobile", "false"},
                                                                      {"mobileNumber", kari.seal("91234567")},
                                                                      {"bankIdStep", "limitRaise"}});
        // A failed step is reported without ending the test, so the row still goes on to compare
        // the sentence.
        EXPECT_FALSE(kari.approveBankIdPage(opened.value("bankIdURL", "")).empty());
        EXPECT_EQ(kari.call("profile/fetchLimits", plat::Json::object()), 9000);
        // The sentence expected after the raise is the same as before it, so the text alone could
        // not tell whether the raise took place; the world is asked directly.
        EXPECT_TRUE(running->service.world().hasRaisedLimits("91234567"));
    };

    // The reason of the payment check of another app's request.
    auto inAppRefusal = [&](const char* serial, const char* amount) {
        // The amount is a string in øre: "5000001" is 50 000.01 kr, a single øre above the limit
        // of 50 000 kr, and "12900" is 129.00 kr, well below it, so that row can only be refused
        // for the shop itself.
        return kari.post("v1/payment/inapp/validate",
                         {{"merchantInfo", {{"serialNumber", serial}, {"appId", "appbutikken"},
                                            {"appIdentifier", "no.appbutikken.shop"}}},
                          {"transactionInfo", {{"amount", amount}, {"transactionSupportData", {{"orderId", "T1"}}}}}})
            ["responseInfo"].value("responseMessage", "");
    };

    // The answer to the re-activation's SMS code asked `asks` times on the phone, as its code
    // and its reason: the caps on codes are no freeze (2006), and say which cap and when.
    auto lastSmsCodeAsked = [&](test::OperatorClient& phone, int asks) {
        plat::Json reply;
        // Each answer overwrites the one before, so only the last is compared; with six asks, the
        // first five merely use up the allowance. At least one ask is needed for there to be an
        // answer to read.
        for (int ask = 0; ask < asks; ++ask)
            reply = phone.post("GENERATE_OTP_URL", {{"mobileNumber", phone.seal("91234567")}, {"profileReactivation", "true"}});
        // Code and reason are joined as "2008: ..." so that one expected text in the table pins
        // both.
        return std::to_string(test::OperatorClient::code(reply)) + ": " +
               reply["responseInfo"].value("responseMessage", "");
    };

    // The text is a function and not a string, so nothing is requested until the row's turn comes.
    // The expected words are a part of what is shown, not the whole of it, and may be the same in
    // both languages: an amount in a notice is "89,00" in either.
    struct Row {
        const char* what;
        std::function<std::string()> shown;
        const char* en;
        const char* nb;
    };
    // The order of the rows matters. Payment 7001 must be read as waiting before the next row pays
    // it, the payment past the week's sum is tried before the limits are raised, and the new phone
    // asks for its codes before Kari's own phone does, both for the same number.
    const Row rows[] = {
        {"a receipt waiting", [&] { return transaction("v1/payment/request/details", "7001")["result"]["transactionInfo"]
                                               .value("statusText", ""); },
         "Waiting for payment", "Venter på betaling"},
        {"a receipt paid",
         [&] {
             // The status is read again from the details after the approval, so the row checks the
             // receipt itself and not the approval's answer.
             approve("7001", "5001");
             return transaction("v1/payment/request/details", "7001")["result"]["transactionInfo"].value("statusText", "");
         },
         "Paid", "Betalt"},
        {"the card issuer's check failed",
         [&] {
             // The approval has to come first: it brings the payment to the issuer's check, which
             // the next call then reports as failed.
             approve("7002", "5003");  // the card whose issuer always checks
             return kari.post("v1/payment/p2b/authenticate", {{"transactionInfo", {{"tovanTransactionId", "7002"}}},
                                                              {"authenticationInfo", {{"3DSecureStatus", "false"}}}})
                 ["responseInfo"].value("responseMessage", "");
         },
         "The card issuer did not confirm the payment", "Kortutstederen bekreftet ikke betalingen"},
        {"the mini store's order", [&] { return transaction("v1/payment/request/details", order)["result"]["transactionInfo"]
                                                    .value("transactionText", ""); },
         "Minibutikken order ", "Minibutikken ordre "},
        {"the mini store's shop", [&] { return shop.substr(shop.find("<p>") + 3, shop.find("</p>") - shop.find("<p>") - 3); },
         "Socks, 3 pairs: kr 89.00", "Sokker, 3 par: kr 89,00"},
        {"the mini store's Buy", [&] { return shop.find(english ? ">Buy<" : ">Kjøp<") != std::string::npos ? "found" : shop; },
         "found", "found"},
        {"the mini store without a session",
         [&] {
             const std::string bare = page("pages/ministore?saleUnitId=204");
             // Both halves must hold: the invitation to open the shop in the app is there, and no
             // order link is. Otherwise the whole page is returned, so the failure message shows
             // what was served instead.
             return bare.find(english ? "Open the shop in Tovan to buy." : "Åpne butikken i Tovan for å kjøpe.") != std::string::npos &&
                            bare.find("transactionId=") == std::string::npos
                        ? "no order"
                        : bare;
         },
         "no order", "no order"},
        {"the mini store's hand-back",
         [&] { return page("pages/ministore/paid?transactionId=" + order); }, "The order is handed to Tovan.",
         "Bestillingen er sendt til Tovan."},
        {"the mini store's receipt", [&] { return page("pages/ministore/receipt?transactionId=" + order); },
         "Thank you for shopping with us.", "Takk for handelen."},
        {"a BankID code too short", [&] { return bankIdAnswer("123"); }, "The BankID code has 8 digits.",
         "BankID-koden har 8 siffer."},
        {"a BankID answer left empty", [&] { return bankIdAnswer(""); },
         "Enter both your national identity number and the BankID code.",
         "Skriv inn både fødselsnummeret og BankID-koden."},
        {"a card of a scheme the acquirer does not take",
         [&] { return page("pages/card/submit", "", "pspTransactionId=T9&cardNumber=378282246310005&expiry=12%2F29"); },
         "Only Visa and Mastercard cards can be registered.", "Bare Visa- og Mastercard-kort kan registreres."},
        {"the watch's duplicate message", [] { return L("Message already present"); },
         "This message is already in the list.", "Denne meldingen er allerede i listen."},
        {"an empty cache", [] { return KLV_Setting_ViewController::transformedValue(0); }, "   0 bytes", "   0 byte"},
        {"a shared picture", [&] { return sheetFor({0xFF, 0xD8, 0xFF, 0xE0}); },
         "JPEG picture, 4 bytes", "JPEG-bilde, 4 byte"},
        {"a shared file", [&] { return sheetFor({0x25, 0x50}); },
         "file, 2 bytes", "fil, 2 byte"},
        {"a section title in capitals", [] { return plat::uppercasedForLanguage(L("EXPENSES_YOU_ARE_PART_OF_TEXT")); },
         "EXPENSES YOU ARE PART OF", "UTLEGG DU ER MED PÅ"},
        {"an order above the in-app limit", [&] { return inAppRefusal("A205", "5000001"); },
         "The amount is above 50 000 kr", "Beløpet er over 50 000 kr"},
        {"a blocked shop", [&] { return inAppRefusal("B207", "12900"); }, "This merchant is blocked in Tovan",
         "Dette brukerstedet er sperret i Tovan"},
        {"the limits sentence", limitsSentence, "With BankID you can send up to 100 000 kroner a year.",
         "Med BankID kan du sende inntil 100 000 kroner i året."},
        {"the limits sentence as the app asks for it",
         [&] { return asTheAppAsks("profile/getProfileInfoV03", plat::Json::object())["transactionViewDTO"]
                   .value("transferLimitText", ""); },
         "With BankID you can send up to 100 000 kroner a year.", "Med BankID kan du sende inntil 100 000 kroner i året."},
        {"a payment past the week's sum, as the app sends it",
         [&] {
             // 600 kr is asked for while 500 kr may still be sent, so the payment is refused and
             // the reason names what is left. The sum is written with a comma in both languages.
             return asTheAppAsks("v1/payment/p2p/approve", {{"transactionAmount", "600"}, {"transactionText", "Takk"},
                                                            {"surchargeFee", "0.00"}, {"cardId", "5001"},
                                                            {"receiverMobileNumber", kari.seal("41234567")}})
                 ["responseInfo"].value("responseMessage", "");
         },
         "you can still send 500,00 kr", "du kan fortsatt sende 500,00 kr"},
        {"the limits sentence after a limit raise",
         [&] {
             raiseLimits();
             return limitsSentence();
         },
         "With BankID you can send up to 100 000 kroner a year.", "Med BankID kan du sende inntil 100 000 kroner i året."},
        {"a new phone's sixth SMS code in the hour, from the address of five",
         [&] {
             // A second device that connects but never logs in; its language is copied because
             // each client carries its own.
             test::OperatorClient newPhone(*running, "texts-new-phone");
             newPhone.language = kari.language;
             EXPECT_TRUE(newPhone.connect());
             return lastSmsCodeAsked(newPhone, 6);
         },
         "2008: Too many SMS codes for this number were asked for just now from phones (this one among them), so no "
         "code was sent. Nobody typed a wrong code: this is a limit on codes asked for. Ask for a new code in 60 minutes.",
         "2008: Det er bedt om for mange SMS-koder for dette nummeret akkurat nå fra telefoner (denne blant dem), så "
         "ingen kode ble sendt. Ingen har skrevet feil kode: dette er en grense for hvor mange koder det kan bes om. Be "
         "om en ny kode om 60 minutter."},
        {"her own phone's sixth SMS code in the hour, with BankID open to her",
         [&] { return lastSmsCodeAsked(kari, 6); },
         "2008: This phone has asked for as many SMS codes for this number as it may in an hour, so no code was sent. "
         "Ask for a new code in 60 minutes. BankID needs no SMS code: on the PIN screen, \"Forgot your PIN?\" lets you "
         "prove who you are with BankID.",
         "2008: Denne telefonen har bedt om så mange SMS-koder for dette nummeret som den kan på en time, så ingen kode "
         "ble sendt. Be om en ny kode om 60 minutter. BankID trenger ingen SMS-kode: på PIN-skjermen kan du bekrefte hvem "
         "du er med BankID under «Glemt PIN?»."},
        {"an in-app order of 0 kr", [] { return InterAppCommunicationManager::amountRefusalText("0"); },
         "The shop asks for 0,00 kr", "Butikken ber om 0,00 kr"},
        {"an in-app order above the app's ceiling", [] { return InterAppCommunicationManager::amountRefusalText("100000000"); },
         "at most 999 999,99 kr", "høyst 999 999,99 kr"},
        {"an amount in a notice", [] { return Utils::convertCurrencyToLocale(plat::Decimal::fromString("89.00")); },
         "89,00", "89,00"},
    };
    for (const Row& row : rows) {
        const std::string expected = english ? row.en : row.nb;
        // Called once and kept: many rows pay, raise limits or ask for codes, and calling again
        // for the failure message would do all that a second time.
        const std::string shown = row.shown();
        // A mismatch is reported with the row's name and the text shown, and the loop goes on, so
        // one run lists every wrong text.
        EXPECT_NE(shown.find(expected), std::string::npos) << row.what << ": " << shown;
    }
}

// "en" must be spelled exactly so, since SetUp takes any other value for Norwegian.
INSTANTIATE_TEST_SUITE_P(BothLanguages, TextsByLanguage, ::testing::Values("en", "nb"));

}  // namespace
}  // namespace tovan
