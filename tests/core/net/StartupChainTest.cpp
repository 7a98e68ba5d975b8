#include <gtest/gtest.h>
#include <openssl/bn.h>

#include "core/crypto/BigInteger.h"
#include "core/crypto/ChannelExchange.h"
#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/DelegateChannel.h"
#include "core/net/ServiceValueConverter.h"
#include "core/net/UtilsSession.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Application.h"
#include "merchant/P2BTransactionBMO.h"
#include "service/world/OperatorWorld.h"
#include "shell/AppDelegate.h"
#include "shell/AppDelegateExtension.h"
#include "tests/core/net/PinnedService.h"
#include "tests/support/RefusingDoor.h"

namespace tovan {
namespace {

namespace DC = DelegateChannel;

std::string b64(const std::string& text) { return GZOEncodeDecode::encodeByBase64(plat::toBytes(text)); }

class StartupChainTest : public test::PinnedServiceTest {
protected:
    service::OperatorWorld& world() { return service().world(); }

    // Runs the chain from the top until it has obtained a token and its configuration.
    void runChain() {
        bool completed = false;
        const size_t configurations = requestsTo("utility/getConfigParameters");
        DC::openChannelforDHA([&completed] { completed = true; });
        waitFor([&] { return completed && requestsTo("utility/getConfigParameters") > configurations; });
    }
    std::vector<std::string> paths() {
        std::vector<std::string> out;
        for (const auto& r : service().requestLog()) out.push_back(r.path);
        return out;
    }
    size_t alerts() { return plat::ui::Application::sharedApplication().visibleAlerts().size(); }
};

TEST_F(StartupChainTest, ChainAgreesKeysWithTheServiceAndStoresTokenAndConfiguration) {
    runChain();
    ASSERT_EQ(paths(), (std::vector<std::string>{"channel/openChannel", "channel/finalizeChannel",
                                                 "login/requestUnAuthenticatedToken", "utility/getConfigParameters"}));
    const std::string device = deviceVendorIdentifier();
    // The service derived the same channel key from its own half of the exchange.
    EXPECT_FALSE(Utils::getSHA512EncryptedKey().empty());
    EXPECT_EQ(Utils::getSHA512EncryptedKey(), world().channelKeyFor(device));
    EXPECT_EQ(Utils::getCommonSecrectKey(), world().sharedSecretFor(device));
    EXPECT_EQ(Utils::getKeySharedWithServer(), world().clientValueFor(device));
    EXPECT_EQ(Utils::getDHAPrimeNumber(), world().primeDecimal());
    // The service unwrapped the payload key bound to the token it issued.
    EXPECT_EQ(Utils::getTokenID(), world().lastIssuedToken());
    EXPECT_EQ(Utils::getRandomKey(), world().payloadKeyForToken(Utils::getTokenID()));
    const auto log = service().requestLog();
    EXPECT_EQ(world().decryptedFields(log[2])["encryptionKey"], Utils::getRandomKey());
    EXPECT_EQ(log[2].decrypted["encryptionKey"], std::string(Utils::getRandomKey().size(), '*')) << "masked in the log";
    // Configuration stored.
    EXPECT_EQ(Utils::getInActivityTimeoutPeriod(), 300);
    EXPECT_EQ(Utils::getOtpFreezeTime(), 120);
    EXPECT_EQ(Utils::getFaqURL(), "https://www.tovan.no/faq");
    EXPECT_EQ(Utils::getTermsURL(), service().rootUrl() + "p2pMobileWebService/pages/terms");
    EXPECT_EQ(Utils::getRedirectionURL(), "https://psp.tovan.no/redirect");
    EXPECT_EQ(Utils::getContactURL(), "https://www.tovan.no/contact");
    EXPECT_EQ(Utils::getCarouselURL(), "https://www.tovan.no/tutorial");
    EXPECT_EQ(Utils::getPrivacyURL(), "https://www.tovan.no/privacy");
    EXPECT_EQ(AppDelegateExtension::sharedManager().instoreTimeOutValue, 300);
    EXPECT_TRUE(AppDelegate::sharedDelegate().isP2bRequired);
    EXPECT_EQ(AppDelegate::sharedDelegate().strReceiptValidationTime, "30");
    EXPECT_EQ(DC::launchRecord().firstLaunchActivity, 1);
    EXPECT_EQ(alerts(), 0u);

    // Bodies on the wire: template bodies, every value a string, in order.
    const plat::Json open = plat::Json::parse(log[0].body);
    EXPECT_EQ(log[0].body, "{\"deviceID\":\"" + device + "\"}");
    const plat::Json finalize = plat::Json::parse(log[1].body);
    EXPECT_EQ(finalize.begin().key(), "deviceID");
    EXPECT_EQ(finalize["publicKey"], b64(Utils::getKeySharedWithServer()));
    EXPECT_EQ(finalize["cNonce"].get<std::string>().size(), 24u);
    const plat::Json token = plat::Json::parse(log[2].body);
    EXPECT_EQ(token["encryptionKey"].get<std::string>().size(), 64u);
    EXPECT_EQ(token["deviceOS"], "iOS");
    EXPECT_EQ(log[3].body, "{\"tokenID\":\"" + Utils::getTokenID() + "\",\"languageCode\":\"en\"}");
}

TEST_F(StartupChainTest, HeldChannelKeyGoesStraightToANewTokenAndKey) {
    runChain();
    const std::string channelKey = Utils::getSHA512EncryptedKey();
    const std::string firstToken = Utils::getTokenID();
    const std::string firstKey = Utils::getRandomKey();
    service().clearRequestLog();
    runChain();
    EXPECT_EQ(paths(), (std::vector<std::string>{"login/requestUnAuthenticatedToken", "utility/getConfigParameters"}));
    EXPECT_EQ(Utils::getSHA512EncryptedKey(), channelKey);
    EXPECT_NE(Utils::getTokenID(), firstToken);
    EXPECT_NE(Utils::getRandomKey(), firstKey);
    EXPECT_EQ(Utils::getRandomKey(), world().payloadKeyForToken(Utils::getTokenID()));
    EXPECT_EQ(DC::launchRecord().firstLaunchActivity, 1);  // routed once
}


// Each step of the chain and each way it can fail (status other than 200, a broken
// transfer, a result code other than 9000): the chain stops at that step and routes nowhere.
TEST_F(StartupChainTest, EveryFailureStopsTheChainAtItsStep) {
    struct Case {
        const char* path;
        service::Reply reply;
        size_t requestsSent;
    };
    auto closing = [] {
        service::Reply r = service::Reply::json({{"errorCode", 9000}});
        r.closeMidBody = true;
        return r;
    };
    const std::vector<Case> cases = {
        {"channel/openChannel", service::Reply::json({{"errorCode", 9000}}, 500), 1},
        {"channel/openChannel", closing(), 1},
        {"channel/openChannel", service::Reply::json({{"errorCode", 4711}}), 1},
        {"channel/openChannel", [] {
            service::Reply r;  // a 200 whose body is not JSON
            r.body = "not json";
            return r;
        }(), 1},
        {"channel/finalizeChannel", service::Reply::json({{"errorCode", 9000}}, 503), 2},
        {"channel/finalizeChannel", closing(), 2},
        {"channel/finalizeChannel", service::Reply::json({{"errorCode", "1040"}}), 2},
        {"login/requestUnAuthenticatedToken", service::Reply::json({{"errorCode", 9000}}, 404), 3},
        {"login/requestUnAuthenticatedToken", closing(), 3},
        {"login/requestUnAuthenticatedToken", service::Reply::json({{"errorCode", 1003}, {"tokenID", "x"}}), 3},
        {"utility/getConfigParameters", service::Reply::json({{"errorCode", 9000}}, 500), 4},
        {"utility/getConfigParameters", closing(), 4},
        {"utility/getConfigParameters", service::Reply::json({{"errorCode", 1031}, {"faqURL", "https://x"}}), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.reply.status) + " " + c.reply.body);
        TearDown();
        SetUp();
        service().setCannedReply(c.path, c.reply);
        bool completed = false;
        DC::openChannelforDHA([&completed] { completed = true; });
        waitFor([&] { return service().requestCount() >= c.requestsSent; });
        EXPECT_EQ(service().requestCount(), c.requestsSent);
        EXPECT_EQ(service().requestLog().back().path, c.path);
        EXPECT_EQ(completed, c.requestsSent == 4) << "the completion runs once a token is held";
        EXPECT_EQ(DC::launchRecord().firstLaunchActivity, 0);
        EXPECT_TRUE(Utils::getFaqURL().empty());
        if (c.requestsSent <= 2) {
            // A failed exchange leaves nothing behind: the next opening starts afresh.
            EXPECT_TRUE(Utils::getSHA512EncryptedKey().empty());
            EXPECT_TRUE(Utils::getKeySharedWithServer().empty());
            EXPECT_TRUE(Utils::getCommonSecrectKey().empty());
            EXPECT_TRUE(Utils::getDHAPrimeNumber().empty());
        } else {
            EXPECT_FALSE(Utils::getSHA512EncryptedKey().empty());
        }
        if (c.requestsSent <= 3) {
            EXPECT_TRUE(Utils::getTokenID().empty());
            EXPECT_TRUE(Utils::getRandomKey().empty()) << "no payload key without its token";
        }
    }
}

TEST_F(StartupChainTest, OfflineSendsNothing) {
    plat::net::Reachability::setReachable(false);
    bool completed = false;
    DC::openChannelforDHA([&completed] { completed = true; });
    plat::RunLoop::main().drain();
    EXPECT_EQ(service().requestCount(), 0u);
    EXPECT_FALSE(completed);
    // With a channel key held the token step checks the network itself.
    Utils::setSHA512EncryptedKey(GZOEncodeDecode::encodeByBase64(plat::Bytes(32, 7)));
    DC::openChannelforDHA(nullptr);
    plat::RunLoop::main().drain();
    EXPECT_EQ(service().requestCount(), 0u);
    EXPECT_TRUE(Utils::getRandomKey().empty());
}

TEST_F(StartupChainTest, FailedFinalisationLetsTheNextOpeningRunAFreshExchange) {
    service().setCannedReply("channel/finalizeChannel", service::Reply::json({{"errorCode", 1040}}));
    DC::openChannelforDHA(nullptr);
    waitFor([&] { return service().requestCount() >= 2; });
    ASSERT_TRUE(Utils::getSHA512EncryptedKey().empty());
    service().clearCannedReply("channel/finalizeChannel");
    service().clearRequestLog();
    runChain();
    EXPECT_EQ(paths(), (std::vector<std::string>{"channel/openChannel", "channel/finalizeChannel",
                                                 "login/requestUnAuthenticatedToken", "utility/getConfigParameters"}));
    EXPECT_EQ(Utils::getSHA512EncryptedKey(), world().channelKeyFor(deviceVendorIdentifier()));
}

TEST_F(StartupChainTest, FailedTokenRequestKeepsTheOldKeyWithTheOldToken) {
    runChain();
    const std::string token = Utils::getTokenID();
    const std::string key = Utils::getRandomKey();
    for (auto reply : {service::Reply::json({{"errorCode", 1003}}), service::Reply::json({{"errorCode", 9000}}, 500)}) {
        service().setCannedReply("login/requestUnAuthenticatedToken", reply);
        const size_t before = service().requestCount();
        DC::getRequestTokenWithBlock(true, nullptr);
        waitFor([&] { return service().requestCount() > before; });
        EXPECT_EQ(Utils::getTokenID(), token);
        EXPECT_EQ(Utils::getRandomKey(), key);
        EXPECT_EQ(world().payloadKeyForToken(token), key) << "the pair the service knows still holds";
    }
}

// The server's group and values are checked before any arithmetic.
TEST_F(StartupChainTest, UnusableServerValuesAreAServerFailure) {
    const std::string p = world().primeDecimal();
    const std::string pMinus1 = p.substr(0, p.size() - 1) + std::to_string((p.back() - '0') - 1);
    const std::string pMinus2 = p.substr(0, p.size() - 1) + std::to_string((p.back() - '0') - 2);
    ASSERT_GE(p.back(), '2');
    struct Offer {
        std::string p, g, b;
        int l;
        bool acceptable;
        bool composite = false;  // passes the cheap checks; the primality test refuses it
    };
    // Odd numbers of 8192 and 8193 bits (size is checked before anything else about p).
    const std::string p8192 = BigInteger::bigintWithStringRadix(std::string(2048, 'f'), 16)->toRadix(10);
    const std::string p8193 = BigInteger::bigintWithStringRadix("1" + std::string(2048, 'f'), 16)->toRadix(10);
    const std::string p2048Composite = BigInteger::bigintWithStringRadix(std::string(512, 'f'), 16)->toRadix(10);
    const std::vector<Offer> offers = {
        {p, "2", "5", 2048, true},
        {p, "2", pMinus2, 1791, true},    // a 224-bit exponent
        {p, "2", "5", 1790, false},       // a 223-bit exponent
        {p, "2", "5", 119, false},        // a 15-bit exponent
        {p, "2", "5", 16390, true},       // an exponent as long as p
        {p, "2", "5", 16391, false},      // one bit longer
        {p, "2", "5", 14, false},         // L below 15
        {"23", "5", "8", 2048, false},    // a toy group
        {"18446744073709550147", "5", "8", 511, false},
        {p8192, "2", "5", 2048, true},
        {p8193, "2", "5", 2048, false},   // above 8192 bits
        {p2048Composite, "2", "5", 2048, false, true},  // 2^2048 - 1
        {p.substr(0, p.size() - 1) + std::to_string((p.back() - '0') - 2), "2", "5", 2048, false, true},  // p - 2
        {p, "1", "5", 2048, false},       // g below 2
        {p, pMinus1, "5", 2048, false},   // g above p - 2
        {p, "2", "1", 2048, false},       // B below 2
        {p, "2", "0", 2048, false},
        {p, "2", pMinus1, 2048, false},   // B above p - 2
        {p, "2", p, 2048, false},
        {"3", "2", "2", 2048, false},     // p not above 3
        {"24", "2", "5", 2048, false},    // even p
        {"0", "2", "5", 2048, false},
        {"-23", "2", "5", 2048, false},
        {"12a", "2", "5", 2048, false},
        {"", "2", "5", 2048, false},
    };
    for (const auto& o : offers) {
        SCOPED_TRACE(o.p.substr(0, 12) + " g=" + o.g.substr(0, 12) + " B=" + o.b.substr(0, 12) + " L=" + std::to_string(o.l));
        EXPECT_EQ(ChannelExchange::isAcceptable({o.p, o.g, o.b, o.l}), o.acceptable || o.composite);
        if (o.acceptable) continue;
        bool failed = false;
        plat::NotificationCenter::defaultCenter().addObserver(this, DC::kOpenChannelDidFailNotification,
                                                              [&failed](const auto&) { failed = true; });
        service().clearRequestLog();
        service().setCannedReply("channel/openChannel",
                                 service::Reply::json({{"modulo", b64(o.p)},
                                                       {"primitiveRootModulo", b64(o.g)},
                                                       {"publicKey", b64(o.b)},
                                                       {"length", o.l},
                                                       {"errorCode", 9000}}));
        DC::openChannelforDHA(nullptr);
        waitFor([&] { return failed; });
        plat::NotificationCenter::defaultCenter().removeObserver(this);
        EXPECT_TRUE(failed);
        EXPECT_EQ(paths(), std::vector<std::string>{"channel/openChannel"});
        EXPECT_TRUE(Utils::getSHA512EncryptedKey().empty());
        EXPECT_TRUE(Utils::getDHAPrimeNumber().empty());
    }
}

TEST_F(StartupChainTest, ExchangeWithASmallGroupAgreesWithTheServiceOnlyWhenTheSettingsAllowIt) {
    // A 64-bit safe prime and L = 511 (a 64-bit exponent).
    world().setGroup("18446744073709550147", "5", 511);
    DC::openChannelforDHA(nullptr);
    waitFor([&] { return service().requestCount() >= 1; });
    EXPECT_EQ(paths(), std::vector<std::string>{"channel/openChannel"});
    EXPECT_TRUE(Utils::getSHA512EncryptedKey().empty());

    plat::Settings::set("channelMinimumPrimeBits", 64);
    plat::Settings::set("channelMinimumExponentBits", 64);
    service().clearRequestLog();
    runChain();
    EXPECT_EQ(Utils::getCommonSecrectKey(), world().sharedSecretFor(deviceVendorIdentifier()));
    EXPECT_EQ(Utils::getSHA512EncryptedKey(), world().channelKeyFor(deviceVendorIdentifier()));
}

// The primes of the published groups are taken as prime without a test; a number next to one
// is no published prime and meets the primality test like any other.
TEST_F(StartupChainTest, PublishedPrimesAgreeAndTheirNeighboursAreRefused) {
    plat::Settings::set("channelMinimumPrimeBits", 768);
    struct Group {
        const char* name;
        BIGNUM* (*get)(BIGNUM*);
    };
    const std::vector<Group> groups = {
        {"RFC 2409 768", BN_get_rfc2409_prime_768},   {"RFC 2409 1024", BN_get_rfc2409_prime_1024},
        {"RFC 3526 1536", BN_get_rfc3526_prime_1536}, {"RFC 3526 2048", BN_get_rfc3526_prime_2048},
        {"RFC 3526 3072", BN_get_rfc3526_prime_3072}, {"RFC 3526 4096", BN_get_rfc3526_prime_4096},
        {"RFC 3526 6144", BN_get_rfc3526_prime_6144}, {"RFC 3526 8192", BN_get_rfc3526_prime_8192},
    };
    auto decimal = [](const BIGNUM* n) {
        char* digits = BN_bn2dec(n);
        std::string text = digits ? digits : "";
        OPENSSL_free(digits);
        return text;
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.name);
        BIGNUM* n = group.get(nullptr);
        ASSERT_NE(n, nullptr);
        const std::string prime = decimal(n);
        BN_sub_word(n, 2);
        const std::string below = decimal(n);
        BN_add_word(n, 4);
        const std::string above = decimal(n);
        BN_free(n);
        struct Case {
            const char* name;
            const std::string& p;
            bool agrees;
        };
        for (const Case& c : {Case{"p", prime, true}, Case{"p - 2", below, false}, Case{"p + 2", above, false}}) {
            SCOPED_TRACE(c.name);
            // L = 1791: a 224-bit secret exponent keeps the arithmetic short for every size.
            const auto agreement = ChannelExchange::agree({c.p, "2", "5", 1791});
            ASSERT_EQ(agreement.has_value(), c.agrees);
            if (agreement) {
                EXPECT_FALSE(agreement->sharedSecret.empty());
            }
        }
    }
}

