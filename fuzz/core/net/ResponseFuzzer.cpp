// The data handlers' reply pipeline: a 200 body read into the envelope around each of the
// app's reply models, under each of the parameter sets the callers pass.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "core/net/BaseDataHandler.h"
#include "core/net/JsonSerializer.h"
#include "fuzz/FuzzProcess.h"
#include "merchant/P2BMerchantInfo.h"
#include "merchant/P2BTransactionBMO.h"
#include "onboarding/TouchId.h"
#include "people/P2PPaymentManager.h"
#include "people/PeopleTransctionHistoryBMO.h"
#include "purchases/P2BMerchantSearchBMO.h"
#include "purchases/P2PPaymentBMO.h"
#include "purchases/PurchaseBMO.h"
#include "shell/ApplicationBMO.h"

namespace tovan {
namespace {

// Builds a fresh reply model and a parameter set from two picks, has responseForReply read the
// body into an envelope around that model, then queries the envelope and serializes the object it
// holds. The same parameters serve both the reading and the writing. Results are dropped except
// for the check that an envelope came back.
std::shared_ptr<iSerializableProtocol> model(int which) {
    switch (which) {
        case 0: return std::make_shared<P2BMerchantInfo>();
        case 1: return std::make_shared<P2BTransactionBMO>();
        case 2: return std::make_shared<TouchId>();
        case 3: return std::make_shared<P2PPaymentManager>();
        case 4: return std::make_shared<PeopleTransctionHistoryBMO>();
        case 5: return std::make_shared<P2BMerchantSearchBMO>();
        case 6: return std::make_shared<P2PPaymentBMO>();
        case 7: return std::make_shared<PurchaseBMO>();
        default: return std::make_shared<ApplicationBMO>();
    }
}

plat::Json params(int which) {
    switch (which) {
        case 0: return nullptr;
        case 1: return {{"isOldService", "YES"}};
        case 2: return {{"UnAuthToken", "UnAuthToken"}};
        case 3: return {{"fetchMerchantDetails", "fetchMerchantDetails"}, {"saleUnitId", "101"}};
        default: return {{"tag", "7"}};
    }
}

}  // namespace
}  // namespace tovan

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    // The upper bound matches the cases of model, with 8 reaching its default; a model added there
    // is only exercised once this range grows too. Integers are taken from the end of the input,
    // so the body starts at its first byte.
    const int which = input.ConsumeIntegralInRange(0, 8);
    const plat::Json params = tovan::params(input.ConsumeIntegralInRange(0, 4));
    const std::string body = input.ConsumeRemainingBytesAsString();

    auto envelope = tovan::BaseDataHandler::responseForReply(200, body, tovan::model(which), params, nullptr);
    // An envelope is required for any body, even an empty or malformed one; the calls below
    // dereference it and its responseInfo without a further check.
    if (!envelope) __builtin_trap();
    envelope->isSuccess();
    envelope->responseInfo->isClientError();
    // What the model holds must write back out as a request would.
    tovan::JsonSerializer().serialize(envelope->readObject(params));
    return 0;
}
