/*
 * Follows a payment card from the service's answer to the screen. CardInfoBO holds the card and
 * picks logo names and the short number form; three parsers fill it from the single-card,
 * registration and list answers; two table rows show a stored card as a tile and an input line for
 * a new one. The parsers share the 8787 code for answers they can't read, but differ in when they
 * still hand out a card, and the tests pin those differences. The tile does its own masking of the
 * number.
 */
#include <gtest/gtest.h>

#include "onboarding/AddedPaymentSourceTableViewCell.h"
#include "onboarding/CardDetailsTableViewCell.h"
#include "onboarding/CardInfoBO.h"
#include "onboarding/GetAllPaymentSourceParser.h"
#include "onboarding/MultiplePaymentCardParser.h"
#include "onboarding/UpdateCreditCardParser.h"
#include "tests/onboarding/ProfileFixture.h"

namespace tovan::test {
namespace {

using plat::ui::Color;

// A new card is not empty throughout: the two integers start at 1, while the texts are empty and
// the four flags false.
TEST(CardInfoBOTest, NewCardHasTheDefaults) {
    const CardInfoBO card;
    EXPECT_EQ(card.intExpire, 1);
    EXPECT_EQ(card.intDefaultpaymentSource, 1);
    EXPECT_EQ(card.strCardId, "");
    EXPECT_EQ(card.strCardNumber, "");
    EXPECT_FALSE(card.isCardExpired || card.isCardDeleted || card.isDefaultCard || card.isCardActive);
}

// Upper and lower case are treated alike, but the type is not trimmed: "VISA " with a trailing
// space matches no scheme and gets empty names, just like "AMEX".
TEST(CardInfoBOTest, SchemeLogosByTypeWithoutCase) {
    struct Case {
        const char* type;
        const char* large;
        const char* edit;
        const char* small;
    };
    const Case cases[] = {
        {"VISA", "logo_visa", "visa_logo", "logo_visa_small"},
        {"visa", "logo_visa", "visa_logo", "logo_visa_small"},
        {"MasterCard", "logo_mastercard", "master_logo", "logo_mastercard_small"},
        {"AMEX", "", "", ""},
        {"", "", "", ""},
        {"VISA ", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CardInfoBO card;
        card.strCardType = c.type;
        EXPECT_EQ(card.getCardTypeImageName(), c.large);
        EXPECT_EQ(card.getEditCardTypeImageName(), c.edit);
        EXPECT_EQ(card.getCardSmallTypeImageName(), c.small);
        // An empty name must give no image at all, so callers have to expect a null one for an
        // unknown scheme.
        if (std::string(c.small).empty()) {
            EXPECT_FALSE(card.getCardSmallTypeImage());
        }
    }
}

// The short form of the profile and the tile's mask, for numbers of 0 to 19 digits.
TEST(CardInfoBOTest, MasksOfEveryLengthNeverReadPastTheNumber) {
    // 19 digits, so that substr(0, n) yields a true prefix for each length the loop tries; n is
    // also the index into both tables of 20 entries.
    const std::string digits = "4571123456789012345";
    // Up to four digits come back unchanged. From five on, the last five are kept with a dot after
    // the first of them: "457112" gives 57112 and so "5.7112".
    const char* lastFive[] = {"", "4", "45", "457", "4571", "4.5711", "5.7112", "7.1123", "1.1234", "1.2345",
                              "2.3456", "3.4567", "4.5678", "5.6789", "6.7890", "7.8901", "8.9012", "9.0123",
                              "0.1234", "1.2345"};
    // Up to two digits are shown as they are. From 3 to 13 digits, all but the last two are
    // masked: 5 digits give "XXX1 1". From 14 on, the first 14 are masked and the rest shown, so
    // 14 digits show none, 16 show two and 19 show five. Spaces come after positions 4, 8 and 12
    // only, which is why the longest forms end in an unbroken group.
    const char* tile[] = {"",
                          "4",
                          "45",
                          "X57",
                          "XX71",
                          "XXX1 1",
                          "XXXX 12",
                          "XXXX X23",
                          "XXXX XX34",
                          "XXXX XXX4 5",
                          "XXXX XXXX 56",
                          "XXXX XXXX X67",
                          "XXXX XXXX XX78",
                          "XXXX XXXX XXX8 9",
                          "XXXX XXXX XXXX XX",
                          "XXXX XXXX XXXX XX1",
                          "XXXX XXXX XXXX XX12",
                          "XXXX XXXX XXXX XX123",
                          "XXXX XXXX XXXX XX1234",
                          "XXXX XXXX XXXX XX12345"};
    for (size_t n = 0; n <= 19; ++n) {
        SCOPED_TRACE(n);
        const std::string number = digits.substr(0, n);
        EXPECT_EQ(CardInfoBO::lastFiveWithDot(number), lastFive[n]);
        EXPECT_EQ(AddedPaymentSourceTableViewCell::maskedCardNumber(number), tile[n]);
    }
    // A masked number keeps its masking; characters of several bytes are never split.
    EXPECT_EQ(AddedPaymentSourceTableViewCell::maskedCardNumber("XXXXXXXXXXXX1234"), "XXXX XXXX XXXX XX34");
    // Counted in characters, not bytes: the last five of "12æøå34" are æøå34. Cutting by bytes
    // would break a letter in half.
    EXPECT_EQ(CardInfoBO::lastFiveWithDot("12æøå34"), "æ.øå34");
    EXPECT_EQ(AddedPaymentSourceTableViewCell::maskedCardNumber("1ø3"), "Xø3");
}

class PaymentCardParserTest : public ProfileReaderTest {};
// Texts echo their keys.
class PaymentCardRowsTest : public TovanTest {};

// The card is read whatever the status says; 1234 still yields one. What decides is the id, as the
// case with an empty paymentCardDetailID below shows.
TEST_F(PaymentCardParserTest, SingleCardAnswerNamesItsCardWhateverTheStatus) {
    // The two booleans of card() are default and expired, in that order.
    plat::Json answer = card("77", "4571XXXXXXXX4321", true, false);
    answer["errorCode"] = "1234";
    answer["cardAliasName"] = "(null)";
    answer["paymentCardStatus"] = "100";
    MultiplePaymentCardParser parser;
    EXPECT_EQ(parser.parseJSONResponse(answer.dump()), 1234);
    ASSERT_TRUE(parser.cardInstanceFromResponse);
    const auto& c = *parser.cardInstanceFromResponse;
    EXPECT_EQ(c.strCardId, "77");
    EXPECT_EQ(c.strCardNumber, "4571XXXXXXXX4321");
    EXPECT_EQ(c.strCardAliasName, "(null)") << "these answers keep the text (null)";
    EXPECT_EQ(c.strLast4CardNumber, "") << "no derived fields here";
    EXPECT_TRUE(c.isDefaultCard);

    // An empty id means no card, even with code 9000 and a flag that reads well.
    MultiplePaymentCardParser noId;
    EXPECT_EQ(noId.parseJSONResponse(R"({"errorCode":"9000","paymentCardDetailID":"","isDefault":"TRUE"})"), 9000);
    EXPECT_FALSE(noId.cardInstanceFromResponse);

    // A JSON null and the text "<null>" both become empty strings, unlike "(null)" above, which is
    // kept as it stands.
    MultiplePaymentCardParser nulls;
    EXPECT_EQ(nulls.parseJSONResponse(R"({"errorCode":9000,"paymentCardDetailID":"5","cardAliasName":null,"paymentCardType":"<null>"})"), 9000);
    ASSERT_TRUE(nulls.cardInstanceFromResponse);
    EXPECT_EQ(nulls.cardInstanceFromResponse->strCardAliasName, "");
    EXPECT_EQ(nulls.cardInstanceFromResponse->strCardType, "");
}

TEST_F(PaymentCardParserTest, UnreadableSingleCardAnswersGive8787AndNoCard) {
    // Each body breaks one rule: a flag as a boolean, a flag as a number, an id as an object, and
    // a list where the object belongs. The code 9000 inside them must not get through.
    const char* bodies[] = {R"({"errorCode":"9000","paymentCardDetailID":"5","isExpired":true})",
                            R"({"errorCode":"9000","paymentCardDetailID":"5","isActive":1})",
                            R"({"errorCode":"9000","paymentCardDetailID":{"id":5}})",
                            R"([{"errorCode":"9000"}])"};
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        MultiplePaymentCardParser parser;
        EXPECT_EQ(parser.parseJSONResponse(std::string(body)), 8787);
        EXPECT_FALSE(parser.cardInstanceFromResponse);
    }
    MultiplePaymentCardParser none;
    EXPECT_EQ(none.parseJSONResponse(std::nullopt), 8787);
    MultiplePaymentCardParser text;
    EXPECT_EQ(text.parseJSONResponse(std::string("Bad Gateway")), 0) << "text that is not JSON reads as no keys";
    EXPECT_FALSE(text.cardInstanceFromResponse);
}

// The first card's registration answer: the card at the top level, no id and no flags.
TEST_F(PaymentCardParserTest, RegistrationAnswerReadsTheCardWithoutIdOrFlags) {
    struct Case {
        const char* name;
        std::optional<std::string> body;
        int64_t status;
        bool card;
        const char* number;
        const char* alias;
    };
    // The id and both flags are put in on purpose, so that the checks at the end can show that
    // this parser ignores them.
    const std::string full = plat::Json{{"errorCode", "9000"}, {"paymentCardType", "VISA"},
                                        {"paymentCardNumber", encrypted("4925XXXXXXXX0004")},
                                        {"paymentCardExpiryYear", "2029"}, {"paymentCardExpiryMonth", "12"},
                                        {"cardAliasName", "(null)"}, {"paymentCardDetailID", "77"},
                                        {"isDefault", "true"}, {"isExpired", "true"}}
                                 .dump();
    // The card exists here even when the code is a refusal or the fields are empty; only an answer
    // of the wrong shape leaves it out. A number that can't be decrypted, such as the plain
    // "4925", becomes an empty text and does not fail the answer.
    const Case cases[] = {
        {"full", full, 9000, true, "4925XXXXXXXX0004", "(null)"},
        {"refused, read all the same", R"({"errorCode":"4053","cardAliasName":"Visa"})", 4053, true, "", "Visa"},
        {"number not encrypted", R"({"errorCode":9000,"paymentCardNumber":"4925"})", 9000, true, "", ""},
        {"nulls", R"({"errorCode":9000,"cardAliasName":null,"paymentCardType":"<null>"})", 9000, true, "", ""},
        {"alias a list", R"({"errorCode":9000,"cardAliasName":["x"]})", 8787, false, "", ""},
        {"no body", std::nullopt, 8787, false, "", ""},
        {"not an object", "[9000]", 8787, false, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateCreditCardParser parser;
        EXPECT_EQ(parser.parseJSONResponse(c.body), c.status);
        // Has to stop the test on a mismatch, because the card is dereferenced below, also after
        // the loop, where the same full body is parsed again.
        ASSERT_EQ(bool(parser.objCardDetail), c.card);
        if (!c.card) continue;
        EXPECT_EQ(parser.objCardDetail->strCardNumber, c.number);
        EXPECT_EQ(parser.objCardDetail->strCardAliasName, c.alias);
    }
    UpdateCreditCardParser parser;
    parser.parseJSONResponse(full);
    const auto& card = *parser.objCardDetail;
    EXPECT_EQ(card.strCardType, "VISA");
    EXPECT_EQ(card.strExpYear, "2029");
    EXPECT_EQ(card.strExpMonth, "12");
    EXPECT_EQ(card.strCardId, "") << "the registration answer names no card id";
    EXPECT_FALSE(card.isDefaultCard);
    EXPECT_FALSE(card.isCardExpired);
}

TEST_F(PaymentCardParserTest, ListAnswerKeepsEveryElementInOrder) {
    // The key is erased rather than left empty, to show that a list element without an id is kept,
    // with an empty strCardId. The single-card parser gives no card for an empty id.
    plat::Json second = card("", "5413XXXXXXXX0005", false, true, "MASTERCARD");
    second.erase("paymentCardDetailID");
    const plat::Json answer = {{"errorCode", "9000"},
                               {"paymentCardList",
                                plat::Json::array({card("1", "4571XXXXXXXX0001", true, false), second,
                                                   card("3", "4571XXXXXXXX0003", false, false)})}};
    GetAllPaymentSourceParser parser;
    parser.parseJSONResponse(answer.dump());
    EXPECT_EQ(parser.statusCode, 9000);
    ASSERT_TRUE(parser.cardDetailsArray);
    ASSERT_EQ(parser.cardDetailsArray->size(), 3u);
    EXPECT_EQ((*parser.cardDetailsArray)[0]->strCardId, "1");
    EXPECT_EQ((*parser.cardDetailsArray)[1]->strCardId, "");
    EXPECT_TRUE((*parser.cardDetailsArray)[1]->isCardExpired);
    EXPECT_EQ((*parser.cardDetailsArray)[2]->strCardNumber, "4571XXXXXXXX0003");

    // A missing list is a readable answer: the array exists and is empty. Callers can therefore
    // tell "no cards" from "could not read", where the array is null.
    GetAllPaymentSourceParser empty;
    empty.parseJSONResponse(std::string(R"({"errorCode":"9000"})"));
    EXPECT_EQ(empty.statusCode, 9000);
    ASSERT_TRUE(empty.cardDetailsArray);
    EXPECT_TRUE(empty.cardDetailsArray->empty());

    // One bad element is enough to lose the whole list and turn the 9000 into 8787; there is no
    // partial result.
    for (const char* body : {R"({"errorCode":"9000","paymentCardList":[{"isExpired":true}]})",
                             R"({"errorCode":"9000","paymentCardList":["card"]})",
                             R"({"errorCode":"9000","paymentCardList":{"a":1}})"}) {
        SCOPED_TRACE(body);
        GetAllPaymentSourceParser broken;
        broken.parseJSONResponse(std::string(body));
        EXPECT_EQ(broken.statusCode, 8787);
        EXPECT_FALSE(broken.cardDetailsArray) << "no list at all, not an empty one";
    }
}

TEST_F(PaymentCardRowsTest, TileBorderFollowsExpiredThenDefault) {
    struct Case {
        const char* name;
        bool expired, isDefault;
        double borderWidth;
        Color border;
        bool dashed;
    };
    // Expired is tested before default: an expired default card looks like any other expired one,
    // with a dashed outline drawn as commands and a layer border of width 0. The other two share a
    // width of 2 and differ in colour.
    const Case cases[] = {
        {"expired default", true, true, 0, Color::blackColor(), true},
        {"expired", true, false, 0, Color::blackColor(), true},
        {"default", false, true, 2, Color::rgb255(47, 137, 145), false},
        {"other", false, false, 2, Color::rgb255(210, 210, 211), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In order: month, year, type, number, editing mode, expired, deleted, default. Four
        // neighbouring booleans are easy to swap without an error from the compiler.
        AddedPaymentSourceTableViewCell::Card card{"08", "29", "visa", "4571123412341234", false, c.expired, false,
                                                   c.isDefault};
        auto row = AddedPaymentSourceTableViewCell::
            initWithStyleReuseIdentifierWithFrameWithExpiryMonthWithExpiryYearWithCardTypeWithCardNumberWithEditingModeIsCardExpiredIsCardDeletedIsDefaultCard(
                plat::ui::TableViewCellStyle::Default, "card", plat::ui::Rect{0, 0, 320, 190}, card);
        ASSERT_TRUE(row);
        EXPECT_DOUBLE_EQ(row->cardView->frame.origin.x, 20);
        // 280 is the row's width of 320 less a margin of 20 on both sides.
        EXPECT_DOUBLE_EQ(row->cardView->frame.size.width, 280);
        EXPECT_DOUBLE_EQ(row->cardView->layer.cornerRadius, 10);
        EXPECT_DOUBLE_EQ(row->cardView->layer.borderWidth, c.borderWidth);
        // Without a layer border its colour shows nothing, so it is left unchecked for expired
        // cards; their colour is read from the first outline command instead.
        if (c.borderWidth > 0) {
            EXPECT_EQ(row->cardView->layer.borderColor, c.border);
        }
        EXPECT_EQ(!row->cardOutline.commands.empty(), c.dashed);
        if (c.dashed) {
            EXPECT_EQ(row->cardOutline.commands[0].color, Color::rgb255(231, 67, 141));
        }
        // The 16 digits end in 1234; the first 14 are masked, which leaves 34.
        EXPECT_EQ(row->accountNumberLabel->text(), "XXXX XXXX XXXX XX34");
        EXPECT_EQ(row->cardImage->imageName, "logo_visa_small");
        EXPECT_EQ(row->cardExpiryLabel->text(), c.expired ? "CARD_EXPIRED_DISPLAY_TEXT" : "08/29");
        EXPECT_EQ(row->cardExpiryLabel->textColor,
                  c.expired ? Color::rgb255(231, 67, 141) : Color::rgb255(101, 102, 105));
        // Editing mode is off here, so the check button must not exist, and code using it has to
        // test for null.
        EXPECT_FALSE(row->btnCheckCard);
    }
}

// With editing mode on, the tile starts at 40 instead of 20, and the button is created. The empty
// month, year and number also show that a row without data is built with blank labels.
TEST_F(PaymentCardRowsTest, SelectionModeMovesTheTileAndAddsTheCheckButton) {
    AddedPaymentSourceTableViewCell::Card card{"", "", "AMEX", "", true, false, false, false};
    auto row = AddedPaymentSourceTableViewCell::
        initWithStyleReuseIdentifierWithFrameWithExpiryMonthWithExpiryYearWithCardTypeWithCardNumberWithEditingModeIsCardExpiredIsCardDeletedIsDefaultCard(
            plat::ui::TableViewCellStyle::Default, "card", plat::ui::Rect{0, 0, 320, 190}, card);
    EXPECT_DOUBLE_EQ(row->cardView->frame.origin.x, 40);
    ASSERT_TRUE(row->btnCheckCard);
    EXPECT_TRUE(row->btnCheckCard->exclusiveTouch);
    EXPECT_EQ(row->cardImage->imageName, "") << "no logo for other schemes";
    EXPECT_EQ(row->accountNumberLabel->text(), "");
    EXPECT_EQ(row->cardExpiryLabel->text(), "") << "no expiry without a year";
}

TEST_F(PaymentCardRowsTest, InputLineForNumberOrSecurityCode) {
    for (const char* name : {"Number", "CVC"}) {
        SCOPED_TRACE(name);
        auto row = CardDetailsTableViewCell::initWithStyleReuseIdentifierWithFrameWithFieldNameWithCardType(
            plat::ui::TableViewCellStyle::Default, "line", plat::ui::Rect{0, 0, 300, 44}, name, "VISA");
        // The field name alone decides which kind of line this is: it sets the tag, 1 for the
        // number and 2 for the code, and the hint picture. The card type enters only the number's
        // picture name, as in CardTypeImage_VISA.png.
        const bool number = std::string(name) == "Number";
        EXPECT_EQ(row->textLabel()->text(), name);
        EXPECT_EQ(row->txtFieldNumber->tag, number ? 1 : 2);
        EXPECT_EQ(row->txtFieldNumber->placeholder, "Enter Number");
        EXPECT_DOUBLE_EQ(row->txtFieldNumber->frame.size.width, 150);
        EXPECT_EQ(row->hintImageView->imageName, number ? "CardTypeImage_VISA.png" : "CVC_Image.png");
        EXPECT_DOUBLE_EQ(row->hintImageView->frame.origin.x, 240);
        // Pasting is refused in both kinds of line.
        EXPECT_FALSE(row->txtFieldNumber->canPerformActionWithSender("paste:", nullptr));
    }
}

}  // namespace
}  // namespace tovan::test
