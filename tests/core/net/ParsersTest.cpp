#include <gtest/gtest.h>

#include "core/net/DelegateChannel.h"
#include "core/net/GetConfigParametersParser.h"
#include "core/net/GetErrorCodeParser.h"
#include "core/net/OpenChannelForDHA.h"
#include "core/net/RequestTokenParser.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

class ParsersTest : public test::TovanTest {};

TEST_F(ParsersTest, ResultCodeOfTheParserFamily) {
    // JSON too deep or too large to read cannot be read, however well-formed.
    const std::string deepReply = "{\"errorCode\":9000,\"x\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    const std::string hugeReply = "{\"errorCode\":9000,\"x\":\"" + std::string(17 * 1024 * 1024, 'x') + "\"}";
    struct Case {
        std::optional<std::string> text;
        int64_t code;
    };
    for (const auto& c : std::vector<Case>{{"{\"errorCode\":9000}", 9000},
                                           {"{\"errorCode\":\"9000\"}", 9000},
                                           {"{\"errorCode\":\"<null>\"}", 0},
                                           {"{\"errorCode\":null}", 0},
                                           {"{}", 0},
                                           {"not json", 0},
                                           {"[1,2]", 8787},
                                           {"\"9000\"", 8787},
                                           {"{\"errorCode\":{}}", 8787},
                                           {deepReply, 8787},
                                           {hugeReply, 8787},
                                           {std::nullopt, 8787}}) {
        SCOPED_TRACE(c.text.value_or("<none>").substr(0, 40));
        EXPECT_EQ(GetErrorCodeParser().parseJSONResponse(c.text), c.code);
    }
}

TEST_F(ParsersTest, NullSpellings) {
    EXPECT_EQ(BaseParser::strConvertNulltoString("<null>"), "");
    EXPECT_EQ(BaseParser::strConvertNulltoString(nullptr), "");
    EXPECT_EQ(BaseParser::strConvertNulltoString("(null)"), "(null)");
    EXPECT_EQ(BaseParser::strConvertNulltoString(5), 5);

    OpenChannelForDHA open;
    EXPECT_EQ(open.parseJSONResponse(R"({"modulo":"MjM=","primitiveRootModulo":null,"publicKey":"<null>","length":"2048","errorCode":9000})"),
              9000);
    EXPECT_EQ(open.primeNumber, "MjM=");
    EXPECT_EQ(open.generator, "");
    EXPECT_EQ(open.keySharedByServer, "");
    EXPECT_EQ(open.length, 2048);
}

TEST_F(ParsersTest, ConfigurationDefaultsAndClamping) {
    struct Case {
        const char* timeOuts;  // the timeOutConfigParam member, or empty for none
        int64_t inApp;         // minutes
        int64_t inStoreSeconds;
    };
    for (const auto& c : std::vector<Case>{{"", 5, 120},
                                           {R"({})", 5, 120},
                                           {R"({"INAPP":0,"INSTORE":0})", 5, 120},
                                           {R"({"INAPP":-4,"INSTORE":-1})", 5, 120},
                                           {R"({"INAPP":3,"INSTORE":2})", 3, 120},
                                           {R"({"INAPP":"7","INSTORE":5})", 7, 300}}) {
        SCOPED_TRACE(c.timeOuts);
        std::string text = R"({"errorCode":"9000")";
        if (*c.timeOuts) text += std::string(R"(,"timeOutConfigParam":)") + c.timeOuts;
        text += "}";
        GetConfigParametersParser parser;
        EXPECT_EQ(parser.parseJSONResponse(text), 9000);
        EXPECT_EQ(parser.inAppTransactionTimeout, c.inApp);
        EXPECT_EQ(AppDelegateExtension::sharedManager().instoreTimeOutValue, c.inStoreSeconds);
    }
}

TEST_F(ParsersTest, ConfigurationEffectsHappenWhateverTheCode) {
    GetConfigParametersParser parser;
    EXPECT_EQ(parser.parseJSONResponse(
                  R"({"errorCode":1031,"inactiveTimeOutPeriod":5,"timeOutConfigParam":{"INSTORE":4},"isP2BEnabled":"true","receiptValidationTime":45})"),
              1031);
    EXPECT_EQ(parser.inActivityTimeOutPeriod, 5);
    EXPECT_EQ(AppDelegateExtension::sharedManager().instoreTimeOutValue, 240);
    EXPECT_TRUE(AppDelegate::sharedDelegate().isP2bRequired);
    EXPECT_EQ(AppDelegate::sharedDelegate().strReceiptValidationTime, "45");

    // A JSON true is not the text "true".
    EXPECT_EQ(parser.parseJSONResponse(R"({"errorCode":9000,"isP2BEnabled":true})"), 9000);
    EXPECT_FALSE(AppDelegate::sharedDelegate().isP2bRequired);
    // A time-out object of the wrong kind makes the reply unreadable.
    EXPECT_EQ(parser.parseJSONResponse(R"({"errorCode":9000,"timeOutConfigParam":[1]})"), 8787);
    EXPECT_EQ(parser.parseJSONResponse("<html>"), 0);
}

TEST_F(ParsersTest, TokenReplyAndTheUpdateFlag) {
    auto& flag = AppDelegate::sharedDelegate().isAppNewDownload;
    RequestTokenParser parser;
    EXPECT_EQ(parser.parseJSONResponse(R"({"tokenID":null,"errorCode":9000})"), 9000);
    EXPECT_EQ(parser.tokenID, "");
    EXPECT_FALSE(flag);
    parser.parseJSONResponse(R"({"tokenID":"t","errorCode":9000,"isNewVersionAvailable":"true","appDownloadUrl":"u"})");
    EXPECT_TRUE(flag);
    EXPECT_EQ(parser.appDownloadURL, "u");
    parser.parseJSONResponse(R"({"errorCode":9000})");
    EXPECT_TRUE(flag) << "absent leaves it";
    parser.parseJSONResponse(R"({"errorCode":9000,"isNewVersionAvailable":true})");
    EXPECT_FALSE(flag) << "a JSON true reads as \"1\"";
}

}  // namespace
}  // namespace tovan
