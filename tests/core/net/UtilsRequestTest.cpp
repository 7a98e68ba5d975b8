#include "core/net/UtilsRequest.h"

#include <gtest/gtest.h>

#include "platform/base/Device.h"
#include "platform/base/Settings.h"
#include "platform/net/Reachability.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

class UtilsRequestTest : public test::TovanTest {
protected:
    void SetUp() override {
        TovanTest::SetUp();
        plat::Settings::set("restHost", "127.0.0.1:8443");
    }
};

TEST_F(UtilsRequestTest, EndpointKeysResolveUnderThePersonToPersonBase) {
    EXPECT_EQ(Utils::getP2PBaseURL(), "https://127.0.0.1:8443/p2pMobileWebService/");
    EXPECT_EQ(Utils::getP2BBaseURL(), "https://127.0.0.1:8443/p2bMobileWebService/");
    EXPECT_EQ(Utils::getURLFromPlistForKey("LOGIN_P2P_USER_URL"),
              "https://127.0.0.1:8443/p2pMobileWebService/login/loginP2PUser");
    EXPECT_EQ(Utils::getURLFromPlistForKey("NO_SUCH_KEY"), "https://127.0.0.1:8443/p2pMobileWebService/");

    plat::Settings::set("restHost", "https://pay.example/");
    EXPECT_EQ(Utils::getP2PBaseURL(), "https://pay.example/p2pMobileWebService/");
}

TEST_F(UtilsRequestTest, PostRequestShape) {
    // Four characters, one of them two bytes long in UTF-8.
    const auto request = Utils::createPostRequestForURLStringWithRawRequestBody(
        "https://127.0.0.1:8443/p2pMobileWebService/a path/ø?x=\"1\"", "Blåb");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.url, "https://127.0.0.1:8443/p2pMobileWebService/a%20path/%C3%B8?x=%221%22");
    EXPECT_EQ(request.timeoutSeconds, 60.0);
    EXPECT_EQ(plat::net::headerValue(request.headers, "Content-Length"), "5");
    EXPECT_EQ(plat::net::headerValue(request.headers, "Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(plat::net::headerValue(request.headers, "User-Agent"), Utils::getAppName());
    ASSERT_TRUE(request.body.has_value());
    EXPECT_EQ(plat::toString(*request.body), "Blåb");

    for (const auto& same : {Utils::createPostRequestForURLStringP2bWithRawRequestBody("https://h/a b", "{}"),
                             Utils::createPostRequestForInappWithRawRequestBody("https://h/a b", "{}")}) {
        const auto reference = Utils::createPostRequestForURLStringWithRawRequestBody("https://h/a b", "{}");
        EXPECT_EQ(same.url, reference.url);
        EXPECT_EQ(same.headers, reference.headers);
        EXPECT_EQ(same.body, reference.body);
    }
}

TEST_F(UtilsRequestTest, GetRequestShape) {
    const auto request = Utils::createGetRequestForURLString("https://h/feed list");
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.url, "https://h/feed%20list");
    EXPECT_FALSE(request.body.has_value());
    EXPECT_EQ(plat::net::headerValue(request.headers, "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(plat::net::headerValue(request.headers, "User-Agent"), "");
}

// Every request asks in the phone's languages, so that the operator words its texts in them.
TEST_F(UtilsRequestTest, RequestsCarryThePhonesLanguages) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"nb-NO", "en-US"}, "nb-NO, en-US"}, {{"en-GB"}, "en-GB"}, {{}, ""}};
    for (const auto& [languages, header] : cases) {
        plat::Device::setPreferredLanguages(languages);
        for (const auto& request : {Utils::createPostRequestForURLStringWithRawRequestBody("https://h/a", "{}"),
                                    Utils::createPostRequestForURLStringP2bWithRawRequestBody("https://h/a", "{}"),
                                    Utils::createPostRequestForInappWithRawRequestBody("https://h/a", "{}"),
                                    Utils::createGetRequestForURLString("https://h/a")})
            EXPECT_EQ(plat::net::headerValue(request.headers, "Accept-Language"), header) << request.method << header;
    }
}

TEST_F(UtilsRequestTest, ReachabilityFollowsThePlatform) {
    EXPECT_TRUE(Utils::isReachableOnNetWork());
    plat::net::Reachability::setReachable(false);
    EXPECT_FALSE(Utils::isReachableOnNetWork());
    Utils::checkNetworkConnection();  // must not fail without a screen layer
}

}  // namespace
}  // namespace tovan