// The arithmetic runs on a worker: the main loop goes on while it computes, and the result
// comes back on main.
TEST_F(StartupChainTest, ExchangeArithmeticLeavesTheMainLoopFree) {
    // 4096-bit modulus and exponent: long enough that the main loop has turns to spare.
    BIGNUM* prime4096 = BN_get_rfc3526_prime_4096(nullptr);
    char* digits = BN_bn2dec(prime4096);
    const std::string p = digits;
    OPENSSL_free(digits);
    BN_free(prime4096);
    std::optional<ChannelExchange::Agreement> agreement;
    bool done = false, doneOnMain = false, loopRanMeanwhile = false;
    ASSERT_TRUE(ChannelExchange::agreeInBackground({p, "2", "5", 8 * 4096 - 1}, [&](auto result) {
        done = true;
        doneOnMain = plat::RunLoop::main().isMainThread();
        agreement = std::move(result);
    }));
    EXPECT_FALSE(done) << "the call returns before the arithmetic";
    plat::dispatchMainAsync([&] { loopRanMeanwhile = !done; });
    ASSERT_TRUE(test::runMainUntil([&] { return done; }, 120));
    EXPECT_TRUE(loopRanMeanwhile);
    EXPECT_TRUE(doneOnMain);
    ASSERT_TRUE(agreement);
    EXPECT_FALSE(agreement->clientValue.empty());
    EXPECT_EQ(agreement->cNonce.size(), 24u);
    // A group that is refused is refused at once, without a worker.
    EXPECT_FALSE(ChannelExchange::agreeInBackground({"23", "5", "8", 2048}, [](auto) { FAIL(); }));
}

