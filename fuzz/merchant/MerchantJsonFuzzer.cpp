// The merchant models' readers: a reply object read into a sale unit, its logo, a transaction
// under each service tag (twice, as later replies overwrite earlier ones) and a log entry;
// then what the screens ask of a filled transaction.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/FuzzProcess.h"
#include "merchant/P2BMerchantInfo.h"
#include "merchant/P2BTransactionInfo.h"
#include "platform/base/JsonReader.h"

namespace {

plat::Json params(int which) {
    switch (which) {
        case 0: return nullptr;
        case 1: return {{"P2bSendApprove", "P2bSendApprove"}};
        case 2: return {{"P2bSendAutheticate", "P2bSendAutheticate"}};
        case 3: return {{"P2bInappApprove", "P2bInappApprove"}};
        default: return "not an object";
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const plat::Json first = params(input.ConsumeIntegralInRange(0, 4));
    const plat::Json second = params(input.ConsumeIntegralInRange(0, 4));
    const std::string text = input.ConsumeRemainingBytesAsString();
    const auto json = plat::readJson(text);
    if (!json) return 0;

    auto merchant = tovan::P2BMerchantInfo::merchantFromJson(*json);
    merchant->merchantSubtype();
    merchant->getMenuTitle();
    tovan::P2PImage image;
    image.writeToObjectWithParams(*json, nullptr);

    tovan::P2BTransactionInfo transaction;
    transaction.writeToObjectWithParams(*json, first);
    transaction.writeToObjectWithParams(*json, second);
    tovan::P2BTransactionInfo::getTransactionStatus(transaction.tovanTransactionStatus);
    transaction.getCardType();
    for (const auto& entry : transaction.transactionLogHistory) {
        tovan::P2BTransactionInfo::getTransactionStatus(entry.enumTransactionStatus);
    }
    tovan::SubTransactionInfo entry;
    entry.writeToObjectWithParams(*json, nullptr);
    return 0;
}
