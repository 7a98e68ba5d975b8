/*
 * Tests how a transaction is filled from JSON and how its status is shown. The tag passed with a
 * reply selects the keys that are read; the details tests add decryption and also run against the
 * service and its ledger. Presentation combines category, type and status with the other person's
 * profile id and name and the receive limits, and gives an image, a text and a colour, or nothing.
 * The limits can be passed in or taken from the shared customer profile, and both ways are
 * compared.
 */
#include "p2p/P2pTransactionInfo.h"

#include "onboarding/CustomerProfile.h"

#include <gtest/gtest.h>

#include "core/crypto/UtilsCrypto.h"
#include "core/net/UtilsSession.h"
#include "people/P2pUser.h"
#include "tests/p2p/P2PFixture.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::ui::Color;
using Limits = P2pTransactionInfo::ReceiveLimits;

class P2pTransactionInfoTest : public test::TovanTest {};

// A tag is an object with one entry whose key and value are the same name, since the parser
// compares both.
plat::Json tag(const char* name) { return {{name, name}}; }

TEST_F(P2pTransactionInfoTest, RowFieldsLaterKeysWinAndNullNeverOverwrites) {
    P2pTransactionInfo t;
    t.strCategory = "kept";
    // Where a row has both message and lastMessage, or both time stamps, the "last" key wins.
    // Numbers are stored as text without reformatting: 300 becomes "300" and 150.5 becomes
    // "150.5".
    t.writeToObjectWithParams({{"category", nullptr},
                               {"type", 300},
                               {"transactionId", "R5"},
                               {"messageTimeStamp", "01.02.2026 10:00:00 AM"},
                               {"lastMessageTimeStamp", "02.02.2026 11:00:00 AM"},
                               {"message", "first"},
                               {"lastMessage", "last"},
                               {"transactionStatus", 5},
                               {"transactionAmount", 150.5},
                               {"isKLVAccount", true}},
                              nullptr);
    EXPECT_EQ(t.strCategory, "kept");
    EXPECT_EQ(t.strType, "300");
    EXPECT_EQ(t.strdateTime, "02.02.2026 11:00:00 AM");
    EXPECT_EQ(t.strMessage, "last");
    EXPECT_EQ(t.strTransactionStatus, "5");
    EXPECT_EQ(t.strTransactionAmount, "150.5");
    EXPECT_TRUE(t.isKLVAccount);
    EXPECT_EQ(t.strRequestId, "R5");  // a request row answers with its own id

    P2pTransactionInfo only;
    // The search tag reads the same row keys. With no lastMessage the plain message is used, and
    // type 200 leaves the request id empty, because the id is copied there for a request, type
    // 300.
    only.writeToObjectWithParams({{"message", "just this"}, {"type", "200"}, {"transactionId", "T1"}},
                                 tag("SearchTransaction"));
    EXPECT_EQ(only.strMessage, "just this");
    EXPECT_EQ(only.strRequestId, "");
}

TEST_F(P2pTransactionInfoTest, EachTagReadsOnlyItsOwnKeys) {
    // One reply holds keys meant for several answers, so each parse below also shows what it
    // leaves alone.
    const plat::Json reply = {{"surchargeFee", "2.50"},
                              {"transactionId", "row"},
                              {"tovanTransactionId", "T9"},
                              {"terminalURL", "https://acs/3ds"},
                              {"netsTransactionId", "N1"},
                              {"secureValidationRequired", "Y"},
                              {"cardType", "VISA"}};
    P2pTransactionInfo fee;
    fee.writeToObjectWithParams(reply, tag("surchargeFee"));
    EXPECT_EQ(fee.strTransactionFee, "2.50");
    EXPECT_EQ(fee.strTransactionId, "");

    P2pTransactionInfo approve;
    approve.writeToObjectWithParams(reply, tag("approvePayment"));
    // The approval takes T9 from tovanTransactionId and passes over transactionId, which holds
    // "row".
    EXPECT_EQ(approve.strTransactionId, "T9");
    EXPECT_EQ(approve.autheticateUrl, "https://acs/3ds");
    EXPECT_EQ(approve.netstransactionId, "N1");
    EXPECT_TRUE(approve.isAutheticateRequired);
    EXPECT_EQ(approve.strTransactionFee, "");

    // The reject answer changes nothing by itself: the caller marks the row once the code is 9000.
    P2pTransactionInfo reject;
    reject.strTransactionStatus = "5";
    reject.writeToObjectWithParams(reply, tag("rejectTransactionrequest"));
    EXPECT_EQ(reject.strTransactionStatus, "5");

    // A tag is recognised by key and value alike.
    P2pTransactionInfo odd;
    odd.writeToObjectWithParams(reply, {{"surchargeFee", "approvePayment"}});
    // The mismatched tag counts as no tag: the reply is read as a plain row, which takes
    // transactionId but no surchargeFee.
    EXPECT_EQ(odd.strTransactionFee, "");
    EXPECT_EQ(odd.strTransactionId, "row");
}

