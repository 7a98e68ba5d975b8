/*
 * Feeds request URLs to the one shared InAppPaymentProcessManager and checks the status it
 * returns, the fields it fills and the answer URLs it builds from them. The helper url() assembles
 * a valid request with chosen changes, and read() hands it over with the calling app's identifier.
 * The fields stay in the manager between reads, so several tests look at what an earlier read
 * leaves behind, and an answer URL needs a read before it. In the status table 0 is an accepted
 * request, 304 an unknown or absent action and 201 the other refusals.
 */
#include "merchant/InAppPaymentProcessManager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/base/Settings.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

using Manager = InAppPaymentProcessManager;

class InAppPaymentProcessManagerTest : public test::TovanTest {
protected:
    Manager& manager() { return Manager::sharedManager(); }

    // A request URL built from the valid items, with some replaced ("" value: item without
    // a value; the name mapped to nullptr: item left out) and extra raw text appended.
    static std::string url(const std::map<std::string, const char*>& changes = {}, const std::string& extra = "") {
        // A vector keeps the items in a fixed order. The values are already escaped, and nothing
        // below escapes them, so replacements must be given in their escaped form too.
        const std::vector<std::pair<std::string, std::string>> base = {
            {"version", "1"},
            {"action", "inAppPayment"},
            {"appID", "shopapp"},
            {"amount", "1000"},
            {"orderID", "A17"},
            {"message", "Two%20coffees"},
            {"merchantSerialNumber", "123456"},
            {"data", "opaque"},
            {"fallbackURL", "shop%3A%2F%2Fpaid"},
        };
        std::string text = "tovan://pay?";
        bool first = true;
        auto add = [&](const std::string& item) {
            if (!first) text += "&";
            text += item;
            first = false;
        };
        for (const auto& [name, value] : base) {
            auto change = changes.find(name);
            if (change == changes.end()) add(name + "=" + value);
            else if (change->second) add(name + "=" + change->second);
        }
        // Names that are not among the valid items go at the end. Case counts here: "orderId" is
        // not "orderID", so it is added as an item of its own. An unknown name mapped to nullptr
        // adds nothing.
        for (const auto& [name, value] : changes) {
            bool known = false;
            for (const auto& b : base) known = known || b.first == name;
            if (!known && value) add(name + "=" + value);
        }
        // Nothing is put in front of the extra text, so the caller supplies the "&" or "#" itself.
        return text + extra;
    }

    // The second argument stands for the identifier the platform reports for the calling app, not
    // for anything in the URL.
    int read(const std::string& text, const std::string& source = "com.example.shop") {
        return manager().readRequestURL(text, source);
    }
};

TEST_F(InAppPaymentProcessManagerTest, AValidRequestFillsEveryField) {
    ASSERT_EQ(read(url()), 0);
    const Manager& m = manager();
    EXPECT_EQ(m.versionNumberString, "1");
    // The action is stored translated: "inAppPayment" in the URL becomes "sale".
    EXPECT_EQ(m.actionString, "sale");
    EXPECT_EQ(m.appIdString, "shopapp");
    EXPECT_EQ(m.amountString, "1000");
    EXPECT_EQ(m.orderIdString, "A17");
    EXPECT_EQ(m.messageString, "Two coffees");
    EXPECT_EQ(m.merchantSerialNumberString, "123456");
    EXPECT_EQ(m.dataString, "opaque");
    EXPECT_EQ(m.fallbackUrlString, "shop://paid");
    EXPECT_EQ(m.appIdentifierString, "com.example.shop");
    // The message can also be unset, which is not the same as empty; the answer URLs below differ
    // between the two.
    EXPECT_EQ(m.errorMessageString, "");
}

