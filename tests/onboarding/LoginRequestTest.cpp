/*
 * Checks both ends of a PIN login: how the answers to a login and to a PIN update are read, and
 * what the login request sends. The parser tests feed JSON text straight in and need no service.
 * The form test sets shared flags through Utils, sends a login through UtilityServiceAccess and
 * reads the body back from the pinned service's log. Those flags outlive a case, so they have to
 * be set again before the next call.
 */
#include <gtest/gtest.h>

#include "core/net/UtilityServiceAccess.h"
#include "core/net/UtilsSession.h"
#include "onboarding/LoginP2PUserParser.h"
#include "onboarding/UpdatePINParser.h"
#include "tests/core/net/PinnedService.h"

namespace tovan::test {
namespace {

// An answer of the wrong shape gives 8787, but text that is not JSON gives 0, as if it were an
// object without keys. Flags have to be text: "TRUE" sets isNewDevice, while the JSON boolean true
// makes the whole answer 8787.
TEST(LoginP2PUserParserTest, ReadsTheAnswerAndRefusesFlagsThatAreNotText) {
    struct Case {
        const char* name;
        std::optional<std::string> body;
        int64_t code;
        bool isNewDevice;
        std::string token;
    };
    // A bad flag does not wipe what was read: in the boolean case the code is 8787 and the token
    // is still "t", so a token alone does not prove success.
    const Case cases[] = {
        {"success", R"({"errorCode":"9000","tokenID":"t","isNewDevice":"TRUE"})", 9000, true, "t"},
        {"numeric code, null token", R"({"errorCode":4041,"tokenID":null,"isNewDevice":"false"})", 4041, false, ""},
        {"token <null>", R"({"errorCode":9000,"tokenID":"<null>"})", 9000, false, ""},
        {"flag as a boolean", R"({"errorCode":9000,"tokenID":"t","isNewDevice":true})", 8787, false, "t"},
        {"terms flag as an object", R"({"errorCode":9000,"termsUpdated":{}})", 8787, false, ""},
        {"not JSON", "<html>", 0, false, ""},
        {"not an object", "[1]", 8787, false, ""},
        {"no body", std::nullopt, 8787, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoginP2PUserParser reply;
        EXPECT_EQ(reply.parseJSONResponse(c.body), c.code);
        EXPECT_EQ(reply.statusCode, c.code);
        EXPECT_EQ(reply.isNewDevice, c.isNewDevice);
        EXPECT_EQ(reply.authorisedTokenID, c.token);
    }
    // Null becomes an empty string, the number 12 becomes the text "12", and an absent key leaves
    // its field empty.
    LoginP2PUserParser full;
    full.parseJSONResponse(R"({"errorCode":9000,"infoCardId":null,"tovanAnonymousId":12,"lockScreenToken":"x"})");
    EXPECT_EQ(full.infoCardId, "");
    EXPECT_EQ(full.tovanAnonymousId, "12");
    EXPECT_EQ(full.lockScreenToken, "x");
    EXPECT_EQ(full.touchIdRefreshToken, "");

    EXPECT_EQ(UpdatePINParser().parseJSONResponse(R"({"errorCode":"4042"})"), 4042);
    EXPECT_EQ(UpdatePINParser().parseJSONResponse(R"({"errorCode":[]})"), 8787);
}

class LoginFormTest : public PinnedServiceTest {};

// The form follows the terms flag, the BankID-after-1026 flag and the BankID status; only
// form A clears the 1026 flag.
TEST_F(LoginFormTest, FourFormsWithTheirKeyOrder) {
    using Keys = std::vector<std::string>;
    struct Case {
        const char* form;
        bool terms;
        bool after1026;
        int64_t bankIdStatus;
        Keys keys;
        bool flagAfter;
    };
    // Status 3 alone does not bring in forcedBankIDAuthenticated: D has the status without the
    // 1026 flag, and the key is absent. The email argument has no key in any of the four lists.
    const Case cases[] = {
        {"A", false, true, 3,
         {"tokenID", "pinNumber", "applicationVersion", "deviceID", "encryptionKey", "deviceOS", "devicePlatform",
          "mobileNumber", "notificationToken", "forcedBankIDAuthenticated", "languageCode", "touchToken",
          "isLockScreenTokenRequired"},
         false},
        {"B", true, true, 3,
         {"tokenID", "pinNumber", "applicationVersion", "deviceID", "encryptionKey", "deviceOS", "devicePlatform",
          "mobileNumber", "notificationToken", "isTermsConditionsAccepted", "languageCode",
          "forcedBankIDAuthenticated", "touchToken", "isLockScreenTokenRequired"},
         true},
        {"C", true, false, 0,
         {"tokenID", "pinNumber", "deviceID", "encryptionKey", "deviceOS", "devicePlatform", "mobileNumber",
          "notificationToken", "isTermsConditionsAccepted", "languageCode", "applicationVersion", "touchToken",
          "isLockScreenTokenRequired"},
         false},
        {"D", false, false, 3,
         {"tokenID", "pinNumber", "applicationVersion", "deviceID", "encryptionKey", "deviceOS", "devicePlatform",
          "mobileNumber", "notificationToken", "languageCode", "touchToken", "isLockScreenTokenRequired"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        service().clearRequestLog();
        Utils::setBankidAuthReqFor1026(c.after1026);
        Utils::setBankIDStatus(c.bankIdStatus);
        bool done = false;
        std::make_shared<UtilityServiceAccess>()
            ->loginP2PForTokenIDWithPINNumberApplVersionDeviceIdEmailMobileNumberEncryptionKeyNotificationTokenIsForTermsWithTouchTokenCompletionBlock(
                "T", "P", "1.0", "D", "e@x.no", "M", "K", "N", c.terms, std::nullopt,
                [&done](const auto&, const auto&, const auto&) { done = true; });
        // Checked before the wait, so form A must have cleared the flag by the time the call
        // returns, not when the reply arrives.
        EXPECT_EQ(Utils::getBankidAuthReqFor1026(), c.flagAfter);
        waitFor([&done] { return done; });
        const auto log = service().requestLog();
        ASSERT_EQ(log.size(), 1u);
        const auto body = plat::Json::parse(log[0].body);
        Keys keys;
        // Keys are collected in the order of the body, so a form with the right keys in another
        // order fails the comparison below.
        for (auto& [key, value] : body.items()) {
            keys.push_back(key);
            EXPECT_TRUE(value.is_string()) << key;
        }
        EXPECT_EQ(keys, c.keys);
        // The touch token was passed as nullopt; it goes out as an empty string and its key stays
        // in the form.
        EXPECT_EQ(body["touchToken"], "");
        EXPECT_EQ(body["isLockScreenTokenRequired"], "true");
        if (body.contains("forcedBankIDAuthenticated")) {
            EXPECT_EQ(body["forcedBankIDAuthenticated"], "3");
        }
    }
}

}  // namespace
}  // namespace tovan::test
