#include "groups/GroupBO.h"

#include "platform/base/ProcessState.h"

namespace tovan {

namespace {

std::shared_ptr<GroupBO>& slot() {
    static std::shared_ptr<GroupBO> current;
    return current;
}

}  // namespace

std::shared_ptr<GroupBO> GroupBO::groupShardInstance() { return slot(); }

std::shared_ptr<GroupBO> GroupBO::createGroupshareInstanceCreateGroup() {
    if (!slot()) {
        slot() = std::make_shared<GroupBO>();
        plat::ProcessState::registerReset([] { slot().reset(); });
    }
    return slot();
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
