// The readers of the profile service's answers: the full profile, the limits, the single-card
// answer and the card list. The first byte picks the reader; the rest is the answer text.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/net/UtilsSession.h"
#include "fuzz/FuzzProcess.h"
#include "merchant/P2BTransactionBMO.h"
#include "onboarding/CustomerProfile.h"
#include "onboarding/GetAllPaymentSourceParser.h"
#include "onboarding/MultiplePaymentCardParser.h"
#include "platform/base/JsonReader.h"
#include "shell/AppDelegate.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace tovan;
    fuzz::startFreshProcess();
    Utils::setRandomKey(GZOEncodeDecode::encodeByBase64(plat::Bytes(32, 0x5A)));
    // A payment handed over by another application is waiting: a refused profile then goes
    // to the block alone instead of logging out.
    auto pending = std::make_shared<P2BTransactionBMO>();
    pending->merchantTransactionType = 22;
    AppDelegate::sharedDelegate().objExternalPaymentRequest = pending;
    CustomerProfile::customerProfileShareInstance()->setBlockWebserviceCallback(
        [](const std::any&, int64_t, int64_t) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tovan;
    FuzzedDataProvider input(data, size);
    const int reader = input.ConsumeIntegralInRange(0, 3);
    const std::string text = input.ConsumeRemainingBytesAsString();
    auto profile = CustomerProfile::customerProfileShareInstance();
    switch (reader) {
        case 0: profile->parserObjectForCustomerProfile(text); break;
        case 1:
            if (auto answer = plat::readJson(text)) profile->parserObjectForCustomerProfileLimits(*answer);
            break;
        case 2: MultiplePaymentCardParser().parseJSONResponse(text); break;
        default: GetAllPaymentSourceParser().parseJSONResponse(text); break;
    }
    // Whatever was read, the derived views of it hold.
    if (auto card = profile->getDefaultCard()) CardInfoBO::lastFiveWithDot(card->strCardNumber);
    CustomerProfile::accountNumberForDisplay(profile->accountNumber);
    return 0;
}
