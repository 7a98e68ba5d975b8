/*
 * Sends the simulated watch the JSON messages a phone would sync to it and checks both its reply
 * and what it keeps. Small builders make well-formed messages, and each test breaks or varies one
 * detail. The watch is one shared object, so messages within a test build on each other and their
 * order matters; the counts checked rely on it being empty when a test starts.
 */
#include <gtest/gtest.h>

#include "core/crypto/GZOEncodeDecode.h"
#include "platform/devices/FakeWatch.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PixelBuffer.h"
#include "service/devices/WatchApplication.h"
#include "tests/support/TovanTest.h"

namespace tovan::test {
namespace {

using plat::Json;
using service::WatchApplication;

// Valid as it stands when the number is; NOIMAGE is the value for a contact without a picture.
// Tests spoil one field at a time, so that a refusal points to that field.
Json contact(const std::string& number, const std::string& picture = "NOIMAGE") {
    return {{"firstName", "Per Olsen"}, {"phoneNumber", number}, {"contactImage", picture}, {"isP2PRegistered", "Y"}};
}
Json contacts(std::vector<Json> list) { return {{"dataType", "SyncFavoriteContacts"}, {"AllContactList", list}}; }
Json templates(std::vector<std::string> texts) {
    Json list = Json::array();
    for (const auto& t : texts) list.push_back({{"FaveriteMessage", t}});
    return {{"dataType", "SyncFavoriteMessage"}, {"SyncFavoriteAllMessage", list}};
}
Json maximum(const std::string& amount) {
    return {{"dataType", "FaveriteSendRequestLimit"}, {"FaveriteSendRequestLimit", amount}};
}

class WatchApplicationTest : public TovanTest {
protected:
    std::string status(const Json& message) {
        const auto reply = WatchApplication::shared().receive(message);
        return reply ? reply->value("Status", "<none>") : "<silent>";
    }
};

// Each message is checked whole: one bad entry refuses it and nothing of it is kept.
TEST_F(WatchApplicationTest, MessagesOfTheWrongShapeAreRefusedAndChangeNothing) {
    // A real encoded picture, so that the accepted row passes the same decoding that the row with
    // an undecodable one fails.
    plat::PixelBuffer pixels(2, 2);
    const std::string png = GZOEncodeDecode::encodeByBase64(plat::codec::encodePng(pixels).value());
    struct Case {
        const char* name;
        Json message;
        const char* status;
    };
    // The rows share one watch and the checks after the loop look at the sum, so a refused row
    // that left something behind shows there. The seven-digit row also holds a good contact, which
    // must not be kept. Text length is counted in UTF-16 units: the four trailing bytes are one
    // character of two units, so 48 + 2 = 50 passes and 49 + 2 = 51 does not.
    const Case cases[] = {
        {"a favourite with a picture", contacts({contact("41234567", png)}), "Success"},
        {"seven digits", contacts({contact("4123456"), contact("92345678")}), "Failure"},
        {"a picture that does not decode", contacts({contact("92345678", "bm95FVLstPazzHUbYI==")}), "Failure"},
        {"a number as a number", contacts({{{"firstName", "X"}, {"phoneNumber", 92345678}, {"contactImage", "NOIMAGE"},
                                           {"isP2PRegistered", "N"}}}),
         "Failure"},
        {"a text of 50 units", templates({std::string(48, 'a') + "\xF0\x9F\x98\x80"}), "Success"},
        {"a text of 51 units", templates({std::string(49, 'b') + "\xF0\x9F\x98\x80"}), "Failure"},
        {"an empty text", templates({""}), "Failure"},
        {"999 kr", maximum("999"), "Success"},
        {"1000 kr", maximum("1000"), "Failure"},
        {"0 kr", maximum("0"), "Failure"},
        {"leading zero", maximum("0500"), "Failure"},
        {"no dataType", Json{{"AllContactList", Json::array()}}, "Failure"},
        {"not an object", Json::array({1, 2}), "Failure"},
        {"an unknown kind", Json{{"dataType", "SomethingElse"}}, "Failure"},
    };
    for (const auto& c : cases) EXPECT_EQ(status(c.message), c.status) << c.name;
    auto& watch = WatchApplication::shared();
    ASSERT_EQ(watch.favourites().size(), 1u);
    EXPECT_EQ(watch.favourites()[0].phoneNumber, "41234567");
    EXPECT_TRUE(watch.favourites()[0].hasPicture);
    EXPECT_EQ(watch.templates().size(), 1u);
    // The refused maximums that came after 999 did not replace or clear it.
    EXPECT_EQ(watch.maximum(), "999");
}

TEST_F(WatchApplicationTest, KeepsTenFavouritesAndTemplatesEqualIgnoringCaseOnce) {
    std::vector<Json> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(contact("9000000" + std::to_string(i)));
    EXPECT_EQ(status(contacts(ten)), "Success");
    EXPECT_EQ(status(contacts({contact("41234567")})), "Failure") << "an eleventh";
    // The limit of ten counts distinct numbers, so a full watch still accepts a contact it already
    // has.
    EXPECT_EQ(status(contacts({contact("90000001")})), "Success") << "one already kept";
    EXPECT_EQ(status({{"dataType", "SyncFavoriteContactsDelete"},
                      {"SyncFavoriteAllContactDelete", Json::array({{{"phoneNumber", "90000001"}}})}}),
              "Success");
    EXPECT_EQ(WatchApplication::shared().favourites().size(), 9u);

    // HEI equals Hei when case is ignored; the message still succeeds and the first spelling is
    // the one kept.
    EXPECT_EQ(status(templates({"Hei", "HEI", "Ha*"})), "Success");
    EXPECT_EQ(WatchApplication::shared().templates(), (std::vector<std::string>{"Hei", "Ha*"}));
    // Deleting ignores case too, so ha* removes Ha*. The star is an ordinary character: Hei stays.
    EXPECT_EQ(status({{"dataType", "SyncFavoriteMessageDelete"},
                      {"SyncFavoriteMessageDeleteList", Json::array({{{"FaveriteMessageDelete", "ha*"}}})}}),
              "Success");
    EXPECT_EQ(WatchApplication::shared().templates(), (std::vector<std::string>{"Hei"}));
}

TEST_F(WatchApplicationTest, AnswersAsToldAndClearsOnClearAllData) {
    auto& watch = WatchApplication::shared();
    EXPECT_EQ(status(maximum("500")), "Success");
    // From here the messages are valid and only the chosen answer differs. Neither a refusal nor
    // silence may store the 400, which the check for 500 below confirms.
    watch.setAnswer(WatchApplication::Answer::Refuse);
    EXPECT_EQ(status(maximum("400")), "Failure");
    watch.setAnswer(WatchApplication::Answer::Silent);
    EXPECT_EQ(status(maximum("400")), "<silent>");
    watch.setAnswer(WatchApplication::Answer::Success);
    EXPECT_EQ(watch.maximum(), "500");
    EXPECT_EQ(status({{"dataType", "clearAllData"}}), "Success");
    EXPECT_EQ(watch.maximum(), "");
    // The whole description is compared, so that clearing is shown for the lists as well as for
    // the maximum.
    EXPECT_EQ(watch.describe(), (Json{{"favourites", Json::array()}, {"templates", Json::array()}, {"maximum", ""}}));
}

}  // namespace
}  // namespace tovan::test
