// The operator's in-store world: the transaction a shop's terminal opens, its details, approve
// and update in both forms, the terminal's result that follows the world, and what the
// lock-screen routes refuse.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instore/terminal/TKBerTlvSerializer.h"
#include "instore/terminal/TKMessageAssembler.h"
#include "instore/terminal/TKMessageChunker.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"
#include "platform/net/HttpClient.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "service/devices/SimulatedTerminals.h"
#include "tests/support/LocalService.h"
#include "tests/support/OperatorClient.h"
#include "tests/support/SecureValidationPage.h"

namespace tovan::service {
namespace {

constexpr const char* kInstorePhone = "6F1B2C3D-0000-4000-8000-0000000015A0";
constexpr const char* kInstoreBase = "v1/payment/instore/terminal/";

std::string instoreBase64(const plat::Bytes& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

// The lock-screen headers as a phone makes them: Base64 SHA-512 of the token and 32 fresh bytes.
struct LockScreenProof {
    std::string proof, nonce;
};
LockScreenProof proofWith(const std::string& lockScreenToken, const plat::Bytes& random) {
    plat::Bytes material(lockScreenToken.begin(), lockScreenToken.end());
    material.insert(material.end(), random.begin(), random.end());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(material.data(), material.size(), digest, &length, EVP_sha512(), nullptr);
    return {instoreBase64(plat::Bytes(digest, digest + length)), instoreBase64(random)};
}
LockScreenProof proofFor(const std::string& lockScreenToken) {
    plat::Bytes random(32);
    RAND_bytes(random.data(), 32);
    return proofWith(lockScreenToken, random);
}

class InstoreWorldTest : public test::LocalServiceTest {
public:
    void SetUp() override {
        test::LocalServiceTest::SetUp();
        test::OperatorClient phone(*running, kInstorePhone);
        ASSERT_TRUE(phone.connect());
        const plat::Json login = phone.post("LOGIN_P2P_USER_URL", {{"pinNumber", phone.seal("1357")},
                                                                   {"deviceID", kInstorePhone},
                                                                   {"encryptionKey", phone.sealedNewKey()},
                                                                   {"mobileNumber", phone.seal("91234567")}});
        ASSERT_EQ(test::OperatorClient::code(login), 9000);
        token = login.value("tokenID", "");
        alias = OperatorWorld::aliasProfileId(service().world().user());
        lockScreenToken = service().world().lockScreenTokenForAlias(alias);
        ASSERT_FALSE(lockScreenToken.empty());
    }

    // A merchant-service POST; the reply's JSON (null when none).
    plat::Json post(const std::string& path, const plat::Json& body, std::vector<std::pair<std::string, std::string>> headers) {
        plat::net::HttpRequest request;
        request.method = "POST";
        request.url = running->url(path, kP2BBasePath);
        request.headers = {{"Content-Type", "application/json"}};
        for (auto& header : headers) request.headers.push_back(std::move(header));
        request.body = plat::toBytes(body.dump());
        const auto result = plat::net::HttpClient::sendBlocking(request, running->trustsOwnCertificate());
        if (!result.ok()) return nullptr;
        auto json = plat::readJsonObject(plat::toString(result.response.body));
        return json ? *json : plat::Json();
    }
    plat::Json active(const std::string& path, const plat::Json& body) {
        return post(path, body, {{"Authorization", "Token " + token}});
    }
    plat::Json lockScreen(const std::string& path, const plat::Json& body, const LockScreenProof& proof) {
        return post(path, body, {{"Authorization", "Token " + proof.proof}, {"X-Client-Nonce", proof.nonce}});
    }
    // A lock-screen body as the app builds it.
    plat::Json lockScreenBody(const std::string& id, const std::string& amount, const std::string& user = "",
                              const std::string& merchant = "K201") {
        return {{"customerInfo", {{"tovanUserId", user.empty() ? alias : user}}},
                {"merchantInfo", {{"merchantProvidedId", merchant}}},
                {"clientInfo", {{"deviceId", kInstorePhone}, {"devicePlatform", "iOS"}}},
                {"transactionInfo", {{"tovanTransactionId", id}, {"amount", amount}}}};
    }
    std::string open(int64_t oere = 8900, const std::string& user = "") {
        return openInstoreTransaction({"K201", "Tovan Kaffebar", user.empty() ? alias : user, oere, ""});
    }
    static int code(const plat::Json& reply) { return test::OperatorClient::code(reply); }
    // Appbutikken's order of 129 kr as its app hands it over: the order id, the card that pays it
    // (none for a validation) and the order's text (none when empty).
    static plat::Json inAppOrder(const std::string& order, const char* card, const std::string& text = "") {
        plat::Json transaction = {{"amount", "12900"}, {"transactionSupportData", {{"orderId", order}}}};
        if (*card) transaction["paymentCardId"] = card;
        if (!text.empty()) transaction["transactionText"] = text;
        return plat::Json{{"merchantInfo",
                           {{"appId", kInAppMerchantAppId},
                            {"appIdentifier", kInAppMerchantAppIdentifier},
                            {"serialNumber", kInAppMerchantSerial}}},
                          {"transactionInfo", transaction}};
    }
    // The order the mini store's page makes when the session (a request token; none when empty)
    // opens it; empty when it makes none.
    std::string miniStoreOrderFor(const std::string& session) {
        plat::net::HttpRequest page;
        page.url = running->url("pages/ministore", kP2BBasePath);
        if (!session.empty()) page.headers = {{"Authorization", "Token " + session}};
        const auto shown = plat::net::HttpClient::sendBlocking(page, running->trustsOwnCertificate());
        const std::string html = shown.ok() ? plat::toString(shown.response.body) : std::string();
        const size_t at = html.find("transactionId=");
        return at == std::string::npos ? std::string() : html.substr(at + 14, html.find('"', at) - at - 14);
    }
    static const plat::Json& transactionOf(const plat::Json& reply) { return reply["result"]["transactionInfo"]; }
    plat::Json details(const std::string& id) {
        return active("v1/payment/request/details", {{"transactionInfo", {{"tovanTransactionId", id}}}});
    }
    plat::Json approve(const std::string& id, const char* kind = "instore/terminal") {
        return active(std::string("v1/payment/") + kind + "/approve",
                      {{"transactionInfo", {{"tovanTransactionId", id}, {"paymentCardId", "5001"}}}});
    }

    // Tovan Kaffebar's terminal with this phone on its link, driven as the app's link drives it;
    // what the terminal sends back is collected.
    void linkThePhone() {
        terminal = SimulatedTerminals::shared().find("Tovan Kaffebar");
        ASSERT_NE(terminal, nullptr);
        assembler = TKMessageAssembler();
        received.clear();
        terminal->phoneConnected(
            [this](bool header, const plat::Bytes& chunk) {
                if (auto message = assembler.addChunk(TKChunk(header ? TKChunk::kHeader : TKChunk::kData, chunk)))
                    received.push_back(serializer.deserializeData(message->payload));
            },
            [] {});
    }
    void phoneSends(const TKSerializable& object) {
        for (const auto& chunk : TKMessageChunker().chunkMessage(TKMessage(0, *serializer.serializeSerializable(object))))
            terminal->receiveChunk(chunk.type == TKChunk::kHeader, chunk.data);
    }
    // The phone asks, the cashier keys the amount: the id the terminal's E1 carries.
    std::string keyedTransaction(uint64_t oere = 8900) {
        phoneSends(TKTransactionRequest(plat::Settings::string("terminalAppId"), alias, {}));
        terminal->keyAmount(oere);
        auto transaction = received.empty() ? nullptr : std::dynamic_pointer_cast<TKTransaction>(received.back());
        return transaction && transaction->transactionId ? *transaction->transactionId : std::string();
    }
    std::optional<int64_t> terminalResult() {
        auto result = received.empty() ? nullptr : std::dynamic_pointer_cast<TKTransactionTerminalResultResponse>(received.back());
        return result ? std::optional<int64_t>(result->terminalResult) : std::nullopt;
    }

    std::string token, alias, lockScreenToken;
    TerminalEngine* terminal = nullptr;
    TKBerTlvSerializer serializer;
    TKMessageAssembler assembler;
    std::vector<std::shared_ptr<TKSerializable>> received;
};

TEST_F(InstoreWorldTest, TheTerminalsTransactionIsPaidThroughTheActiveRoutes) {
    const std::string id = open();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(instorePaymentApproved(id), false);

    const plat::Json details = active("v1/payment/request/details", {{"transactionInfo", {{"tovanTransactionId", id}}}});
    ASSERT_EQ(code(details), 9000);
    EXPECT_EQ(transactionOf(details)["tovanTransactionStatus"], 5);
    EXPECT_EQ(transactionOf(details)["amount"], 8900);
    EXPECT_EQ(details["result"]["merchantInfo"]["serialNumber"], "K201");

    const plat::Json approved = active(std::string(kInstoreBase) + "approve",
                                       {{"transactionInfo", {{"tovanTransactionId", id}, {"paymentCardId", "5001"}}}});
    ASSERT_EQ(code(approved), 9000);
    EXPECT_EQ(transactionOf(approved)["is3DRequired"], "false");
    EXPECT_EQ(instorePaymentApproved(id), true);
    // A paid payment is not cancelled: the update answers it paid.
    const plat::Json late = active(std::string(kInstoreBase) + "updatetransaction",
                                   {{"transactionInfo", {{"tovanTransactionId", id}, {"updateFor", "USER_CANCEL"}}}});
    ASSERT_EQ(code(late), 9000);
    EXPECT_EQ(transactionOf(late)["tovanTransactionStatus"], 3);
    EXPECT_FALSE(transactionOf(late).contains("updateFor"));
    EXPECT_EQ(instorePaymentApproved(id), true);
}

TEST_F(InstoreWorldTest, UpdatesDeclineWithTheirWordAndValidationNamesTheShop) {
    const std::string id = open();
    const std::string update = std::string(kInstoreBase) + "updatetransaction";
    EXPECT_EQ(code(active(update, {{"transactionInfo", {{"tovanTransactionId", id}, {"updateFor", "LATER"}}}})),
              kUnknownUpdateWord);
    const plat::Json ended = active(update, {{"transactionInfo", {{"tovanTransactionId", id}, {"updateFor", "TOVAN_TIMEOUT"}}}});
    ASSERT_EQ(code(ended), 9000);
    EXPECT_EQ(transactionOf(ended)["tovanTransactionStatus"], 7);
    EXPECT_EQ(transactionOf(ended)["updateFor"], "TOVAN_TIMEOUT");
    EXPECT_EQ(instorePaymentApproved(id), false);
    EXPECT_EQ(code(active(std::string(kInstoreBase) + "approve",
                          {{"transactionInfo", {{"tovanTransactionId", id}, {"paymentCardId", "5001"}}}})),
              kPaymentNotPending);
    EXPECT_EQ(code(active(update, {{"transactionInfo", {{"tovanTransactionId", "7001"}, {"updateFor", "USER_CANCEL"}}}})),
              kPaymentNotPending)
        << "a payment request is no in-store payment";

    const plat::Json shop = active(std::string(kInstoreBase) + "validatemerchant", {{"merchantInfo", {{"merchantProvidedId", "K201"}}}});
    ASSERT_EQ(code(shop), 9000);
    EXPECT_EQ(shop["result"]["merchantInfo"]["saleUnitName"], "Tovan Kaffebar");
    EXPECT_EQ(code(active(std::string(kInstoreBase) + "validatemerchant", {{"merchantInfo", {{"merchantProvidedId", "N202"}}}})),
              kMerchantUnknown)
        << "a web shop has no terminal";
    const LockScreenProof proof = proofFor(lockScreenToken);
    EXPECT_EQ(code(lockScreen(std::string(kInstoreBase) + "lockscreen/validatemerchant",
                              {{"customerInfo", {{"tovanUserId", alias}}}, {"merchantInfo", {{"merchantProvidedId", "K201"}}}},
                              proof)),
              9000);
}

TEST_F(InstoreWorldTest, OnlyATerminalOfAShopOpensATransaction) {
    EXPECT_TRUE(openInstoreTransaction({"N202", "Nettbutikken", alias, 8900, ""}).empty()) << "a web shop";
    EXPECT_TRUE(openInstoreTransaction({"K2010", "Tovan Kaffebar", alias, 8900, ""}).empty());
    EXPECT_TRUE(openInstoreTransaction({"K201", "Tovan Kaffebar", alias, 0, ""}).empty());
    EXPECT_EQ(openInstoreTransaction({"K201", "Tovan Kaffebar", alias, 8900, "T-1"}), "T-1");
    EXPECT_TRUE(openInstoreTransaction({"K201", "Tovan Kaffebar", alias, 8900, "T-1"}).empty()) << "the id is taken";
    EXPECT_TRUE(openInstoreTransaction({"K201", "Tovan Kaffebar", alias, 8900, "7001"}).empty());
    running.reset();
    EXPECT_EQ(instorePaymentApproved("T-1"), std::nullopt) << "no service: nobody to ask";
    EXPECT_TRUE(openInstoreTransaction({"K201", "Tovan Kaffebar", alias, 8900, ""}).empty());
}

TEST_F(InstoreWorldTest, LockScreenRoutesRefuseWhatTheProofAndTheTransactionDoNotCover) {
    const std::string id = open();
    const std::string otherUsers = open(8900, "A7777");
    const std::string details = std::string(kInstoreBase) + "lockscreen/requestdetails";
    const LockScreenProof used = proofFor(lockScreenToken);
    ASSERT_EQ(code(lockScreen(details, lockScreenBody(id, "8900"), used)), 9000);

    struct Case {
        const char* what;
        plat::Json body;
        std::function<LockScreenProof()> proof;
        int code;
    };
    const auto fresh = [this] { return proofFor(lockScreenToken); };
    const std::vector<Case> cases = {
        {"a proof of another token", lockScreenBody(id, "8900"), [] { return proofFor("not the token"); }, kLockScreenProofRefused},
        {"a proof without its nonce", lockScreenBody(id, "8900"),
         [this] { return LockScreenProof{proofFor(lockScreenToken).proof, ""}; }, kLockScreenProofRefused},
        {"a nonce that is not 32 bytes", lockScreenBody(id, "8900"),
         [this] { return LockScreenProof{proofFor(lockScreenToken).proof, instoreBase64(plat::Bytes(16, 1))}; },
         kLockScreenProofRefused},
        {"a user with no login", lockScreenBody(id, "8900", "A7777"), fresh, kLockScreenProofRefused},
        {"a reused nonce", lockScreenBody(id, "8900"), [used] { return used; }, kLockScreenNonceReused},
        {"another user's payment", lockScreenBody(otherUsers, "8900"), fresh, kLockScreenWrongUser},
        {"another merchant", lockScreenBody(id, "8900", "", "K2011"), fresh, kLockScreenWrongMerchant},
        {"another amount", lockScreenBody(id, "8901"), fresh, kLockScreenWrongAmount},
        {"the amount in kroner", lockScreenBody(id, "89.00"), fresh, kLockScreenWrongAmount},
        {"a transaction id with quotes", lockScreenBody(id + "\",\"amount\":\"1", "8900"), fresh, kPaymentNotPending},
        // An id beyond its size is refused at the door, before any route.
        {"4 KiB of transaction id", lockScreenBody(std::string(4096, '9'), "8900"), fresh, 400},
        {"a payment request", lockScreenBody("7001", "25000"), fresh, kPaymentNotPending},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* route : {"lockscreen/requestdetails", "lockscreen/approve"})
            EXPECT_EQ(code(lockScreen(std::string(kInstoreBase) + route, c.body, c.proof())), c.code) << route;
    }
    EXPECT_EQ(instorePaymentApproved(id), false) << "nothing refused was paid";
}

// Once her profile is deleted, her phone's lock-screen token and alias prove nothing: a
// payment opened for the alias is neither read nor paid from the lock screen.
TEST_F(InstoreWorldTest, ADeletedProfilesLockScreenTokenProvesNothing) {
    const std::string id = open();
    ASSERT_EQ(code(active("profile/deleteP2PProfile", plat::Json::object())), 9000);
    for (const char* route : {"lockscreen/requestdetails", "lockscreen/approve"}) {
        EXPECT_EQ(code(lockScreen(std::string(kInstoreBase) + route, lockScreenBody(id, "8900"), proofFor(lockScreenToken))),
                  kLockScreenProofRefused)
            << route;
    }
    EXPECT_EQ(instorePaymentApproved(id), false);
}

TEST_F(InstoreWorldTest, LockScreenApprovesWithTheDefaultCardAndUpdatesWithTheWord) {
    const std::string paid = open();
    const plat::Json approved = lockScreen(std::string(kInstoreBase) + "lockscreen/approve", lockScreenBody(paid, "8900"),
                                           proofFor(lockScreenToken));
    ASSERT_EQ(code(approved), 9000);
    EXPECT_EQ(transactionOf(approved)["tovanTransactionStatus"], 3);
    EXPECT_EQ(instorePaymentApproved(paid), true);

    const std::string cancelled = open();
    plat::Json body = lockScreenBody(cancelled, "8900");
    body["transactionInfo"]["updateFor"] = "USER_CANCEL";
    const plat::Json ended = lockScreen(std::string(kInstoreBase) + "lockscreen/updatetransaction", body, proofFor(lockScreenToken));
    ASSERT_EQ(code(ended), 9000);
    EXPECT_EQ(transactionOf(ended)["updateFor"], "USER_CANCEL");
    EXPECT_EQ(code(lockScreen(std::string(kInstoreBase) + "lockscreen/approve", lockScreenBody(cancelled, "8900"),
                              proofFor(lockScreenToken))),
              kPaymentNotPending);

    // Above what the card's issuer lets through unchecked, the lock screen cannot pay.
    const int64_t large = (OperatorWorld::kSecureValidationKroner + 1) * 100;
    const std::string checked = open(large);
    const plat::Json refused = lockScreen(std::string(kInstoreBase) + "lockscreen/approve",
                                          lockScreenBody(checked, std::to_string(large)), proofFor(lockScreenToken));
    EXPECT_EQ(code(refused), kLockScreenNeedsApp);
    EXPECT_FALSE(refused["responseInfo"]["responseMessage"].get<std::string>().empty());
    EXPECT_EQ(instorePaymentApproved(checked), false);
}

// The terminal's side: E1 carries the id the operator gave, and an acceptance is answered
// with what the operator says of the payment.
TEST_F(InstoreWorldTest, TheTerminalAnswersAnAcceptanceWithWhatTheWorldSays) {
    for (const bool pay : {true, false}) {
        SCOPED_TRACE(pay ? "paid" : "not paid");
        ASSERT_NO_FATAL_FAILURE(linkThePhone());
        const std::string id = keyedTransaction();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(transactionOf(details(id))["amount"], 8900) << "the world holds the terminal's transaction";
        if (pay) {
            ASSERT_EQ(code(approve(id)), 9000);
        }
        phoneSends(TKTransactionStatusReportRequest(1));
        ASSERT_EQ(received.size(), 2u);
        EXPECT_EQ(terminalResult(), pay ? 1 : TerminalEngine::kResultNotPaid);
        EXPECT_EQ(code(approve(id)), kPaymentNotPending) << "a payment the terminal gave up on is not paid later";
        terminal->phoneDisconnected();
    }
}

// What ends a payment at the counter ends it at the operator too: the cashier's cancel, a link
// that goes down, and the phone's time-out or decline (as the payment screen's time-out sends
// it) leave nothing that a later approve, from the app or the lock screen, could pay.
TEST_F(InstoreWorldTest, WhatEndsAPaymentAtTheCounterEndsItAtTheOperator) {
    struct Case {
        const char* name;
        std::function<void(InstoreWorldTest&)> end;
        const char* word;
    };
    const Case cases[] = {
        {"the cashier cancels", [](InstoreWorldTest& t) { t.terminal->cancelTransaction(); }, "ECR_CANCEL"},
        {"the link drops", [](InstoreWorldTest& t) { t.terminal->phoneDisconnected(); }, "ECR_CANCEL"},
        {"the phone times out", [](InstoreWorldTest& t) { t.phoneSends(TKTransactionStatusReportRequest(2)); },
         "TOVAN_TIMEOUT"},
        {"the phone declines", [](InstoreWorldTest& t) { t.phoneSends(TKTransactionStatusReportRequest(7)); },
         "ECR_CANCEL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(linkThePhone());
        const std::string id = keyedTransaction();
        ASSERT_EQ(transactionOf(details(id))["tovanTransactionStatus"], 5);
        c.end(*this);
        const plat::Json ended = details(id);
        EXPECT_EQ(transactionOf(ended)["tovanTransactionStatus"], 7);
        EXPECT_EQ(transactionOf(ended)["updateFor"], c.word);
        EXPECT_EQ(code(approve(id)), kPaymentNotPending);
        EXPECT_EQ(code(lockScreen(std::string(kInstoreBase) + "lockscreen/approve", lockScreenBody(id, "8900"),
                                  proofFor(lockScreenToken))),
                  kPaymentNotPending);
        EXPECT_EQ(instorePaymentApproved(id), false);
        terminal->phoneDisconnected();
    }
}

// Once the operator has paid the payment, nothing at the counter ends it: the cashier's cancel,
// a link that drops and a late time-out or cancel of the phone leave it paid, and the terminal
// answers result 1 while the link is up.
TEST_F(InstoreWorldTest, WhatEndsAtTheCounterAfterTheOperatorPaidLeavesItPaid) {
    struct Case {
        const char* name;
        std::function<void(InstoreWorldTest&)> end;
        std::optional<int64_t> result;
    };
    const Case cases[] = {
        {"the cashier cancels", [](InstoreWorldTest& t) { t.terminal->cancelTransaction(); }, 1},
        {"the link drops", [](InstoreWorldTest& t) { t.terminal->phoneDisconnected(); }, std::nullopt},
        {"the phone times out", [](InstoreWorldTest& t) { t.phoneSends(TKTransactionStatusReportRequest(2)); }, 1},
        {"the phone cancels", [](InstoreWorldTest& t) { t.phoneSends(TKTransactionStatusReportRequest(5)); }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(linkThePhone());
        const std::string id = keyedTransaction();
        ASSERT_EQ(code(approve(id)), 9000);
        c.end(*this);
        EXPECT_EQ(terminalResult(), c.result);
        EXPECT_EQ(terminal->resultSent().value_or(1), 1);
        const plat::Json after = details(id);
        EXPECT_EQ(transactionOf(after)["tovanTransactionStatus"], 3);
        EXPECT_FALSE(transactionOf(after).contains("updateFor"));
        terminal->phoneDisconnected();
    }
}

// The counter's end and the phone's approve meet at the operator in one step: whichever comes
// first, the counter's answer agrees with the operator's record. The phone's approve is sent
// just before and just after the terminal's call to the operator, where the check of the
// payment and its end used to be two calls apart.
TEST_F(InstoreWorldTest, TheCountersEndAndThePhonesApproveAgreeInEitherOrder) {
    struct Case {
        const char* name;
        std::function<void(InstoreWorldTest&)> end;
    };
    const Case ends[] = {
        {"the cashier cancels", [](InstoreWorldTest& t) { t.terminal->cancelTransaction(); }},
        {"the link drops", [](InstoreWorldTest& t) { t.terminal->phoneDisconnected(); }},
        {"the phone times out", [](InstoreWorldTest& t) { t.phoneSends(TKTransactionStatusReportRequest(2)); }},
        {"the phone accepts", [](InstoreWorldTest& t) { t.phoneSends(TKTransactionStatusReportRequest(1)); }},
    };
    for (const Case& c : ends) {
        for (const bool approveFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (approveFirst ? ", the approve first" : ", the approve after"));
            ASSERT_NO_FATAL_FAILURE(linkThePhone());
            const auto operatorStep = terminal->endUnlessPaid;
            int approveCode = 0;
            int steps = 0;
            terminal->endUnlessPaid = [&](const std::string& id, const std::string& word) {
                ++steps;
                if (approveFirst) approveCode = code(approve(id));
                const auto paid = operatorStep(id, word);
                if (!approveFirst) approveCode = code(approve(id));
                return paid;
            };
            const std::string id = keyedTransaction();
            ASSERT_FALSE(id.empty());
            c.end(*this);
            terminal->endUnlessPaid = operatorStep;
            EXPECT_EQ(steps, 1) << "one call to the operator";
            EXPECT_EQ(approveCode, approveFirst ? 9000 : kPaymentNotPending);
            EXPECT_EQ(instorePaymentApproved(id), approveFirst);
            EXPECT_EQ(terminal->resultSent() == 1, approveFirst) << "the counter answers what the operator holds";
            EXPECT_EQ(transactionOf(details(id))["tovanTransactionStatus"], approveFirst ? 3 : 7);
            terminal->phoneDisconnected();
        }
    }
}

// The nonces a phone's lock-screen requests used are kept for the lock-screen token they were
// proved with: a new login gives a new token, under which the earlier nonces are let go.
TEST_F(InstoreWorldTest, ANewLoginLetsGoOfTheLockScreenNoncesOfTheTokenBefore) {
    const std::string id = open();
    const plat::Bytes nonce(32, 7);
    auto details = [&](const std::string& token) {
        return code(lockScreen(std::string(kInstoreBase) + "lockscreen/requestdetails", lockScreenBody(id, "8900"),
                               proofWith(token, nonce)));
    };
    EXPECT_EQ(details(lockScreenToken), 9000);
    EXPECT_EQ(details(lockScreenToken), kLockScreenNonceReused);
    test::OperatorClient phone(*running, kInstorePhone);
    ASSERT_TRUE(phone.connect());
    ASSERT_EQ(phone.logIn("91234567", "1357"), 9000);
    const std::string next = service().world().lockScreenTokenForAlias(alias);
    ASSERT_NE(next, lockScreenToken);
    EXPECT_EQ(details(lockScreenToken), kLockScreenProofRefused) << "the earlier token proves nothing";
    EXPECT_EQ(details(next), 9000);
    EXPECT_EQ(details(next), kLockScreenNonceReused);
}

// A terminal with no operator in reach numbers its transaction itself and answers the phone's
// acceptance as not paid.
TEST_F(InstoreWorldTest, ATerminalWithoutItsOperatorNeverAnswersPaid) {
    running.reset();
    ASSERT_NO_FATAL_FAILURE(linkThePhone());
    const std::string id = keyedTransaction();
    EXPECT_FALSE(id.empty());
    phoneSends(TKTransactionStatusReportRequest(1));
    EXPECT_EQ(terminalResult(), TerminalEngine::kResultNotPaid);
}

// An id the world did not open is pending nowhere: no route makes a payment up for it, and a
// payment is paid only through the road it belongs to.
TEST_F(InstoreWorldTest, AnIdTheWorldDidNotOpenIsNotPendingOnAnyRoute) {
    const std::string update = std::string(kInstoreBase) + "updatetransaction";
    struct Route {
        const char* name;
        std::function<plat::Json(InstoreWorldTest&, const std::string&)> ask;
    };
    const Route routes[] = {
        {"details", [](InstoreWorldTest& t, const std::string& id) { return t.details(id); }},
        {"receipt details",
         [](InstoreWorldTest& t, const std::string& id) {
             return t.active("v2/merchant/transaction/details", {{"transactionInfo", {{"tovanTransactionId", id}}}});
         }},
        {"approve", [](InstoreWorldTest& t, const std::string& id) { return t.approve(id); }},
        {"authenticate",
         [](InstoreWorldTest& t, const std::string& id) {
             return t.active(std::string(kInstoreBase) + "authenticate",
                             {{"transactionInfo", {{"tovanTransactionId", id}}}, {"authenticationInfo", {{"3DSecureStatus", "true"}}}});
         }},
        {"update",
         [update](InstoreWorldTest& t, const std::string& id) {
             return t.active(update, {{"transactionInfo", {{"tovanTransactionId", id}, {"updateFor", "USER_CANCEL"}}}});
         }},
        {"the mini store's approve", [](InstoreWorldTest& t, const std::string& id) { return t.approve(id, "ministore"); }},
        {"the shop's approve", [](InstoreWorldTest& t, const std::string& id) { return t.approve(id, "p2b"); }},
        {"lock-screen details",
         [](InstoreWorldTest& t, const std::string& id) {
             return t.lockScreen(std::string(kInstoreBase) + "lockscreen/requestdetails", t.lockScreenBody(id, "25000"),
                                 proofFor(t.lockScreenToken));
         }},
        {"lock-screen approve",
         [](InstoreWorldTest& t, const std::string& id) {
             return t.lockScreen(std::string(kInstoreBase) + "lockscreen/approve", t.lockScreenBody(id, "25000"),
                                 proofFor(t.lockScreenToken));
         }},
        {"lock-screen update",
         [](InstoreWorldTest& t, const std::string& id) {
             plat::Json body = t.lockScreenBody(id, "25000");
             body["transactionInfo"]["updateFor"] = "USER_CANCEL";
             return t.lockScreen(std::string(kInstoreBase) + "lockscreen/updatetransaction", body, proofFor(t.lockScreenToken));
         }},
    };
    // A number never issued, a terminal's own number, and a purchase's number in another form.
    for (const std::string id : {"7777", "K513-1", "INV9999"}) {
        for (const auto& route : routes) {
            SCOPED_TRACE(id + " " + route.name);
            EXPECT_EQ(code(route.ask(*this, id)), kPaymentNotPending);
        }
        EXPECT_EQ(code(details(id)), kPaymentNotPending) << "and nothing was made up on the way";
    }
    // Payments the world holds, on a road that is not theirs.
    EXPECT_EQ(code(approve("7001")), kPaymentNotPending) << "a shop's request is no terminal's payment";
    EXPECT_EQ(code(approve("7001", "ministore")), kPaymentNotPending) << "nor a mini store's order";
    EXPECT_EQ(code(approve(open(), "ministore")), kPaymentNotPending) << "a terminal's payment is no order";
    EXPECT_EQ(code(approve("7004", "ministore")), 9000) << "the mini store's own order is paid";
    EXPECT_EQ(code(details("7001")), 9000) << "the request still waits";
    EXPECT_EQ(transactionOf(details("7001"))["tovanTransactionStatus"], 5);

    // A purchase of the world's history is read from that history, as its list shows it, and
    // is paid already.
    const plat::Json receipt = active("v2/merchant/transaction/details", {{"transactionInfo", {{"tovanTransactionId", "H8000"}}}});
    ASSERT_EQ(code(receipt), 9000);
    EXPECT_EQ(transactionOf(receipt)["amount"], 4500);
    EXPECT_EQ(transactionOf(receipt)["tovanTransactionStatus"], 3);
    EXPECT_EQ(transactionOf(receipt)["statusText"], "Paid");
    EXPECT_EQ(receipt["result"]["merchantInfo"]["saleUnitName"], "Tovan Kaffebar");
    EXPECT_EQ(code(approve("H8000", "p2b")), kPaymentNotPending);
}

// The mini store's page makes an order for the session that opens it: only that person reads
// and pays it, through the mini store's road, once. Its id is random, an unpaid order goes after
// five minutes, and a page opened without a session makes none.
TEST_F(InstoreWorldTest, AMiniStoresOrderIsThePersonsWhoseSessionOpenedTheShop) {
    const auto shopFor = [this](const std::string& session) { return miniStoreOrderFor(session); };
    const std::string ingrid = service().world().logInOnAnotherPhone("92345678", "2468").token;
    ASSERT_FALSE(ingrid.empty());
    const auto asIngrid = [&](const std::string& path, const std::string& id) {
        return code(post(path, {{"transactionInfo", {{"tovanTransactionId", id}, {"paymentCardId", "5011"}}}},
                         {{"Authorization", "Token " + ingrid}}));
    };

    EXPECT_EQ(shopFor(""), "") << "no session, no order";
    const std::string id = shopFor(token);
    ASSERT_EQ(id.size(), 10u);
    const std::string next = shopFor(token);
    ASSERT_EQ(next.size(), 10u);
    EXPECT_GT(std::llabs(std::stoll(next) - std::stoll(id)), 1) << "ids do not follow each other";

    // Ingrid reads Kari's fresh order first: it stays Kari's.
    EXPECT_EQ(asIngrid("v1/payment/request/details", id), kPaymentNotPending);
    EXPECT_EQ(asIngrid("v1/payment/ministore/approve", id), kPaymentNotPending) << "another person's order";
    ASSERT_EQ(code(details(id)), 9000);
    EXPECT_EQ(details(id)["result"]["merchantInfo"]["saleUnitName"], "Minibutikken");
    EXPECT_EQ(code(approve(id, "ministore")), 9000);
    EXPECT_EQ(code(approve(id, "ministore")), kPaymentNotPending) << "paid once";

    // Nobody paid the second: just before five minutes it waits, then it is gone; the paid one stays.
    plat::Clock::advance(5 * 60 - 1);
    EXPECT_EQ(code(details(next)), 9000);
    plat::Clock::advance(1);
    EXPECT_EQ(code(details(next)), kPaymentNotPending);
    EXPECT_EQ(code(approve(next, "ministore")), kPaymentNotPending);
    EXPECT_EQ(transactionOf(details(id))["tovanTransactionStatus"], 3);
}

// Shops the operator has blocked (Kioskbua) or marked inactive (Skoluka) are paid by no road:
// the direct payment, another app's request, the terminal's merchant check in both forms and the terminal's opening
// refuse them, with a message in the phone's language.
TEST_F(InstoreWorldTest, BlockedAndInactiveShopsCannotBePaid) {
    struct Case {
        const char* saleUnit;
        const char* serial;
        const char* english;
        const char* norwegian;
    };
    const Case cases[] = {
        {"207", "B207", "This merchant is blocked in Tovan and cannot be paid.",
         "Dette brukerstedet er sperret i Tovan og kan ikke betales."},
        {"206", "S206", "This merchant is not active in Tovan.", "Dette brukerstedet er ikke aktivt i Tovan."},
    };
    const auto messageOf = [](const plat::Json& reply) { return reply["responseInfo"].value("responseMessage", ""); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serial);
        for (const char* language : {"en", "nb-NO"}) {
            const std::vector<std::pair<std::string, std::string>> headers = {{"Authorization", "Token " + token},
                                                                              {"Accept-Language", language}};
            const plat::Json paid = post("v1/payment/p2bDirect/approve",
                                         {{"saleUnitId", c.saleUnit}, {"salesUnitNumber", c.serial},
                                          {"transactionAmount", "10.00"}, {"paymentCardId", "5001"}},
                                         headers);
            EXPECT_EQ(code(paid), kMerchantNotPayable) << language;
            EXPECT_EQ(messageOf(paid), std::string(language) == "en" ? c.english : c.norwegian);
            // Another app's request for the shop: the merchant check gives the same reason.
            const plat::Json inApp = post("validate/v01/inApp", {{"serialNumber", c.serial}, {"appId", "shop"}}, headers);
            EXPECT_EQ(code(inApp), kMerchantNotPayable) << language;
            EXPECT_EQ(messageOf(inApp), std::string(language) == "en" ? c.english : c.norwegian);
        }
        EXPECT_EQ(code(active(std::string(kInstoreBase) + "validatemerchant", {{"merchantInfo", {{"merchantProvidedId", c.serial}}}})),
                  kMerchantNotPayable);
        EXPECT_EQ(code(lockScreen(std::string(kInstoreBase) + "lockscreen/validatemerchant",
                                  {{"customerInfo", {{"tovanUserId", alias}}}, {"merchantInfo", {{"merchantProvidedId", c.serial}}}},
                                  proofFor(lockScreenToken))),
                  kMerchantNotPayable);
        EXPECT_TRUE(openInstoreTransaction({c.serial, "Till", alias, 1000, ""}).empty());
    }
    const plat::Json latest = active("v2/merchant/transaction/latest", {{"pageInfo", {{"startIndex", 0}, {"endIndex", 9}}}});
    EXPECT_EQ(latest["result"]["transactions"].size(), 10u) << "no payment went through: the history is as it was";
    EXPECT_EQ(latest["result"]["transactions"][0]["transactionInfo"]["tovanTransactionId"], "H8000");
}

// Requests from another application are taken only from the shop's own app: both validations
// and the approve refuse another app id (8107) and another opening app (8108), and the merchant
// record they give names the website whose host the answers go to.
TEST_F(InstoreWorldTest, InAppRoutesTakeOnlyTheShopsOwnApp) {
    struct Case {
        const char* name;
        std::string appId;
        std::optional<std::string> appIdentifier;
        int code;
    };
    const Case cases[] = {
        {"the shop's own app", kInAppMerchantAppId, kInAppMerchantAppIdentifier, 9000},
        {"another app", kInAppMerchantAppId, "com.example.other", kInAppAppNotMerchants},
        {"the shop's identifier in other letters", kInAppMerchantAppId, "NO.appbutikken.shop", kInAppAppNotMerchants},
        {"no opening app", kInAppMerchantAppId, std::nullopt, kInAppAppNotMerchants},
        {"another app id", "kioskbua", kInAppMerchantAppIdentifier, kMerchantUnknown},
    };
    int order = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case pays an order of its own: an order is paid once.
        const plat::Json support = {{"orderId", "K" + std::to_string(++order)}};
        plat::Json merchant = {{"appId", c.appId}, {"serialNumber", kInAppMerchantSerial}};
        if (c.appIdentifier) merchant["appIdentifier"] = *c.appIdentifier;
        plat::Json flat = merchant;
        flat["tokenID"] = token;
        const plat::Json checked = active("validate/v01/inApp", flat);
        const plat::Json validated =
            active("v1/payment/inapp/validate",
                   {{"merchantInfo", merchant},
                    {"transactionInfo", {{"amount", "12900"}, {"transactionSupportData", support}}}});
        const plat::Json approved = active(
            "v1/payment/inapp/approve",
            {{"merchantInfo", merchant},
             {"transactionInfo", {{"amount", "12900"}, {"paymentCardId", "5001"}, {"transactionSupportData", support}}}});
        for (const plat::Json* reply : {&checked, &validated, &approved}) EXPECT_EQ(code(*reply), c.code);
        if (c.code != 9000) continue;
        EXPECT_EQ(checked["result"]["merchantInfo"]["merchantWebsite"], kInAppMerchantWebsite);
        EXPECT_EQ(validated["result"]["merchantInfo"]["merchantWebsite"], kInAppMerchantWebsite);
    }
}

// Appbutikken's app hands over the same order twice (app id and order id A17): the first approve
// pays it, the second validation and approve charge nothing and answer the payment that paid it.
TEST_F(InstoreWorldTest, AnInAppOrderIsPaidOnce) {
    auto inApp = [](const std::string& order, const char* card = "5001") {
        plat::Json transaction = {{"action", "sale"}, {"amount", "12900"}, {"transactionText", "Sokker"},
                                  {"transactionSupportData", {{"orderId", order}}}};
        if (*card) transaction["paymentCardId"] = card;
        if (order.empty()) transaction.erase("transactionSupportData");
        return plat::Json{{"merchantInfo",
                           {{"appId", kInAppMerchantAppId},
                            {"appIdentifier", kInAppMerchantAppIdentifier},
                            {"serialNumber", kInAppMerchantSerial}}},
                          {"transactionInfo", transaction}};
    };
    const plat::Json validated = active("v1/payment/inapp/validate", inApp("A17", ""));
    ASSERT_EQ(code(validated), 9000);
    EXPECT_EQ(transactionOf(validated)["tovanTransactionStatus"], 5);
    const plat::Json paid = active("v1/payment/inapp/approve", inApp("A17"));
    ASSERT_EQ(code(paid), 9000);
    const std::string id = transactionOf(paid).value("tovanTransactionId", "");
    EXPECT_EQ(transactionOf(paid)["is3DRequired"], "false");
    EXPECT_EQ(transactionOf(validated)["tovanTransactionId"], id) << "the order has one payment";

    for (const char* route : {"v1/payment/inapp/validate", "v1/payment/inapp/approve"}) {
        SCOPED_TRACE(route);
        const plat::Json again = active(route, inApp("A17"));
        ASSERT_EQ(code(again), 9000);
        EXPECT_EQ(transactionOf(again)["tovanTransactionId"], id);
        EXPECT_EQ(transactionOf(again)["tovanTransactionStatus"], 3);
        EXPECT_EQ(transactionOf(again)["is3DRequired"], "false");
    }
    const plat::Json latest = active("v2/merchant/transaction/latest", {{"pageInfo", {{"startIndex", 0}, {"endIndex", 1}}}});
    EXPECT_EQ(latest["result"]["transactions"][0]["transactionInfo"]["tovanTransactionId"], id);
    EXPECT_EQ(latest["result"]["transactions"][1]["transactionInfo"]["tovanTransactionId"], "H8000") << "paid once";

    // Approved twice while the card issuer's check waits: still one payment, paid by one check,
    // on the page the later approve opened (the earlier page's address completes nothing).
    const plat::Json held = active("v1/payment/inapp/approve", inApp("A18", OperatorWorld::kSecureCardId));
    ASSERT_EQ(transactionOf(held)["is3DRequired"], "true");
    const std::string heldId = transactionOf(held).value("tovanTransactionId", "");
    const plat::Json again = active("v1/payment/inapp/approve", inApp("A18", OperatorWorld::kSecureCardId));
    EXPECT_EQ(transactionOf(again)["tovanTransactionId"], heldId);
    auto check = [&] {
        return code(active("v1/payment/inapp/authenticate", {{"transactionInfo", {{"tovanTransactionId", heldId}}},
                                                             {"authenticationInfo", {{"3DSecureStatus", "True"}}}}));
    };
    const std::string earlier = test::completeSecureValidationPage(*running, transactionOf(held).value("terminalURL", ""));
    EXPECT_EQ(earlier.substr(earlier.rfind('&') + 1), "responseCode=Cancel");
    ASSERT_FALSE(test::completeSecureValidationPage(*running, transactionOf(again).value("terminalURL", "")).empty());
    EXPECT_EQ(check(), 9000);
    EXPECT_EQ(check(), kPaymentNotPending);

    // Another person's order, and a request without an order, are no order to pay.
    const std::string ingrid = service().world().logInOnAnotherPhone("92345678", "2468").token;
    EXPECT_EQ(code(post("v1/payment/inapp/approve", inApp("A17", "5011"), {{"Authorization", "Token " + ingrid}})),
              kPaymentNotPending);
    EXPECT_EQ(code(active("v1/payment/inapp/approve", inApp(""))), kPaymentNotPending);
    EXPECT_EQ(code(active("v1/payment/inapp/validate", inApp(""))), kPaymentNotPending);
}

// An in-app order nobody paid within the app's in-app time-out (3 minutes in the world's
// configuration) is gone: also one held for the card issuer's check, whose page was completed.
// One paid in time stays paid, and the shop app's order id after the time starts a new payment.
TEST_F(InstoreWorldTest, AnInAppOrderNobodyPaidInTimeIsGone) {
    auto inApp = [](const std::string& order, const char* card) { return inAppOrder(order, card); };
    auto idOf = [](const plat::Json& reply) { return transactionOf(reply).value("tovanTransactionId", ""); };
    const double window = 3 * 60;
    const std::string waiting = idOf(active("v1/payment/inapp/validate", inApp("T1", "")));
    const plat::Json held = active("v1/payment/inapp/approve", inApp("T2", OperatorWorld::kSecureCardId));
    ASSERT_EQ(transactionOf(held)["is3DRequired"], "true");
    ASSERT_FALSE(test::completeSecureValidationPage(*running, transactionOf(held).value("terminalURL", "")).empty());
    const std::string paid = idOf(active("v1/payment/inapp/approve", inApp("T3", "5001")));
    ASSERT_FALSE(waiting.empty());

    plat::Clock::advance(window - 1);
    EXPECT_EQ(idOf(active("v1/payment/inapp/validate", inApp("T1", ""))), waiting) << "still the order's payment";
    plat::Clock::advance(1);
    EXPECT_EQ(code(details(waiting)), kPaymentNotPending);
    EXPECT_EQ(code(active("v1/payment/inapp/authenticate", {{"transactionInfo", {{"tovanTransactionId", idOf(held)}}},
                                                            {"authenticationInfo", {{"3DSecureStatus", "true"}}}})),
              kPaymentNotPending)
        << "the check came too late";
    EXPECT_EQ(code(details(idOf(held))), kPaymentNotPending);
    const plat::Json again = active("v1/payment/inapp/validate", inApp("T1", ""));
    EXPECT_EQ(code(again), 9000);
    EXPECT_NE(idOf(again), waiting) << "a new payment for the order";
    EXPECT_EQ(transactionOf(active("v1/payment/inapp/validate", inApp("T3", "")))["tovanTransactionStatus"], 3);
    EXPECT_EQ(idOf(active("v1/payment/inapp/validate", inApp("T3", ""))), paid);
}

// What a person leaves unpaid to go with its time is capped per road: another app's orders past
// the cap let her oldest unpaid one go (its order starts anew), a paid one stays, a mini store's
// orders count at their own road and another person's for her alone; the bytes held follow the
// cap, not what was asked, and after the time nothing is held.
TEST_F(InstoreWorldTest, APersonsUnpaidOrdersAreCappedPerRoad) {
    // The longest text the door lets through, so that each order's share of the bytes shows.
    const std::string text(2000, 'x');
    auto inApp = [&text](const std::string& order, const char* card = "") { return inAppOrder(order, card, text); };
    auto idOf = [](const plat::Json& reply) { return transactionOf(reply).value("tovanTransactionId", ""); };
    constexpr size_t kCap = kUnpaidPerPersonAndRoad;
    const std::string paid = idOf(active("v1/payment/inapp/approve", inApp("P0", "5001")));
    ASSERT_FALSE(paid.empty());
    std::vector<std::string> ids;
    for (size_t i = 0; i < 3 * kCap; ++i) ids.push_back(idOf(active("v1/payment/inapp/validate", inApp("C" + std::to_string(i)))));
    const MerchantHoldings held = merchantHoldings();
    EXPECT_EQ(held.unpaid, kCap);
    EXPECT_GT(held.bytes, kCap * text.size());
    EXPECT_LT(held.bytes, kCap * (text.size() + 500)) << "her cap, not all she asked for";
    EXPECT_EQ(code(details(ids.back())), 9000);
    EXPECT_EQ(code(details(ids.front())), kPaymentNotPending) << "her oldest went";
    EXPECT_EQ(transactionOf(details(paid))["tovanTransactionStatus"], 3) << "a paid order stays";
    const plat::Json anew = active("v1/payment/inapp/validate", inApp("C0"));
    EXPECT_EQ(code(anew), 9000);
    EXPECT_NE(idOf(anew), ids.front()) << "the shop app's order starts a new payment";
    EXPECT_EQ(merchantHoldings().unpaid, kCap);

    for (size_t i = 0; i < kCap + 2; ++i) ASSERT_FALSE(miniStoreOrderFor(token).empty());
    EXPECT_EQ(merchantHoldings().unpaid, 2 * kCap) << "the mini store's orders at their own road";
    const std::string ingrid = service().world().logInOnAnotherPhone("92345678", "2468").token;
    EXPECT_EQ(code(post("v1/payment/inapp/validate", inApp("I1"), {{"Authorization", "Token " + ingrid}})), 9000);
    EXPECT_EQ(merchantHoldings().unpaid, 2 * kCap + 1) << "Ingrid's order is hers";

    plat::Clock::advance(5 * 60);
    EXPECT_EQ(merchantHoldings().unpaid, 0u);
    EXPECT_EQ(merchantHoldings().bytes, 0u);
    EXPECT_EQ(transactionOf(details(paid))["tovanTransactionStatus"], 3);
}

// Removing an invoice and reading one act on the person's own invoices alone: a paid one stays
// paid, and any other payment (an in-store one, a shop's request) is no invoice and stays as it was.
TEST_F(InstoreWorldTest, InvoiceArchiveAndDetailsActOnlyOnOwnUnpaidInvoices) {
    const std::string instore = open();
    ASSERT_EQ(code(approve(instore)), 9000);
    ASSERT_EQ(code(active("v1/payment/invoice/approve", {{"transactionInfo", {{"tovanInvoiceId", "INV7003"}, {"paymentCardId", "5001"}}}})),
              9000);
    struct Case {
        const char* name;
        std::string id;
        int archive, details;
        int64_t status;  // before and, unless archived, after
    };
    const Case cases[] = {
        {"a paid in-store payment", instore, kPaymentNotPending, kPaymentNotPending, 3},
        {"a shop's pending request", "7001", kPaymentNotPending, kPaymentNotPending, 5},
        {"a paid invoice", "INV7003", kPaymentNotPending, 9000, 3},
        {"an unpaid invoice", "INV7005", 9000, 9000, 5},
        {"an expired invoice", "INV7007", 9000, 9000, 21},
    };
    auto invoiceCall = [this](const char* what, const std::string& id) {
        return active(std::string("v1/payment/invoice/") + what, {{"transactionInfo", {{"tovanInvoiceId", id}}}});
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const plat::Json shown = invoiceCall("details", c.id);
        EXPECT_EQ(code(shown), c.details);
        if (c.details == 9000) {
            EXPECT_EQ(shown["result"]["invoiceInfo"]["tovanTransactionStatus"], c.status);
        }
        EXPECT_EQ(code(invoiceCall("archive", c.id)), c.archive);
        const plat::Json after = details(c.id);
        EXPECT_EQ(transactionOf(after)["tovanTransactionStatus"], c.archive == 9000 ? 20 : c.status);
        EXPECT_EQ(transactionOf(after).contains("tovanInvoiceID"), c.id.rfind("INV", 0) == 0) << "still what it was";
    }
    EXPECT_EQ(code(invoiceCall("archive", "INV7005")), kPaymentNotPending) << "archived once";
    const std::string ingrid = service().world().logInOnAnotherPhone("92345678", "2468").token;
    EXPECT_EQ(code(post("v1/payment/invoice/archive", {{"transactionInfo", {{"tovanInvoiceId", "INV7006"}}}},
                        {{"Authorization", "Token " + ingrid}})),
              kPaymentNotPending)
        << "another person's invoice";
    EXPECT_EQ(transactionOf(details("INV7006"))["tovanTransactionStatus"], 5);
}

}  // namespace
}  // namespace tovan::service
