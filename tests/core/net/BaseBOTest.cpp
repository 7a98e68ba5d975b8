/*
 * Checks how BaseBO sorts a finished web call into success or failure and what follows from each.
 * The main tests feed a response, a body and a transport error straight into the check method, so
 * no network is involved, and watch which outlet is used: the parse hook, the callback block or
 * the error hook. The others cover the null-text, code and date helpers, and the paging errors
 * that change the login state held by the shared AppDelegate. That last group depends on advancing
 * the test clock, since the forced logout is delayed.
 */
#include "core/net/BaseBO.h"

#include <gtest/gtest.h>

#include "core/net/UtilsSession.h"
#include "platform/base/RunLoop.h"
#include "shell/AppDelegate.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

// Replaces both hooks with recorders, so a test can see which one ran, how often and with what
// tag. The error message is dropped; codes and tags are what the tests compare.
class RecordingBO : public BaseBO {
public:
    std::vector<std::pair<std::optional<plat::Json>, int64_t>> parsed;
    std::vector<std::pair<int64_t, int64_t>> errors;
    void webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) override {
        parsed.emplace_back(reply, tag);
    }
    void webServiceErrorWithWebserviceTagWithErrorMessage(int64_t code, int64_t tag, const std::string&) override {
        errors.emplace_back(code, tag);
    }
};

class BaseBOTest : public test::TovanTest {};

plat::net::HttpResponse status(int code) {
    plat::net::HttpResponse r;
    r.statusCode = code;
    return r;
}

TEST_F(BaseBOTest, AnswerCodes) {
    struct Case {
        std::optional<plat::net::HttpResponse> response;
        std::optional<std::string> body;
        std::optional<plat::net::HttpError> error;
        int64_t code;  // 9000: reaches the parse hook
    };
    // The HTTP status is judged before the body: 500 with a body saying 9000 yields 500. With
    // status 200 the body decides, and 9000 counts as success both as a number and as text, while
    // 1031 is passed on as it stands. A transport error with code 0 becomes -1, the same as having
    // no response, body or error. The offline marker text has a code of its own, 123456789.
    const std::vector<Case> cases = {
        {status(200), R"({"errorCode":9000})", std::nullopt, 9000},
        {status(200), R"({"errorCode":"9000","x":1})", std::nullopt, 9000},
        // A reply without a usable code is unreadable: 0 would read as success.
        {status(200), R"({"errorCode":"<null>"})", std::nullopt, 8787},
        {status(200), "{\"errorCode\":\"(null)\"}", std::nullopt, 8787},
        {status(200), R"({"errorCode":0})", std::nullopt, 8787},
        {status(200), R"({"errorCode":{"a":1}})", std::nullopt, 8787},
        {status(200), R"({"errorCode":true})", std::nullopt, 8787},
        {status(200), R"({"errorCode":"OK"})", std::nullopt, 8787},
        {status(200), R"({"errorCode":1031})", std::nullopt, 1031},
        {status(200), R"({})", std::nullopt, 8787},
        {status(200), R"([1])", std::nullopt, 8787},
        {status(200), "no json", std::nullopt, 8787},
        {status(200), R"({"errorCode":9000,"x":)" + std::string(200000, '[') + std::string(200000, ']') + "}", std::nullopt,
         8787},
        {status(500), R"({"errorCode":9000})", std::nullopt, 500},
        // A broken exchange reports the transport's code.
        {std::nullopt, std::nullopt, plat::net::HttpError{-1001, "timed out"}, -1001},
        {std::nullopt, std::nullopt, plat::net::HttpError{0, ""}, -1},
        {std::nullopt, std::nullopt, std::nullopt, -1},
        {std::nullopt, "internetnotAvailable", std::nullopt, 123456789},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters because the deeply nested body is over 400,000 characters long.
        SCOPED_TRACE(c.body.value_or("<none>").substr(0, 40));
        // With a block: failures go to the block, success to the parse hook only.
        RecordingBO bo;
        std::vector<int64_t> blockCodes;
        bo.setBlockWebserviceCallback([&](const std::any& result, int64_t code, int64_t tag) {
            // A failure hands the block an empty result, so block code must look at the code
            // before it unwraps the value.
            EXPECT_FALSE(result.has_value());
            EXPECT_EQ(tag, 7);
            blockCodes.push_back(code);
        });
        bo.checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(c.response, c.body, c.error, 7);
        if (c.code == 9000) {
            ASSERT_EQ(bo.parsed.size(), 1u);
            EXPECT_EQ(bo.parsed[0].second, 7);
            EXPECT_TRUE(blockCodes.empty());
        } else {
            EXPECT_TRUE(bo.parsed.empty());
            // Comparing with a one-element vector also proves that the block was called exactly
            // once.
            EXPECT_EQ(blockCodes, std::vector<int64_t>{c.code});
        }
        // Once a block is set, the error hook stays unused, so a failure is not reported twice.
        EXPECT_TRUE(bo.errors.empty());
        // Without a block: the failure hook.
        RecordingBO quiet;
        quiet.checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(c.response, c.body, c.error, 8);
        if (c.code != 9000) {
            // The same failure code now arrives at the hook, paired with the tag of this call, 8.
            EXPECT_EQ(quiet.errors, (std::vector<std::pair<int64_t, int64_t>>{{c.code, 8}}));
        }
    }
}

