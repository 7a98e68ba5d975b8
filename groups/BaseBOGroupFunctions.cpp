// The group functions of every business object.
#include "core/net/BaseBO.h"
#include "groups/GroupParticipantBO.h"
#include "people/P2pUser.h"
#include "platform/base/Decimal.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

// Returns the first member whose id matches exactly, skipping null entries, or null when there is
// none.
std::shared_ptr<GroupParticipantBO> BaseBO::getparticiPantIdWithArrayofGroupMember(
    const std::string& participantId, const std::vector<std::shared_ptr<GroupParticipantBO>>& members) const {
    for (const auto& member : members)
        if (member && member->strParticipantId == participantId) return member;
    return nullptr;
}

// Numbers are matched by P2pUser's comparison rather than as plain strings; the first match wins.
std::shared_ptr<GroupParticipantBO> BaseBO::getparticpantWithArrayofGroupMember(
    const std::string& mobileNumber, const std::vector<std::shared_ptr<GroupParticipantBO>>& members) const {
    for (const auto& member : members)
        if (member && P2pUser::isSameMobileNumber(member->strMobileNumber, mobileNumber)) return member;
    return nullptr;
}

// One participant's share, rounded down so that the shares of a positive amount never add up to
// more than it: 10 among 3 gives 3.33 each, 9.99 in all. An amount that isn't a number counts as
// zero.
std::string BaseBO::addExpenseToParticipantWithAmountWithParticipantCount(const std::string& amount, int64_t count) {
    plat::Decimal a = plat::Decimal::fromString(amount);
    if (a.isNaN()) a = plat::Decimal();
    const plat::Decimal share = a.dividing(plat::Decimal(count)).rounded(2, plat::Decimal::Rounding::Down);
    return Utils::convertStringToTwoDigit(share.toString());
}

}  // namespace tovan
