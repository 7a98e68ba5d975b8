#include <gtest/gtest.h>

#include "core/crypto/UtilsCrypto.h"
#include "core/net/ProfileServiceAccess.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilityServiceAccess.h"
#include "core/net/UtilsSession.h"
#include "core/store/UtilsKeychain.h"
#include "platform/base/Device.h"
#include "service/world/OperatorWorld.h"
#include "tests/core/net/PinnedService.h"

namespace tovan {
namespace {

using Block = ConnectionUtility::CompletionBlock;

// {"k":"v",...} written by hand, so the table checks the writer rather than repeating it.
std::string obj(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out = "{";
    for (const auto& [k, v] : members) {
        if (out.size() > 1) out += ",";
        out += "\"" + k + "\":\"" + v + "\"";
    }
    return out + "}";
}

class ServiceCatalogueTest : public test::PinnedServiceTest {};

// Every request of the catalogue: its path and its exact body, and the encrypted members as
// the service reads them.
TEST_F(ServiceCatalogueTest, EveryRequestSendsItsExactBody) {
    ASSERT_NO_FATAL_FAILURE(openSession());
    const std::string T = Utils::getTokenID();
    const std::string dev = deviceVendorIdentifier();
    auto E = [](const std::string& text) { return Utils::encryptData(text); };
    Utils::setMobileNumberInKeychain("91234567");
    Utils::setInfoCardId("77");

    struct Row {
        const char* name;
        std::function<void(Block)> call;
        std::string path;
        std::string body;
        plat::Json decrypted;  // expected members the service decrypts; null: not checked
    };
    auto utility = [] { return std::make_shared<UtilityServiceAccess>(); };
    auto profile = [] { return std::make_shared<ProfileServiceAccess>(); };
    const std::vector<Row> rows = {
        {"token", [&](Block b) { utility()->requestTokenforDeviceIDWithEncryptionKeyApplicationVersionCompletionBlock("D", "K", "1.0", b); },
         "login/requestUnAuthenticatedToken", obj({{"deviceID", "D"}, {"encryptionKey", "K"}, {"applicationVersion", "1.0"}, {"deviceOS", "iOS"}}), nullptr},
        {"otp", [&](Block b) { utility()->generateOTPforTokenIDForMobileNumberIsForProfileReactivationCompletionBlock(T, E("91234567"), false, b); },
         "registration/generateOTP", obj({{"tokenID", T}, {"mobileNumber", E("91234567")}}), {{"mobileNumber", "91234567"}}},
        {"otp reactivation", [&](Block b) { utility()->generateOTPforTokenIDForMobileNumberIsForProfileReactivationCompletionBlock(T, E("91234567"), true, b); },
         "registration/generateOTP", obj({{"tokenID", T}, {"mobileNumber", E("91234567")}, {"profileReactivation", "true"}}), nullptr},
        {"validate otp", [&](Block b) { utility()->validateOTPforTokenIDWithOtpNumberMobileNumberCompletionBlock(T, E("123456"), E("91234567"), b); },
         "registration/validateOTP", obj({{"tokenID", T}, {"otpCode", E("123456")}, {"mobileNumber", E("91234567")}}),
         {{"otpCode", "123456"}, {"mobileNumber", "91234567"}}},
        {"configuration", [&](Block b) { utility()->getConfigParametersForTokenIDCompletionBlock(T, b); },
         "utility/getConfigParameters", obj({{"tokenID", T}, {"languageCode", "en"}}), nullptr},
        {"logout", [&](Block b) { utility()->logOutP2PForTokenIDCompletionBlock(T, b); }, "login/logoutP2PUser", obj({{"tokenID", T}}), nullptr},
        {"login", [&](Block b) {
             utility()->loginP2PForTokenIDWithPINNumberApplVersionDeviceIdEmailMobileNumberEncryptionKeyNotificationTokenIsForTermsWithTouchTokenCompletionBlock(
                 T, E("1234"), "1.0", "D", "kari@example.no", E("91234567"), "K", "N", false, std::nullopt, b); },
         "login/loginP2PUser",
         obj({{"tokenID", T}, {"pinNumber", E("1234")}, {"applicationVersion", "1.0"}, {"deviceID", "D"}, {"encryptionKey", "K"},
              {"deviceOS", "10.0.0"}, {"devicePlatform", "iOS"}, {"mobileNumber", E("91234567")}, {"notificationToken", "N"},
              {"languageCode", "en"}, {"touchToken", ""}, {"isLockScreenTokenRequired", "true"}}),
         {{"pinNumber", "1234"}, {"mobileNumber", "91234567"}, {"encryptionKey", nullptr}}},
        {"bankid url", [&](Block b) { utility()->getBankOrBankidMobileUrlCompletionBlock(true, BankIdStep::AccountChange, b); }, "utility/getBankIdURL",
         obj({{"tokenID", T}, {"mobileNumber", E("91234567")}, {"bankIdMobile", "true"}, {"devicePlatform", "iOS"}, {"bankIdStep", "accountChange"}}), {{"mobileNumber", "91234567"}}},
        {"validate bankid", [&](Block b) { utility()->validateBankIDURLForTokenIDResponseStatusMobileNumberCompletionBlock(T, "OK", "91234567", b); },
         "registration/validateBankID", obj({{"tokenID", T}, {"responseStatus", "OK"}, {"mobileNumber", E("91234567")}}), {{"mobileNumber", "91234567"}}},
        {"open", [&](Block b) { utility()->openChannelForDHACompletionBlock("D", b); }, "channel/openChannel", obj({{"deviceID", "D"}}), nullptr},
        {"finalize", [&](Block b) { utility()->finalizeTheChannelForDHASha512EncryptedStringWithCnonceCompletionBlock("D", "QQ==", "Tg==", b); },
         "channel/finalizeChannel", obj({{"deviceID", "D"}, {"publicKey", "QQ=="}, {"cNonce", "Tg=="}}), nullptr},
        {"info card", [&](Block b) { utility()->getActiveInfoCardDetailsForTokenIDWithInfoCardIdCompletionBlock(T, "ignored", b); },
         "login/getActiveInfoCardDetails", obj({{"tokenID", T}, {"infoCardId", "77"}}), nullptr},
        {"notification token", [&](Block b) { utility()->updateNotificationTokenWithCallBackBlock("abc/def", b); },
         "login/UpdateNotificationToken", obj({{"tokenID", T}, {"notificationToken", "abc/def"}, {"deviceID", dev}, {"languageCode", "en"}}), nullptr},
        {"ssn with a quote in the name", [&](Block b) { profile()->validateSSNAndMobileNumForTokenIDWithSSNMobileNumberFirstNameLastNameCompletionBlock(T, E("01019012345"), E("91234567"), "Kari \"K\"", "Nordmann\\Ås", b); },
         "registration/validateSSNAndMobileNumber",
         "{\"tokenID\":\"" + T + "\",\"socialSecurityNumber\":\"" + E("01019012345") + "\",\"mobileNumber\":\"" + E("91234567") +
             "\",\"firstName\":\"Kari \\\"K\\\"\",\"lastName\":\"Nordmann\\\\Ås\"}",
         {{"socialSecurityNumber", "01019012345"}, {"mobileNumber", "91234567"}}},
        {"activate", [&](Block b) { profile()->activateProfileForTokenIDWithEmailCompletionBlock(T, "kari@example.no", b); },
         "registration/activateProfile", obj({{"tokenID", T}, {"emailAddress", "kari@example.no"}, {"invoiceOpted", "X"}}), nullptr},
        {"search", [&](Block b) { profile()->searchP2PProfileForTokenIDWithSearchStringCompletionBlock(T, {"91234567", "41234567"}, b); },
         "profile/searchP2PProfile", "{\"tokenID\":\"" + T + "\",\"searchMobileNumbers\":[\"" + E("91234567") + "\",\"" + E("41234567") + "\"]}",
         {{"searchMobileNumbers", {"91234567", "41234567"}}}},
        {"search none", [&](Block b) { profile()->searchP2PProfileForTokenIDWithSearchStringCompletionBlock(T, {}, b); },
         "profile/searchP2PProfile", "{\"tokenID\":\"" + T + "\",\"searchMobileNumbers\":[]}", nullptr},
        {"photo", [&](Block b) { profile()->updateProfilePicWithBase64PhotoStringCompletionBlock("iVBO+/=", b); },
         "profile/UpdateP2PProfilePhoto", obj({{"tokenID", T}, {"profileImage", "iVBO+/="}}), nullptr},
        {"add pin", [&](Block b) { profile()->addPINForTokenIDWithNewPINCompletionBlock(T, E("1234"), b); }, "pin/addPIN",
         obj({{"tokenID", T}, {"pinNumber", E("1234")}}), {{"pinNumber", "1234"}}},
        {"update pin", [&](Block b) { profile()->updatePINForTokenIDWithNewPINWithOldPINCompletionBlock(T, E("5678"), E("1234"), b); }, "pin/updatePIN",
         obj({{"tokenID", T}, {"pinNumber", E("5678")}, {"oldPinNumber", E("1234")}}), {{"pinNumber", "5678"}, {"oldPinNumber", "1234"}}},
        {"validate pin", [&](Block b) { profile()->validatePINForTokenIDWithPINNumberMobileNumberCompletionBlock(T, E("1234"), E("91234567"), b); },
         "pin/validatePIN", obj({{"tokenID", T}, {"pinNumber", E("1234")}, {"mobileNumber", E("91234567")}}), nullptr},
        {"add account", [&](Block b) { profile()->addBankDetailsForTokenIDWithAccountNumberCompletionBlock(T, E("12345678903"), b); },
         "bankAccount/addBankAccount", obj({{"tokenID", T}, {"bankAccountNumber", E("12345678903")}}), {{"bankAccountNumber", "12345678903"}}},
        {"update account bankid", [&](Block b) { profile()->updateBankDetailsForTokenIDWithAccountNumberBankIDStatusCardIDMaskedCardNoCompletionBlock(T, E("1"), "Y", "5", "4571", b); },
         "bankAccount/updateBankAccount", obj({{"tokenID", T}, {"bankAccountNumber", E("1")}, {"isBankIdAuthenticated", "Y"}}), nullptr},
        {"update account card", [&](Block b) { profile()->updateBankDetailsForTokenIDWithAccountNumberBankIDStatusCardIDMaskedCardNoCompletionBlock(T, E("1"), "", "5", "4571XX", b); },
         "bankAccount/updateBankAccount", obj({{"tokenID", T}, {"bankAccountNumber", E("1")}, {"cardNumber", E("4571XX")}, {"cardId", "5"}}),
         {{"bankAccountNumber", "1"}, {"cardNumber", "4571XX"}}},
        {"register card", [&](Block b) { profile()->registerCreditCardForTokenIDWithTransationIdWithStatusWithUpdateCardIDCompletionBlock(T, "tx", "OK", false, "5", b); },
         "paymentCard/registerPaymentCard", obj({{"tokenID", T}, {"pspTransactionId", "tx"}, {"pspStatus", "OK"}}), nullptr},
        {"register card update", [&](Block b) { profile()->registerCreditCardForTokenIDWithTransationIdWithStatusWithUpdateCardIDCompletionBlock(T, "tx", "OK", true, "5", b); },
         "paymentCard/updatePaymentCard", obj({{"tokenID", T}, {"pspTransactionId", "tx"}, {"pspStatus", "OK"}, {"paymentCardDetailID", "5"}}), nullptr},
        {"profile", [&](Block b) { profile()->getProfileDetailOfuserTokenIdCompletionBlock(T, b); }, "profile/getProfileInfo", obj({{"tokenID", T}}), nullptr},
        {"delete profile", [&](Block b) { profile()->deleteProfileForTokenIdCompletionBlock(T, b); }, "profile/deleteP2PProfile", obj({{"tokenID", T}}), nullptr},
        {"delete incomplete", [&](Block b) { profile()->deleteIncompleteProfileForTokenIdCompletionBlock(T, b); }, "profile/deleteIncompleteP2PProfile", obj({{"tokenID", T}}), nullptr},
        {"bank name", [&](Block b) { profile()->getBankNameForTokenIdWithAccountNumberCompletionBlock(T, "12345678903", b); },
         "bankAccount/getBankName", obj({{"tokenID", T}, {"accountNumber", "12345678903"}}), nullptr},
        {"email add", [&](Block b) { profile()->updateEmialidOfuserTokenWithEmailToUpdateCompletionBlock(T, std::nullopt, false, b); },
         "registration/addEmailAndActivateProfile", obj({{"tokenID", T}, {"emailAddress", ""}}), nullptr},
        {"email update", [&](Block b) { profile()->updateEmialidOfuserTokenWithEmailToUpdateCompletionBlock(T, "a/b@c.no", true, b); },
         "profile/updateEmailAddress", obj({{"tokenID", T}, {"emailAddress", "a/b@c.no"}}), nullptr},
        {"balance", [&](Block b) { profile()->getBalanceDetailsForTokenIdCompletionBlock(T, b); }, "profile/getBalanceDetails", obj({{"tokenID", T}}), nullptr},
        {"reactivate card", [&](Block b) { profile()->reactiveProfileByCardForTokenIdMaskedCardNoMobileNumberCardIDNewPINCompletionBlock(T, E("4571"), E("91234567"), "5", E("1111"), b); },
         "reactivation/reactivateProfileByCard",
         obj({{"tokenID", T}, {"cardNumber", E("4571")}, {"mobileNumber", E("91234567")}, {"cardID", "5"}, {"newPinNumber", E("1111")}}),
         {{"cardNumber", "4571"}, {"mobileNumber", "91234567"}, {"newPinNumber", "1111"}}},
        {"update card", [&](Block b) { profile()->updatePaymentCardForTokenIDWithTransationIdWithStatusIsDefaultIsExpiredCardIDCompletionBlock(T, "tx", "OK", true, false, "5", b); },
         "paymentCard/updatePaymentCard",
         obj({{"tokenID", T}, {"pspTransactionId", "tx"}, {"pspStatus", "OK"}, {"paymentCardDetailID", "5"}, {"isDefault", "true"}, {"isExpired", "false"}}), nullptr},
        {"card info", [&](Block b) { profile()->getCardInfoForTokenIdMobileNumberCompletionBlock(T, E("91234567"), b); }, "reactivation/getCardInfo",
         obj({{"tokenID", T}, {"mobileNumber", E("91234567")}}), nullptr},
        {"validate card", [&](Block b) { profile()->validateCardForTokenIdMaskedCardNoMobileNumberCardIDCompletionBlock(T, E("4571"), E("91234567"), "5", b); },
         "reactivation/validateCard", obj({{"tokenID", T}, {"paymentCardNumber", E("4571")}, {"mobileNumber", E("91234567")}, {"paymentCardDetailID", "5"}}), nullptr},
        {"reactivate bankid", [&](Block b) { profile()->reactiveProfileByBankIDForTokenIdBankIDStatusMobileNumberNewPINCompletionBlock(T, "1", "91234567", "1111", b); },
         "reactivation/reactivateProfileByBankID",
         obj({{"tokenID", T}, {"bankIdStatus", "1"}, {"mobileNumber", E("91234567")}, {"newPinNumber", E("1111")}}),
         {{"mobileNumber", "91234567"}, {"newPinNumber", "1111"}}},
        {"psp", [&](Block b) { profile()->initializePSPForTokenIdCompletionBlock("other", b); }, "psp/initializePSP", obj({{"tokenID", T}}), nullptr},
        {"account exists", [&](Block b) { profile()->checkBankAccountExistForTokenIdBankAccountNumberCompletionBlock(T, "12345678903", b); },
         "bankAccount/checkBankAccountExists", obj({{"tokenID", T}, {"bankAccountNumber", E("12345678903")}}), {{"bankAccountNumber", "12345678903"}}},
        {"add card", [&](Block b) { profile()->addPaymentCardForTokenIDWithTransationIdWithStatusWithUpdateCardIDCompletionBlock(T, "tx", "OK", false, "5", b); },
         "paymentCard/addPaymentCard", obj({{"tokenID", T}, {"pspTransactionId", "tx"}, {"pspStatus", "OK"}}), nullptr},
        {"default card", [&](Block b) { profile()->makePaymentCardDefaultForTokenIdCardIdCompletionBlock(T, "5", b); },
         "paymentCard/makePaymentCardDefault", obj({{"tokenID", T}, {"paymentCardDetailID", "5"}}), nullptr},
        {"expiry alert", [&](Block b) { profile()->updateCardExpirationForTokenIdCardExpirationAlertRequiredCompletionBlock(T, false, b); },
         "paymentCard/updateCardExpirationAlert", obj({{"tokenID", T}, {"isCardExpirationAlertRequired", "false"}}), nullptr},
        {"payment sources", [&](Block b) { profile()->getPaymentSourcesForTokenIdCompletionBlock(T, b); }, "paymentCard/getAllPaymentSources", obj({{"tokenID", T}}), nullptr},
        {"bank name for account", [&](Block b) { profile()->getBankNameForAccountNumberWithTokenIdWithAccountNumberWithAccountExistStatusCompletionBlock(T, E("12345678903"), true, b); },
         "bankAccount/getBankNameForAccount", obj({{"tokenID", T}, {"accountNumber", E("12345678903")}, {"checkBankAccountExists", "true"}}),
         {{"accountNumber", "12345678903"}}},
        {"user detail", [&](Block b) { profile()->getUserDetail(b); }, "profile/getProfileInfoV03", obj({{"tokenID", T}, {"isImageNotRequired", "Y"}}), nullptr},
        {"limits", [&](Block b) { profile()->getUserLimitsDetail(b); }, "profile/fetchLimits", obj({{"tokenID", T}}), nullptr},
        {"delete from app", [&](Block b) { profile()->deleteProfileFromApplication(b); }, "profile/deleteP2PProfile", obj({{"tokenID", T}}), nullptr},
        {"logout from app", [&](Block b) { profile()->logOutFromTovanApplication(b); }, "login/logoutP2PUser", obj({{"tokenID", T}}), nullptr},
        {"mail", [&](Block b) { profile()->updateMailIdWithBlock("kari@example.no", b); }, "profile/updateEmailAddress",
         obj({{"tokenID", T}, {"emailAddress", "kari@example.no"}}), nullptr},
        {"delete card", [&](Block b) { profile()->deletePaymentCardIdCompletionBlock("", b); }, "paymentCard/deletePaymentCard",
         obj({{"tokenID", T}, {"paymentCardDetailID", ""}}), nullptr},
        {"update card writer", [&](Block b) { profile()->updatePaymentCardTransationIdWithStatusWithCardIdWithBlock("", "", "5", false, true, b); },
         "paymentCard/updatePaymentCard",
         obj({{"tokenID", T}, {"pspTransactionId", ""}, {"pspStatus", ""}, {"paymentCardDetailID", "5"}, {"isDefault", "false"}, {"isExpired", "true"}}), nullptr},
        {"add more card", [&](Block b) { profile()->addMorePaymentCardForPaymentWithBlock(std::nullopt, b); }, "paymentCard/addPaymentCard",
         obj({{"tokenID", T}, {"pspTransactionId", ""}, {"pspStatus", "OK"}}), nullptr},
        {"alias", [&](Block b) { profile()->updateCardAliasNameForCardIdWithDefaultStatusWithBlock("Bruk", "5", true, b); }, "v1/paymentCard/updateAlias",
         obj({{"tokenID", T}, {"paymentCardDetailID", "5"}, {"cardAliasName", "Bruk"}, {"isDefault", "true"}}), nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        service().clearRequestLog();
        std::optional<std::string> answer;
        row.call([&](const auto& response, const auto& body, const auto& error) { answer = body.value_or("<none>"); });
        ASSERT_TRUE(test::runMainUntil([&] { return answer.has_value(); }));
        // Only the requests: the service's own entries (the SMS and BankID codes it "sends") stay out.
        auto log = service().requestLog();
        std::erase_if(log, [](const auto& entry) { return entry.method == "SMS" || entry.method == "BANKID"; });
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].basePath, service::kP2PBasePath);
        EXPECT_EQ(log[0].path, row.path);
        EXPECT_EQ(log[0].body, row.body);
        EXPECT_EQ(log[0].header("Content-Length"), std::to_string(row.body.size()));
        if (!row.decrypted.is_null()) {
            // The log masks secrets; the world reads the fields in clear.
            const plat::Json clear = service().world().decryptedFields(log[0]);
            for (const auto& [key, value] : row.decrypted.items()) {
                if (value.is_null()) {
                    EXPECT_TRUE(log[0].decrypted.contains(key)) << key;
                } else {
                    EXPECT_EQ(clear[key], value) << key;
                }
            }
        }
    }
}

TEST_F(ServiceCatalogueTest, LoginTemplatesFollowTheTermsAndBankIdFlags) {
    auto send = [&](bool terms) {
        service().clearRequestLog();
        bool done = false;
        std::make_shared<UtilityServiceAccess>()
            ->loginP2PForTokenIDWithPINNumberApplVersionDeviceIdEmailMobileNumberEncryptionKeyNotificationTokenIsForTermsWithTouchTokenCompletionBlock(
                "T", "P", "1.0", "D", "e", "M", "K", "N", terms, "touch", [&](const auto&, const auto&, const auto&) { done = true; });
        EXPECT_TRUE(test::runMainUntil([&] { return done; }));
        std::vector<std::string> keys;
        const plat::Json body = plat::Json::parse(service().requestLog().at(0).body);
        for (const auto& [k, v] : body.items()) keys.push_back(k);
        return keys;
    };
    using K = std::vector<std::string>;
    Utils::setBankidAuthReqFor1026(true);
    Utils::setBankIDStatus(2);
    EXPECT_EQ(send(false), (K{"tokenID", "pinNumber", "applicationVersion", "deviceID", "encryptionKey", "deviceOS",
                              "devicePlatform", "mobileNumber", "notificationToken", "forcedBankIDAuthenticated",
                              "languageCode", "touchToken", "isLockScreenTokenRequired"}));
    EXPECT_FALSE(Utils::getBankidAuthReqFor1026());
    EXPECT_EQ(send(false), (K{"tokenID", "pinNumber", "applicationVersion", "deviceID", "encryptionKey", "deviceOS",
                              "devicePlatform", "mobileNumber", "notificationToken", "languageCode", "touchToken",
                              "isLockScreenTokenRequired"}));
    EXPECT_EQ(send(true), (K{"tokenID", "pinNumber", "applicationVersion", "deviceID", "encryptionKey", "deviceOS",
                             "devicePlatform", "mobileNumber", "notificationToken", "isTermsConditionsAccepted",
                             "languageCode", "forcedBankIDAuthenticated", "touchToken", "isLockScreenTokenRequired"}));
    Utils::setBankIDStatus(0);
    EXPECT_EQ(send(true), (K{"tokenID", "pinNumber", "deviceID", "encryptionKey", "deviceOS", "devicePlatform",
                             "mobileNumber", "notificationToken", "isTermsConditionsAccepted", "languageCode",
                             "applicationVersion", "touchToken", "isLockScreenTokenRequired"}));
}

TEST_F(ServiceCatalogueTest, NotificationTokenWithoutRequestTokenSendsNothing) {
    bool called = false;
    std::make_shared<UtilityServiceAccess>()->updateNotificationTokenWithCallBackBlock(
        "abc", [&](const auto&, const auto&, const auto&) { called = true; });
    plat::RunLoop::main().drain();
    EXPECT_FALSE(called);
    EXPECT_EQ(service().requestCount(), 0u);
}

}  // namespace
}  // namespace tovan