TEST_F(P2pTransactionInfoTest, SecureValidationFlagSpellings) {
    const std::vector<std::pair<plat::Json, bool>> cases = {
        {true, true}, {"true", true}, {"Y", true}, {"yes", true}, {1, true},
        {false, false}, {"false", false}, {"0", false}, {"N", false}, {"", false}};
    for (const auto& [value, expected] : cases) {
        SCOPED_TRACE(value.dump());
        P2pTransactionInfo t;
        // Starting from the opposite value makes the test fail if a value is skipped. An empty
        // text is such a value too: it sets the flag to false.
        t.isAutheticateRequired = !expected;
        t.writeToObjectWithParams({{"secureValidationRequired", value}}, tag("approvePayment"));
        EXPECT_EQ(t.isAutheticateRequired, expected);
    }
    P2pTransactionInfo absent;
    absent.isAutheticateRequired = true;
    // Null is no answer at all, so the flag stays true, unlike with the empty text above.
    absent.writeToObjectWithParams({{"tovanTransactionId", "T"}, {"secureValidationRequired", nullptr}},
                                   tag("approvePayment"));
    EXPECT_TRUE(absent.isAutheticateRequired);
}

// Masks never read past the text, whatever its length.
TEST_F(P2pTransactionInfoTest, MaskedCardNumbersOfEveryLength) {
    // The mask is "x." and the last four characters, or the whole text when it is shorter: 51234
    // gives x.1234 and 12 gives x.12. An empty text gets no prefix. The characters need not all be
    // digits, so a number that is already masked works too.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""}, {"7", "x.7"}, {"12", "x.12"}, {"123", "x.123"}, {"1234", "x.1234"}, {"51234", "x.1234"},
        {"4571123412341234", "x.1234"}, {"4571XXXXXXXX9876", "x.9876"}};
    for (const auto& [number, masked] : cases) EXPECT_EQ(P2pTransactionInfo::maskedCardNumber(number), masked) << number;
}

class P2pTransactionDetailTest : public test::P2PServiceTest {};

TEST_F(P2pTransactionDetailTest, DetailsDecryptCardAndAccount) {
    P2pTransactionInfo t;
    // Decryption comes before masking, so the four digits shown are those of the card, 5678, and
    // not the end of the encrypted text. The account number is decrypted but kept whole.
    t.writeToObjectWithParams({{"senderCardNumber", Utils::encryptData("4571123412345678")},
                               {"receiverAccountNumber", Utils::encryptData("12345678903")},
                               {"cardType", "VISA"},
                               {"surchargeFee", "1.00"}},
                              tag("TransactionDetail"));
    EXPECT_EQ(t.strCardNumber, "x.5678");
    EXPECT_EQ(t.strAccountNumber, "12345678903");
    EXPECT_EQ(t.strCardType, "VISA");
    EXPECT_EQ(t.strTransactionFee, "1.00");

    // An empty decrypted number stays empty; a text that does not decrypt is empty too.
    P2pTransactionInfo empty;
    empty.writeToObjectWithParams({{"senderCardNumber", Utils::encryptData("")}, {"receiverAccountNumber", "bad"}},
                                  tag("TransactionDetail"));
    EXPECT_EQ(empty.strCardNumber, "");
    EXPECT_EQ(empty.strAccountNumber, "");
}

