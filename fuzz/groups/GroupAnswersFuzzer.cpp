// The group answers read into the models: a group-list page, the create, update and
// participants answers, a chat page merged into the chat held, a participant's expenses, and
// the settlement and burden lists, all from one JSON answer (two for the chat, so that a
// second page merges into the first). Picture requests are queued but never started, so
// nothing goes to the network.
#include <fuzzer/FuzzedDataProvider.h>

#include <memory>
#include <string>

#include "core/net/UtilsSession.h"
#include "fuzz/FuzzProcess.h"
#include "groups/AllGroupListBO.h"
#include "groups/GroupBO.h"
#include "groups/GroupParticipantBO.h"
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
    const bool refresh = input.ConsumeBool();
    const std::string first = input.ConsumeRandomLengthString(size);
    plat::Json answer = plat::Json::parse(first, nullptr, false);
    plat::Json next = plat::Json::parse(input.ConsumeRemainingBytesAsString(), nullptr, false);
    if (answer.is_discarded()) answer = nullptr;
    if (next.is_discarded()) next = nullptr;

    auto list = std::make_shared<tovan::AllGroupListBO>();
    if (refresh) list->intStartIndex = 0;
    list->webserviceResponceParseWithServicetag(answer, tovan::AllGroupListBO::kGroupListTag);
    list->webserviceResponceParseWithServicetag(next, tovan::AllGroupListBO::kGroupListTag);

    auto creator = std::make_shared<tovan::GroupBO>();
    creator->parseCreateAnswer(answer);
    auto group = tovan::GroupBO::groupShardInstance();
    group->parseUpdateAnswer(answer);
    group->parseParticipants(answer);
    group->parseChatPage(answer);
    group->parseChatPage(next);
    group->retiveSettlement(answer);
    group->parseBurden(answer, group->arrBurdenOnGroup);
    (void)group->showPlusButtonAndEditANDDeleteAction();
    for (const auto& row : *group->arrSettlement) (void)group->getSettlementBO(*row);

    auto participant = std::make_shared<tovan::GroupParticipantBO>();
    participant->webserviceResponceParseWithServicetag(answer, tovan::GroupParticipantBO::kExpensesTag);
    participant->getGroupParticipantList(next);

    group->removeShareInstanceBO();
    plat::RunLoop::main().drain();
    return 0;
}
