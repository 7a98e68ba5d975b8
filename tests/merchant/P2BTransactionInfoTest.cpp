/*
 * Checks how P2BTransactionInfo turns service replies into the texts, numbers and dates it holds,
 * and how a status number becomes colours and images. Replies go through writeToObjectWithParams,
 * whose second argument picks the mapping: null or an unfamiliar tag reads the full reply, while
 * the approve and authenticate tags read a few members and leave the rest alone. Several tests
 * send a second reply to the same object, or seed a field first, to show what is kept and what is
 * cleared. The encrypted card and account fields depend on the session key that SetUp makes before
 * each test.
 */
#include <gtest/gtest.h>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/UtilsSession.h"
#include "merchant/P2BTransactionInfo.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using plat::Json;
using plat::ui::Color;

class P2BTransactionInfoTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        // The tests encrypt their own card and account numbers, and the mapping decrypts them with
        // the same session state, so a key must exist first. If none comes out, the ASSERT fails
        // SetUp and the test body does not run, which is clearer than card rows failing later.
        Utils::setSHA512EncryptedKey(GZOEncodeDecode::encodeByBase64(plat::Bytes(32, 7)));
        ASSERT_FALSE(Utils::generateEncryptionKey().empty());
    }
    // Maps one reply into a fresh transaction, so nothing carries over between cases. Leaving out
    // params selects the full mapping.
    static P2BTransactionInfo filled(const Json& json, const Json& params = nullptr) {
        P2BTransactionInfo transaction;
        transaction.writeToObjectWithParams(json, params);
        return transaction;
    }
};

TEST_F(P2BTransactionInfoTest, AmountsFromOereAreExactKroner) {
    // Øre may come as a number or as text, and the result has two decimals with the sign in front:
    // 1 gives 0.01 and -250 gives -2.50. In the last row the kroner part is 9007199254740993,
    // which is 2^53 + 1, so a conversion through double would change the amount.
    const std::pair<Json, std::string> cases[] = {
        {5000, "50.00"}, {1, "0.01"}, {"12345", "123.45"}, {0, "0.00"}, {-250, "-2.50"},
        // Beyond the integers a double holds exactly.
        {"900719925474099312", "9007199254740993.12"},
    };
    for (const auto& [amount, kroner] : cases) {
        EXPECT_EQ(filled({{"amount", amount}}).amount, kroner) << amount;
    }
    // A log entry shows its amount for display.
    auto transaction = filled({{"transactionLogHistory",
                                {{{"amount", 12345}, {"tovanTransactionId", 77}, {"tovanTransactionStatus", "10"},
                                  {"transactionTimeStamp", "30.12.2019 14:05:09:123"}},
                                 "not an entry",
                                 {{"amount", "100"}}}}});
    // The text between the two objects is skipped without leaving a gap, so the third element of
    // the list ends up at index 1.
    ASSERT_EQ(transaction.transactionLogHistory.size(), 2u);
    // Log entries use a decimal comma, while the transaction's own amount above keeps the point.
    EXPECT_EQ(transaction.transactionLogHistory[0].amount, "123,45");
    EXPECT_EQ(transaction.transactionLogHistory[0].tovanTransactionId, "77");
    EXPECT_EQ(transaction.transactionLogHistory[0].enumTransactionStatus, 10);
    // A log entry keeps the date alone, whereas the transaction's own time stamp also shows hours
    // and minutes.
    EXPECT_EQ(transaction.transactionLogHistory[0].dateTime, "30.12.2019");
    EXPECT_EQ(transaction.transactionLogHistory[1].amount, "1,00");
    EXPECT_EQ(transaction.transactionLogHistory[1].dateTime, "");
}

TEST_F(P2BTransactionInfoTest, DatesAndMonthGroups) {
    // 30 December 2019 lies in the first week of 2020: the group is still the calendar year's.
    auto transaction = filled({{"transactionTimeStamp", "30.12.2019 14:05:09:123"},
                               {"checkOutTime", "02.01.2020 08:00:00:000"}});
    EXPECT_EQ(transaction.transactionTimeStamp, "30.12.2019 - 14:05");
    // A week-based year in the date pattern would label this day December 2020.
    EXPECT_EQ(transaction.transactionMonth, "December 2019");
    EXPECT_TRUE(transaction.transactionDate);
    EXPECT_EQ(transaction.checkOutTime, "02.01.2020 - 08:00");
    EXPECT_EQ(transaction.duePaymentMonth, "December 2019") << "no due date: the transaction's month";

    // This reply has no transaction time, so the object still holds the December one; the due date
    // must now win over it for the payment month.
    transaction.writeToObjectWithParams({{"dueDate", "15.01.2020 23:59:59:000"}}, nullptr);
    EXPECT_EQ(transaction.dueDate, "15.01.2020 - 23:59");
    EXPECT_EQ(transaction.duePaymentMonth, "January 2020");
    EXPECT_TRUE(transaction.dueDateFromServer);

    // A time that does not read keeps its text and gets neither date nor group.
    auto unreadable = filled({{"transactionTimeStamp", "2019-12-30T14:05:09Z"}, {"dueDate", 12}});
    // Text in another format is shown as it came, but the date stays unset and the month empty, so
    // code that groups or sorts must cope with both. A dueDate that is a number gives no date
    // either.
    EXPECT_EQ(unreadable.transactionTimeStamp, "2019-12-30T14:05:09Z");
    EXPECT_FALSE(unreadable.transactionDate);
    EXPECT_EQ(unreadable.transactionMonth, "");
    EXPECT_FALSE(unreadable.dueDateFromServer);
}

