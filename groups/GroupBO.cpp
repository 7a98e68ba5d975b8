#include "groups/GroupBO.h"

#include "platform/base/ProcessState.h"

namespace tovan {

namespace {

// Emptied by the process reset; a group made after removeShareInstanceBO() needs no new
// registration.
plat::ProcessLocal<std::shared_ptr<GroupBO>> gCurrent;

std::shared_ptr<GroupBO>& slot() { return gCurrent.instance(); }

}  // namespace

std::shared_ptr<GroupBO> GroupBO::groupShardInstance() { return slot(); }

std::shared_ptr<GroupBO> GroupBO::createGroupshareInstanceCreateGroup() {
    auto& current = slot();
    if (!current) current = std::make_shared<GroupBO>();
    return current;
}

void GroupBO::removeMessageandSettlement() {
    auto current = slot();
    if (!current) return;
    current->arrChatMessageList.reset();
    current->arrSettlement.reset();
}

void GroupBO::removeShareInstanceBO() {
    auto current = slot();
    if (!current) return;
    current->strGroupImageId.clear();
    current->strGroupName.clear();
    current->arrSettlement.reset();
    current->arrGroupParticipant.reset();
    current->arrChatMessageList.reset();
    slot().reset();
}

}  // namespace tovan
