// The expense answers read into the models: a participant list for the current group, then
// an expense of a participant's list (with its burden string), a distribution answer, the
// settlement rows, and the equal split and the corrections run over what was read. The first
// byte picks the split mode, a text of the input is the total. Nothing goes to the network.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>

#include "core/net/UtilsSession.h"
#include "expenses/ExpensesBO.h"
#include "expenses/ExpensesServiceAccess.h"
#include "expenses/SplitSettlementBO.h"
#include "fuzz/FuzzProcess.h"
#include "groups/GroupBO.h"
#include "groups/GroupInfoBase.h"
#include "platform/base/Settings.h"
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
    const int64_t modes[] = {100, 200, 300, 0};
    const int64_t mode = modes[input.ConsumeIntegralInRange<int>(0, 3)];
    const std::string total = input.ConsumeRandomLengthString(40);
    const std::string burden = input.ConsumeRandomLengthString(200);
    plat::Json answer = plat::Json::parse(input.ConsumeRemainingBytesAsString(), nullptr, false);
    if (answer.is_discarded()) answer = nullptr;

    tovan::GroupInfoBase row;
    row.strGroupId = "301";
    auto group = tovan::GroupBO::createGroupshareInstance(row);
    group->parseParticipants(answer);
    group->parseBurden(answer, group->arrBurdenOnGroup);
    group->retiveSettlement(answer);

    auto expense = std::make_shared<tovan::ExpensesBO>();
    if (answer.is_object() && answer.contains("splitBillExpenseCustomViewDTOLst") &&
        answer["splitBillExpenseCustomViewDTOLst"].is_array() && !answer["splitBillExpenseCustomViewDTOLst"].empty())
        expense->getExpenseDetailsWithparticipantId(answer["splitBillExpenseCustomViewDTOLst"][0], "3011");
    expense->strBurdenData = burden;
    expense->parseTokenizedString(burden);
    expense->getExpenseDistribution(answer);
    expense->intDisbutionValue = mode;
    expense->strTotalAmount = total;
    expense->spiltEquallyOnAmountEdit(total, input.remaining_bytes() % 2 == 0);
    (void)expense->getRemainingAmount();
    (void)tovan::ExpensesBO::activeSharesAddUpTo(expense->arrExpensesDistribution, total);
    expense->updateLocalBurdenArrayForServiceWithAddExpenseFlow(false);
    (void)tovan::ExpensesServiceAccess::burdenList(expense->localArrBurdenOnGroup);
    expense->updateLocalBurdenArrayForServiceWithAddExpenseFlow(true);
    expense->createLocalBurdenToDeleteExpensewithAmountWithBurdenParticipantIDWithGroupID("", "", "301");
    (void)expense->deepCopy();

    group->removeShareInstanceBO();
    plat::RunLoop::main().drain();
    return 0;
}
