// The people list and the conversation filled from server answers: a page and a search
// answer merged into the people rows and the open search, filtered by a search text from the
// same input; two conversation pages merged into day sections. Picture requests are queued but
// never started, so nothing goes to the network.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>

#include "core/net/UtilsSession.h"
#include "fuzz/FuzzProcess.h"
#include "people/P2PPaymentManager.h"
#include "people/PeopleTransctionHistoryBMO.h"
#include "platform/base/Settings.h"
#include "platform/base/TextFolding.h"
#include "ui/LazypicLoader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tovan::fuzz::startFreshProcess();
    plat::Settings::set("restHost", "https://127.0.0.1:1/");
    tovan::Utils::setRandomKey("a2tra2tra2tra2tra2tra2tra2tra2tra2tra2tra2s=");  // 32 bytes
    tovan::LazypicLoader::sharedLoader().concurrentLoads = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string text = input.ConsumeRandomLengthString(64);
    const bool refresh = input.ConsumeBool();
    const std::string first = input.ConsumeRandomLengthString(size);
    const plat::Json page = plat::Json::parse(first, nullptr, false);
    const plat::Json next = plat::Json::parse(input.ConsumeRemainingBytesAsString(), nullptr, false);

    auto people = std::make_shared<tovan::P2PPaymentManager>();
    people->isDataRefreshNeeded = refresh;
    people->writeToObjectWithParams(page.is_discarded() ? plat::Json() : page, nullptr);
    people->searchTransactionArray = people->latestTransactionArray;
    people->writeToObjectWithParams(next.is_discarded() ? plat::Json() : next, {{"SearchTransaction", "SearchTransaction"}});
    (void)tovan::P2PPaymentManager::filteredRows(*people->searchTransactionArray, text);
    (void)plat::foldedForSearch(text);

    auto history = std::make_shared<tovan::PeopleTransctionHistoryBMO>();
    history->isDataRefreshNeeded = refresh;
    history->writeToObjectWithParams(page.is_discarded() ? plat::Json() : page, nullptr);
    history->isDataRefreshNeeded = false;
    history->writeToObjectWithParams(next.is_discarded() ? plat::Json() : next, nullptr);
    plat::RunLoop::main().drain();
    return 0;
}