TEST_F(InAppPaymentProcessManagerTest, StatusOfEachRequestURL) {
    // Each pair straddles a limit: 200 characters for the order id and the message, 128 for the
    // data.
    const std::string s200(200, 'x'), s201(201, 'x'), s128(128, 'd'), s129(129, 'd');
    struct Case {
        const char* name;
        std::string url;
        int status;
    };
    // Amounts are in hundredths: "100" is 1.00 and the least accepted. "99999900" is 999999.00 and
    // passes, while "99999999" is 999999.99, which rounds up to 1000000 and is refused. A blank
    // inside an amount is dropped, so "1%20000" reads as 1000. With both a missing appID and an
    // unknown action, the answer is 201, not 304. The fallback's "%2520" becomes "%20" and then a
    // blank, because that item is decoded twice.
    const Case cases[] = {
        {"valid", url(), 0},
        {"reserve", url({{"action", "inAppReserve"}}), 0},
        {"no version is version 1", url({{"version", nullptr}}), 0},
        {"empty version is version 1", url({{"version", ""}}), 0},
        {"version 1.0", url({{"version", "1.0"}}), 201},
        {"version 2", url({{"version", "2"}}), 201},
        {"unknown action", url({{"action", "buy"}}), 304},
        {"no action", url({{"action", nullptr}}), 304},
        {"missing appID and unknown action", url({{"appID", nullptr}, {"action", "buy"}}), 201},
        {"appID with a blank", url({{"appID", "shop%20app"}}), 201},
        {"amount 100 is 1.00", url({{"amount", "100"}}), 0},
        {"amount 99 is below 1.00", url({{"amount", "99"}}), 201},
        {"amount with a blank", url({{"amount", "1%20000"}}), 0},
        {"amount with a point", url({{"amount", "12.50"}}), 201},
        {"amount empty", url({{"amount", ""}}), 201},
        {"amount 099", url({{"amount", "099"}}), 201},
        {"amount 99999999 rounds to the limit", url({{"amount", "99999999"}}), 201},
        {"amount 99999900", url({{"amount", "99999900"}}), 0},
        {"orderID of 200", url({{"orderID", s200.c_str()}}), 0},
        {"orderID of 201", url({{"orderID", s201.c_str()}}), 201},
        {"orderID with a tab", url({{"orderID", "A%0917"}}), 201},
        {"orderID with a no-break space", url({{"orderID", "A%C2%A017"}}), 201},
        {"orderID missing", url({{"orderID", nullptr}}), 201},
        {"orderID of another case is ignored", url({{"orderID", nullptr}, {"orderId", "A17"}}), 201},
        {"serial number of 7", url({{"merchantSerialNumber", "1234567"}}), 201},
        {"serial number empty", url({{"merchantSerialNumber", ""}}), 201},
        {"serial number with a blank", url({{"merchantSerialNumber", "12%2034"}}), 201},
        {"fallback with a blank", url({{"fallbackURL", "shop%3A%2F%2Fpa%2520id"}}), 201},
        {"fallback missing", url({{"fallbackURL", nullptr}}), 201},
        {"message of 200", url({{"message", s200.c_str()}}), 0},
        {"message of 201", url({{"message", s201.c_str()}}), 201},
        {"message missing", url({{"message", nullptr}}), 0},
        {"data of 128", url({{"data", s128.c_str()}}), 0},
        {"data of 129", url({{"data", s129.c_str()}}), 201},
        {"item without a value counts as empty", url({{"appID", nullptr}}, "&appID"), 201},
        {"a later item wins", url({}, "&amount=5"), 201},
        {"empty names and empty items are ignored", url({}, "&=x&&=&"), 0},
        {"fragment is not part of the query", url({}, "#amount=5"), 0},
        {"another scheme", "shop://pay?" + url().substr(std::string("tovan://pay?").size()), 201},
        {"scheme in capitals is ours", "TOVAN" + url().substr(5), 0},
        {"no query", "tovan://pay", 201},
        {"no URL", "", 201},
        {"broken escape", url({{"message", "100%"}}), 201},
        {"escape with no hex digits", url({{"message", "a%zzb"}}), 201},
        {"escaped text that is not UTF-8", url({{"message", "%C3%28"}}), 201},
        {"raw bytes that are not UTF-8", url({{"message", "\xff\xfe"}}), 201},
        {"broken escape in a name", url({}, "&na%2me=1"), 201},
    };
    // One manager reads all the URLs in turn, so a stale field would show. "orderID missing" must
    // give 201 although earlier reads stored an order id.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(c.url), c.status);
    }
}

