/*
 * Checks how a raw reply, meaning a status and an optional body, becomes a Response envelope and a
 * filled model. The static responseForReply is called directly with made-up replies, so no network
 * or run loop is needed. A failure must show up as a client error code in the envelope and leave
 * the model exactly as it was. The status-to-code table and the JSON serializer that the
 * conversion relies on are tested separately.
 */
#include "core/net/BaseDataHandler.h"

#include <gtest/gtest.h>

#include "core/net/JsonSerializer.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

// A model that reads a text "name" and an integer "count", and fails on values of another type
// the way a typed reader does.
class StrictModel : public iSerializableProtocol {
public:
    // These starting values appear in no test reply, so finding them afterwards proves that
    // nothing was written.
    std::string name = "untouched";
    int64_t count = -1;

    plat::Json readObject(const plat::Json&) override { return plat::Json::object(); }
    // Both values are read into locals before either member is assigned. With
    // {"name":"b","count":"two"} the name reads well, the count throws, and the model keeps its
    // old name too. Assigning directly would leave it half filled.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json&) override {
        std::string n = json.at("name").get<std::string>();
        int64_t c = json.at("count").get<int64_t>();
        name = n;
        count = c;
    }
};

class BaseDataHandlerTest : public test::TovanTest {};

TEST_F(BaseDataHandlerTest, ClientErrorCodeTable) {
    // Maps HTTP statuses, transport codes and the offline marker to client codes. CE_1000 covers
    // the HTTP range and is also the fallback: 99, -1 and -999 have no entry of their own and end
    // there. 1000, 1234 and -1009 share CE_1234, so an offline state reads the same whichever
    // layer noticed it.
    const std::pair<int64_t, const char*> cases[] = {
        {100, "CE_1000"}, {200, "CE_1000"}, {401, "CE_1000"}, {404, "CE_1000"}, {503, "CE_1000"},
        {599, "CE_1000"}, {600, "CE_1000"}, {0, "CE_1000"},   {-1012, "CE_1012"}, {-1001, "CE_1001"},
        {1000, "CE_1234"}, {1234, "CE_1234"}, {99, "CE_1000"},   {-1, "CE_1000"},     {-999, "CE_1000"},
        // A transport failure names its reason: no network, the service not reached, the
        // connection lost, no secure connection.
        {-1009, "CE_1234"}, {-1003, "CE_1004"}, {-1004, "CE_1004"}, {-1005, "CE_1005"},
        {-1200, "CE_1200"}, {-1202, "CE_1200"},
    };
    for (const auto& [code, expected] : cases) {
        EXPECT_EQ(BaseDataHandler::getClientErrorCodeForHTTPStatusCode(code), expected) << code;
    }
}

TEST_F(BaseDataHandlerTest, NoModelNoEnvelope) {
    JsonSerializer serializer;
    // Even a successful reply gives no envelope without a model, so callers must be ready for a
    // null response.
    EXPECT_EQ(BaseDataHandler::responseForReply(200, R"({"errorCode":"9000"})", nullptr, nullptr, &serializer), nullptr);
}

TEST_F(BaseDataHandlerTest, GoodReplyFillsModel) {
    JsonSerializer serializer;
    auto model = std::make_shared<StrictModel>();
    auto response = BaseDataHandler::responseForReply(
        200, R"({"responseInfo":{"responseCode":"9000"},"result":{"name":"Åse","count":3}})", model, nullptr,
        &serializer);
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->isSuccess());
    EXPECT_FALSE(response->responseInfo->isClientError());
    EXPECT_EQ(model->name, "Åse");
    EXPECT_EQ(model->count, 3);
}

// One row of the failure table: the name labels the trace, and status and body are what the
// transport would deliver.
struct BadReply {
    const char* name;
    int64_t status;
    std::optional<std::string> body;
    const char* clientCode;
};