// Against the service: a payment's details, and a request that can be rejected once.
TEST_F(P2pTransactionDetailTest, RejectMarksTheRowOnlyWhenTheServiceAgrees) {
    auto request = std::make_shared<P2pTransactionInfo>();
    request->strTransactionStatus = "5";
    auto reject = [&] {
        return run<std::shared_ptr<ResponseInfo>>([&](auto done) { request->rejectTransactionCompleteHandler("R1001", done); });
    };
    auto first = reject();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isSuccess());
    EXPECT_EQ(request->strTransactionStatus, "7");
    EXPECT_EQ(ledger().entry("R1001")->status, "7");

    // The first rejection set the local status to 7. Putting it back to 5, while the ledger stays
    // at 7, lets the refusal show that a failed call leaves the object as it was.
    request->strTransactionStatus = "5";
    auto second = reject();
    EXPECT_EQ(second->responseCode, "1024");
    EXPECT_EQ(request->strTransactionStatus, "5");
    // Checked after the refusal, so a call that fails must switch the network indicator off too.
    EXPECT_FALSE(plat::ui::Application::sharedApplication().networkActivityIndicatorVisible);
}

// The receipt shows the card the payment recorded, whichever card of hers it was.
TEST_F(P2pTransactionDetailTest, DetailOfAPaymentTheUserMade) {
    const std::string account = service().world().person(kIngrid)->bankAccountNumber;
    // The payment is put in the ledger directly, with a card number that is already masked;
    // masking it again gives x.0007.
    auto sent = ledger().sendMoney(me(), kIngrid, "250.00", "2.50", "Middag",
                                   {"5003", "5200XXXXXXXX0007", "MASTERCARD"}, "", "", account);
    ASSERT_TRUE(sent);
    auto t = std::make_shared<P2pTransactionInfo>();
    auto info = run<std::shared_ptr<ResponseInfo>>([&](auto done) { t->getTransactionDetailCompleteHandler(sent->id, done); });
    ASSERT_TRUE(info && info->isSuccess());
    EXPECT_EQ(t->strCardNumber, "x.0007");
    EXPECT_EQ(t->strCardType, "MASTERCARD");
    EXPECT_EQ(t->strAccountNumber, account);
    EXPECT_EQ(t->strTransactionFee, "2.50");
}

