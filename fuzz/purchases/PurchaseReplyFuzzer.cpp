// The purchases tab's readers of server answers: a purchase page, a due page (first or next,
// onto rows already held), a merchant search answer (current or stale text) or validation, and
// an information card in either language. The input's first bytes choose; the rest is the
// reply's JSON.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>

#include "fuzz/FuzzProcess.h"
#include "platform/base/Device.h"
#include "platform/base/JsonReader.h"
#include "purchases/P2BInfoCardBMO.h"
#include "purchases/P2BMerchantSearchBMO.h"
#include "purchases/P2PPaymentBMO.h"
#include "purchases/PurchaseBMO.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const int which = input.ConsumeIntegralInRange(0, 4);
    const bool flag = input.ConsumeBool();
    const auto reply = plat::readJson(input.ConsumeRemainingBytesAsString());
    if (!reply) return 0;
    switch (which) {
        case 0: {
            auto page = std::make_shared<tovan::PurchaseBMO>();
            page->writeToObjectWithParams(*reply, nullptr);
            (void)page->merchantsOfPurchases();
            break;
        }
        case 1: {
            auto list = std::make_shared<tovan::P2PPaymentBMO>();
            list->setIsDataRefreshNeeded(true);
            list->applyReply(*reply);
            list->setIsDataRefreshNeeded(flag);
            list->applyReply(*reply);
            (void)list->rowImages();
            break;
        }
        case 2:
        case 3: {
            auto search = std::make_shared<tovan::P2BMerchantSearchBMO>();
            search->setSearchText("ab");
            const plat::Json params = which == 3 ? plat::Json{{"fetchMerchantDetails", "fetchMerchantDetails"},
                                                               {"saleUnitId", "204"}}
                                                 : plat::Json{{"Searchtext", flag ? "ab" : "a"}};
            search->writeToObjectWithParams(*reply, params);
            break;
        }
        default: {
            plat::Device::setPreferredLanguages({flag ? "nb-NO" : "en"});
            auto card = std::make_shared<tovan::P2BInfoCardBMO>();
            card->writeToObjectWithParams(*reply, nullptr);
            break;
        }
    }
    return 0;
}
