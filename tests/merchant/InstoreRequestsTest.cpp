/*
 * Checks what an in-store payment sends for approve, update, details and merchant validation, by
 * comparing the path, headers and JSON body that the local service logged. The application's state
 * picks the form of a request: after resignActive the calls go to the lock-screen routes, after
 * becomeActive to the others. Each test therefore sets that state first, then builds a payment,
 * runs one call to its completion and reads the last request.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/crypto/UtilsCrypto.h"
#include "core/net/ResponseInfo.h"
#include "core/store/UtilsKeychain.h"
#include "merchant/P2BTransactionBMO.h"
#include "platform/ui/Application.h"
#include "tests/merchant/MerchantServiceFixture.h"

namespace tovan {
namespace {

class InstoreRequestsTest : public test::MerchantServiceTest {
protected:
    // The token and the alias must stay equal to the literals repeated in expectProof and in the
    // body checks. The tests judge the request and not the answer, so one canned reply serves all
    // six routes.
    void SetUp() override {
        MerchantServiceTest::SetUp();
        Utils::setLockScreenToken("lock-token-1");
        Utils::setAliasProfileIdKeychain("alias-77");
        for (const char* path : {"v1/payment/instore/terminal/lockscreen/approve",
                                 "v1/payment/instore/terminal/lockscreen/updatetransaction",
                                 "v1/payment/instore/terminal/lockscreen/requestdetails",
                                 "v1/payment/instore/terminal/lockscreen/validatemerchant",
                                 "v1/payment/instore/terminal/updatetransaction",
                                 "v1/payment/instore/terminal/validatemerchant"})
            service().setCannedReply(path, service::Reply::json({{"errorCode", 9000}}));
    }
    // Starts at type 29, which the details call replaces. Without a terminal id the merchant part
    // of the body shrinks to one key; a test that needs the id sets it afterwards. The amount is
    // taken as raw text, so malformed values can be passed too.
    static std::shared_ptr<P2BTransactionBMO> instorePayment(const std::string& id, const std::string& amount) {
        auto p = payment(29);
        p->merchant->merchantId = "K201";
        p->merchant->terminalId = std::nullopt;
        p->transaction->tovanTransactionId = id;
        p->transaction->amount = amount;
        return p;
    }
    // The state sits on the shared application, so it holds for each later call until
    // becomeActive.
    static void lock() {
        auto& application = plat::ui::Application::sharedApplication();
        application.resignActive();
    }
    // The proof must be the digest of the lock-screen token followed by the nonce's bytes.
    static void expectProof(const service::Request& request) {
        // 32 bytes give 44 Base64 characters: 11 groups of four, the last one padded. A failed
        // ASSERT leaves only this helper, and the calling test goes on.
        const std::string nonce = request.header("X-Client-Nonce");
        ASSERT_EQ(nonce.size(), 44u);
        const auto bytes = GZOEncodeDecode::decodeBase64WithString(nonce);
        ASSERT_TRUE(bytes);
        // The decoded bytes are hashed, not the Base64 text, and no separator stands between token
        // and nonce.
        const plat::Bytes material = plat::toBytes("lock-token-1" + plat::toString(*bytes));
        EXPECT_EQ(request.header("Authorization"), "Token " + Utils::hashDataWithSHA512(material));
        // "Token " is 6 characters, and a 64-byte SHA-512 digest in Base64 is 22 groups of four,
        // so 88.
        EXPECT_EQ(request.header("Authorization").size(), 6u + 88u);
    }
};

// From the lock screen: a quoted transaction id stays one string, the amount is read exactly as
// øre (single precision would be off here), and a merchant without a terminal id carries only
// its advertised id.
TEST_F(InstoreRequestsTest, LockScreenApproveCarriesAProofAndAnExactBody) {
    lock();
    // Pasted unescaped into JSON, this id would end its string early and add a second amount. As a
    // float, 131072.01 becomes 131072.015625, which rounds to 13107202 øre instead of 13107201.
    auto p = instorePayment("T\"1\\\",\"amount\":\"1", "131072.01");
    auto response = run([&](auto done) { p->approveInstoreTransaction(done); });
    ASSERT_TRUE(response);
    const auto sent = last();
    EXPECT_EQ(sent.path, "v1/payment/instore/terminal/lockscreen/approve");
    expectProof(sent);
    const plat::Json body = plat::Json::parse(sent.body);
    EXPECT_EQ(body["transactionInfo"], (plat::Json{{"tovanTransactionId", "T\"1\\\",\"amount\":\"1"}, {"amount", "13107201"}}));
    EXPECT_EQ(body["merchantInfo"], (plat::Json{{"merchantProvidedId", "K201"}}));
    EXPECT_EQ(body["customerInfo"], (plat::Json{{"tovanUserId", "alias-77"}}));
    EXPECT_EQ(body["clientInfo"]["devicePlatform"], "iOS");
    // The expected order is not alphabetical, so a body with sorted keys would fail here.
    std::vector<std::string> order;
    for (const auto& [key, value] : body.items()) order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"customerInfo", "merchantInfo", "clientInfo", "transactionInfo"}));
}

TEST_F(InstoreRequestsTest, LockScreenUpdatesByEndReasonAndBadAmountsAreNotSent) {
    lock();
    struct Case {
        uint64_t reason;
        const char* word;
    };
    // Empty at first, so the first pass also proves that a nonce was sent at all.
    std::string lastNonce;
    for (const Case& c : {Case{0, "USER_CANCEL"}, Case{2, "TOVAN_TIMEOUT"}, Case{3, "ECR_TIMEOUT"}, Case{7, "ECR_CANCEL"}}) {
        SCOPED_TRACE(c.reason);
        auto p = instorePayment("7001", "123.45");
        run([&](auto done) { p->updateInstoreTransactionWithComplehandler(c.reason, done); });
        const auto sent = last();
        EXPECT_EQ(sent.path, "v1/payment/instore/terminal/lockscreen/updatetransaction");
        const plat::Json body = plat::Json::parse(sent.body);
        EXPECT_EQ(body["transactionInfo"],
                  (plat::Json{{"tovanTransactionId", "7001"}, {"amount", "12345"}, {"updateFor", c.word}}));
        EXPECT_NE(sent.header("X-Client-Nonce"), lastNonce) << "a fresh nonce every time";
        lastNonce = sent.header("X-Client-Nonce");
    }
    // Letters, nothing, three decimals and a minus sign: each must still reach the completion
    // handler, as a failed response. The log is cleared first because earlier requests would hide
    // that nothing was sent.
    for (const char* amount : {"12ab", "", "1.234", "-5"}) {
        SCOPED_TRACE(amount);
        service().clearRequestLog();
        auto p = instorePayment("7001", amount);
        auto response = run([&](auto done) { p->approveInstoreTransaction(done); });
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->isSuccess());
        EXPECT_EQ(response->responseInfo->clientErrorCode, "CE_998");  // never sent
        EXPECT_TRUE(service().requestLog().empty());
    }
}

TEST_F(InstoreRequestsTest, DetailsSendTheAmountAsHeldAndSetTheStateByForm) {
    lock();
    // Here the amount goes out untouched; the conversion used by approve would turn 12345 into
    // 1234500.
    auto p = instorePayment("7001", "12345");
    run([&](auto done) { p->fetchInstorePendingTransactionDetailWithCompletionHandler(done); });
    EXPECT_EQ(p->merchantTransactionType, 33);
    auto sent = last();
    EXPECT_EQ(sent.path, "v1/payment/instore/terminal/lockscreen/requestdetails");
    EXPECT_EQ(plat::Json::parse(sent.body)["transactionInfo"]["amount"], "12345");

    plat::ui::Application::sharedApplication().becomeActive();
    // A new payment begins at 29 again, so the 27 below cannot be left over from the locked call.
    auto active = instorePayment("7001", "12345");
    run([&](auto done) { active->fetchInstorePendingTransactionDetailWithCompletionHandler(done); });
    EXPECT_EQ(active->merchantTransactionType, 27);
    EXPECT_EQ(last().path, "v1/payment/request/details");

    run([&](auto done) { active->updateInstoreTransactionWithComplehandler(2, done); });
    sent = last();
    EXPECT_EQ(sent.path, "v1/payment/instore/terminal/updatetransaction");
    EXPECT_EQ(sent.header("X-Client-Nonce"), "");
    // The whole body is compared: unlike the lock-screen update, this form carries no amount.
    EXPECT_EQ(plat::Json::parse(sent.body),
              (plat::Json{{"transactionInfo", {{"tovanTransactionId", "7001"}, {"updateFor", "TOVAN_TIMEOUT"}}}}));

    // With a terminal id the merchant part grows to three keys, and terminalSerial repeats the
    // merchant id K201, not T-9.
    active->merchant->terminalId = "T-9";
    run([&](auto done) { active->validateInstoreMerchant(done); });
    sent = last();
    EXPECT_EQ(sent.path, "v1/payment/instore/terminal/validatemerchant");
    EXPECT_EQ(sent.header("Authorization"), tokenHeader());
    EXPECT_EQ(plat::Json::parse(sent.body)["merchantInfo"],
              (plat::Json{{"merchantProvidedId", "K201"}, {"terminalId", "T-9"}, {"terminalSerial", "K201"}}));
}

}  // namespace
}  // namespace tovan