// The whole presentation table, in the order it is written.
TEST_F(P2pTransactionInfoTest, StatusPresentationTable) {
    const Color grey = Color::rgb255(109, 109, 114), teal = Color::rgb255(0, 114, 114),
                pink = Color::rgb255(224, 0, 118);
    struct Case {
        const char* category;
        const char* type;
        const char* status;
        const char* profileId;
        const char* image;  // nullptr: no status shown
        std::string text;
        Color color;
    };
    // For sent money with status 1 the profile id decides: "0" means the receiver has no profile
    // yet and gives pending, while 2001 gives delivered. With status 4 it changes the text for
    // sent money and hides the status for received money. Codes outside the known ones differ by
    // type: received money with 99 falls back to delivered, while requests with 4 or 10 show
    // nothing. Type 100 rows have no status.
    const std::vector<Case> cases = {
        {"Sent", "200", "1", "0", "pending", "PENDING_TEXT - RECEIVER_MUST_CREATE_PROFILE", grey},
        {"Sent", "200", "1", "2001", "delivered", "MONEY_SENT_TEXT", teal},
        {"Sent", "200", "2", "2001", "rejected", "REFUNDED_TEXT - MONEY_HAS_REFUNDED", pink},
        {"Sent", "200", "3", "0", "delivered", "MONEY_SENT_TEXT", teal},
        {"Sent", "200", "4", "0", "rejected", "REJECTED_TEXT - RECEIVER_DID_NOT_CREATE_PROFILE", pink},
        {"Sent", "200", "4", "2001", "rejected", "REJECTED_TEXT - MONEY_WILL_REFUNDED", pink},
        {"Sent", "200", "5", "2001", nullptr, "", {}},
        {"Sent", "300", "5", "2001", "pending", "PENDING_TEXT - RECEIVER_MUST_ACCEPT", grey},
        {"Sent", "300", "6", "2001", "delivered", "Ola ACCEPTED_TEXT", teal},
        {"Sent", "300", "7", "2001", "rejected", "Ola REQUEST_REJECTED_TEXT", pink},
        {"Sent", "300", "8", "2001", "rejected", "MONEY_REQUEST_FAILED", pink},
        {"Sent", "300", "9", "2001", "rejected", "MONEY_REQUEST_CANCELED", pink},
        {"Sent", "300", "4", "2001", nullptr, "", {}},
        {"Received", "300", "5", "2001", "pending", "PENDING_TEXT - PLEASE_ACCEPT", grey},
        {"Received", "300", "6", "2001", "delivered", "YOU_ACCEPTED_TEXT", teal},
        {"Received", "300", "7", "2001", "rejected", "YOU_REJECTED_TEXT", pink},
        {"Received", "300", "8", "2001", "rejected", "MONEY_REQUEST_FAILED", pink},
        {"Received", "300", "9", "2001", "rejected", "MONEY_REQUEST_CANCELED", pink},
        {"Received", "300", "10", "2001", nullptr, "", {}},
        {"Received", "200", "2", "2001", "rejected", "REFUNDED_TEXT - MONEY_HAS_REFUNDED", pink},
        {"Received", "200", "3", "2001", "delivered", "MONEY_SENT_TEXT", teal},
        {"Received", "200", "4", "0", nullptr, "", {}},
        {"Received", "200", "4", "2001", "rejected", "REFUNDED_TEXT - MONEY_HAS_REFUNDED", pink},
        {"Received", "200", "1", "2001", "delivered", "MONEY_SENT_TEXT", teal},
        {"Received", "200", "99", "2001", "delivered", "MONEY_SENT_TEXT", teal},
        // Anything but "Sent" exactly is received.
        {"sent", "300", "5", "2001", "pending", "PENDING_TEXT - PLEASE_ACCEPT", grey},
        {"Sent", "100", "3", "2001", nullptr, "", {}},
        {"Received", "100", "", "2001", nullptr, "", {}},
    };
    auto ola = std::make_shared<P2pUser>();
    ola->strUserName = "Ola Nordmann";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.category) + " " + c.type + " " + c.status + " " + c.profileId);
        ola->strProfileId = c.profileId;
        P2pTransactionInfo t;
        t.strCategory = c.category;
        t.strType = c.type;
        t.strTransactionStatus = c.status;
        t.strTransactionAmount = "100";
        // Default limits hold nothing back, which keeps received money with status 1 delivered
        // here; holding is covered by the limit test.
        auto shown = t.getTransactonStatusWithProfileId(*ola, Limits{});
        ASSERT_EQ(shown.has_value(), c.image != nullptr);
        // Both sides agree that no status is shown, and reading through an empty optional would be
        // undefined.
        if (!shown) continue;
        EXPECT_EQ(shown->statusImage, c.image);
        EXPECT_EQ(shown->transactionStatusMessage, c.text);
        EXPECT_EQ(shown->textColor, c.color);
    }
}