TEST_F(InAppPaymentProcessManagerTest, TheRegisteredSchemeIsASetting) {
    plat::Settings::set(Manager::kSchemeSettingKey, "shoppay");
    EXPECT_EQ(read(url()), Manager::kStatusInvalidRequest);
    // A refused URL of another scheme leaves nothing to answer to.
    EXPECT_EQ(manager().fallbackUrlString, "");
    EXPECT_EQ(manager().orderIdString, "");
    // Cutting five characters removes "tovan" and keeps "://pay?...", so only the scheme differs
    // from the URL refused above.
    EXPECT_EQ(read("shoppay" + url().substr(5)), 0);
}

// A request with an item that does not decode is refused, but what did decode is read, so it
// can still be answered; a URL of another scheme touches no field at all.
TEST_F(InAppPaymentProcessManagerTest, ARefusedRequestKeepsWhatDecodesAndAnotherSchemeChangesNothing) {
    // The broken message causes the refusal and is left empty, while the amount is still read,
    // with its blank taken out.
    ASSERT_EQ(read(url({{"message", "a%zzb"}, {"amount", "1%20000"}})), Manager::kStatusInvalidRequest);
    EXPECT_EQ(manager().fallbackUrlString, "shop://paid");
    EXPECT_EQ(manager().orderIdString, "A17");
    EXPECT_EQ(manager().amountString, "1000");
    EXPECT_EQ(manager().messageString, "");

    ASSERT_EQ(read(url()), 0);
    // The order id is changed along with the scheme, and the caller as well, so any field written
    // from the refused URL would differ from the values checked below.
    const std::string other = "shop://pay?" + url({{"orderID", "B18"}}).substr(std::string("tovan://pay?").size());
    EXPECT_EQ(read(other, "com.example.other"), Manager::kStatusInvalidRequest);
    EXPECT_EQ(manager().orderIdString, "A17");
    EXPECT_EQ(manager().appIdentifierString, "com.example.shop");
    EXPECT_EQ(manager().errorMessageString, "");
}

// An "&" or "=" that the merchant escaped stays inside its value: it cannot add or replace items.
TEST_F(InAppPaymentProcessManagerTest, EscapedSeparatorsCannotInjectItems) {
    // Items are split at "&" and "=" before their values are decoded. The amount hidden in the
    // message is itself a valid one, so status 0 alone would not show that it had replaced 1000;
    // the fields have to be checked.
    ASSERT_EQ(read(url({{"message", "Thanks%26amount%3D99999900%26fallbackURL%3Devil%3A%2F%2Fx"},
                        {"data", "a%3Db%26c"}})),
              0);
    EXPECT_EQ(manager().messageString, "Thanks&amount=99999900&fallbackURL=evil://x");
    EXPECT_EQ(manager().dataString, "a=b&c");
    EXPECT_EQ(manager().amountString, "1000");
    EXPECT_EQ(manager().fallbackUrlString, "shop://paid");
    // Each value is decoded once: an escaped escape stays an escape.
    ASSERT_EQ(read(url({{"message", "100%2525"}})), 0);
    // Decoding twice would have given "100%".
    EXPECT_EQ(manager().messageString, "100%25");
}

TEST_F(InAppPaymentProcessManagerTest, TheFallbackURLIsDecodedTwice) {
    // The first pass turns "%253A" into "%3A" and the second turns that into ":". The same happens
    // to the slashes, "?" and "=".
    ASSERT_EQ(read(url({{"fallbackURL", "shop%253A%252F%252Fpaid%253Fx%253D1"}})), 0);
    EXPECT_EQ(manager().fallbackUrlString, "shop://paid?x=1");
    // Unescaped, as some merchants send it, it reads the same.
    ASSERT_EQ(read(url({{"fallbackURL", "shop://paid"}})), 0);
    // With no escapes left in the text, the extra pass changes nothing.
    EXPECT_EQ(manager().fallbackUrlString, "shop://paid");
}

