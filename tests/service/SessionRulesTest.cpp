// Who the operator acts for: every route past the login acts for the person logged in on the
// token and checks their right to what the request names; a token that is not logged in, or
// whose person has since logged in on another phone, reaches nothing past the login.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/JsonReader.h"
#include "platform/base/RunLoop.h"
#include "service/world/GroupLedger.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "service/routes/RegistrationRoutes.h"
#include "service/world/Sessions.h"
#include "service/routes/Replies.h"
#include "service/world/detail/WorldCrypto.h"
#include "tests/support/CardPage.h"
#include "tests/support/LocalService.h"
#include "tests/support/OperatorClient.h"

namespace tovan::service {
namespace {

using test::OperatorClient;

constexpr const char* kNumberOfKari = "91234567";
constexpr const char* kNumberOfIngrid = "92345678";
constexpr const char* kNumberOfOla = "98765432";  // registered while the service runs; in no group
constexpr const char* kPhoneOfKari = "6F1B2C3D-0000-4000-8000-00000000CA01";
constexpr const char* kSecondPhoneOfKari = "6F1B2C3D-0000-4000-8000-00000000CA02";
constexpr const char* kPhoneOfIngrid = "6F1B2C3D-0000-4000-8000-00000000CA03";
constexpr const char* kPhoneOfOla = "6F1B2C3D-0000-4000-8000-00000000CA04";
constexpr const char* kPhoneOfStranger = "6F1B2C3D-0000-4000-8000-00000000CA05";

class SessionRulesTest : public test::LocalServiceTest {
protected:
    void SetUp() override {
        test::LocalServiceTest::SetUp();
        OperatorWorld::User ola;
        ola.mobileNumber = kNumberOfOla;
        ola.pin = "8642";
        ola.firstName = "Ola";
        ola.lastName = "Nordmann";
        ASSERT_TRUE(world().addNewcomer(ola));
    }
    OperatorWorld& world() { return service().world(); }

