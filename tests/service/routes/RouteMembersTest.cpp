// Every member sized at the door: what a route does not declare, of another shape or beyond its
// size, is refused with 400 before the route runs, and nothing of it is kept.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/JsonReader.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/RouteMembers.h"
#include "tests/support/TovanTest.h"

namespace tovan::service {
namespace {

class RouteMembersTest : public test::TovanTest {
protected:
    void SetUp() override {
        test::TovanTest::SetUp();
        owned = std::make_unique<LocalService>();
    }
    void TearDown() override {
        owned.reset();
        test::TovanTest::TearDown();
    }
    // The request as the front hands it on, in process; the reply's HTTP status.
    int doorStatus(const std::string& keyOrPath, const std::string& body, const std::string& query = "",
                   const char* method = "POST") {
        Request request;
        request.method = method;
        request.basePath = kP2PBasePath;
        request.path = service().world().path(keyOrPath);
        request.query = query;
        request.body = body;
        return service().answer(std::move(request)).status;
    }
    LocalService& service() { return *owned; }
    std::unique_ptr<LocalService> owned;
};

// A value of a member at its largest, written as costly as its shape allows: texts of
// characters JSON escapes, lists full.
plat::Json largestValueOf(const MemberRule& rule) {
    switch (rule.shape) {
    case Shape::Object: {
        plat::Json object = plat::Json::object();
        for (const auto& member : rule.members) object[member.name] = largestValueOf(member);
        return object;
    }
    case Shape::List: {
        plat::Json list = plat::Json::array();
        for (size_t i = 0; i < rule.largest; ++i) list.push_back(largestValueOf(rule.members.front()));
        return list;
    }
    case Shape::Name:
        return std::string(rule.largest, '"');
    case Shape::Text:
        return std::string(rule.largest, '\n');
    case Shape::Base64:
        return std::string(rule.largest, '/');
    case Shape::Id:
        return std::string(rule.largest, '/');
    case Shape::Flag:
        return std::string(rule.largest, 'Y');
    case Shape::Digits:
    case Shape::Amount:
        return std::string(rule.largest, '1');
    }
    return nullptr;
}

// Every route the service installs is declared, and what each declares at its largest passes
// the door and fits the body cap the front holds it to.
TEST_F(RouteMembersTest, EveryRouteIsDeclaredAndItsLargestBodyPassesTheDoor) {
    const RouteMembers members([&](const std::string& key) { return service().world().path(key); });
    const auto paths = service().routePaths();
    EXPECT_GT(paths.size(), 100u);
    std::set<std::string> read;
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        const RouteRule* rule = members.rule(path);
        ASSERT_NE(rule, nullptr) << "a route with no declaration";
        Request request;
        request.method = "POST";
        request.basePath = kP2PBasePath;
        request.path = path;
        if (rule->body == BodyForm::Json) {
            plat::Json body = largestValueOf({"", Shape::Object, 0, rule->members});
            body["tokenID"] = std::string(128, '/');
            body["deviceID"] = std::string(64, '/');
            request.body = body.dump();
        } else if (rule->body == BodyForm::Form) {
            for (const auto& member : rule->members) {
                std::string escaped;
                for (size_t i = 0; i < member.largest; ++i) escaped += "%41";
                request.body += (request.body.empty() ? "" : "&") + member.name + "=" + escaped;
            }
        }
        EXPECT_LE(request.body.size(), members.largestBody(path));
        // Many routes share one declaration: each body is read once.
        if (!read.insert(request.body).second) continue;
        plat::Json tree;
        EXPECT_EQ(members.read(request, tree), std::nullopt);
        EXPECT_EQ(members.fits(request, tree), std::nullopt);
    }
}

// A large body of tiny values is refused before it becomes a tree: on a route that takes no
// members by its size, on one that does by its count of values.
TEST_F(RouteMembersTest, ABodyOfManyTinyValuesIsRefusedBeforeAnyTree) {
    const RouteMembers members([&](const std::string& key) { return service().world().path(key); });
    auto tinyValues = [](size_t count) {
        std::string body = "{\"searchMobileNumbers\":[";
        for (size_t i = 0; i < count; ++i) body += i ? ",0" : "0";
        return body + "]}";
    };
    struct Row {
        const char* what;
        const char* path;
        std::string body;
    };
    const std::vector<Row> rows = {
        {"a route that takes no members", "pages/terms", tinyValues(100000)},
        {"a route that takes only the token", "profile/fetchLimits", tinyValues(100000)},
        {"more values than its list takes, within its bytes", "SEARCH_P2P_PROFILE_URL", tinyValues(5000)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Request request;
        request.method = "POST";
        request.basePath = kP2PBasePath;
        request.path = service().world().path(row.path);
        request.body = row.body;
        plat::Json tree;
        EXPECT_NE(members.read(request, tree), std::nullopt);
        EXPECT_TRUE(tree.is_null()) << "no tree was built";
        EXPECT_EQ(service().answer(request).status, 400);
    }
    const std::string large = tinyValues(5000);
    EXPECT_LT(large.size(), members.largestBody(service().world().path("SEARCH_P2P_PROFILE_URL")));
    EXPECT_LT(members.largestBody(service().world().path("profile/fetchLimits")), size_t{2048});
    EXPECT_EQ(members.largestBody("pages/terms"), RouteMembers::kNoBodyBytes);
}

TEST_F(RouteMembersTest, WhatARouteDoesNotDeclareIsRefusedAtTheDoor) {
    const std::string longText(2049, 'a');
    plat::Json manyNumbers = plat::Json::array();
    for (int i = 0; i < 1001; ++i) manyNumbers.push_back("MTIzNDU2Nzg=");
    struct Row {
        const char* what;
        const char* path;
        plat::Json body;
        bool refused;
    };
    const std::vector<Row> rows = {
        {"an id of its size", "OPEN_CHANNEL_FOR_DHA_URL", {{"deviceID", std::string(64, 'A')}}, false},
        {"an id too long", "OPEN_CHANNEL_FOR_DHA_URL", {{"deviceID", std::string(65, 'A')}}, true},
        {"an id of another shape", "OPEN_CHANNEL_FOR_DHA_URL", {{"deviceID", "6F1B 2C3D"}}, true},
        {"an id that is an object", "OPEN_CHANNEL_FOR_DHA_URL", {{"deviceID", {{"a", 1}}}}, true},
        {"an undeclared member", "OPEN_CHANNEL_FOR_DHA_URL", {{"deviceID", "D1"}, {"colour", "blue"}}, true},
        {"a name of one line", "SplitBillGroup/createGroup", {{"groupName", "Hytta på fjellet"}}, false},
        {"a name with a line break", "SplitBillGroup/createGroup", {{"groupName", "Hytta\npå fjellet"}}, true},
        {"a name too long", "SplitBillGroup/createGroup", {{"groupName", std::string(129, 'a')}}, true},
        {"a text with lines", "SplitBillGroupChat/sendMessageOnGroupChat", {{"message", "Hei\nalle"}}, false},
        {"a text too long", "SplitBillGroupChat/sendMessageOnGroupChat", {{"message", longText}}, true},
        {"a number as people write it", "GET_BANK_NAME_URL", {{"bankAccountNumber", "1234.56.78903"}}, false},
        {"a number with letters", "GET_BANK_NAME_URL", {{"bankAccountNumber", "1234abc"}}, true},
        {"a number too long", "GET_BANK_NAME_URL", {{"bankAccountNumber", std::string(25, '1')}}, true},
        {"an unreadable amount, the route's to judge", "payment/getSurchargeFeeBeforePayment",
         {{"transactionAmount", "abc"}}, false},
        {"an amount too long", "payment/getSurchargeFeeBeforePayment", {{"transactionAmount", std::string(25, '1')}}, true},
        {"a flag", "profile/getProfileInfoV03", {{"isImageNotRequired", true}}, false},
        {"a flag of another shape", "profile/getProfileInfoV03", {{"isImageNotRequired", "yes please"}}, true},
        {"a picture", "profile/UpdateP2PProfilePhoto", {{"profileImage", "iVBORw0KGgo="}}, false},
        {"a picture that is not Base64", "profile/UpdateP2PProfilePhoto", {{"profileImage", "<svg/>"}}, true},
        {"a picture too large", "profile/UpdateP2PProfilePhoto", {{"profileImage", std::string(256 * 1024 + 4, 'A')}}, true},
        {"an object of declared members", "PURCHASE_LIST_URL", {{"pageInfo", {{"startIndex", 0}, {"endIndex", 9}}}}, false},
        {"an object with an undeclared member", "PURCHASE_LIST_URL", {{"pageInfo", {{"size", 9}}}}, true},
        {"an object that is a text", "PURCHASE_LIST_URL", {{"pageInfo", "0-9"}}, true},
        {"nesting past the declaration", "PURCHASE_LIST_URL", {{"pageInfo", {{"startIndex", {{"a", {{"b", 1}}}}}}}}, true},
        {"a list", "SEARCH_P2P_PROFILE_URL", {{"searchMobileNumbers", {"MTIzNDU2Nzg="}}}, false},
        {"a list that is a text", "SEARCH_P2P_PROFILE_URL", {{"searchMobileNumbers", "MTIzNDU2Nzg="}}, true},
        {"a list too long", "SEARCH_P2P_PROFILE_URL", {{"searchMobileNumbers", manyNumbers}}, true},
        {"a sealed member longer than its text sealed", "GET_CARD_INFO_URL", {{"mobileNumber", std::string(200, 'A')}}, true},
        {"a sealed member that is not Base64", "GET_CARD_INFO_URL", {{"mobileNumber", "91234567!"}}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int status = doorStatus(row.path, row.body.dump());
        if (row.refused) EXPECT_EQ(status, 400);
        else EXPECT_NE(status, 400);
    }
}

TEST_F(RouteMembersTest, BodiesAndAddressesOfAnotherFormAreRefused) {
    struct Row {
        const char* what;
        const char* path;
        std::string body;
        std::string query;
        bool refused;
    };
    const std::vector<Row> rows = {
        {"no body", "profile/fetchLimits", "", "", false},
        {"a body that is not JSON", "profile/fetchLimits", "tokenID=1", "", true},
        {"JSON that is no object", "profile/fetchLimits", "[1, 2]", "", true},
        {"a text that is not UTF-8", "SplitBillGroup/createGroup", "{\"groupName\": \"\xff\xfe\"}", "", true},
        {"JSON nested deeper than any route", "profile/fetchLimits", std::string(100, '[') + std::string(100, ']'), "", true},
        {"a parameter the address does not declare", "profile/fetchLimits", "", "debug=1", true},
        {"a page's declared parameters", "pages/bankid", "", "id=abc&mobile=true", false},
        {"a page's parameter twice", "pages/bankid", "", "id=abc&id=def", true},
        {"a page's parameter badly escaped", "pages/bankid", "", "id=%zz", true},
        {"a page that takes no body", "pages/bankid", "{\"id\": \"abc\"}", "id=abc", true},
        {"a form's fields", "pages/card/submit", "pspTransactionId=PSP1&cardNumber=4571+0000&expiry=12%2F29", "", false},
        {"a form with a field more", "pages/card/submit", "pspTransactionId=PSP1&admin=1", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int status = doorStatus(row.path, row.body, row.query);
        if (row.refused) EXPECT_EQ(status, 400);
        else EXPECT_NE(status, 400);
    }
}

// A refused request keeps nothing: its log entry names the route and the code only, and its
// answer is the operator's envelope, whose code the app turns into its own text.
TEST_F(RouteMembersTest, ARefusedRequestIsLoggedWithoutItsBody) {
    Request request;
    request.method = "POST";
    request.basePath = kP2PBasePath;
    request.path = service().world().path("OPEN_CHANNEL_FOR_DHA_URL");
    request.body = plat::Json{{"deviceID", std::string(size_t{1} << 20, 'A')}}.dump();
    const Reply reply = service().answer(request);
    EXPECT_EQ(reply.status, 400);
    const auto answer = plat::readJsonObject(reply.body);
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["errorCode"], 400);
    EXPECT_EQ((*answer)["responseInfo"]["responseCode"], "400");
    const auto log = service().requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].path, request.path);
    EXPECT_EQ(log[0].code, 400);
    EXPECT_TRUE(log[0].body.empty());
    EXPECT_TRUE(log[0].decrypted.is_null());
    EXPECT_EQ(service().world().holdings().channels, 0u);

    // Worded in the phone's language, as every refusal is.
    const std::string english = (*answer)["responseInfo"]["responseMessage"];
    request.headers = {{"Accept-Language", "nb-NO, en;q=0.5"}};
    const auto norwegian = plat::readJsonObject(service().answer(request).body);
    ASSERT_TRUE(norwegian);
    EXPECT_NE((*norwegian)["responseInfo"]["responseMessage"], english);
}

// Only the service's own routes are checked: a test's canned reply or a route it opened to every
// request plays the operator itself; a route the table does not name takes no members.
TEST_F(RouteMembersTest, CannedRepliesAndOpenRoutesAreNotChecked) {
    const std::string anything = plat::Json{{"anything", std::string(5000, 'x')}}.dump();
    service().setRoute("test/open", [](const Request&) { return Reply::json({{"errorCode", 9000}}); }, RouteAccess::Open);
    EXPECT_EQ(doorStatus("test/open", anything), 200);
    service().setCannedReply("profile/fetchLimits", Reply::json({{"errorCode", 9000}}));
    EXPECT_EQ(doorStatus("profile/fetchLimits", anything), 200);
    service().setRoute("test/undeclared", [](const Request&) { return Reply::json({{"errorCode", 9000}}); });
    EXPECT_EQ(doorStatus("test/undeclared", anything), 400);
    EXPECT_NE(doorStatus("test/undeclared", ""), 400);
}

}  // namespace
}  // namespace tovan::service
