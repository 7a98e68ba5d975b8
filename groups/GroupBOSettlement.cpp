// The settlement and burden state of the current group and the done flags of its participants.
#include <algorithm>

#include "core/Localized.h"
#include "expenses/SplitSettlementBO.h"
#include "groups/GroupBO.h"
#include "groups/GroupParticipantBO.h"
#include "platform/base/LooseValue.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

// Separates "no group" from "a group with nobody in it", which the counts alone cannot do. Three
// participants of whom two are settled give true, 3 and 2.
struct DoneCount {
    bool hasGroup = false;
    size_t participants = 0;
    size_t done = 0;
};

// Counts in the slot's group, so the done checks below do not depend on which object they are
// called on. A list not yet loaded counts as 0 of 0.
DoneCount countDone() {
    DoneCount out;
    auto group = GroupBO::groupShardInstance();
    if (!group) return out;
    out.hasGroup = true;
    if (!group->arrGroupParticipant) return out;
    out.participants = group->arrGroupParticipant->size();
    out.done = static_cast<size_t>(std::count_if(group->arrGroupParticipant->begin(), group->arrGroupParticipant->end(),
                                                 [](const auto& p) { return p->isSettled; }));
    return out;
}

// Lengths are compared first because std::equal does not know where the second text ends. The
// casts matter since tolower is undefined for negative char values.
bool sameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Written with two decimals (half to even) and read back, as the split screen shows it.
plat::Decimal twoDecimals(const plat::Decimal& value) {
    // Commas and spaces are taken out as grouping marks before reading the number back: "1,234.50"
    // becomes "1234.50".
    std::string text = Utils::convertDecimalToTwoDigit(value);
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    // The no-break space is two bytes in UTF-8, so it is removed as a pair, one occurrence per
    // turn.
    for (size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;) text.erase(at, 2);
    return plat::Decimal::fromString(text);
}

}  // namespace

// A group with no participants passes, since 0 equals 0; without a group the answer is false.
bool GroupBO::checkSettlementIsCompleteOrNot() const {
    const DoneCount c = countDone();
    return c.hasGroup && c.done == c.participants;
}

bool GroupBO::isAllParticipantmakeIAmdone() const {
    const DoneCount c = countDone();
    return c.hasGroup && c.done == c.participants;
}

// True when exactly one participant is left: 2 of 3 passes, 3 of 3 does not. Adding to done avoids
// subtracting from an unsigned zero.
bool GroupBO::isLastParticipantmakeIamdone() const {
    const DoneCount c = countDone();
    return c.hasGroup && c.participants > 0 && c.done + 1 == c.participants;
}

// True while someone has yet to finish, hence false for an empty group.
bool GroupBO::showSwitchEnableOrdisable() const {
    const DoneCount c = countDone();
    return c.hasGroup && c.done < c.participants;
}

// One settled participant is enough; this does not mean that all are.
bool GroupBO::checkSettlement() const {
    const DoneCount c = countDone();
    return c.hasGroup && c.done > 0;
}

// A user who has not settled, or is not in the list, keeps the actions. A settled user keeps them
// only as admin and only while someone else is unfinished.
bool GroupBO::showPlusButtonAndEditANDDeleteAction() const {
    if (!groupShardInstance()) return false;
    const auto user = getLoginUser();
    if (!user) return true;
    if (!user->isSettled) return true;
    return user->isAdmin && showSwitchEnableOrdisable();
}

// Sets the flags in memory and sends nothing. The participants are shared, so other holders see
// the change.
void GroupBO::makeAllparticipantSettled() {
    auto group = groupShardInstance();
    if (!group || !group->arrGroupParticipant) return;
    for (const auto& p : *group->arrGroupParticipant) p->isSettled = true;
}

std::string GroupBO::getStringMessageForsettlement() const {
    auto group = groupShardInstance();
    std::string out = L("CONFIRMATION_START_SETTLEMENT_MESSAGE_TEXT");
    // Only the first placeholder is replaced, and with no group it becomes empty text.
    if (auto at = out.find("%@"); at != std::string::npos) out.replace(at, 2, group ? group->strGroupName : std::string());
    return out;
}

