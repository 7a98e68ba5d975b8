#pragma once
#include <memory>
#include <string>

#include "core/net/UtilsSession.h"
#include "merchant/InAppPaymentProcessManager.h"
#include "merchant/P2BTransactionBMO.h"
#include "tests/core/net/PinnedService.h"
#include "ui/UtilsFormatting.h"

namespace tovan::test {

// A merchant service answer with this response code and message and an empty result.
inline service::Reply merchantReply(const std::string& code, const std::string& message = "") {
    return service::Reply::json({{"responseInfo", {{"responseCode", code}, {"responseMessage", message}}},
                                 {"result", plat::Json::object()}});
}

// The local service pinned, a session open (channel, token, configuration) and the request
// log emptied; payments as the demo world knows them.
class MerchantServiceTest : public PinnedServiceTest {
protected:
    void SetUp() override {
        PinnedServiceTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(openSession());
        service().clearRequestLog();
    }

    // A payment of the type from the coffee bar (sale unit 201, serial "K201"): request 7001 of
    // 250.00 kr, card 5001.
    static std::shared_ptr<P2BTransactionBMO> payment(int64_t type) {
        auto merchant = std::make_shared<P2BMerchantInfo>();
        merchant->saleUnitId = "201";
        merchant->serialNumber = "K201";
        auto p = P2BTransactionBMO::initWithTransactionTypeAndSalesUnitInfo(type, merchant);
        p->transaction->tovanTransactionId = "7001";
        p->transaction->amount = "250.00";
        p->transaction->transactionText = "Kaffe";
        p->selectedCard = std::make_shared<CardInfoBO>();
        p->selectedCard->strCardId = "5001";
        return p;
    }
    // The in-app request of the demo world's in-app merchant.
    static void inAppRequest() {
        auto& r = InAppPaymentProcessManager::sharedManager();
        r.appIdString = "appbutikken";
        r.appIdentifierString = "no.appbutikken.shop";
        r.actionString = "sale";
        r.amountString = "12900";
        r.orderIdString = "A17";
        r.messageString = "Sokker";
        r.merchantSerialNumberString = "A205";
    }

    // Runs one operation to its answer.
    template <class Call>
    std::shared_ptr<Response> run(Call call) {
        bool done = false;
        std::shared_ptr<Response> out;
        call([&](std::shared_ptr<Response> r) {
            out = std::move(r);
            done = true;
        });
        EXPECT_TRUE(runMainUntil([&] { return done; }));
        return out;
    }
    service::Request last() {
        auto log = service().requestLog();
        return log.empty() ? service::Request{} : log.back();
    }
    std::string tokenHeader() { return "Token " + Utils::getTokenID(); }
};

}  // namespace tovan::test
