#include "core/net/WebServiceHandler.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/net/BaseDataHandler.h"
#include "core/net/DataHandler.h"
#include "platform/base/Device.h"
#include "platform/net/Reachability.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

class WebServiceHandlerTest : public test::TovanTest {};

TEST_F(WebServiceHandlerTest, RequestTypes) {
    const std::pair<int64_t, const char*> cases[] = {{0, "DELETE"}, {1, "GET"}, {2, "PUT"}, {3, "POST"},
                                                     {7, "POST"},   {-1, "POST"}};
    for (const auto& [type, method] : cases) EXPECT_EQ(WebServiceHandler::httpRequestType(type), method) << type;
}

TEST_F(WebServiceHandlerTest, RequestHeadersAndBody) {
    plat::Device::setPreferredLanguages({"nb-NO", "en-US"});
    WebServiceHandler handler;

    auto post = handler.buildRequest("https://h/p", {{"Authorization", "Token t"}}, std::string("Blåb"), 3);
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.timeoutSeconds, 60.0);
    EXPECT_EQ(plat::net::headerValue(post.headers, "Content-Type"), "application/json");
    EXPECT_EQ(plat::net::headerValue(post.headers, "Accept"), "application/json");
    EXPECT_EQ(plat::net::headerValue(post.headers, "Accept-Language"), "nb-NO, en-US") << "the phone's list, in order";
    EXPECT_EQ(plat::net::headerValue(post.headers, "Authorization"), "Token t");
    EXPECT_EQ(plat::net::headerValue(post.headers, "Content-Length"), "5");
    EXPECT_EQ(plat::toString(*post.body), "Blåb");

    auto replaced = handler.buildRequest("https://h/p", {{"content-type", "text/plain"}}, std::nullopt, 3);
    EXPECT_EQ(plat::net::headerValue(replaced.headers, "Content-Type"), "text/plain");
    EXPECT_EQ(std::count_if(replaced.headers.begin(), replaced.headers.end(),
                            [](const auto& h) { return h.first == "Content-Type" || h.first == "content-type"; }),
              1);
    EXPECT_FALSE(replaced.body.has_value());  // no body text: no body and no length
    EXPECT_EQ(plat::net::headerValue(replaced.headers, "Content-Length"), "");

    auto get = handler.buildRequest("https://h/list", {}, std::string("a=1,b=x y"), 1);
    EXPECT_EQ(get.method, "GET");
    EXPECT_EQ(get.url, "https://h/list?a=1&b=x%20y");
    EXPECT_FALSE(get.body.has_value());

    EXPECT_EQ(plat::net::headerValue(handler.buildRequest("https://h", {{"Accept-Language", "sv"}}, std::nullopt, 3).headers,
                                     "Accept-Language"),
              "sv")
        << "a caller's own header stays";
    plat::Device::setPreferredLanguages({});
    EXPECT_EQ(plat::net::headerValue(handler.buildRequest("https://h", {}, std::nullopt, 3).headers, "Accept-Language"),
              "")
        << "no preferred language, no header";
}

TEST_F(WebServiceHandlerTest, OfflineAnswersAtOnceWithTheOfflineMarker) {
    plat::net::Reachability::setReachable(false);
    DataHandler accessor;
    std::optional<int64_t> status;
    bool hadBody = true;
    accessor.sendPOSTDataToURLWithHeadersAndBodyWithCompletionHandler(
        "https://127.0.0.1:1/p", {}, std::string("{}"), [&](int64_t s, std::optional<std::string> body) {
            status = s;
            hadBody = body.has_value();
        });
    ASSERT_EQ(status, WebServiceHandler::kNoNetworkStatus);  // before the call returned
    EXPECT_FALSE(hadBody);
    EXPECT_EQ(BaseDataHandler::getClientErrorCodeForHTTPStatusCode(*status), "CE_1234");
}

}  // namespace
}  // namespace tovan