// Direction counts: a row where A borrows and B owes does not match one with the roles swapped.
// The result is the list's own row, so changing it changes the list.
std::shared_ptr<SplitSettlementBO> GroupBO::getSettlementBO(const SplitSettlementBO& row) const {
    auto group = groupShardInstance();
    if (!group) return nullptr;
    // A row whose id reads as a number other than 0, such as "17", gets no match.
    if (plat::loose::integerValue(row.strSettlementid) != 0) return nullptr;
    if (!group->arrSettlement || group->arrSettlement->empty()) return nullptr;
    // Ids are compared as exact text: a wildcard in one must not match another pair.
    for (const auto& fresh : *group->arrSettlement) {
        if (fresh->strParticipantBorrowID == row.strParticipantBorrowID &&
            fresh->strParticipantOweID == row.strParticipantOweID)
            return fresh;
    }
    return nullptr;
}

// Multiplying first leaves the division as the last step before rounding: 25 of 200 is 2500 / 200
// = 12.50, and 1 of 3 is 33.33.
plat::Decimal GroupBO::calculatePercentagewithAmountWithTotalAmount(const plat::Decimal& amount,
                                                                    const plat::Decimal& total) const {
    return twoDecimals(amount.multiplying(100).dividing(total));
}

// For example, 33.33 percent of 10 is 333.3 / 100 = 3.333, returned as 3.33, so three such shares
// add up to 9.99.
plat::Decimal GroupBO::calculateAmountFromPercentWithTotalAmount(const plat::Decimal& percent,
                                                                const plat::Decimal& total) const {
    return twoDecimals(percent.multiplying(total).dividing(100));
}

// Rows are read against the receiver's participants, so those should be loaded first; otherwise an
// empty list is used. Old rows go even when the reply has no list.
void GroupBO::retiveSettlement(const plat::Json& reply) {
    if (!arrSettlement) arrSettlement.emplace();
    arrSettlement->clear();
    const auto members = arrGroupParticipant.value_or(Participants{});
    if (reply.is_object()) {
        if (auto list = reply.find("splitBillExpenseSettlementDTOList"); list != reply.end() && list->is_array()) {
            for (const auto& object : *list) {
                auto row = std::make_shared<SplitSettlementBO>();
                row->getSettlementBOWithArrGroupmember(object, members);
                arrSettlement->push_back(std::move(row));
            }
        }
    }
    // The user's rows first; the others keep the answer's order.
    const std::string you = L("YOU_TEXT");
    // Relies on the parser having put the localized "you" text in one of the names. Rows Ann-Bob,
    // you-Cid, Dan-you become you-Cid, Dan-you, Ann-Bob.
    std::stable_partition(arrSettlement->begin(), arrSettlement->end(), [&](const auto& row) {
        return sameText(row->strParticipantBorrowerName, you) || sameText(row->stroweName, you);
    });
}

// Serves both burden lists; the caller chooses which one is filled. Clearing comes before the
// checks, so an unusable reply leaves an empty list, not old amounts. The result is ascending: 5,
// -3, 2 becomes -3, 2, 5.
void GroupBO::parseBurden(const plat::Json& reply, std::optional<std::vector<GroupBurdenEntry>>& target) {
    if (!target) target.emplace();
    target->clear();
    if (!reply.is_object()) return;
    auto list = reply.find("splitBillGroupBurdenViewDTOLst");
    if (list == reply.end() || !list->is_array()) return;
    for (const auto& object : *list) {
        // A fresh reader for each entry keeps values of one row from carrying over into the next.
        GroupParticipantBO reader;
        target->push_back(reader.getGroupBurden(object));
    }
    // Equal amounts keep the answer's order.
    std::stable_sort(target->begin(), target->end(),
                     [](const GroupBurdenEntry& a, const GroupBurdenEntry& b) { return a.amount < b.amount; });
}

}  // namespace tovan
