// The merchant service's answers: a 200 body read into a merchant payment under each service
// tag the merchant data handler passes, into the invoice-address model, and a page of history
// rows regrouped by month.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "core/net/BaseDataHandler.h"
#include "fuzz/FuzzProcess.h"
#include "merchant/P2BInvoiceSecureURLInfo.h"
#include "merchant/P2BTransactionBMO.h"
#include "platform/base/JsonReader.h"

namespace {

const char* const kTags[] = {"TransactionFee",    "P2bSendApprove",   "P2bSendAutheticate",   "P2bInappvalidate",
                             "P2bInappApprove",   "InstoreValidateMerchant", "P2bInappAutheticate", "Searchtext"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const size_t which = input.ConsumeIntegralInRange<size_t>(0, std::size(kTags));
    const bool secondPage = input.ConsumeBool();
    const std::string body = input.ConsumeRemainingBytesAsString();
    plat::Json params = nullptr;
    if (which < std::size(kTags)) params = {{kTags[which], kTags[which]}};

    auto payment = std::make_shared<tovan::P2BTransactionBMO>();
    payment->merchantTransactionType = 22;
    auto envelope = tovan::BaseDataHandler::responseForReply(200, body, payment, params, nullptr);
    if (!envelope) __builtin_trap();
    envelope->isSuccess();
    // A second page of the same rows joins the groups of the first.
    if (secondPage) {
        if (auto parsed = plat::readJson(body); parsed && parsed->is_object() && parsed->contains("transactionList"))
            payment->createDateWiseSortedArrayofDictionariesFromDataArray((*parsed)["transactionList"]);
    }
    tovan::BaseDataHandler::responseForReply(200, body, std::make_shared<tovan::P2BInvoiceSecureURLInfo>(), nullptr,
                                             nullptr);
    return 0;
}