TEST_F(StartupChainTest, ForcedUpdateShowsTheUpdateAlertAndStoresNoToken) {
    service().setCannedReply("login/requestUnAuthenticatedToken",
                             service::Reply::json({{"errorCode", 9000}, {"tokenID", "t"},
                                                   {"isNewVersionAvailable", "true"},
                                                   {"appDownloadUrl", "https://store.example/tovan"}}));
    bool completed = false;
    DC::openChannelforDHA([&completed] { completed = true; });
    waitFor([&] { return service().requestCount() >= 3; });
    EXPECT_EQ(service().requestCount(), 3u);
    EXPECT_FALSE(completed);
    EXPECT_TRUE(Utils::getTokenID().empty());
    EXPECT_EQ(DC::values().appDownloadURL, "https://store.example/tovan");
    auto shown = plat::ui::Application::sharedApplication().visibleAlerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->alertTitle(), "ERROR_TEXT");
    EXPECT_EQ(shown[0]->alertMessage(), "APPLICATION_NEED_TO_UPDATE");
    EXPECT_EQ(shown[0]->shownButtonTitles(), (std::vector<std::string>{"CANCEL_BUTTON_TEXT", "UPDATE_NOW_TEXT"}));
    plat::Clock::advance(1.0);
    shown[0]->tapShownButton(1);
    plat::Clock::advance(1.0);
    EXPECT_EQ(DC::launchRecord().moveToAppStore, 1);

    // A JSON true is not the text "true": no update is forced.
    AppDelegate::sharedDelegate().isAppNewDownload = false;
    service().setCannedReply("login/requestUnAuthenticatedToken",
                             service::Reply::json({{"errorCode", 9000}, {"tokenID", "t2"}, {"isNewVersionAvailable", true}}));
    DC::getRequestTokenIsAactivityRequiredWithBlock(false, false, nullptr);
    waitFor([&] { return service().requestCount() >= 4; });
    EXPECT_EQ(Utils::getTokenID(), "t2");
    EXPECT_FALSE(AppDelegate::sharedDelegate().isAppNewDownload);
}