TEST_F(BaseBOTest, GroupChatHistoryFailuresStaySilent) {
    RecordingBO bo;
    int calls = 0;
    bo.setBlockWebserviceCallback([&](const std::any&, int64_t, int64_t) { ++calls; });
    // Tag 1507 is a special case: a 404, which for the tags above would be a failure, skips the
    // block and still runs the parse hook, with no reply. A parse hook handling this tag must
    // therefore accept an absent value.
    bo.checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(status(404), "{}", std::nullopt, 1507);
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(bo.parsed.size(), 1u);
    EXPECT_FALSE(bo.parsed[0].first.has_value());
    // Offline: the block hears it, and the parse hook runs all the same.
    bo.checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(std::nullopt, "internetnotAvailable",
                                                                      std::nullopt, 1507);
    EXPECT_EQ(calls, 1);
    // Two entries after two calls: the parse hook ran for the offline answer as well as for the
    // 404.
    EXPECT_EQ(bo.parsed.size(), 2u);
}

TEST_F(BaseBOTest, NullSafeTextsAndCodesOfAReply) {
    BaseBO bo;
    EXPECT_EQ(bo.strConvertNulltoString("(null)"), "");
    EXPECT_EQ(bo.strConvertNulltoString("<null>"), "");
    EXPECT_EQ(bo.strConvertNulltoString(nullptr), "");
    EXPECT_EQ(bo.strConvertNulltoString("x"), "x");
    // responseCode wins when both keys are present, so 1031 is returned and not 9000.
    EXPECT_EQ(bo.errorCodeFromWebservice({{"responseCode", 1031}, {"errorCode", 9000}}), 1031);
    EXPECT_EQ(bo.errorCodeFromWebservice({{"errorCode", "8017"}}), 8017);
    // With neither key present the fallback is 5000, which differs from the 8787 that the full
    // check gives for an empty object.
    EXPECT_EQ(bo.errorCodeFromWebservice(plat::Json::object()), 5000);
    const auto date = bo.convertStringToDateWithDateFormatter("2017-03-05 10:11", "yyyy-MM-dd HH:mm");
    ASSERT_TRUE(date.has_value());
    // Parsing and formatting have to agree on the time zone; otherwise the day could shift on the
    // way through.
    EXPECT_EQ(bo.convertDateToStingWithDateFormatter(*date, "dd.MM.yyyy"), "05.03.2017");
    // Text that does not fit the pattern gives no date instead of a guessed one.
    EXPECT_FALSE(bo.convertStringToDateWithDateFormatter("5 March", "yyyy-MM-dd").has_value());
}

// Goes through the codes in order, since each step builds on the delegate state left by the one
// before: 8017 leaves the user logged in, 1003 logs out without marking the phone deactivated, and
// 1031 marks it.
TEST_F(BaseBOTest, PagingErrorsLogOutOrOpenServiceDown) {
    auto& delegate = AppDelegate::sharedDelegate();
    BaseBO bo;
    delegate.isUserLogin = true;
    bo.manageErrorIncaseoflazyLoading(8017);
    EXPECT_TRUE(delegate.isUserLogin);
    bo.manageErrorIncaseoflazyLoading(1003);
    plat::Clock::advance(0.3);  // the forced end acts once the screens are closed
    EXPECT_FALSE(delegate.isUserLogin);
    EXPECT_FALSE(delegate.isPhoneDeactivated);
    bo.manageErrorIncaseoflazyLoading(1031);
    plat::Clock::advance(0.3);
    EXPECT_TRUE(delegate.isPhoneDeactivated);
    Utils::setDeviceTokenId("token");
    bo.manageErrorIncaseoflazyLoading(4060);
    // Unlike the logout above, the token is expected to be gone without advancing the clock.
    EXPECT_TRUE(Utils::getTokenID().empty());
}

}  // namespace
}  // namespace tovan
