// The operator's in-store world: the transaction a shop's terminal opens, its details, approve
// and update in both forms, the terminal's result that follows the world, and what the
// lock-screen routes refuse.
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "instore/terminal/TKBerTlvSerializer.h"
#include "instore/terminal/TKMessageAssembler.h"
#include "instore/terminal/TKMessageChunker.h"
#include "platform/base/Settings.h"
#include "platform/net/HttpClient.h"
#include "service/MerchantRoutes.h"
#include "service/OperatorWorld.h"
#include "service/SimulatedTerminals.h"
#include "tests/support/LocalService.h"
#include "tests/support/OperatorClient.h"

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
LockScreenProof proofFor(const std::string& lockScreenToken) {
    plat::Bytes random(32);
    RAND_bytes(random.data(), 32);
    plat::Bytes material(lockScreenToken.begin(), lockScreenToken.end());
    material.insert(material.end(), random.begin(), random.end());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(material.data(), material.size(), digest, &length, EVP_sha512(), nullptr);
    return {instoreBase64(plat::Bytes(digest, digest + length)), instoreBase64(random)};
}

class InstoreWorldTest : public test::LocalServiceTest {
protected:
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
    static const plat::Json& transactionOf(const plat::Json& reply) { return reply["result"]["transactionInfo"]; }

    std::string token, alias, lockScreenToken;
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
    EXPECT_EQ(code(active(std::string(kInstoreBase) + "updatetransaction",
                          {{"transactionInfo", {{"tovanTransactionId", id}, {"updateFor", "USER_CANCEL"}}}})),
              kPaymentNotPending)
        << "a paid payment is not cancelled";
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
        {"4 KiB of transaction id", lockScreenBody(std::string(4096, '9'), "8900"), fresh, kPaymentNotPending},
        {"a payment request", lockScreenBody("7001", "25000"), fresh, kPaymentNotPending},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* route : {"lockscreen/requestdetails", "lockscreen/approve"})
            EXPECT_EQ(code(lockScreen(std::string(kInstoreBase) + route, c.body, c.proof())), c.code) << route;
    }
    EXPECT_EQ(instorePaymentApproved(id), false) << "nothing refused was paid";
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
    auto* engine = SimulatedTerminals::shared().find("Tovan Kaffebar");
    ASSERT_NE(engine, nullptr);
    TKBerTlvSerializer serializer;
    for (const bool pay : {true, false}) {
        SCOPED_TRACE(pay ? "paid" : "not paid");
        TKMessageAssembler assembler;
        std::vector<std::shared_ptr<TKSerializable>> received;
        engine->phoneConnected(
            [&](bool header, const plat::Bytes& chunk) {
                if (auto message = assembler.addChunk(TKChunk(header ? TKChunk::kHeader : TKChunk::kData, chunk)))
                    received.push_back(serializer.deserializeData(message->payload));
            },
            [] {});
        auto send = [&](const TKSerializable& object) {
            for (const auto& chunk : TKMessageChunker().chunkMessage(TKMessage(0, *serializer.serializeSerializable(object))))
                engine->receiveChunk(chunk.type == TKChunk::kHeader, chunk.data);
        };
        send(TKTransactionRequest(plat::Settings::string("terminalAppId"), alias, {}));
        engine->keyAmount(8900);
        ASSERT_EQ(received.size(), 1u);
        auto transaction = std::dynamic_pointer_cast<TKTransaction>(received[0]);
        ASSERT_TRUE(transaction && transaction->transactionId);
        const std::string id = *transaction->transactionId;
        const plat::Json details = active("v1/payment/request/details", {{"transactionInfo", {{"tovanTransactionId", id}}}});
        EXPECT_EQ(transactionOf(details)["amount"], 8900) << "the world holds the terminal's transaction";
        if (pay) {
            ASSERT_EQ(code(active(std::string(kInstoreBase) + "approve",
                                  {{"transactionInfo", {{"tovanTransactionId", id}, {"paymentCardId", "5001"}}}})),
                      9000);
        }
        send(TKTransactionStatusReportRequest(1));
        ASSERT_EQ(received.size(), 2u);
        auto result = std::dynamic_pointer_cast<TKTransactionTerminalResultResponse>(received[1]);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->terminalResult, pay ? 1 : 6);
        engine->phoneDisconnected();
    }
}

}  // namespace
}  // namespace tovan::service