// Her first start while the service's front refuses newcomers before TLS: a connection reset
// before the service answered any byte of it is opened again, a few times with a short pause,
// so the chain goes through; refused every time, the chain's alert says that a secure
// connection could not be made, and nothing reached the service.
TEST_F(StartupChainTest, ConnectionsRefusedBeforeTlsAreOpenedAgainBeforeTheChainGivesUp) {
    struct Case {
        const char* name;
        int refused;
        bool through;
        int connections;
    };
    const Case cases[] = {{"refused twice at its first request", 2, true, 2 + 4},
                          {"refused at every try", 1000, false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        test::RefusingDoor door(service().port(), c.refused);
        plat::Settings::set("restHost", "127.0.0.1:" + std::to_string(door.port()));
        bool failed = false, completed = false;
        plat::NotificationCenter::defaultCenter().addObserver(this, DC::kOpenChannelDidFailNotification,
                                                              [&failed](const auto&) { failed = true; });
        DC::openChannelforDHA([&completed] { completed = true; });
        waitFor([&] { return failed || (completed && requestsTo("utility/getConfigParameters") == 1); });
        plat::NotificationCenter::defaultCenter().removeObserver(this);
        plat::Clock::advance(1.0);
        EXPECT_EQ(door.connections(), c.connections);
        if (c.through) {
            EXPECT_EQ(paths().size(), 4u) << "each request once";
            EXPECT_EQ(alerts(), 0u);
        } else {
            EXPECT_EQ(service().requestCount(), 0u);
            auto shown = plat::ui::Application::sharedApplication().visibleAlerts();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0]->alertMessage(), "SECURE_CONNECTION_FAILED_TEXT");
        }
    }
}