TEST_F(BaseDataHandlerTest, BadRepliesGiveTheirClientCodeAndLeaveTheModelAlone) {
    // Valid and successful by itself, so a row that pairs it with 500 or 401 can fail through its
    // status alone.
    const std::string good = R"({"responseInfo":{"responseCode":"9000"},"result":{"name":"a","count":1}})";
    // Rows with a failing status get the code for that status, and the body is ignored. Rows with
    // status 200 fail while being read and share CE_999, whether the text is missing, not JSON, of
    // the wrong shape or too deep. The truncated row drops the last three characters, "1}}", so
    // the text stops right after "count":.
    const BadReply cases[] = {
        {"server error with a JSON body", 500, good, "CE_1000"},
        {"unauthorised", 401, good, "CE_1000"},
        {"time-out", -1001, std::nullopt, "CE_1001"},
        {"refused pin", -1012, std::nullopt, "CE_1012"},
        {"offline", 1234, std::nullopt, "CE_1234"},
        {"connection dropped", -1005, std::nullopt, "CE_1005"},
        {"not JSON", 200, std::string("<html>Service unavailable</html>"), "CE_999"},
        {"empty body", 200, std::string(""), "CE_999"},
        {"no body", 200, std::nullopt, "CE_999"},
        {"truncated", 200, good.substr(0, good.size() - 3), "CE_999"},
        {"top level array", 200, std::string("[1,2,3]"), "CE_999"},
        {"bare value", 200, std::string("9000"), "CE_999"},
        {"responseInfo of the wrong type", 200, std::string(R"({"responseInfo":"9000","result":{"name":"b","count":2}})"),
         "CE_999"},
        {"responseCode of the wrong type", 200,
         std::string(R"({"responseInfo":{"responseCode":[9000]},"result":{"name":"b","count":2}})"), "CE_999"},
        {"model member of the wrong type", 200,
         std::string(R"({"responseInfo":{"responseCode":"9000"},"result":{"name":"b","count":"two"}})"), "CE_999"},
        {"deeply nested", 200, std::string(100000, '['), "CE_999"},
    };
    JsonSerializer serializer;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = std::make_shared<StrictModel>();
        auto response = BaseDataHandler::responseForReply(c.status, c.body, model, nullptr, &serializer);
        // A failure still returns an envelope when there is a model; null is kept for the case
        // without one.
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->responseInfo->clientErrorCode, c.clientCode);
        EXPECT_FALSE(response->isSuccess());
        // Stays empty even where the body said 9000, so a server code is not mistaken for valid
        // beside a client error.
        EXPECT_TRUE(response->responseInfo->responseCode.empty());
        EXPECT_EQ(model->name, "untouched");
        EXPECT_EQ(model->count, -1);
    }
}

TEST_F(BaseDataHandlerTest, SerializerRoundTrip) {
    JsonSerializer serializer;
    EXPECT_EQ(serializer.serialize(std::nullopt), std::nullopt);
    // tokenID comes out before n, so keys keep the order of insertion and are not sorted; the
    // quote inside the value is escaped.
    EXPECT_EQ(serializer.serialize(plat::Json{{"tokenID", "a\"b"}, {"n", "1"}}), R"({"tokenID":"a\"b","n":"1"})");
    // A lone 0xFF byte is not valid UTF-8, and the failure comes back as an absent value instead
    // of an exception.
    EXPECT_EQ(serializer.serialize(plat::Json{{"bad", std::string("\xff")}}), std::nullopt);

    std::string error;
    auto parsed = serializer.deSerializeWithOptionsAndResponseError(std::string(R"({"a":{"b":[1]}})"), 5, &error);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->is_object());
    // Success leaves the error text empty, while the broken input below has to fill it.
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(serializer.deSerializeWithOptionsAndResponseError(std::string("{"), 0, &error), std::nullopt);
    EXPECT_FALSE(error.empty());
    // Absent input is accepted together with a null error pointer, so a caller who does not need
    // the message can leave it out.
    EXPECT_EQ(serializer.deSerializeWithOptionsAndResponseError(std::nullopt, 0, nullptr), std::nullopt);
}

}  // namespace
}  // namespace tovan
