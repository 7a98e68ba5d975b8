#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/BaseBO.h"
#include "platform/base/Types.h"

namespace tovan {

// The group the user is looking at. Exactly one current group lives in a class-level slot;
// the group screens, the editor and the expenses read and change it there. Main thread only.
class GroupBO : public BaseBO {
public:
    std::string strGroupName;
    std::string strGroupId;
    std::string strGroupImageId;
    std::optional<std::vector<plat::Json>> arrGroupParticipant;
    std::optional<std::vector<plat::Json>> arrChatMessageList;
    std::optional<std::vector<plat::Json>> arrSettlement;

    // The current group, or none.
    static std::shared_ptr<GroupBO> groupShardInstance();
    // An empty current group when there is none; the current group otherwise.
    static std::shared_ptr<GroupBO> createGroupshareInstanceCreateGroup();

    // Both act on the current group whatever object receives them; with no current group
    // nothing happens.
    // Drops the current group's chat messages and settlements.
    void removeMessageandSettlement();
    // Clears the current group and empties the slot.
    void removeShareInstanceBO();
};

}  // namespace tovan