    OperatorClient loggedIn(const char* device, const char* mobile, const char* pin) {
        OperatorClient client(*running, device);
        EXPECT_TRUE(client.connect());
        EXPECT_EQ(client.logIn(mobile, pin), 9000) << mobile;
        return client;
    }
    OperatorClient bare(const char* device) {
        OperatorClient client(*running, device);
        EXPECT_TRUE(client.connect());
        return client;
    }
    // Kari's pending payment at the coffee bar's terminal, opened for her phone's alias.
    std::string karisInstorePayment() {
        return openInstoreTransaction({"K201", "Kasse 1", OperatorWorld::aliasProfileId(*world().person(kNumberOfKari)), 8900, ""});
    }
    // A phone's channel round as any client makes it, in process, as the front hands requests
    // on with the client's address: open, finalize (with the smallest public value the service
    // takes), the request token under a payload key of the round's own.
    struct ChannelRound {
        std::string token;
        plat::Bytes key;
        std::string seal(const std::string& text) const {
            return detail::base64(detail::aesEncrypt(key, plat::toBytes(text)).value_or(plat::Bytes{}));
        }
    };
    plat::Json postFrom(const std::string& peer, const std::string& keyOrPath, const plat::Json& body) {
        Request request;
        request.method = "POST";
        request.basePath = kP2PBasePath;
        request.path = world().path(keyOrPath);
        request.body = body.dump();
        request.peer = peer;
        const Reply reply = service().answer(std::move(request));
        const auto json = plat::readJsonObject(reply.body);
        if (reply.status != 200 || !json) return {{"status", reply.status}};
        return *json;
    }
    int codeFrom(const std::string& peer, const std::string& keyOrPath, const plat::Json& body) {
        const plat::Json reply = postFrom(peer, keyOrPath, body);
        return reply.contains("status") ? reply["status"].get<int>() : OperatorClient::code(reply);
    }
    int openFrom(const std::string& peer, const std::string& device) {
        return codeFrom(peer, "OPEN_CHANNEL_FOR_DHA_URL", {{"deviceID", device}});
    }
    // The round's rest on a channel opened before; none when the channel is gone.
    std::optional<ChannelRound> finishRound(const std::string& peer, const std::string& device) {
        const plat::Bytes salt(16, 0x17);
        if (codeFrom(peer, "FINALIZE_CHANNEL_FOR_DHA_URL",
                     {{"deviceID", device}, {"publicKey", detail::base64(plat::toBytes("2"))}, {"cNonce", detail::base64(salt)}}) != 9000)
            return std::nullopt;
        const auto channelKey = detail::unbase64(world().channelKeyFor(device));
        ChannelRound round;
        round.key.assign(32, 0);
        detail::randomBytes(round.key.data(), round.key.size());
        const auto wrapped = channelKey ? detail::aesEncrypt(*channelKey, round.key) : std::nullopt;
        if (!wrapped) return std::nullopt;
        const plat::Json issued = postFrom(peer, "REQUEST_UNAUTHORIZED_TOKEN_URL",
                                           {{"deviceID", device}, {"encryptionKey", detail::base64(*wrapped)}});
        round.token = issued.value("tokenID", "");
        if (OperatorClient::code(issued) != 9000 || round.token.empty()) return std::nullopt;
        return round;
    }
    std::string groupName(const std::string& id) {
        const auto group = world().groups().group(id);
        return group ? group->name : std::string("(deleted)");
    }
};

// One table of route and caller: each caller gets the code the operator gives them, and a
// refused request changes nothing of what it named.
TEST_F(SessionRulesTest, EveryRouteAnswersForTheTokensPersonOnly) {
    enum Caller { Owner, Member, NonMember, Bare, LoggedOut, ForcedOut };
    std::map<Caller, OperatorClient> callers;
    callers.emplace(Owner, loggedIn(kPhoneOfKari, kNumberOfKari, "1357"));
    callers.emplace(Member, loggedIn(kPhoneOfIngrid, kNumberOfIngrid, "2468"));
    {
        // Before his login on the same phone: a logout ends every login of the phone.
        OperatorClient out = loggedIn(kPhoneOfOla, kNumberOfOla, "8642");
        ASSERT_EQ(out.call("login/logoutP2PUser", plat::Json::object()), 9000);
        callers.emplace(LoggedOut, std::move(out));
    }
    callers.emplace(NonMember, loggedIn(kPhoneOfOla, kNumberOfOla, "8642"));
    callers.emplace(Bare, bare(kPhoneOfStranger));
    // Kari logs in first on a phone she then leaves: her login on her own phone (above) came
    // first, so log in again on the other phone and then once more on her own.
    callers.emplace(ForcedOut, loggedIn(kSecondPhoneOfKari, kNumberOfKari, "1357"));
    ASSERT_EQ(callers.at(Owner).logIn(kNumberOfKari, "1357"), 9000);

    const std::string instore = karisInstorePayment();
    ASSERT_FALSE(instore.empty());
    struct Case {
        const char* name;
        std::function<plat::Json()> body;
        std::string path;
        std::map<Caller, int> codes;  // callers not named expect the owner's
        std::function<bool()> unchanged;  // after a refusal; null: nothing to look at
    };
    const std::map<Caller, int> sessionOnly = {{Bare, 1003}, {LoggedOut, 1003}, {ForcedOut, 1031}};
    auto with = [&](std::map<Caller, int> codes) {
        codes.insert(sessionOnly.begin(), sessionOnly.end());
        return codes;
    };
    const std::vector<Case> cases = {
        {"the group chat of Hytteturen", [] { return plat::Json{{"groupId", "301"}, {"startIndex", 0}, {"endIndex", 9}}; },
         "SplitBillGroupChat/fetchAllGroupChat", with({{Owner, 9000}, {Member, 9000}, {NonMember, GroupLedger::kNotMember}}),
         nullptr},
        {"a message to Hytteturen's chat", [] { return plat::Json{{"groupId", "301"}, {"message", "Hei"}}; },
         "SplitBillGroupChat/sendMessageOnGroupChat",
         with({{Owner, 9000}, {Member, 9000}, {NonMember, GroupLedger::kNotMember}}), nullptr},
        {"Middagsklubben's settlement", [] { return plat::Json{{"groupId", "302"}}; },
         "SplitBillExpense/fetchSettlementExpense",
         with({{Owner, 9000}, {Member, 9000}, {NonMember, GroupLedger::kNotMember}}), nullptr},
        {"renaming Hytteturen", [] { return plat::Json{{"groupId", "301"}, {"groupName", "Mine"}}; },
         "SplitBillGroup/editGroup",
         with({{Owner, 0}, {Member, GroupLedger::kNotAdmin}, {NonMember, GroupLedger::kNotMember}}),
         [&] { return groupName("301") == "Hytteturen"; }},
        {"declaring Per done in Hytteturen",
         [] { return plat::Json{{"groupId", "301"}, {"splitBillParticipantId", "3012"}, {"hasSettled", "True"}}; },
         "SplitBillParticipants/markAsSettled",
         with({{Owner, 9000}, {Member, GroupLedger::kNotAdmin}, {NonMember, GroupLedger::kNotMember}}), nullptr},
        {"deleting Middagsklubben, whose admin is Lars", [] { return plat::Json{{"groupId", "302"}}; },
         "SplitBillGroup/deleteGroup",
         with({{Owner, GroupLedger::kNotAdmin}, {Member, GroupLedger::kNotAdmin}, {NonMember, GroupLedger::kNotMember}}),
         [&] { return groupName("302") == "Middagsklubben"; }},
        {"the details of Kari's payment at the terminal",
         [&] { return plat::Json{{"transactionInfo", {{"tovanTransactionId", instore}}}}; },
         "v1/payment/request/details",
         with({{Owner, 9000}, {Member, kLockScreenWrongUser}, {NonMember, kLockScreenWrongUser}}), nullptr},
        {"ending Kari's payment at the terminal",
         [&] { return plat::Json{{"transactionInfo", {{"tovanTransactionId", instore}, {"updateFor", "USER_CANCEL"}}}}; },
         "v1/payment/instore/terminal/updatetransaction",
         with({{Owner, 0}, {Member, kLockScreenWrongUser}, {NonMember, kLockScreenWrongUser}}),
         [&] { return !instorePaymentApproved(instore).value_or(true); }},
        {"deleting Kari's expired card", [] { return plat::Json{{"paymentCardDetailID", "5002"}}; },
         "paymentCard/deletePaymentCard", with({{Owner, 0}, {Member, 4070}, {NonMember, 4070}}), nullptr},
        {"deleting a profile", [] { return plat::Json::object(); }, "profile/deleteP2PProfile",
         with({{Owner, 0}, {Member, 0}, {NonMember, 0}}), [&] { return !world().isProfileDeleted(kNumberOfKari); }},
    };
    for (const auto& c : cases) {
        for (auto& [caller, client] : callers) {
            auto expected = c.codes.find(caller);
            if (expected == c.codes.end() || expected->second == 0) continue;  // not tried: it would change the world
            EXPECT_EQ(client.call(c.path, c.body()), expected->second) << c.name << ", caller " << caller;
            if (expected->second != 9000 && c.unchanged) {
                EXPECT_TRUE(c.unchanged()) << c.name << ", caller " << caller;
            }
        }
    }
    EXPECT_FALSE(world().isProfileDeleted(kNumberOfKari));
    EXPECT_EQ(callers.at(Owner).call("SplitBillGroup/editGroup", {{"groupId", "301"}, {"groupName", "Mine"}}), 9000);
    EXPECT_EQ(groupName("301"), "Mine") << "the admin's rename goes through";
}

// Each person sees their own profile, lists and cards, whatever another has changed in theirs.
TEST_F(SessionRulesTest, EachPersonHasTheirOwnProfileListsAndAlias) {
    OperatorClient kari = loggedIn(kPhoneOfKari, kNumberOfKari, "1357");
    OperatorClient ingrid = loggedIn(kPhoneOfIngrid, kNumberOfIngrid, "2468");
    ASSERT_EQ(kari.call("profile/updateEmailAddress", {{"emailAddress", "kari@ny.no"}}), 9000);
    ASSERT_EQ(kari.call("paymentCard/deletePaymentCard", {{"paymentCardDetailID", "5002"}}), 9000);

    const plat::Json herProfile = ingrid.post("profile/getProfileInfoV03", plat::Json::object());
    EXPECT_EQ(herProfile.value("firstName", ""), "Ingrid");
    EXPECT_EQ(herProfile.value("emailAddress", ""), "ingrid@example.no");
    ASSERT_TRUE(herProfile.contains("paymentCardInfoList"));
    ASSERT_EQ(herProfile["paymentCardInfoList"].size(), 1u);
    EXPECT_EQ(herProfile["paymentCardInfoList"][0].value("paymentCardDetailID", ""), "5011");
    EXPECT_EQ(kari.post("profile/getProfileInfoV03", plat::Json::object()).value("emailAddress", ""), "kari@ny.no");

    // The due list: the demo requests and invoices wait for Kari alone.
    const plat::Json karisDue = kari.post("v2/merchant/transaction/due", {{"startIndex", 0}, {"endIndex", 19}});
    const plat::Json ingridsDue = ingrid.post("v2/merchant/transaction/due", {{"startIndex", 0}, {"endIndex", 19}});
    auto rows = [](const plat::Json& reply) {
        return reply.value("result", plat::Json::object()).value("transactions", plat::Json::array());
    };
    EXPECT_EQ(rows(karisDue).size(), 7u);
    EXPECT_TRUE(rows(ingridsDue).empty());

    // Her person-to-person list is hers: Per's request "Kino" waits for Kari, not for her.
    const plat::Json hers = ingrid.post("payment/getReceivePendingTransaction", plat::Json::object());
    ASSERT_EQ(OperatorClient::code(hers), 9000);
    auto hasKino = [](const plat::Json& reply) {
        for (const auto& row : reply.value("result", plat::Json::object()).value("users", plat::Json::array()))
            if (row.value("message", "") == "Kino") return true;
        return false;
    };
    EXPECT_TRUE(hasKino(kari.post("chatV01/getAllRecentMessagesV01", {{"startIndex", 0}, {"endIndex", 99}})));
    EXPECT_FALSE(hasKino(ingrid.post("chatV01/getAllRecentMessagesV01", {{"startIndex", 0}, {"endIndex", 99}})));

    // Their phones' aliases differ, and each login's lock-screen token is the person's own.
    const auto kariAlias = OperatorWorld::aliasProfileId(*world().person(kNumberOfKari));
    const auto ingridAlias = OperatorWorld::aliasProfileId(*world().person(kNumberOfIngrid));
    const auto olaAlias = OperatorWorld::aliasProfileId(*world().person(kNumberOfOla));
    EXPECT_NE(kariAlias, ingridAlias);
    EXPECT_NE(olaAlias, kariAlias);
    EXPECT_NE(olaAlias, ingridAlias);
    EXPECT_FALSE(world().lockScreenTokenForAlias(kariAlias).empty());
    EXPECT_NE(world().lockScreenTokenForAlias(kariAlias), world().lockScreenTokenForAlias(ingridAlias));
}

// A second login of the same person on another phone ends the first phone's session (1031);
// a logout and a deleted profile end the token's (1003); a login on the same phone again keeps
// the earlier token, whose requests may still be on their way.
TEST_F(SessionRulesTest, SessionsEndByLogoutDeletionAndALoginElsewhere) {
    OperatorClient first = loggedIn(kPhoneOfKari, kNumberOfKari, "1357");
    const std::string earlier = first.token;
    ASSERT_EQ(first.logIn(kNumberOfKari, "1357"), 9000);
    EXPECT_EQ(first.call("profile/fetchLimits", {{"tokenID", earlier}}), 9000);

    OperatorClient second = loggedIn(kSecondPhoneOfKari, kNumberOfKari, "1357");
    EXPECT_EQ(first.call("profile/fetchLimits", plat::Json::object()), 1031);
    EXPECT_EQ(second.call("profile/fetchLimits", plat::Json::object()), 9000);
    // Logging in again on the first phone takes the session back.
    ASSERT_EQ(first.logIn(kNumberOfKari, "1357"), 9000);
    EXPECT_EQ(second.call("profile/fetchLimits", plat::Json::object()), 1031);

    ASSERT_EQ(first.call("login/logoutP2PUser", plat::Json::object()), 9000);
    EXPECT_EQ(first.call("profile/fetchLimits", plat::Json::object()), 1003);

    OperatorClient ola = loggedIn(kPhoneOfOla, kNumberOfOla, "8642");
    ASSERT_EQ(ola.call("profile/deleteP2PProfile", plat::Json::object()), 9000);
    EXPECT_EQ(ola.call("profile/fetchLimits", plat::Json::object()), 1003);
    EXPECT_TRUE(world().isProfileDeleted(kNumberOfOla));
    EXPECT_FALSE(world().isProfileDeleted(kNumberOfKari));
}

// One table of how sessions end. Kari is logged in twice on her phone, Ingrid and Ola once on
// theirs; each case ends some of it and says what each phone's token answers then.
TEST_F(SessionRulesTest, SessionsEndAsAPersonExpects) {
    // Twice the configured idle logout of the app (5 minutes).
    constexpr double kIdle = 2 * 5 * 60;
    enum Token { KariFirst, KariSecond, Ingrid, Ola };
    struct Phones {
        std::map<Token, OperatorClient> clients;
        OperatorClient& operator[](Token t) { return clients.at(t); }
    };
    struct Case {
        const char* name;
        std::function<void(Phones&)> end;
        std::map<Token, int> codes;  // of a route past the login
        std::function<void(Phones&)> more;  // what else must hold; null: nothing
    };
    auto lockScreenTokenOf = [&](const char* number) {
        return world().lockScreenTokenForAlias(OperatorWorld::aliasProfileId(*world().person(number)));
    };
    std::string karisLockScreenToken, karisAlias;
    const std::vector<Case> cases = {
        {"a client naming her phone's device id on a channel of its own ends nothing of hers",
         [&](Phones& p) {
             // Her fingerprint login on that device id is hers: another person's session that
             // names it switches off only its own.
             world().setFingerprintToken(kPhoneOfKari, "her-fingerprint-token", kNumberOfKari);
             EXPECT_EQ(p[Ingrid].call("touchId/disableTouchId", {{"deviceId", kPhoneOfKari}}), 9000);
             EXPECT_EQ(world().fingerprintTokenFor(kPhoneOfKari, kNumberOfKari), "her-fingerprint-token");
             OperatorClient impostor = bare(kPhoneOfKari);
             EXPECT_EQ(impostor.call("GET_CARD_INFO_URL", {{"mobileNumber", impostor.seal(kNumberOfKari)}}), 4051);
             EXPECT_NE(world().registeredPhoneKey(kNumberOfKari), world().channelKeyFor(kPhoneOfKari))
                 << "the newest channel of her device id is not her phone";
         },
         {{KariFirst, 9000}, {KariSecond, 9000}, {Ingrid, 9000}, {Ola, 9000}},
         [&](Phones& p) {
             OperatorClient next = p[KariFirst];
             ASSERT_TRUE(next.newToken()) << "her phone's next token";
             EXPECT_EQ(next.logIn(kNumberOfKari, "1357"), 9000);
             EXPECT_EQ(next.call("GET_CARD_INFO_URL", {{"mobileNumber", next.seal(kNumberOfKari)}}), 9000);
         }},
        {"logout with the second of two tokens on one phone ends both",
         [](Phones& p) { ASSERT_EQ(p[KariSecond].call("login/logoutP2PUser", plat::Json::object()), 9000); },
         {{KariFirst, 1003}, {KariSecond, 1003}, {Ingrid, 9000}, {Ola, 9000}},
         [&](Phones&) {
             EXPECT_EQ(world().holdings().sessions, 2u);
             EXPECT_FALSE(lockScreenTokenOf(kNumberOfKari).empty()) << "a logout keeps the phone's lock screen";
         }},
        {"deleting a profile ends all its sessions and its lock-screen token",
         [&](Phones& p) {
             karisLockScreenToken = lockScreenTokenOf(kNumberOfKari);
             karisAlias = OperatorWorld::aliasProfileId(*world().person(kNumberOfKari));
             ASSERT_EQ(p[KariFirst].call("profile/deleteP2PProfile", plat::Json::object()), 9000);
         },
         {{KariFirst, 1003}, {KariSecond, 1003}, {Ingrid, 9000}, {Ola, 9000}},
         [&](Phones&) {
             EXPECT_FALSE(karisLockScreenToken.empty());
             EXPECT_EQ(world().lockScreenTokenForAlias(karisAlias), "");
             EXPECT_FALSE(world().personForAlias(karisAlias));
             EXPECT_EQ(bare(kPhoneOfKari).logIn(kNumberOfKari, "1357"), 4002);
         }},
        {"the phone's earlier login ends a minute after its newer one, with nothing else asked",
         [&](Phones&) { plat::Clock::advance(Sessions::kSupersededSeconds + 1); },
         {{KariFirst, 1003}, {KariSecond, 9000}, {Ingrid, 9000}, {Ola, 9000}},
         nullptr},
        {"a login's token ends once no request named it for its idle time, as every token does",
         [&](Phones& p) {
             plat::Clock::advance(kIdle - 1);
             ASSERT_EQ(p[Ola].call("profile/fetchLimits", plat::Json::object()), 9000);
             plat::Clock::advance(1);
         },
         {{KariFirst, 1003}, {KariSecond, 1003}, {Ingrid, 1003}, {Ola, 9000}},
         [&](Phones& p) {
             EXPECT_FALSE(world().knowsToken(p[Ingrid].token)) << "an unknown token from then on";
             bare(kPhoneOfStranger);  // a new token: what was idle goes
             EXPECT_EQ(world().holdings().sessions, 1u) << "Ola's";
         }},
        {"a login elsewhere leaves her phone's newest token answering 1031 for a day; what no login holds goes",
         [&](Phones& p) {
             // Kari logs in on another phone: her tokens on this one are forced out (1031).
             OperatorClient elsewhere = loggedIn(kSecondPhoneOfKari, kNumberOfKari, "1357");
             ASSERT_EQ(world().sessionCode(p[KariSecond].token), 1031);
             EXPECT_EQ(world().sessionCode(p[KariFirst].token), 1003)
                 << "the phone's superseded login ends at once: the phone hears why through its newest";
             const auto before = world().holdings();
             EXPECT_EQ(before.forcedOut, 1u);
             // Ingrid logs out: her token is one no login holds from now on.
             ASSERT_EQ(p[Ingrid].call("login/logoutP2PUser", plat::Json::object()), 9000);
             // Ola's phone and the other phone go on asking; nothing else does.
             plat::Clock::advance(kIdle / 2);
             ASSERT_EQ(p[Ola].call("profile/fetchLimits", plat::Json::object()), 9000);
             ASSERT_EQ(elsewhere.call("profile/fetchLimits", plat::Json::object()), 9000);
             plat::Clock::advance(kIdle / 2);
             bare(kPhoneOfStranger);  // a new token: what was idle goes
         },
         {{KariFirst, 1003}, {KariSecond, 1031}, {Ingrid, 1003}, {Ola, 9000}},
         [&](Phones& p) {
             const auto after = world().holdings();
             EXPECT_EQ(after.tokens, 4u) << "Kari's two phones' newest, Ola's and the stranger's";
             EXPECT_EQ(after.sessions, 2u) << "Kari's on her second phone, Ola's";
             EXPECT_EQ(after.forcedOut, 1u) << "her first phone's newest login; the superseded one went";
             EXPECT_FALSE(world().knowsToken(p[Ingrid].token));
             EXPECT_EQ(world().payloadKeyForToken(p[Ingrid].token), "");
             EXPECT_EQ(p[Ingrid].call("GET_CONFIG_PARAMETERS_URL", plat::Json::object()), 1003)
                 << "an expired token answers as an unknown one, before the login too";
             // A day on, with nothing asked: the forced-out token, the logins and their phones
             // are let go.
             plat::Clock::advance(OperatorWorld::kChannelIdleSeconds);
             EXPECT_EQ(p[KariSecond].call("profile/fetchLimits", plat::Json::object()), 1003);
             EXPECT_EQ(p[Ola].call("profile/fetchLimits", plat::Json::object()), 1003);
             EXPECT_EQ(world().channelKeyFor(kPhoneOfIngrid), "");
             bare(kPhoneOfStranger);
             EXPECT_EQ(world().holdings().forcedOut, 0u);
             EXPECT_EQ(world().holdings().channels, 1u) << "the stranger's new channel";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Phones p;
        p.clients.emplace(KariFirst, loggedIn(kPhoneOfKari, kNumberOfKari, "1357"));
        // Her phone logs in again on its channel, under a new token, as the app does.
        OperatorClient second = p.clients.at(KariFirst);
        ASSERT_TRUE(second.newToken());
        ASSERT_EQ(second.logIn(kNumberOfKari, "1357"), 9000);
        p.clients.emplace(KariSecond, std::move(second));
        p.clients.emplace(Ingrid, loggedIn(kPhoneOfIngrid, kNumberOfIngrid, "2468"));
        p.clients.emplace(Ola, loggedIn(kPhoneOfOla, kNumberOfOla, "8642"));
        ASSERT_EQ(p[KariFirst].call("profile/fetchLimits", plat::Json::object()), 9000) << "the same phone keeps both";
        c.end(p);
        for (auto& [t, client] : p.clients)
            EXPECT_EQ(client.call("profile/fetchLimits", plat::Json::object()), c.codes.at(t)) << "token " << t;
        if (c.more) c.more(p);
    }
}

// A deleted profile is gone: neither re-activation brings it back, its number logs in no more
// and may register anew as a new person, who then logs in with their own PIN.
TEST_F(SessionRulesTest, ADeletedProfileIsGoneAndItsNumberRegistersAnew) {
    OperatorClient kari = loggedIn(kPhoneOfKari, kNumberOfKari, "1357");
    ASSERT_EQ(world().registeredPhoneKey(kNumberOfKari), world().channelKeyFor(kPhoneOfKari));
    ASSERT_EQ(kari.call("profile/deleteP2PProfile", plat::Json::object()), 9000);

    // Her own phone, after the deletion: a bare token, as the app takes one.
    OperatorClient phone = bare(kPhoneOfKari);
    auto sealed = [&](std::initializer_list<std::pair<const char*, std::string>> fields) {
        plat::Json body = plat::Json::object();
        for (const auto& [name, value] : fields) body[name] = phone.seal(value);
        return body;
    };
    struct Case {
        const char* name;
        std::string path;
        plat::Json body;
    };
    plat::Json byCard = sealed({{"cardNumber", "457100******1234"}, {"mobileNumber", kNumberOfKari}, {"newPinNumber", "2468"}});
    byCard["cardID"] = "5001";
    plat::Json byBankId = sealed({{"mobileNumber", kNumberOfKari}, {"newPinNumber", "2468"}});
    byBankId["bankIdStatus"] = "1";
    plat::Json code = sealed({{"mobileNumber", kNumberOfKari}});
    code["profileReactivation"] = "true";
    const std::vector<Case> cases = {
        {"re-activation by card", "GET_REACTIVE_PROFILE_BY_CARD_URL", byCard},
        {"re-activation by BankID", "GET_REACTIVE_PROFILE_BY_BANKID_URL", byBankId},
        {"an SMS code for re-activation", "GENERATE_OTP_URL", code},
        {"the card check", "GET_CARD_INFO_URL", sealed({{"mobileNumber", kNumberOfKari}})},
    };
    for (const auto& c : cases) EXPECT_EQ(phone.call(c.path, c.body), 4002) << c.name;
    EXPECT_EQ(phone.logIn(kNumberOfKari, "1357"), 4002);
    EXPECT_EQ(phone.logIn(kNumberOfKari, "2468"), 4002) << "no re-activation set a PIN";
    EXPECT_FALSE(world().person(kNumberOfKari));

    // The number registers anew, from the first step.
    ASSERT_EQ(phone.call("VALIDATE_SSN_URL", sealed({{"socialSecurityNumber", NewPerson::socialSecurityNumber},
                                                      {"mobileNumber", kNumberOfKari}})),
              9000);
    const auto sms = lastSentSms(service());
    ASSERT_TRUE(sms);
    ASSERT_EQ(phone.call("VALIDATE_OTP_URL", sealed({{"otpCode", sms->smsCode}, {"mobileNumber", kNumberOfKari}})), 9000);
    {
        // The bank account and the card typed on its page, reported: the card the profile holds.
        const std::string transaction =
            phone.post("ADD_ACCOUNT_NUMBER_URL", sealed({{"bankAccountNumber", NewPerson::bankAccountNumber}})).value("pspTransactionId", "");
        ASSERT_TRUE(test::typeCardOnPage(*running, transaction, "4111 1111 1111 1111", "12/29"));
        ASSERT_EQ(phone.call("REGISTER_CREDIT_CARD_URL", {{"pspTransactionId", transaction}, {"pspStatus", "OK"}}), 9000);
    }
    ASSERT_EQ(phone.call("ADD_PIN_URL", sealed({{"pinNumber", "8024"}})), 9000);
    ASSERT_EQ(phone.call("ACTIVATE_PROFILE_URL", {{"emailAddress", "ny@example.no"}, {"invoiceOpted", "X"}}), 9000);
    EXPECT_FALSE(world().isProfileDeleted(kNumberOfKari));
    ASSERT_TRUE(world().person(kNumberOfKari));
    EXPECT_EQ(world().person(kNumberOfKari)->firstName, NewPerson::firstName);
    EXPECT_EQ(phone.call("profile/fetchLimits", plat::Json::object()), 9000) << "the activation logged the phone in";
    OperatorClient again = bare(kPhoneOfKari);
    EXPECT_EQ(again.logIn(kNumberOfKari, "1357"), 4041) << "the old PIN is no one's";
    EXPECT_EQ(again.logIn(kNumberOfKari, "8024"), 9000);
}

// Many logins with idle times between them: what the world holds follows the sessions in use,
// not every login there ever was. Each round is a new start of her app (a channel of its own):
// the earlier phones' newest logins stay held, forced out, for her last few phones only; the one
// her newest phone lets go goes.
TEST_F(SessionRulesTest, ExpiredSessionsStayBoundedUnderManyLogins) {
    constexpr int kLoginsPerRound = 15;
    constexpr size_t kEarlierPhones = Sessions::kChannelsPerPerson - 1;
    for (int round = 0; round < 7; ++round) {
        OperatorClient phone = bare(kPhoneOfKari);
        for (int i = 0; i < kLoginsPerRound; ++i) ASSERT_EQ(phone.logIn(kNumberOfKari, "1357"), 9000);
        const auto held = world().holdings();
        EXPECT_LE(held.tokens, size_t(kLoginsPerRound) + 2 + kEarlierPhones) << "round " << round;
        EXPECT_LE(held.sessions, size_t(kLoginsPerRound)) << "round " << round;
        EXPECT_EQ(held.forcedOut, std::min<size_t>(size_t(round), kEarlierPhones)) << "round " << round;
        EXPECT_LE(held.channels, Sessions::kChannelsPerPerson) << "round " << round;
        // Her phone asks once within its idle time, so its login still answers at the next one.
        plat::Clock::advance(5 * 60);
        ASSERT_EQ(phone.call("profile/fetchLimits", plat::Json::object()), 9000) << "round " << round;
        plat::Clock::advance(5 * 60);
    }
}

// A token lasts while it is used, a login's too: her app asks within its idle logout while she
// touches it and logs her out when she stops, so a login unused for twice that is no app's. A
// token before the login keeps the same time. Here the idle logout is a minute.
TEST_F(SessionRulesTest, ALoginsTokenLastsWhileHerPhoneAsksWithinItsIdleTime) {
    world().mergeConfiguration({{"inactiveTimeOutPeriod", 1}});
    const double idle = world().tokenIdleSeconds();
    ASSERT_EQ(idle, 120);
    OperatorClient registering = bare(kPhoneOfStranger);  // before any login
    OperatorClient waiting = bare("6F1B2C3D-0000-4000-8000-00000000CA06");
    // A token before the login lasts while it is used, and goes once unused for its time.
    for (int minute = 0; minute < 5; ++minute) {
        plat::Clock::advance(60);
        ASSERT_EQ(registering.call("GET_CONFIG_PARAMETERS_URL", plat::Json::object()), 9000) << minute;
    }
    plat::Clock::advance(idle);
    EXPECT_EQ(registering.call("GET_CONFIG_PARAMETERS_URL", plat::Json::object()), 1003);
    EXPECT_EQ(waiting.call("GET_CONFIG_PARAMETERS_URL", plat::Json::object()), 1003);

    // Her phone asks just within the idle time for two hours, while strangers' new tokens make
    // the service let go of what idled.
    OperatorClient kari = loggedIn(kPhoneOfKari, kNumberOfKari, "1357");
    kari.from = "127.0.0.1";  // answered in process, as the front hands them on: many requests
    for (int step = 1; step <= 60; ++step) {
        plat::Clock::advance(idle - 1);
        if (step % 10 == 0) bare(kPhoneOfStranger);
        ASSERT_EQ(kari.call("profile/fetchLimits", plat::Json::object()), 9000) << step;
    }
    EXPECT_EQ(world().holdings().sessions, 1u);

    // Her app gone (killed, or offline at its idle logout): nothing asks, and the login goes.
    plat::Clock::advance(idle);
    EXPECT_EQ(kari.call("profile/fetchLimits", plat::Json::object()), 1003);
    bare(kPhoneOfStranger);
    EXPECT_FALSE(world().knowsToken(kari.token));
    EXPECT_EQ(world().holdings().sessions, 0u);

    // Her phone's channel outlives it: the app's next start takes a token on it and her PIN.
    OperatorClient next = kari;
    next.from.clear();
    ASSERT_TRUE(next.newToken());
    ASSERT_EQ(next.logIn(kNumberOfKari, "1357"), 9000);
    // Her logout ends it at once; the token then goes with its idle time.
    ASSERT_EQ(next.call("login/logoutP2PUser", plat::Json::object()), 9000);
    EXPECT_EQ(next.call("profile/fetchLimits", plat::Json::object()), 1003);
    EXPECT_TRUE(world().knowsToken(next.token));
    plat::Clock::advance(idle);
    bare(kPhoneOfStranger);
    EXPECT_FALSE(world().knowsToken(next.token));
    EXPECT_EQ(world().holdings().sessions, 0u);
}

// How long a login answers, judged at the token's own request with nothing else asked of the
// service meanwhile: a copy of her phone's state (its token and payload key) acting from another
// address, without her PIN, is refused once her phone's last request is twice the app's idle
// logout old, and twelve hours after her PIN however often it asks; a token forced out by her
// login elsewhere answers 1031 for a day, however often it asks, and is then gone; a phone's
// earlier login ends a minute after its newer one.
TEST_F(SessionRulesTest, ALoginEndsAtItsOwnTimeWithNothingElseAsked) {
    ASSERT_EQ(world().tokenIdleSeconds(), 10 * 60) << "the demo world's";
    constexpr double kMinute = 60, kHour = 60 * kMinute;
    auto copyOf = [](const OperatorClient& phone) {
        OperatorClient copy = phone;
        copy.from = "192.0.2.77";
        return copy;
    };
    auto limits = [](OperatorClient& c) { return c.call("profile/fetchLimits", plat::Json::object()); };
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"a copy of her phone's state, 11 minutes after her phone's last request",
         [&] {
             OperatorClient kari = loggedIn(kPhoneOfKari, kNumberOfKari, "1357");
             OperatorClient copy = copyOf(kari);
             plat::Clock::advance(5 * kMinute);
             ASSERT_EQ(limits(kari), 9000) << "her phone's last request";
             plat::Clock::advance(9 * kMinute);
             ASSERT_EQ(world().sessionCode(kari.token), 9000);
             plat::Clock::advance(2 * kMinute);
             EXPECT_EQ(copy.call("profile/getProfileInfoV03", plat::Json::object()), 1003);
             EXPECT_EQ(copy.call("v1/payment/p2p/approve",
                                 {{"receiverMobileNumber", copy.seal(kNumberOfIngrid)}, {"transactionAmount", "10"},
                                  {"transactionText", "Copy"}, {"surchargeFee", "0.00"}, {"cardId", "5001"}}),
                       1003);
             EXPECT_FALSE(world().knowsToken(kari.token)) << "an unknown token, before the login too";
         }},
        {"a copy asking every 9 minutes: refused at the latest 12 h 10 min after her PIN",
         [&] {
             OperatorClient kari = loggedIn(kPhoneOfKari, kNumberOfKari, "1357");
             OperatorClient copy = copyOf(kari);
             double asked = 0;
             int code = 9000;
             while (code == 9000 && asked < 13 * kHour) {
                 plat::Clock::advance(9 * kMinute);
                 asked += 9 * kMinute;
                 code = limits(copy);
             }
             EXPECT_EQ(code, 1003) << "an expired session";
             EXPECT_GE(asked, Sessions::kLoginSeconds) << "served until the twelve hours";
             EXPECT_LE(asked, 12 * kHour + 10 * kMinute);
             EXPECT_EQ(limits(kari), 1003) << "her phone's own request too";
             OperatorClient again = kari;
             ASSERT_TRUE(again.newToken());
             EXPECT_EQ(again.logIn(kNumberOfKari, "1357"), 9000) << "her PIN opens a new session";
             EXPECT_EQ(limits(again), 9000);
         }},
        {"a token forced out by her login elsewhere answers 1031 at 23 h and is gone after 25 h",
         [&] {
             OperatorClient first = loggedIn(kPhoneOfKari, kNumberOfKari, "1357");
             OperatorClient elsewhere = loggedIn(kSecondPhoneOfKari, kNumberOfKari, "1357");
             plat::Clock::advance(12 * kHour);
             bare(kPhoneOfStranger);  // the service lets go of what idled meanwhile, not of it
             plat::Clock::advance(11 * kHour);
             EXPECT_EQ(limits(first), 1031) << "23 hours on";
             plat::Clock::advance(2 * kHour);
             EXPECT_EQ(limits(first), 1003) << "25 hours on: its asking at 23 hours kept nothing";
             EXPECT_FALSE(world().knowsToken(first.token));
             bare(kPhoneOfStranger);
             EXPECT_EQ(world().holdings().forcedOut, 0u) << "let go";
         }},
        {"a phone's earlier login ends 61 s after its newer one, nothing else asked",
         [&] {
             OperatorClient earlier = loggedIn(kPhoneOfKari, kNumberOfKari, "1357");
             OperatorClient newer = earlier;
             ASSERT_TRUE(newer.newToken());
             ASSERT_EQ(newer.logIn(kNumberOfKari, "1357"), 9000);
             plat::Clock::advance(Sessions::kSupersededSeconds - 1);
             EXPECT_EQ(limits(earlier), 9000) << "its requests under way still land";
             plat::Clock::advance(2);
             EXPECT_EQ(limits(earlier), 1003);
             EXPECT_EQ(limits(newer), 9000);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.run();
    }
}

// A fingerprint login stands on her PIN: a copy of her fingerprint token and device id, used
// from a channel and an address of its own, logs in within twelve hours of her last PIN login,
// and that session ends with them; past them it opens nothing, however late or often it asks,
// until her PIN logs in again. Only a proof that matches hears why (4043); a forged one 4041.
TEST_F(SessionRulesTest, AFingerprintLoginOpensNothingPastHerPinsTwelveHours) {
    constexpr double kMinute = 60, kHour = 60 * kMinute;
    OperatorClient kari = loggedIn(kPhoneOfKari, kNumberOfKari, "1357");
    const double pin = plat::Clock::now();
    ASSERT_EQ(kari.enableFingerprint("1357"), 9000);
    const std::string fingerprint = world().fingerprintTokenFor(kPhoneOfKari, kNumberOfKari);
    ASSERT_FALSE(fingerprint.empty());
    auto copy = [&] {
        OperatorClient c(*running, kPhoneOfKari);
        c.from = "192.0.2.77";
        EXPECT_TRUE(c.connect());
        return c;
    };
    auto limits = [](OperatorClient& c) { return c.call("profile/fetchLimits", plat::Json::object()); };
    auto pays = [](OperatorClient& c) {
        return c.call("v1/payment/p2p/approve", {{"receiverMobileNumber", c.seal(kNumberOfIngrid)}, {"transactionAmount", "10"},
                                                 {"transactionText", "Copy"}, {"surchargeFee", "0.00"}, {"cardId", "5001"}});
    };

    plat::Clock::advance(11 * kHour + 50 * kMinute);
    OperatorClient within = copy();
    ASSERT_EQ(within.logInByFingerprint(kNumberOfKari, fingerprint), 9000) << "within twelve hours of her PIN";
    EXPECT_EQ(within.call("profile/getProfileInfoV03", plat::Json::object()), 9000);
    plat::Clock::advance(9 * kMinute);
    EXPECT_EQ(limits(within), 9000);
    plat::Clock::advance(2 * kMinute);
    EXPECT_EQ(limits(within), 1003) << "its session ends with her PIN's twelve hours, however often it asks";

    OperatorClient phone = kari;
    ASSERT_TRUE(phone.newToken());
    const size_t sessionsBefore = world().holdings().sessions;
    for (const double at : {12 * kHour + 9 * kMinute, 24 * kHour + 10 * kMinute}) {
        SCOPED_TRACE(at / kHour);
        plat::Clock::advance(pin + at - plat::Clock::now());
        OperatorClient late = copy();
        EXPECT_EQ(late.logInByFingerprint(kNumberOfKari, fingerprint), 4043);
        EXPECT_EQ(late.call("profile/getProfileInfoV03", plat::Json::object()), 1003);
        EXPECT_EQ(pays(late), 1003);
        OperatorClient forged = copy();
        EXPECT_EQ(forged.logInByFingerprint(kNumberOfKari, "not-her-fingerprint-token"), 4041);
        if (at < 24 * kHour) {
            EXPECT_EQ(phone.logInByFingerprint(kNumberOfKari, fingerprint), 4043) << "her own phone alike";
        }
    }
    EXPECT_LE(world().holdings().sessions, sessionsBefore) << "no session was opened";

    // Her PIN, and the fingerprint serves again for twelve hours.
    ASSERT_EQ(bare(kPhoneOfKari).logIn(kNumberOfKari, "1357"), 9000);
    OperatorClient again = copy();
    EXPECT_EQ(again.logInByFingerprint(kNumberOfKari, fingerprint), 9000);
    EXPECT_EQ(limits(again), 9000);
}

// A forced-out token goes a day after it was forced out, whatever else happens to it, however
// often it asks (every 9 minutes here): held by its phone it answers 1031 for that day; a login
// superseded on its phone within its minute, or a phone let go by her fifth, goes at once.
TEST_F(SessionRulesTest, AForcedOutTokenGoesWithinItsDayOnEveryPath) {
    auto phone = [&](int i) {
        OperatorClient c(*running, "6F1B2C3D-0000-4000-8000-0000000FC0" + std::to_string(10 + i));
        c.from = "192.0.2.5";
        EXPECT_TRUE(c.connect());
        EXPECT_EQ(c.logIn(kNumberOfKari, "1357"), 9000) << i;
        return c;
    };
    struct Case {
        const char* name;
        std::function<OperatorClient()> forceOut;  // the token forced out, now
        int first;                                 // what it answers right after
    };
    const std::vector<Case> cases = {
        {"held by its phone",
         [&] {
             OperatorClient first = phone(0);
             phone(1);
             return first;
         },
         1031},
        {"superseded on its phone within its minute",
         [&] {
             OperatorClient earlier = phone(0);
             OperatorClient newer = earlier;
             EXPECT_TRUE(newer.newToken());
             EXPECT_EQ(newer.logIn(kNumberOfKari, "1357"), 9000);
             plat::Clock::advance(Sessions::kSupersededSeconds / 2);
             phone(1);
             EXPECT_EQ(newer.call("profile/fetchLimits", plat::Json::object()), 1031) << "the phone hears why";
             return earlier;
         },
         1003},
        {"let go by her fifth phone",
         [&] {
             OperatorClient first = phone(0);
             for (int i = 1; i <= int(Sessions::kChannelsPerPerson); ++i) phone(i);
             return first;
         },
         1003},
    };
    constexpr double kStep = 9 * 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        OperatorClient forced = c.forceOut();
        EXPECT_EQ(forced.call("profile/fetchLimits", plat::Json::object()), c.first);
        for (double since = kStep; since <= 2 * Sessions::kForcedOutSeconds; since += kStep) {
            plat::Clock::advance(kStep);
            const int expected = since < Sessions::kForcedOutSeconds ? c.first : 1003;
            const int answered = forced.call("profile/fetchLimits", plat::Json::object());
            ASSERT_EQ(answered, expected) << since / 3600 << " h after it was forced out";
        }
        EXPECT_FALSE(world().knowsToken(forced.token));
        bare(kPhoneOfStranger);
        EXPECT_EQ(world().holdings().forcedOut, 0u) << "let go";
    }
}

// Thousands of logins of two persons on many phones each, twice on each phone in a row (the
// earlier superseded, then forced out within its minute by the next phone's) and on more phones
// than she keeps: each person keeps at most one forced-out token a phone, her last few phones'.
TEST_F(SessionRulesTest, ForcedOutTokensStayWithinHerPhonesUnderThousandsOfLogins) {
    constexpr int kDevices = Sessions::kChannelsPerPerson + 2;
    constexpr int kLogins = 1000;  // each person's
    struct Person {
        const char* number;
        const char* pin;
        std::vector<OperatorClient> phones;
    };
    std::vector<Person> persons{{kNumberOfKari, "1357", {}}, {kNumberOfIngrid, "2468", {}}};
    for (size_t p = 0; p < persons.size(); ++p) {
        for (int d = 0; d < kDevices; ++d) {
            OperatorClient c(*running, "6F1B2C3D-0000-4000-8000-00000" + std::to_string(1000000 + 100 * p + d));
            c.from = "127.0.0.1";
            ASSERT_TRUE(c.connect());
            persons[p].phones.push_back(std::move(c));
        }
    }
    size_t most = 0;
    for (int i = 0; i < kLogins; ++i) {
        for (auto& person : persons) {
            OperatorClient& at = person.phones[size_t(i / 2 % kDevices)];
            // A phone she no longer keeps lost its channel: the app's next start opens another.
            if (!at.newToken()) {
                ASSERT_TRUE(at.connect()) << i;
            }
            ASSERT_EQ(at.logIn(person.number, person.pin), 9000) << i;
        }
        plat::Clock::advance(7);
        const auto held = world().holdings();
        most = std::max(most, held.forcedOut);
        ASSERT_LE(held.forcedOut, persons.size() * (Sessions::kChannelsPerPerson - 1)) << "login " << i;
        ASSERT_LE(held.sessions, persons.size() * 2) << "her newest login, and its phone's earlier one within its minute";
    }
    EXPECT_EQ(most, persons.size() * (Sessions::kChannelsPerPerson - 1)) << "her last phones' each";
}

// What the logins hold is bounded by the persons: one token per phone, her last few phones.
// A login elsewhere makes her earlier phone's token answer 1031 for a day; past her
// kChannelsPerPerson phones the oldest lasts as a token before a login does, then goes (1003),
// however the phones come: by the app's logins on channels of their own, or as the console
// plays another phone.
TEST_F(SessionRulesTest, WhatLoginsHoldIsBoundedByThePersons) {
    world().mergeConfiguration({{"inactiveTimeOutPeriod", 1}});
    constexpr size_t kPhones = Sessions::kChannelsPerPerson;
    std::vector<OperatorClient> phones;
    for (int i = 0; i < 7; ++i) {
        phones.push_back(loggedIn(("6F1B2C3D-0000-4000-8000-0000000FA0" + std::to_string(10 + i)).c_str(),
                                  kNumberOfKari, "1357"));
        plat::Clock::advance(30);
    }
    OperatorClient ingrid = loggedIn(kPhoneOfIngrid, kNumberOfIngrid, "2468");
    for (int i = 0; i < 10; ++i) ASSERT_EQ(world().logInOnAnotherPhone(kNumberOfIngrid, "2468").code, 9000);
    plat::Clock::advance(world().tokenIdleSeconds() * 30);
    bare(kPhoneOfStranger);
    const auto held = world().holdings();
    EXPECT_EQ(held.sessions, 0u) << "each person's newest login, unused for an hour";
    EXPECT_EQ(held.forcedOut, 2 * (kPhones - 1)) << "each person's earlier phones, her last few";
    EXPECT_EQ(held.tokens, 2 * (kPhones - 1) + 1) << "and the stranger's";
    EXPECT_LE(held.bytes, (held.channels + 1) * 4096) << "a phone, its channel and its login's token, about 3.5 KB";
    for (size_t i = 0; i < phones.size(); ++i) {
        const int expected = i + 1 == phones.size() ? 1003 : i + kPhones >= phones.size() ? 1031 : 1003;
        EXPECT_EQ(phones[i].call("profile/fetchLimits", plat::Json::object()), expected) << "phone " << i;
    }
    EXPECT_EQ(ingrid.call("profile/fetchLimits", plat::Json::object()), 1003) << "past her last phones";
}

// What a stranger can make the operator hold without a login, and what repeated logins leave,
// lasts only for its window: registration starts and channels that never gave a token as long
// as a token lasts unused, a phone's earlier login a minute after its newer one, lock-screen
// nonces as long as the lock-screen token they were proved with.
TEST_F(SessionRulesTest, WhatNoLoginKeepsIsLetGoAfterItsWindow) {
    constexpr double kIdle = 2 * 5 * 60;
    constexpr int kMany = 12;
    std::vector<OperatorClient> starters;
    for (int i = 0; i < kMany; ++i) {
        const std::string device = "6F1B2C3D-0000-4000-8000-0000000DA" + std::to_string(100 + i);
        OperatorClient& c = starters.emplace_back(*running, device);
        ASSERT_TRUE(c.connect());
        ASSERT_EQ(c.call("VALIDATE_SSN_URL", {{"socialSecurityNumber", c.seal(NewPerson::socialSecurityNumber)},
                                              {"mobileNumber", c.seal("4" + std::to_string(1000000 + i))}}),
                  9000);
        // A channel of a new device id that never asks for a token.
        ASSERT_EQ(c.call("OPEN_CHANNEL_FOR_DHA_URL", {{"deviceID", device + "-bare"}}), 9000);
    }
    OperatorClient kari = bare(kPhoneOfKari);
    for (int i = 0; i < kMany; ++i) ASSERT_EQ(kari.logIn(kNumberOfKari, "1357"), 9000);
    const std::string alias = OperatorWorld::aliasProfileId(*world().person(kNumberOfKari));
    for (int i = 0; i < kMany; ++i) EXPECT_TRUE(world().takeLockScreenNonce(alias, "nonce" + std::to_string(i)));
    EXPECT_FALSE(world().takeLockScreenNonce(alias, "nonce0")) << "a replay";
    EXPECT_FALSE(world().takeLockScreenNonce("A9999", "nonce0")) << "an alias without a token";

    const auto before = world().holdings();
    EXPECT_EQ(registrationHoldings(service()).numbers, size_t(kMany));
    EXPECT_EQ(before.channels, size_t(2 * kMany + 1)) << "the starters', the bare ones and Kari's phone";
    EXPECT_EQ(before.nonces, size_t(kMany));
    EXPECT_GE(before.numbers, size_t(kMany)) << "each start's number counts its codes";
    EXPECT_GE(before.sessions, size_t(kMany));

    // A minute on, the phone's earlier logins are let go; its newest stays.
    plat::Clock::advance(OperatorWorld::kChannelIdleSeconds / 24 / 60);
    bare(kPhoneOfStranger);
    EXPECT_EQ(world().holdings().sessions, 1u);
    EXPECT_EQ(kari.call("profile/fetchLimits", plat::Json::object()), 9000);

    // Past a token's idle time, what no login holds goes: a new request is all it takes.
    plat::Clock::advance(kIdle);
    OperatorClient next = bare(kPhoneOfStranger);
    ASSERT_EQ(next.call("VALIDATE_SSN_URL", {{"socialSecurityNumber", next.seal(NewPerson::socialSecurityNumber)},
                                             {"mobileNumber", next.seal("41999999")}}),
              9000);
    const auto held = registrationHoldings(service());
    EXPECT_EQ(held.numbers, 1u) << "the new start only";
    EXPECT_EQ(held.tokens, 1u);
    const auto after = world().holdings();
    EXPECT_EQ(after.channels, size_t(kMany + 3))
        << "channels that gave a token last a day (the starters', Kari's and the stranger's two); the bare ones are gone";
    EXPECT_EQ(after.sessions, 0u) << "her phone's newest login too, unused for its idle time";
    // A new login's lock-screen token starts without the earlier one's nonces.
    ASSERT_EQ(bare(kPhoneOfKari).logIn(kNumberOfKari, "1357"), 9000);
    EXPECT_EQ(world().holdings().nonces, 0u);
    EXPECT_TRUE(world().takeLockScreenNonce(alias, "nonce0"));
    // Past the day of codes (a number's codes are capped a day), the numbers of no person are
    // let go as a new code goes out.
    plat::Clock::advance(24 * 60 * 60);
    OperatorClient last = bare(kPhoneOfStranger);
    ASSERT_EQ(last.call("VALIDATE_SSN_URL", {{"socialSecurityNumber", last.seal(NewPerson::socialSecurityNumber)},
                                             {"mobileNumber", last.seal("41999998")}}),
              9000);
    EXPECT_LE(world().holdings().numbers, 3u) << "the persons' (Kari, Ola) and the new start's";
}

// What no login keeps is bounded in bytes and in count, not only in time: a member beyond its
// size is refused at the door and kept nowhere, and one device id opened again and again keeps
// no more than its address's share (the shares per client address follow).
TEST_F(SessionRulesTest, WhatNoLoginKeepsIsBoundedInBytesAndCount) {
    auto open = [&](const std::string& device) { return openFrom("", device); };
    const auto before = world().holdings();

    // A 4 MB device id: refused before the route, and neither the world nor the log keeps it.
    EXPECT_EQ(open(std::string(size_t{4} << 20, 'A')), 400);
    const auto refused = world().holdings();
    EXPECT_EQ(refused.channels, before.channels);
    EXPECT_EQ(refused.queued, before.queued);
    EXPECT_EQ(refused.bytes, before.bytes);
    const auto logged = requestsAt(world().path("OPEN_CHANNEL_FOR_DHA_URL"));
    ASSERT_FALSE(logged.empty());
    EXPECT_TRUE(logged.back().body.empty());
    EXPECT_EQ(logged.back().code, 400);

    // One device id opened again and again across a token's idle window: a name is no phone,
    // so each opening is a channel of its own, held within its address's share like any other:
    // no more channels, places in the queues and bytes than the share's.
    constexpr size_t kShare = 8;
    world().setNoLoginCaps({kShare, 100, 64, 1024});
    const std::string again = "6F1B2C3D-0000-4000-8000-0000000DB001";
    ASSERT_EQ(open(again), 9000);
    const auto once = world().holdings();
    for (int i = 0; i < 150; ++i) {
        plat::Clock::advance(5);
        ASSERT_EQ(open(again), 9000) << i;
    }
    const auto reopened = world().holdings();
    EXPECT_EQ(reopened.channels, before.channels + kShare);
    EXPECT_LE(reopened.queued, before.queued + kShare * (once.queued - before.queued));
    EXPECT_LE(reopened.bytes, before.bytes + kShare * (once.bytes - before.bytes) + 1024);
}

// Every local process shares the app's address, so the shares of what no login holds give way
// without shutting out the app or a newcomer: past an address's share its least recently used
// entry idle for a few seconds goes, past a total the biggest holder's, never the new one. A
// login makes a channel its person's, out of every address's share; a person keeps a few phones.
TEST_F(SessionRulesTest, SharesOfWhatNoLoginHoldsSpareTheAppAndNewcomers) {
    auto channelsHeld = [&] { return world().holdings().channels; };
    auto startFrom = [&](const std::string& peer, const ChannelRound& phone, const std::string& number) {
        return codeFrom(peer, "VALIDATE_SSN_URL",
                        {{"tokenID", phone.token},
                         {"socialSecurityNumber", phone.seal(NewPerson::socialSecurityNumber)},
                         {"mobileNumber", phone.seal(number)}});
    };
    struct Case {
        const char* name;
        OperatorWorld::NoLoginCaps caps;
        std::function<void()> run;
    };
    const std::vector<Case> cases = {
        {"past its share an address lets go of its own least recently used channel and start",
         {3, 100, 2, 100},
         [&] {
             for (int i = 0; i < 4; ++i) {
                 ASSERT_EQ(openFrom("192.0.2.1", "greedy-" + std::to_string(i)), 9000) << i;
                 plat::Clock::advance(10);
             }
             EXPECT_EQ(channelsHeld(), 3u);
             EXPECT_FALSE(finishRound("192.0.2.1", "greedy-0")) << "the oldest went";
             for (int i = 1; i < 4; ++i) {
                 const auto phone = finishRound("192.0.2.1", "greedy-" + std::to_string(i));
                 ASSERT_TRUE(phone) << i;
                 EXPECT_EQ(startFrom("192.0.2.1", *phone, "4100000" + std::to_string(i)), 9000) << i;
                 plat::Clock::advance(10);
             }
             EXPECT_EQ(registrationHoldings(service()).numbers, 2u);
         }},
        {"a flood from the app's own address leaves the app's channel on its way to a token",
         {3, 100, 64, 1024},
         [&] {
             ASSERT_EQ(openFrom("127.0.0.1", kPhoneOfKari), 9000);
             for (int i = 0; i < 10; ++i) {
                 plat::Clock::advance(0.2);
                 ASSERT_EQ(openFrom("127.0.0.1", "flood-" + std::to_string(i)), 9000) << i;
             }
             const auto app = finishRound("127.0.0.1", kPhoneOfKari);
             ASSERT_TRUE(app) << "the app's channel outlived the flood";
             // Seconds on, the flood's own oldest make room for it; opening alone never pushes
             // out a channel that gave its token.
             plat::Clock::advance(10);
             for (int i = 0; i < 5; ++i) {
                 plat::Clock::advance(0.2);
                 ASSERT_EQ(openFrom("127.0.0.1", "later-" + std::to_string(i)), 9000) << i;
             }
             EXPECT_TRUE(world().knowsToken(app->token));
             EXPECT_FALSE(world().channelKeyFor(kPhoneOfKari).empty());
             EXPECT_EQ(channelsHeld(), 6u) << "the app's, and the flood's newest five: those of the last seconds";
         }},
        {"a full total lets go of the oldest of the address that holds the most, never the newcomer",
         {4, 6, 2, 3},
         [&] {
             for (int i = 0; i < 4; ++i) ASSERT_EQ(openFrom("127.0.0.2", "most-" + std::to_string(i)), 9000);
             for (int i = 0; i < 2; ++i) ASSERT_EQ(openFrom("127.0.0.3", "fewer-" + std::to_string(i)), 9000);
             ASSERT_EQ(channelsHeld(), 6u);
             ASSERT_EQ(openFrom("127.0.0.1", kPhoneOfKari), 9000) << "the app's new channel";
             const auto app = finishRound("127.0.0.1", kPhoneOfKari);
             ASSERT_TRUE(app);
             EXPECT_FALSE(finishRound("127.0.0.2", "most-0"));
             EXPECT_EQ(channelsHeld(), 6u);

             // Registration starts alike: a newcomer's start is answered.
             const auto most1 = finishRound("127.0.0.2", "most-1"), most2 = finishRound("127.0.0.2", "most-2");
             const auto fewer = finishRound("127.0.0.3", "fewer-0");
             ASSERT_TRUE(most1 && most2 && fewer);
             ASSERT_EQ(startFrom("127.0.0.2", *most1, "41000001"), 9000);
             ASSERT_EQ(startFrom("127.0.0.2", *most2, "41000002"), 9000);
             ASSERT_EQ(startFrom("127.0.0.3", *fewer, "41000003"), 9000);
             ASSERT_EQ(registrationHoldings(service()).numbers, 3u);
             EXPECT_EQ(startFrom("127.0.0.1", *app, "41000004"), 9000) << "the newcomer's registration";
             const auto held = registrationHoldings(service());
             EXPECT_EQ(held.numbers, 3u);
             EXPECT_EQ(held.queued, held.tokens);
             EXPECT_EQ(codeFrom("127.0.0.2", "GENERATE_OTP_URL", {{"tokenID", most1->token}, {"mobileNumber", most1->seal("41000001")}}),
                       kUnknownNumber)
                 << "the biggest holder's oldest start went";
         }},
        {"channels that gave a token, from fresh device ids, stay within the caps past the tokens' idle time",
         {3, 5, 64, 1024},
         [&] {
             auto rounds = [&](int count, const std::string& tag, bool manyAddresses) {
                 for (int i = 0; i < count; ++i) {
                     const std::string peer = manyAddresses ? "127.0.0." + std::to_string(10 + i) : "192.0.2.9";
                     const std::string device = tag + std::to_string(i);
                     ASSERT_EQ(openFrom(peer, device), 9000);
                     ASSERT_TRUE(finishRound(peer, device)) << device;
                     plat::Clock::advance(10);
                 }
             };
             rounds(5, "first-", false);
             const auto atCap = world().holdings();
             EXPECT_EQ(atCap.channels, 3u);
             EXPECT_EQ(atCap.tokens, 3u) << "the tokens of the channels let go went with them";
             plat::Clock::advance(world().tokenIdleSeconds() + 1);
             rounds(20, "again-", false);
             const auto after = world().holdings();
             EXPECT_EQ(after.channels, 3u);
             EXPECT_EQ(after.tokens, 3u);
             EXPECT_LE(after.bytes, atCap.bytes + 256);
             rounds(8, "crowd-", true);
             EXPECT_EQ(world().holdings().channels, 5u) << "the total";
             EXPECT_LE(world().holdings().bytes, atCap.bytes * 5 / 3 + 1024);
         }},
        {"a login makes the channel its person's; a person keeps a few phones",
         {2, 4, 64, 1024},
         [&] {
             auto loggedInFrom = [&](const std::string& device) {
                 EXPECT_EQ(openFrom("127.0.0.1", device), 9000);
                 const auto phone = finishRound("127.0.0.1", device);
                 EXPECT_TRUE(phone);
                 plat::Bytes next(32, 0x42);
                 EXPECT_EQ(codeFrom("127.0.0.1", "LOGIN_P2P_USER_URL",
                                    {{"tokenID", phone ? phone->token : ""},
                                     {"deviceID", device},
                                     {"pinNumber", phone ? phone->seal("1357") : ""},
                                     {"mobileNumber", phone ? phone->seal(kNumberOfKari) : ""},
                                     {"encryptionKey", phone ? phone->seal(std::string(next.begin(), next.end())) : ""}}),
                           9000)
                     << device;
             };
             loggedInFrom(kPhoneOfKari);
             for (int i = 0; i < 6; ++i) {
                 plat::Clock::advance(10);
                 ASSERT_EQ(openFrom("127.0.0.1", "flood-" + std::to_string(i)), 9000);
                 ASSERT_TRUE(finishRound("127.0.0.1", "flood-" + std::to_string(i)));
             }
             EXPECT_FALSE(world().channelKeyFor(kPhoneOfKari).empty()) << "her phone's channel is hers";
             for (int i = 0; i < int(Sessions::kChannelsPerPerson); ++i)
                 loggedInFrom("6F1B2C3D-0000-4000-8000-0000000EC0" + std::to_string(10 + i));
             EXPECT_TRUE(world().channelKeyFor(kPhoneOfKari).empty()) << "her oldest phone's channel went";
             EXPECT_FALSE(world().channelKeyFor("6F1B2C3D-0000-4000-8000-0000000EC010").empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Everything earlier goes with its window; the first request of the case lets it go.
        plat::Clock::advance(OperatorWorld::kChannelIdleSeconds + 1);
        world().setNoLoginCaps(c.caps);
        c.run();
    }
}

// A bare token reaches what a phone calls before its login, and nothing else.
TEST_F(SessionRulesTest, ABareTokenReachesOnlyTheRoutesBeforeLogin) {
    OperatorClient stranger = bare(kPhoneOfStranger);
    EXPECT_EQ(stranger.call("GET_CONFIG_PARAMETERS_URL", plat::Json::object()), 9000);
    // The merchant search is a session's too: no made-up rows for a token that is not logged in.
    for (const char* path : {"saleUnit/searchWithLocation", "profile/getProfileInfoV03", "SplitBillGroup/fetchAllGroups",
                             "chatV01/getAllRecentMessagesV01", "v2/merchant/transaction/latest", "profile/getUnreadCounts", "pin/validatePIN",
                             "SplitBillGroup/fetchRequestedImage", "v1/payment/p2p/approve"}) {
        EXPECT_EQ(stranger.call(path, plat::Json::object()), 1003) << path;
    }
}

}  // namespace
}  // namespace tovan::service