TEST_F(InAppPaymentProcessManagerTest, ThePlatformsCallerIdentifierWins) {
    struct Case {
        const char* name;
        std::string source;
        // The value of the appIdentifier item in the URL; nullptr leaves the item out.
        const char* item;
        int status;
        std::string identifier;
    };
    // A differing item refuses the request, but the platform's identifier is the one stored.
    // Having neither is accepted and leaves the identifier empty.
    const Case cases[] = {
        {"platform only", "com.example.shop", nullptr, 0, "com.example.shop"},
        {"item only", "", "com.example.shop", 0, "com.example.shop"},
        {"both the same", "com.example.shop", "com.example.shop", 0, "com.example.shop"},
        {"both differ", "com.example.shop", "com.example.bank", 201, "com.example.shop"},
        {"neither", "", nullptr, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read(url({{"appIdentifier", c.item}}), c.source), c.status);
        EXPECT_EQ(manager().appIdentifierString, c.identifier);
    }
}

TEST_F(InAppPaymentProcessManagerTest, EveryParseStartsFromAnEmptyVersion) {
    // Had this "2" survived into the next read, the URL without a version would be refused as
    // well.
    EXPECT_EQ(read(url({{"version", "2"}})), 201);
    EXPECT_EQ(read(url({{"version", nullptr}})), 0);
    // The default is written to the field, so a missing version can be read back as "1".
    EXPECT_EQ(manager().versionNumberString, "1");
}

TEST_F(InAppPaymentProcessManagerTest, ClearAllDataKeepsVersionAndCaller) {
    ASSERT_EQ(read(url()), 0);
    manager().clearAllData();
    const Manager& m = manager();
    // Pointers let one loop check the eight cleared fields. The error message is not among them:
    // the answer URL test shows that it outlives the clearing.
    for (const std::string* field : {&m.actionString, &m.appIdString, &m.amountString, &m.orderIdString,
                                     &m.messageString, &m.merchantSerialNumberString, &m.dataString,
                                     &m.fallbackUrlString}) {
        EXPECT_EQ(*field, "");
    }
    EXPECT_EQ(m.versionNumberString, "1");
    EXPECT_EQ(m.appIdentifierString, "com.example.shop");
}

// Hostile sizes and shapes end in a status, never in a crash.
TEST_F(InAppPaymentProcessManagerTest, LargeAndRepeatedQueriesGiveAStatus) {
    const std::string big(100 * 1024, 'x');
    EXPECT_EQ(read(url({{"message", big.c_str()}})), 201);
    // The temporary string lives to the end of the whole expression, so its pointer is still valid
    // while url() copies from it.
    EXPECT_EQ(read(url({{"amount", std::string(100 * 1024, '9').c_str()}})), 201);
    std::string repeated;
    // The last of the ten thousand order ids wins, which is 9999 because counting starts at 0.
    for (int i = 0; i < 10000; ++i) repeated += "&orderID=" + std::to_string(i);
    EXPECT_EQ(read(url({}, repeated)), 0);
    EXPECT_EQ(manager().orderIdString, "9999");
    // Nothing but empty items, which are skipped, so the required ones are missing.
    EXPECT_EQ(read("tovan://pay?" + std::string(100 * 1024, '&')), 201);
    EXPECT_EQ(read("tovan://pay?" + std::string(100 * 1024, '%')), 201);
    // The length is given because the string would otherwise end at the zero byte: 12 characters
    // up to "?", 8 for "message=" and 3 for the value make 23.
    EXPECT_EQ(read(std::string("tovan://pay?message=a\0b", 23)), 201);
}

TEST_F(InAppPaymentProcessManagerTest, AmountCheck) {
    struct Case {
        const char* amount;
        bool valid;
    };
    // Blanks between digits are dropped, but a blank alone is no amount. Signs, points and
    // full-width digits are refused. Leading zeros do not count, so "0000100" is 100 and valid.
    const Case cases[] = {{"100", true},        {"1000", true},     {"99", false},     {"0", false},
                          {"", false},          {" ", false},       {"1 000", true},   {"12.50", false},
                          {"-100", false},      {"+100", false},    {"１００", false},  {"99999900", true},
                          {"99999999", false},  {"100000000", false}, {"0000100", true}};
    for (const auto& c : cases) EXPECT_EQ(Manager::isAmountValid(c.amount), c.valid) << c.amount;
}

