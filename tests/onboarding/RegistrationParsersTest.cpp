/*
 * Feeds literal answer bodies to the registration parsers and checks the status and the fields
 * each one leaves behind. The status readers are built anew for each call, so no row can inherit a
 * result from the one before; the other parsers stay alive after parsing because their values are
 * read from the parser or from the object it returns. Two statuses recur for poor input: 0 where
 * the body yields no code, and 8787 where the body or a member has a shape the parser cannot read.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "onboarding/GenerateOTPParser.h"
#include "onboarding/GetAccountCheckParser.h"
#include "onboarding/GetBankNameForAccountNumberParser.h"
#include "onboarding/GetBankNameParser.h"
#include "onboarding/ReactiveProfileParser.h"
#include "onboarding/UpdateBankDetailParser.h"
#include "onboarding/ValidateOTPParser.h"
#include "onboarding/ValidateSSNANDMobileNumberParser.h"

namespace tovan {
namespace {

using Body = std::optional<std::string>;

TEST(RegistrationParsers, StatusReaders) {
    struct Case {
        Body body;
        int64_t generate;  // GenerateOTPParser, GetAccountCheckParser: null code reads as 0
        int64_t validate;  // ValidateOTPParser, ReactiveProfileParser: null code cannot be read
    };
    // Text that is not JSON reads as 0, like an object without the member, while valid JSON of
    // another kind and an absent body give 8787. The text "<null>" is 0 in both columns; a JSON
    // null is the one row on which they part.
    const Case cases[] = {
        {R"({"errorCode": 9000})", 9000, 9000},
        {R"({"errorCode": "9000"})", 9000, 9000},
        {R"({"errorCode": "2006"})", 2006, 2006},
        {R"({"errorCode": null})", 0, 8787},
        {R"({"errorCode": "<null>"})", 0, 0},
        {R"({})", 0, 0},
        {"not json", 0, 0},
        {"[9000]", 8787, 8787},
        {std::nullopt, 8787, 8787},
        {R"({"errorCode": {"a": 1}})", 8787, 8787},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.value_or("<no body>"));
        EXPECT_EQ(GenerateOTPParser().parseJSONResponse(c.body), c.generate);
        EXPECT_EQ(GetAccountCheckParser().parseJSONResponse(c.body), c.generate);
        EXPECT_EQ(ValidateOTPParser().parseJSONResponse(c.body), c.validate);
        EXPECT_EQ(ReactiveProfileParser().parseJSONResponse(c.body), c.validate);
    }
}

TEST(RegistrationParsers, IdentityCheckAnswer) {
    ValidateSSNANDMobileNumberParser full;
    // The profile id arrives as the number 77 and is held as text; the null name becomes an empty
    // string and does not disturb the status.
    full.parseJSONResponse(R"({"errorCode": "9000", "firstName": "Ola", "lastName": null, "profileId": 77})");
    EXPECT_EQ(full.statusCode(), 9000);
    EXPECT_EQ(full.firstName(), "Ola");
    EXPECT_EQ(full.lastName(), "");
    EXPECT_EQ(full.profileId(), "77");

    // A member that cannot be read ends the reading; what came before it stays.
    ValidateSSNANDMobileNumberParser broken;
    // The array in lastName also replaces the 4011 that was already read, so the status alone
    // tells that the reading broke off.
    broken.parseJSONResponse(R"({"errorCode": 4011, "firstName": "Kari", "lastName": ["x"]})");
    EXPECT_EQ(broken.statusCode(), 8787);
    EXPECT_EQ(broken.firstName(), "Kari");
}

TEST(RegistrationParsers, BankNameAnswer) {
    struct Case {
        const char* body;
        int64_t status;
        // Whether an object comes back, which the status does not tell: the boolean isKLV ends in
        // 8787 yet still yields an object holding "B".
        bool present;
        const char* bank;
        bool klv;
        // The text "1" and the number 1 both mean true here, but the text "true" does not,
        // although isKLV takes "True".
        bool exists;
    };
    const Case cases[] = {
        {R"({"errorCode": 9000, "bankName": "Fjordbanken", "isKLV": "True", "checkBankAccountExists": "1"})", 9000, true,
         "Fjordbanken", true, true},
        {R"({"errorCode": 9000, "bankName": null, "isKLV": "false", "checkBankAccountExists": 1})", 9000, true, "", false, true},
        {R"({"errorCode": 9000, "checkBankAccountExists": "true"})", 9000, true, "", false, false},
        {R"({"errorCode": 9000, "bankName": "B", "isKLV": true})", 8787, true, "B", false, false},  // a flag must be text
        {"[]", 8787, false, "", false, false},
        {"plain text", 0, false, "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        GetBankNameForAccountNumberParser reader;
        auto result = reader.parseJSONResponse(std::string(c.body));
        EXPECT_EQ(reader.statusCode, c.status);
        // Fatal on a mismatch, so an object that is unexpectedly missing is not dereferenced
        // below.
        ASSERT_EQ(bool(result), c.present);
        if (!result) continue;
        EXPECT_EQ(result->bankName, c.bank);
        EXPECT_EQ(result->isKLVAccount, c.klv);
        EXPECT_EQ(result->isAccountExist, c.exists);
    }

    GetBankNameParser change;
    change.parseJSONResponse(std::string(R"({"errorCode": 9000, "bankName": "B"})"));
    // This parser holds its status as text, so the number 9000 is compared as "9000".
    EXPECT_EQ(change.statusCode, "9000");
    EXPECT_EQ(change.bankName, "B");
    EXPECT_FALSE(change._bankAccountNumber) << "a missing member stays absent";
}

TEST(RegistrationParsers, BankAccountAnswer) {
    UpdateBankDetailParser reader;
    EXPECT_EQ(reader.parseJSONResponse(std::string(R"({"errorCode": "9000", "terminalURL": "https://p/x", "pspTransactionId": null})")),
              9000);
    EXPECT_EQ(reader.strPspTransactUrlForPayment, "https://p/x");
    EXPECT_EQ(reader.strPspTransactionId, "");
    // A bare JSON string is not an object, so it gives 8787 even though it spells a good code.
    EXPECT_EQ(UpdateBankDetailParser().parseJSONResponse(std::string("\"9000\"")), 8787);
}

}  // namespace
}  // namespace tovan
