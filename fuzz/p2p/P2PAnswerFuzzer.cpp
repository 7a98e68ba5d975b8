// The person-to-person answer readers: a 200 body read into a payment, a transaction row or a
// people-list row under each tag the data handler passes, and the pending-money answer of the
// connection-based transport. Then the status presentation and the preview of what was read.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "core/net/BaseDataHandler.h"
#include "fuzz/FuzzProcess.h"
#include "p2p/P2PPaymentInfo.h"
#include "p2p/PendingTransactionBL.h"
#include "people/P2pUser.h"
#include "platform/base/JsonReader.h"

namespace {

// Two numbers from the end of the input choose the receiving object and the service tag, and the
// remaining bytes are the reply body. Owners 0 and 1 go through BaseDataHandler and leave a
// transaction that the closing block presents; owner 2 feeds PendingTransactionBL directly and
// returns early.
const char* const kTags[] = {"",         "surchargeFee",  "rejectTransactionrequest", "approvePayment",
                             "TransactionDetail", "autheticate", "requestMoney", "requestTransactionDetail",
                             "SearchTransaction"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tovan;
    FuzzedDataProvider input(data, size);
    const int owner = input.ConsumeIntegralInRange(0, 2);
    const char* tag = kTags[input.ConsumeIntegralInRange<size_t>(0, std::size(kTags) - 1)];
    const std::string body = input.ConsumeRemainingBytesAsString();
    // A non-empty tag becomes a one-member object, so "requestMoney" gives {"requestMoney":
    // "requestMoney"}; otherwise params is a null value, not an object with an empty key.
    const plat::Json params = *tag ? plat::Json{{tag, tag}} : plat::Json();

    if (owner == 2) {
        auto bl = std::make_shared<PendingTransactionBL>();
        if (auto reply = plat::readJson(body)) bl->webserviceResponceParseWithServicetag(*reply, 1558);
        return 0;
    }
    std::shared_ptr<P2pTransactionInfo> transaction;
    if (owner == 0) {
        auto payment = P2PPaymentInfo::initWithTransactionTypeAndSalesUnitInfo(3, std::make_shared<P2pUser>());
        // Whatever the body holds, a 200 reply must produce an envelope; a null one stops the run.
        if (!BaseDataHandler::responseForReply(200, body, payment, params, nullptr)) __builtin_trap();
        // Fetched after the reply is read, so it is the transaction the payment holds by then; the
        // null check below covers a payment without one.
        transaction = payment->transaction;
        payment->readObject(params);
    } else {
        transaction = std::make_shared<P2pTransactionInfo>();
        if (!BaseDataHandler::responseForReply(200, body, transaction, params, nullptr)) __builtin_trap();
    }
    if (transaction) {
        P2PPaymentInfo::previewText(*transaction);
        // The limits reuse the transaction's own fee text and card type, so the input steers both
        // sides of the status decision.
        P2pTransactionInfo::ReceiveLimits limits{false, plat::Decimal::fromString(transaction->strTransactionFee),
                                                transaction->strCardType};
        transaction->getTransactonStatusWithProfileId(P2pUser{}, limits);
    }
    return 0;
}