TEST_F(P2pTransactionInfoTest, NamesAndAccountsInTheTexts) {
    P2pTransactionInfo t;
    t.strCategory = "Sent";
    t.strType = "300";
    t.strTransactionStatus = "6";
    // The name is cut at its first space. "Ola Nordmann" gives Ola, while " Ola" gives an empty
    // name, just like "" and a missing name, and the text then begins with the separating space.
    const std::vector<std::pair<std::optional<std::string>, std::string>> names = {
        {"Ola Nordmann", "Ola ACCEPTED_TEXT"}, {"Ola", "Ola ACCEPTED_TEXT"}, {"", " ACCEPTED_TEXT"},
        {std::nullopt, " ACCEPTED_TEXT"}, {" Ola", " ACCEPTED_TEXT"}};
    for (const auto& [name, text] : names) {
        P2pUser person;
        person.strUserName = name;
        EXPECT_EQ(t.getTransactonStatusWithProfileId(person, {})->transactionStatusMessage, text);
    }
    P2pTransactionInfo received;
    received.strType = "200";
    received.strTransactionStatus = "3";
    // The category was left empty, which counts as received. This flag turns the text for status 3
    // from MONEY_SENT_TEXT into MONEY_RECEIVED.
    received.isKLVAccount = true;
    EXPECT_EQ(received.getTransactonStatusWithProfileId(P2pUser{}, {})->transactionStatusMessage, "MONEY_RECEIVED");
}

// Received money not yet confirmed with BankID is held when the year's received amount plus
// this amount is strictly above the limit.
TEST_F(P2pTransactionInfoTest, ReceivedMoneyAgainstTheBankIdLimit) {
    struct Case {
        bool confirmed;
        std::optional<std::string> yearly;
        std::string limit;
        std::string amount;
        bool held;
    };
    // 9000 + 1000 is exactly 10000 and passes; 9000 + 1000.50 is above it and is held. The long
    // number plus 0.01 needs exact decimal arithmetic, since a double would drop the 0.01. A
    // negative yearly amount leaves more room: -500 + 10400 is 9900. A missing yearly amount,
    // unlike "0", means that nothing is held.
    const std::vector<Case> cases = {
        {false, "9000", "10000", "1000", false},
        {false, "9000", "10000", "1000.50", true},
        {false, "9000", "10000", "999.99", false},
        {false, "9000.01", "10000", "1000", true},
        {true, "9000", "10000", "1000.50", false},
        {false, std::nullopt, "10000", "50000", false},  // profile not loaded yet
        {false, "0", "10000", "10000.000001", true},
        {false, "123456789012345678901234567890", "123456789012345678901234567890", "0.01", true},
        {false, "-500", "10000", "10400", false},
        {false, "9000", "", "5000", false},             // no limit: nothing is held
        {false, "9000", "ingen", "5000", false},
        {false, "9000", "10000", "", false},             // no amount
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yearly.value_or("none") + " + " + c.amount + " vs " + c.limit);
        // The optional keeps "not loaded" apart from zero. The yearly amount becomes a decimal
        // here, while the limit stays text and may therefore be empty or not a number.
        Limits limits{c.confirmed, c.yearly ? std::optional(plat::Decimal::fromString(*c.yearly)) : std::nullopt, c.limit};
        P2pTransactionInfo t;
        t.strCategory = "Received";
        t.strType = "200";
        // Received money with status 1 is delivered in the presentation table, so a pending image
        // here can come from nothing but the limit.
        t.strTransactionStatus = "1";
        t.strTransactionAmount = c.amount;
        auto shown = t.getTransactonStatusWithProfileId(P2pUser{}, limits);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->statusImage, c.held ? "pending" : "delivered");
        EXPECT_EQ(shown->transactionStatusMessage, c.held ? "MONEY_PENDING_LABEL_BANKID" : "MONEY_SENT_TEXT");

        // The logged-in profile's own values give the same answer.
        auto profile = CustomerProfile::customerProfileShareInstance();
        profile->isBankIDAuthenticated = limits.isBankIDAuthenticated;
        profile->yearlyReceiveAmount = limits.yearlyReceiveAmount;
        profile->receiverbankIDAmountLimit = limits.receiverbankIDAmountLimit;
        // Without limits as an argument the method reads them from the shared profile, so the
        // three values must be set first.
        auto fromProfile = t.getTransactonStatusWithProfileId(P2pUser{});
        ASSERT_TRUE(fromProfile);
        EXPECT_EQ(fromProfile->statusImage, shown->statusImage);
        // Resets the shared profile so that neither the next case nor another test inherits these
        // limits.
        profile->makeCustomerProfileobjectNilAfterlogout();
    }
}

}  // namespace
}  // namespace tovan
