#include "service/world/OperatorWorld.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "core/crypto/GZOEncodeDecode.h"
#include "platform/net/HttpClient.h"
#include "platform/base/Device.h"
#include "platform/base/Formatters.h"
#include "service/routes/ListRoutes.h"
#include "service/world/P2PLedger.h"
#include "tests/support/LocalService.h"

namespace tovan::service {
namespace {

std::string b64(const std::string& text) { return GZOEncodeDecode::encodeByBase64(plat::toBytes(text)); }

class OperatorWorldTest : public test::LocalServiceTest {
protected:
    plat::Json post(const std::string& path, const plat::Json& body) { return postText(path, body.dump()); }
    plat::Json postText(const std::string& path, const std::string& body) {
        plat::net::HttpRequest request;
        request.method = "POST";
        request.url = running->url(path);
        request.headers = {{"Content-Type", "application/json"}};
        request.body = plat::toBytes(body);
        auto result = plat::net::HttpClient::sendBlocking(request, running->trustsOwnCertificate());
        EXPECT_TRUE(result.ok());
        return plat::Json::parse(plat::toString(result.response.body), nullptr, false);
    }
};

// The service refuses values that would fix or leak the shared secret, and everything that
// needs a channel or a token it does not know.
TEST_F(OperatorWorldTest, RefusesWhatItCannotVouchFor) {
    const std::string p = service().world().primeDecimal();
    const std::string pMinus1 = p.substr(0, p.size() - 1) + std::to_string((p.back() - '0') - 1);
    const std::string salt = b64(std::string(16, 's'));
    for (const std::string& a : {std::string("0"), std::string("1"), pMinus1, p, std::string("-5"), std::string("x")}) {
        SCOPED_TRACE(a.substr(0, 10));
        ASSERT_EQ(post("channel/openChannel", {{"deviceID", "D"}})["errorCode"], 9000);
        EXPECT_EQ(post("channel/finalizeChannel", {{"deviceID", "D"}, {"publicKey", b64(a)}, {"cNonce", salt}})["errorCode"],
                  2001);
        EXPECT_EQ(service().world().channelKeyFor("D"), "");
    }
    EXPECT_EQ(post("channel/finalizeChannel", {{"deviceID", "D"}, {"publicKey", b64("5")}, {"cNonce", b64("short")}})["errorCode"],
              2001);
    // No channel: no token.
    EXPECT_EQ(post("login/requestUnAuthenticatedToken",
                   {{"deviceID", "unknown"}, {"encryptionKey", b64(std::string(48, 'k'))}})["errorCode"],
              2001);
    // Unknown token: the session has expired, and nothing is decrypted.
    EXPECT_EQ(post("utility/getConfigParameters", {{"tokenID", "nope"}, {"languageCode", "en"}})["errorCode"], 1003);
    EXPECT_EQ(post("pin/addPIN", {{"tokenID", "nope"}, {"pinNumber", b64(std::string(16, 'c'))}})["errorCode"], 1003);
    const auto log = service().requestLog();
    EXPECT_TRUE(log.back().decrypted["pinNumber"].is_null());
}

// The list routes take their window from the client; any 64-bit index must give a page, not
// an overflow.
TEST_F(OperatorWorldTest, ListWindowsAtTheEdgesOfTheIntegerRange) {
    constexpr int64_t kMax = INT64_MAX, kMin = INT64_MIN;
    struct Case {
        plat::Json window;
        size_t rows;
    };
    const Case cases[] = {
        {{{"startIndex", 2}, {"endIndex", 4}}, 3},
        {{{"startIndex", kMax}}, 0},
        {{{"startIndex", kMax}, {"endIndex", 0}}, 0},
        {{{"startIndex", kMax - 5}}, 0},
        {{{"startIndex", "9223372036854775807"}, {"endIndex", nullptr}}, 0},
        {{{"startIndex", "99999999999999999999"}}, 0},
        {{{"startIndex", kMin}, {"endIndex", kMax}}, size_t(7)},  // the demo user's whole due list
        {{{"startIndex", kMax}, {"endIndex", kMax}}, 0},
        {{{"startIndex", kMax}, {"endIndex", kMin}}, 0},
    };
    const std::string token = service().world().logInOnAnotherPhone("91234567", "1357").token;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window.dump());
        for (plat::Json body : {c.window, plat::Json{{"pageInfo", c.window}}}) {
            body["tokenID"] = token;
            const plat::Json reply = post("v2/merchant/transaction/due", body);
            EXPECT_EQ(reply["responseInfo"]["responseCode"], "9000");
            EXPECT_EQ(reply["result"]["transactions"].size(), c.rows);
        }
    }
}

// A request body nested too deep to read is read as no body at all; the service lives on.
TEST_F(OperatorWorldTest, DeeplyNestedRequestBodiesReadAsEmpty) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::string routes[] = {"channel/openChannel", "utility/getConfigParameters", "v2/merchant/transaction/due"};
    for (const auto& path : routes) {
        SCOPED_TRACE(path);
        const plat::Json reply = postText(path, R"({"deviceID":"D","tokenID":"t","x":)" + deep + "}");
        EXPECT_TRUE(reply.is_object());
        EXPECT_FALSE(service().world().knowsToken("t"));
    }
    EXPECT_EQ(post("channel/openChannel", {{"deviceID", "D"}})["errorCode"], 9000);
}

TEST(P2PLedgerStamps, NewEntriesCarryTheServicesOwnZone) {
    // The stamps carry no zone: the service writes them in its process's zone, as all its times.
    service::P2PLedger ledger;
    service::P2PLedger::Entry message;
    message.type = "100";
    message.from = "41234567";
    message.to = "91234567";
    ledger.addEntry(message);
    const auto thread = ledger.conversation("91234567", "41234567");
    ASSERT_FALSE(thread.empty());
    const auto read = plat::DateFormatter("en_US", "dd.MM.yyyy hh:mm:ss a", plat::Device::processTimeZone())
                          .parse(thread[0].timeStamp);
    ASSERT_TRUE(read) << thread[0].timeStamp;
    const auto off = std::chrono::abs(*read - std::chrono::system_clock::now());
    EXPECT_LT(off, std::chrono::minutes(5)) << thread[0].timeStamp;
}

}  // namespace
}  // namespace tovan::service