// Who hears of a failure: the user through an alert, or the application that handed over a
// pending payment (type 22), which is told the code and no alert is shown.
TEST_F(StartupChainTest, FailuresGoToTheUserOrToTheHandingOverApplication) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::pair<int64_t, std::string> inAppError;
        std::string alertMessage;
    };
    const std::vector<Case> cases = {
        {"offline", [] { plat::net::Reachability::setReachable(false); }, {123456789, "NETWORK_NOT_AVAILABLE"},
         "NETWORK_NOT_AVAILABLE"},
        {"status 500",
         [this] { service().setCannedReply("channel/openChannel", service::Reply::json({{"errorCode", 9000}}, 500)); },
         {500, "SERVER_PROCESSING_ERROR"}, "SERVER_PROCESSING_ERROR"},
        {"result code",
         [this] { service().setCannedReply("channel/openChannel", service::Reply::json({{"errorCode", 4711}})); },
         {4711, ""}, "ERROR_CODE_1024"},
        // Without an answer the alert says why, in the app's words, never the transport's
        // ("Failed to connect to 127.0.0.1 port ...").
        {"service down", [this] { service().stop(); }, {0, "SERVER_PROCESSING_ERROR"}, "SERVICE_NOT_REACHABLE_TEXT"},
        {"connection lost",
         [this] {
             service::Reply r = service::Reply::json({{"errorCode", 9000}});
             r.closeMidBody = true;
             service().setCannedReply("channel/openChannel", r);
         },
         {0, "SERVER_PROCESSING_ERROR"}, "CONNECTION_LOST_TEXT"},
        // A reply nested too deep to read is no answer: the alert of an answer without a code.
        {"nested too deep",
         [this] {
             service::Reply deep;
             deep.body = R"({"errorCode":9000,"x":)" + std::string(100, '[') + std::string(100, ']') + "}";
             service().setCannedReply("channel/openChannel", deep);
         },
         {0, ""}, "ERROR_CODE_1024"},
    };
    for (bool pending : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pending ? " with a pending in-app payment" : ""));
            TearDown();
            SetUp();
            if (pending) {
                auto payment = std::make_shared<P2BTransactionBMO>();
                payment->merchantTransactionType = 22;
                AppDelegate::sharedDelegate().objExternalPaymentRequest = payment;
            }
            bool failed = false;
            plat::NotificationCenter::defaultCenter().addObserver(this, DC::kOpenChannelDidFailNotification,
                                                                  [&failed](const auto&) { failed = true; });
            c.arrange();
            DC::openChannelforDHA(nullptr);
            waitFor([&] { return failed; });
            plat::NotificationCenter::defaultCenter().removeObserver(this);
            plat::Clock::advance(1.0);
            if (pending) {
                EXPECT_EQ(DC::launchRecord().inAppErrors, (std::vector<std::pair<int64_t, std::string>>{c.inAppError}));
                // Only the in-app flow's alert, whose dismissal answers the calling application.
                for (const auto& shown : plat::ui::Application::sharedApplication().visibleAlerts())
                    EXPECT_EQ(shown->alertTitle(), "IN_APP_ALERT_TITLE_TEXT");
            } else {
                EXPECT_TRUE(DC::launchRecord().inAppErrors.empty());
                auto shown = plat::ui::Application::sharedApplication().visibleAlerts();
                ASSERT_EQ(shown.size(), 1u);
                EXPECT_EQ(shown[0]->alertTitle(), "ERROR_TEXT");
                EXPECT_EQ(shown[0]->alertMessage(), c.alertMessage);
            }
        }
    }
}

}  // namespace
}  // namespace tovan
