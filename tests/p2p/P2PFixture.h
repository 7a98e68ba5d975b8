#pragma once
#include <memory>
#include <string>

#include "core/crypto/UtilsCrypto.h"
#include "core/net/P2PDataHandlerFactory.h"
#include "core/net/UtilsSession.h"
#include "p2p/IP2PTransactionDataHandler.h"
#include "p2p/P2PPaymentInfo.h"
#include "people/P2pUser.h"
#include "service/world/OperatorWorld.h"
#include "service/world/P2PLedger.h"
#include "tests/core/net/PinnedService.h"

namespace tovan::test {

// An owner that keeps the last answer it was given and its parameters.
class Recorder : public iSerializableProtocol {
public:
    plat::Json readObject(const plat::Json&) override { return plat::Json::object(); }
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& p) override {
        received = json;
        params = p;
        ++writes;
    }
    plat::Json received;
    plat::Json params;
    int writes = 0;
};

// The local service pinned, a session open (channel, payload key, token), and the demo people.
class P2PServiceTest : public PinnedServiceTest {
protected:
    static constexpr const char* kPer = "41234567";      // Per Olsen, profile 2001
    static constexpr const char* kIngrid = "92345678";   // profile 2002
    static constexpr const char* kSofie = "45678901";    // no profile yet

    void SetUp() override {
        PinnedServiceTest::SetUp();
        // These tests make many payments and requests of the demo user, who starts near the
        // edges of the limits; what they check is what the app sends and reads, so the operator
        // holds nobody to the limits here (their own tests: tests/service/AmountsTest.cpp).
        ledger().setAllowance({});
        ASSERT_NO_FATAL_FAILURE(openSession());
        service().clearRequestLog();
    }

    std::string me() { return service().world().user().mobileNumber; }
    service::P2PLedger& ledger() { return service().world().ledger(); }
    service::Request last() { return service().requestLog().back(); }
    plat::Json lastBody() { return plat::Json::parse(last().body); }

    static std::shared_ptr<P2pUser> person(const std::string& number, const std::string& name = "",
                                           const std::string& profileId = "") {
        auto user = std::make_shared<P2pUser>();
        user->strMobileNumber = number;
        if (!name.empty()) user->strUserName = name;
        if (!profileId.empty()) user->strProfileId = profileId;
        return user;
    }
    // A payment of the type to the person with amount, message and fee set.
    static std::shared_ptr<P2PPaymentInfo> payment(int64_t type, const std::string& number, const std::string& amount,
                                                   const std::string& fee = "0.00") {
        auto p = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(type, person(number));
        p->transaction->strTransactionAmount = amount;
        p->transaction->strTransactionFee = fee;
        p->updateTransactionMessage("");
        return p;
    }
    static std::shared_ptr<IP2PTransactionDataHandler> handlerFor(std::shared_ptr<iSerializableProtocol> owner) {
        return P2PDataHandlerFactory::createTransactionDataHandlerForTypeForPeopleWithCallerReference(1, std::move(owner));
    }

    // Starts the call with a completion and waits until it has run (once) and the transfer ended.
    template <class Result, class Call>
    Result run(Call call) {
        Result out{};
        int calls = 0;
        call([&](Result r) {
            out = std::move(r);
            ++calls;
        });
        EXPECT_TRUE(runMainUntil([&] { return calls > 0; }));
        settle();
        EXPECT_EQ(calls, 1);
        return out;
    }
};

}  // namespace tovan::test