TEST_F(InAppPaymentProcessManagerTest, WhitespaceIsAnyUnicodeSpaceOrNewline) {
    // Each sample sits between two letters, so a check that looked only at the ends of the text
    // would fail. Several take more than one byte, so testing single bytes for ASCII blanks is not
    // enough.
    for (const char* text : {" ", "\t", "\n", "\r", "\xC2\x85", "\xC2\xA0", "\xE2\x80\x83", "\xE2\x80\xA8", "\xE3\x80\x80"})
        EXPECT_TRUE(Manager::isWhiteSpacePresent(std::string("a") + text + "b")) << text;
    // Letters outside ASCII must not be taken for spaces because of their bytes, and an empty text
    // contains none.
    for (const char* text : {"", "abc", "æøå", "a_b-c", "\xE2\x80\x8B"}) EXPECT_FALSE(Manager::isWhiteSpacePresent(text)) << text;
}

TEST_F(InAppPaymentProcessManagerTest, AnswerURLs) {
    // Without data the answer has no data part, which keeps the first expected URL to status,
    // transaction id and order id.
    ASSERT_EQ(read(url({{"data", nullptr}})), 0);
    Manager& m = manager();
    // Set by hand, because the request URL does not supply it.
    m.transactionIdString = "123456";
    // The documented example.
    EXPECT_EQ(m.getFallbackUrlWithIsSuccessStatusWithErrorCode(true, ""),
              "shop://paid%3Fstatus%3D100%26transactionId%3D123456%26orderID%3DA17");
    // With the id "7" the transactionId part is left out, and the rest of the answer is unchanged.
    m.transactionIdString = "7";
    EXPECT_EQ(m.getFallbackUrlWithIsSuccessStatusWithErrorCode(true, ""), "shop://paid%3Fstatus%3D100%26orderID%3DA17");

    // A failure carries the message once it is set, even empty, then data and order id encoded.
    ASSERT_EQ(read(url({{"data", "x%20y%26z"}, {"orderID", "%C3%A6%2B1"}})), 0);
    // Unset, so the answer has no errorMessage part. The data was stored as "x y&z" and is encoded
    // again here, and the given code takes the place of the success status 100.
    m.errorMessageString.reset();
    EXPECT_EQ(m.getFallbackUrlWithIsSuccessStatusWithErrorCode(false, "401"),
              "shop://paid%3Fstatus%3D401%26data%3Dx%20y%26z%26orderID%3D%C3%A6%2B1");
    // Set but empty, so the part appears with nothing after its "=".
    m.errorMessageString = "";
    EXPECT_EQ(m.getFallbackUrlWithIsSuccessStatusWithErrorCode(false, "999"),
              "shop://paid%3Fstatus%3D999%26errorMessage%3D%26data%3Dx%20y%26z%26orderID%3D%C3%A6%2B1");
    m.errorMessageString = "Not now!";
    // Clearing empties the fallback URL, data and order id, so the answer begins directly with the
    // encoded "?". The error message remains, and its "!" is escaped as "%21".
    m.clearAllData();
    EXPECT_EQ(m.getFallbackUrlWithIsSuccessStatusWithErrorCode(false, "202"),
              "%3Fstatus%3D202%26errorMessage%3DNot%20now%21");
}

TEST_F(InAppPaymentProcessManagerTest, DecodeURLString) {
    // Hex digits count in either case, and "+" stays a plus sign instead of becoming a blank.
    EXPECT_EQ(Manager::decodeURLString("a%20b%2Fc%2fd+e"), "a b/c/d+e");
    // Two escapes form one character, so whether the text is valid UTF-8 can be judged only after
    // they are joined.
    EXPECT_EQ(Manager::decodeURLString("%C3%A6"), "æ");
    // The first four are cut short or have no hex digits. The last two are well-formed escapes
    // whose bytes are not UTF-8, and they give no value either.
    for (const char* broken : {"%", "%2", "%G0", "a%2", "%C3", "%FF"}) EXPECT_FALSE(Manager::decodeURLString(broken)) << broken;
}

TEST_F(InAppPaymentProcessManagerTest, TheSharedManagerKeepsTheTimeOut) {
    Manager::sharedManager().setInAppTransactionTimeout(300);
    // Comparing addresses shows that both calls reach one object, so a time-out set through one is
    // seen through the other.
    EXPECT_EQ(&Manager::sharedManager(), &manager());
    EXPECT_EQ(manager().inAppTransactionTimeout, 300);
}

}  // namespace
}  // namespace tovan
