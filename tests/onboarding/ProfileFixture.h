/*
 * Gives tests of the profile reader a complete JSON answer and a record of what the profile
 * singleton reports back. SetUp installs the payload key and then hooks a recording block to the
 * singleton; card() and fullAnswer() build answers in which some members are encrypted under that
 * key, and read() feeds an answer to the parser as text. A test then checks the fields of the
 * profile and the recorded calls. Because the builders encrypt while they run, they belong inside
 * a running test and not in static data.
 */
#pragma once
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/UtilsSession.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/Types.h"
#include "tests/support/TovanTest.h"

namespace tovan::test {

// What a profile operation's block was called with.
struct BlockCall {
    // Tells whether the std::any held a value. The value itself is dropped, so a test that has to
    // look inside a result needs another record.
    bool hasResult;
    int64_t code;
    int64_t tag;
};

// A fresh process with a payload key in place, so that answers can carry encrypted members,
// and the profile singleton with a block that records its calls.
class ProfileReaderTest : public TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        // 32 equal bytes, handed over as Base64 text. The key has to be set before the first
        // encrypted() call, since the numbers in an answer are encrypted with whatever key is
        // current at that moment.
        Utils::setRandomKey(GZOEncodeDecode::encodeByBase64(plat::Bytes(32, 0x5A)));
        profile = CustomerProfile::customerProfileShareInstance();
        // The block captures the fixture through this, so it may be called only while the test
        // object lives.
        profile->setBlockWebserviceCallback([this](const std::any& result, int64_t code, int64_t tag) {
            calls.push_back({result.has_value(), code, tag});
        });
    }

    // Uses the current payload key: text encrypted before a change of key does not match the key
    // in use afterwards.
    static std::string encrypted(const std::string& text) { return Utils::encryptData(text); }

    // One entry of paymentCardInfoList. The number is encrypted, the other members are plain, and
    // flags are the words "true" and "false" rather than JSON booleans. The id also goes into the
    // alias, so card "5001" is named "Kort 5001".
    static plat::Json card(const std::string& id, const std::string& number, bool isDefault, bool isExpired,
                           const std::string& type = "VISA") {
        return {{"paymentCardNumber", encrypted(number)},
                {"cardAliasName", "Kort " + id},
                {"paymentCardType", type},
                {"paymentCardExpiryMonth", "08"},
                {"paymentCardExpiryYear", "29"},
                {"paymentCardDetailID", id},
                {"paymentCardCVV", "123"},
                {"isExpired", isExpired ? "true" : "false"},
                {"isDeleted", "false"},
                {"isActive", "true"},
                {"isDefault", isDefault ? "true" : "false"}};
    }

    // A complete profile answer with status 9000, as the service sends it.
    static plat::Json fullAnswer() {
        // Counts, amounts and flags are all strings. The figures sit just inside their limits:
        // 4500 of 5000 sent this week leaves 500, 24000 of 25000 this year leaves 1000, and 9 of
        // 10 daily transfers and 4 of 5 daily requests leave one each. The separate
        // paymentCardInfo repeats card 5001, the default card of the list, so a change to one
        // needs the same change in the other.
        return {{"errorCode", "9000"},
                {"userLoyaltyCount", "3"},
                {"profilePhotoId", "42"},
                {"profilePhotoUpdatedDate", "14.12.2026 10:00:00"},
                {"firstName", "Kari"},
                {"lastName", "Nordmann"},
                {"mobileNumber", encrypted("91234567")},
                {"emailAddress", "kari@example.no"},
                {"bankAccountNumber", encrypted("12345678903")},
                {"balanceAmount", "1250.00"},
                {"invoiceOpted", "N"},
                {"totalAvailableLimit", "500.00"},
                {"bankAccountStatus", "100"},
                {"dailyRequestPaymentCountLimit", "5"},
                {"weeklyRequestPaymentCountLimit", "20"},
                {"dailyRequestPaymentCount", "4"},
                {"weeklyRequestPaymentCount", "10"},
                {"isCardExpirationAlertRequired", "true"},
                {"isBankIdAuthenticated", "false"},
                {"paymentCardInfoList",
                 plat::Json::array({card("5001", "4571XXXXXXXX1234", true, false),
                                    card("5002", "5413XXXXXXXX0005", false, true, "MASTERCARD")})},
                {"receiverbankIDAmountLimit", "100000.00"},
                {"senderbankIDAmountLimit", "25000.00"},
                {"dailySentTransactionCount", "9"},
                {"weeklySentTransactionCount", "20"},
                {"currentYear", "2026"},
                {"defaultPaymentSourceDetails", "CARD"},
                {"paymentCardInfo",
                 {{"paymentCardNumber", encrypted("4571XXXXXXXX1234")},
                  {"paymentCardExpiryYear", "29"},
                  {"paymentCardExpiryMonth", "08"},
                  {"paymentCardCVV", "123"},
                  {"paymentCardType", "VISA"},
                  {"paymentCardStatus", "100"},
                  {"paymentCardDetailID", "5001"}}},
                {"transactionViewDTO",
                 {{"forcedBankIDAuthenticationRequired", "false"},
                  {"maxReceivedAmountWithBankId", "100000.00"},
                  {"maxReceivedAmountWithoutBankId", "25000.00"},
                  {"maxSentAmountWithBankId", "100000.00"},
                  {"maxSentAmountWithoutBankId", "25000.00"},
                  {"sentYearlyAmount", "24000.00"},
                  {"receivedYearlyAmount", "3150.50"},
                  {"sentWeeklyAmount", "4500"},
                  {"yearlyReceivedAmountLimit", "25000.00"},
                  {"weeklySentAmountLimit", "5000"},
                  {"yearlySentAmountLimit", "25000.00"},
                  {"transferLimitText", "Inntil 100 000 kroner i året."},
                  {"dailySentTransactionCountLimit", "10"},
                  {"weeklySentTransactionCountLimit", "25"}}},
                {"maximumNumberOfCard", "5"}};
    }

    // The answer is turned into text first, so the parser starts from a string and not from a
    // ready JSON tree.
    void read(const plat::Json& answer) { profile->parserObjectForCustomerProfile(answer.dump()); }

    std::shared_ptr<CustomerProfile> profile;
    std::vector<BlockCall> calls;
};

}  // namespace tovan::test