TEST_F(P2BTransactionInfoTest, CardAndAccountAreDecryptedAndTheCardMasked) {
    struct Case {
        const char* name;
        Json value;
        std::string shown;
    };
    // The mask is "x.xx" plus the last two digits, so 1234567812344321 shows as x.xx21. Text of
    // three characters is not shortened, and four is the shortest length here that is. The last
    // three rows bring no readable card and must leave the earlier value.
    const Case cases[] = {
        {"sixteen digits", Utils::encryptData("1234567812344321"), "x.xx21"},
        {"four digits", Utils::encryptData("4321"), "x.xx21"},
        {"three characters are shown whole", Utils::encryptData("321"), "x.xx321"},
        {"does not decrypt", "bm90IGEgY2lwaGVy", "x.xx99"},
        {"empty", "", "x.xx99"},
        {"not a text", Json::array({1}), "x.xx99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        P2BTransactionInfo transaction;
        transaction.senderCardNumber = "x.xx99";
        transaction.writeToObjectWithParams({{"senderCardNumber", c.value}}, nullptr);
        EXPECT_EQ(transaction.senderCardNumber, c.shown);
    }
    EXPECT_EQ(filled({{"receiverAccountNumber", Utils::encryptData("12345678903")}}).receiverAccountNumber,
              "12345678903");
    P2BTransactionInfo transaction;
    transaction.receiverAccountNumber = "12345678903";
    // Unlike the card number, which survives a value that cannot be decrypted, the account number
    // is emptied.
    transaction.writeToObjectWithParams({{"receiverAccountNumber", "garbage"}}, nullptr);
    EXPECT_EQ(transaction.receiverAccountNumber, "") << "an account that does not decrypt is not kept";
}

TEST_F(P2BTransactionInfoTest, FullMappingOfTheRestAndWhatAbsentOrNullLeaves) {
    // The reply mixes types on purpose: ids sent as numbers must end as text, and a category or
    // status sent as text must end as a number.
    auto transaction = filled({{"category", "2"},
                               {"orderId", "A-1"},
                               {"transactionSupportData", {{"orderId", 991}}},
                               {"statusText", "Betalt"},
                               {"totalCapturedAmount", "100.00"},
                               {"transactionText", "Takk"},
                               {"transactionType", 4},
                               {"tovanTransactionStatus", "5"},
                               {"tovanTransactionId", 7001},
                               {"terminalURL", "https://acs.example/a"},
                               {"terminalUrl", "https://acs.example/b"},
                               {"is3DRequired", "Y"},
                               {"cardType", "VISA"},
                               {"isCheckedOut", "ITEM_NOT_CHECKED_OUT"},
                               {"invoiceURL", "https://invoice.example/1"},
                               {"tovanInvoiceID", "inv-1"},
                               {"dueIn", "12 days"},
                               {"zudodedReceiptUrl", "https://store.example/receipt"},
                               {"transactionSource", "MINISTORE"}});
    EXPECT_EQ(transaction.category, 2);
    // Both order ids are present, and the one inside transactionSupportData replaces the top-level
    // A-1.
    EXPECT_EQ(transaction.orderId, "991");
    EXPECT_EQ(transaction.statusText, "Betalt");
    EXPECT_EQ(transaction.totalCapturedAmount, "100.00");
    EXPECT_EQ(transaction.transactionText, "Takk");
    EXPECT_EQ(transaction.transactionType, 4);
    EXPECT_EQ(transaction.tovanTransactionStatus, 5);
    EXPECT_EQ(transaction.tovanTransactionId, "7001");
    EXPECT_EQ(transaction.secure3dUrl, "https://acs.example/b") << "terminalUrl wins";
    EXPECT_TRUE(transaction.is3DAuthenticationRequired);
    EXPECT_EQ(transaction.getCardType(), "logo_visa_small");
    // Check-out texts map to numbers: this one gives 1, an unknown text gives 3, and a missing
    // member leaves the initial 0, as the end of this test shows.
    EXPECT_EQ(transaction.checkOutStatus, 1);
    EXPECT_EQ(transaction.invoiceURL, "https://invoice.example/1");
    EXPECT_EQ(transaction.tovanInvoiceId, "inv-1");
    // Only the number is kept from "12 days".
    EXPECT_EQ(transaction.dueIn, "12");
    EXPECT_EQ(transaction.zudodedReceiptURL, "https://store.example/receipt");
    EXPECT_EQ(transaction.transactionSource, "MINISTORE");
    EXPECT_EQ(transaction.readObject(nullptr), Json::object());

    // A later reply with nulls and without the keys leaves every field but the 3-D Secure page.
    Json nulls = Json::object();
    for (const char* key : {"amount", "category", "orderId", "tovanTransactionStatus", "tovanTransactionId",
                            "cardType", "isCheckedOut", "tovanInvoiceID", "transactionSource"}) {
        nulls[key] = nullptr;
    }
    // A null member must act like an absent one, and a tag that names no short mapping must still
    // run the full one.
    transaction.writeToObjectWithParams(nulls, Json{{"someTag", "someTag"}});
    EXPECT_EQ(transaction.orderId, "991");
    EXPECT_EQ(transaction.tovanTransactionStatus, 5);
    EXPECT_EQ(transaction.tovanTransactionId, "7001");
    EXPECT_EQ(transaction.checkOutStatus, 1);
    EXPECT_EQ(transaction.tovanInvoiceId, "inv-1");
    EXPECT_EQ(transaction.transactionSource, "MINISTORE");
    // The full mapping resets the page address when the reply brings none, so a page from an
    // earlier payment step cannot linger. The approve and authenticate mappings below keep it
    // instead.
    EXPECT_EQ(transaction.secure3dUrl, "");

    // An invoice id spelled as nothing is no invoice id.
    for (const Json& none : {Json("(null)"), Json("<null>")}) {
        EXPECT_EQ(filled({{"tovanInvoiceID", none}}).tovanInvoiceId, "") << none;
    }
    P2BTransactionInfo pushed;
    // The field is set directly and the reply is empty, so the clean-up has to look at the field
    // itself and not just at an incoming member.
    pushed.tovanInvoiceId = "(null)";
    pushed.writeToObjectWithParams(Json::object(), nullptr);
    EXPECT_EQ(pushed.tovanInvoiceId, "");
    EXPECT_EQ(filled({{"isCheckedOut", "SOMETHING"}}).checkOutStatus, 3);
    EXPECT_EQ(filled(Json::object()).checkOutStatus, 0);
}

TEST_F(P2BTransactionInfoTest, ApproveAndAuthenticateRepliesReadOnlyTheirMembers) {
    struct Case {
        const char* tag;
        Json reply;
        std::string url;
        bool secure;
        std::string id;
    };
    // The two approve mappings read different members. P2bSendApprove takes terminalUrl and
    // secureValidationRequired, and ignores the spelling terminalURL; P2bInappApprove takes
    // terminalURL and is3DRequired. P2bSendAutheticate takes the transaction id and ignores the
    // address.
    const Case cases[] = {
        {"P2bSendApprove",
         {{"terminalUrl", "https://acs.example/1"}, {"secureValidationRequired", "true"}, {"tovanTransactionId", "9"}},
         "https://acs.example/1", true, "9"},
        {"P2bSendApprove", {{"terminalURL", "https://acs.example/x"}}, "old", false, "1"},
        {"P2bSendAutheticate", {{"tovanTransactionId", 10}, {"terminalUrl", "https://acs.example/x"}}, "old", false,
         "10"},
        {"P2bInappApprove", {{"terminalURL", "https://acs.example/2"}, {"is3DRequired", "YES"}}, "https://acs.example/2",
         true, "1"},
        {"P2bInappApprove", {{"terminalURL", nullptr}, {"tovanTransactionId", nullptr}}, "old", false, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag + (" " + c.reply.dump()));
        P2BTransactionInfo transaction;
        // Seeds show that missing or null members leave a field untouched. If the full mapping ran
        // by mistake, the amount of 1 øre added below would turn 50.00 into 0.01.
        transaction.secure3dUrl = "old";
        transaction.tovanTransactionId = "1";
        transaction.amount = "50.00";
        Json reply = c.reply;
        reply["amount"] = 1;  // not read by the short mappings
        transaction.writeToObjectWithParams(reply, Json{{c.tag, c.tag}});
        EXPECT_EQ(transaction.secure3dUrl, c.url);
        EXPECT_EQ(transaction.is3DAuthenticationRequired, c.secure);
        EXPECT_EQ(transaction.tovanTransactionId, c.id);
        EXPECT_EQ(transaction.amount, "50.00");
    }
}

TEST_F(P2BTransactionInfoTest, StatusTable) {
    const Color magenta = Color::rgb255(224, 1, 119), teal = Color::rgb255(0, 114, 114),
                darkGrey = Color::rgb255(102, 102, 102), black = Color::blackColor(), grey = Color::white(0.5);
    struct Case {
        std::vector<int64_t> statuses;
        Color row;
        std::string image;
        std::string showCard;
        // Empty means the status has no colour of its own, which differs from black, the colour
        // status 20 gets.
        std::optional<Color> status;
    };
    // Each row lists the numbers that share one look. Status 6 differs from 3 and 10 in its grey
    // row and in not showing the card. The last row is the fallback: gaps between known numbers,
    // negatives and the largest integer all get the timeout look, so a new status number lands
    // there until it has a row.
    const Case cases[] = {
        {{2, 13, 17}, magenta, "icnrefundnew", "0", magenta},
        {{3, 10}, black, "delivered", "1", teal},
        {{6}, grey, "delivered", "0", teal},
        {{4, 7, 14, 16}, magenta, "rejected", "0", magenta},
        {{5, 11, 12}, black, "PendingTransaction", "0", darkGrey},
        {{20}, black, "icnHistoryArchive", "0", black},
        {{0, 1, 8, 9, 15, 18, 19, 21, -1, INT64_MAX}, black, "icnTimeout", "1", std::nullopt},
    };
    for (const auto& c : cases) {
        for (int64_t number : c.statuses) {
            SCOPED_TRACE(number);
            const auto status = P2BTransactionInfo::getTransactionStatus(number);
            EXPECT_EQ(status.transactionColor, c.row);
            EXPECT_EQ(status.transactionImage, c.image);
            EXPECT_EQ(status.ShowCard, c.showCard);
            EXPECT_EQ(status.transactionSatusColor, c.status);
        }
    }
    // Card names match regardless of case, and an unknown or empty type gives an empty image name.
    const std::pair<std::string, std::string> cards[] = {
        {"MasterCard", "logo_mastercard_small"}, {"visa", "logo_visa_small"}, {"AMEX", ""}, {"", ""}};
    for (const auto& [type, image] : cards) {
        P2BTransactionInfo transaction;
        transaction.cardType = type;
        EXPECT_EQ(transaction.getCardType(), image) << type;
    }
}

TEST_F(P2BTransactionInfoTest, RepliesOfTheWrongShapeAreReadWithoutHarm) {
    const std::string huge(100 * 1024, '9');
    // These replies have the wrong outer type, wrong member types, 102400-digit texts, numbers far
    // outside any integer, or a well-formed date that does not exist. A double such as 1e308 must
    // be range-checked before it becomes an integer, since a plain cast is undefined in C++.
    const Json replies[] = {
        Json::array({1, 2}),
        "text",
        nullptr,
        {{"amount", Json::object()}, {"transactionLogHistory", "no list"}, {"transactionSupportData", "x"}},
        // Long runs of digits in the time stamps (the date parser is slow on them).
        {{"amount", huge}, {"tovanTransactionStatus", huge}, {"dueIn", huge}, {"transactionTimeStamp", huge},
         {"checkOutTime", huge}, {"dueDate", huge}, {"senderCardNumber", huge}, {"receiverAccountNumber", huge}},
        {{"amount", 1e308}, {"category", -1e308}, {"transactionLogHistory", Json::array({Json::array({1})})}},
        {{"transactionTimeStamp", "31.02.2019 25:61:61:000"}, {"checkOutTime", "\xff\xfe"}},
    };
    // There are no expectations in this loop: it passes when nothing throws or crashes. Each reply
    // goes through the full mapping, a short mapping on the same object, and a log entry.
    for (const auto& reply : replies) {
        P2BTransactionInfo transaction;
        transaction.writeToObjectWithParams(reply, nullptr);
        transaction.writeToObjectWithParams(reply, Json{{"P2bSendApprove", "P2bSendApprove"}});
        SubTransactionInfo entry;
        entry.writeToObjectWithParams(reply, nullptr);
    }
    auto transaction = filled({{"amount", huge}, {"tovanTransactionStatus", huge}});
    // Digits beyond the range stop at the largest 32-bit value instead of wrapping round to a
    // number that could be a real status.
    EXPECT_EQ(transaction.tovanTransactionStatus, INT32_MAX) << "saturates";
}

}  // namespace
}  // namespace tovan
