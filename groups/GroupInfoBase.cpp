#include "groups/GroupInfoBase.h"

#include <algorithm>
#include <numbers>

#include "core/Localized.h"
#include "platform/base/LooseValue.h"

namespace tovan {

using plat::loose::nullSafeMember;

std::optional<plat::Date> GroupInfoBase::readServerTime(const std::string& text) {
    // The calendar year: a week-based year puts the last days of December in the next year.
    // Made for each text: the phone's time zone may have changed since the last one.
    return plat::DateFormatter("en_US", "yyyy-MM-dd HH:mm:ss.SSS").parse(text);
}

std::string GroupInfoBase::cleanedStamp(const std::string& stamp) {
    std::string out = stamp;
    out.erase(std::remove_if(out.begin(), out.end(), [](char c) { return c == ' ' || c == ':' || c == '-' || c == '.'; }),
              out.end());
    return out;
}

std::string GroupInfoBase::convertDateToStringWithDateFormatter(const std::string& date, const std::string&) {
    const auto parsed = readServerTime(date);
    if (!parsed) return {};
    return plat::DateFormatter("en_US", "dd.MM.yyyy").format(*parsed);
}

void GroupInfoBase::doParsingFrogroup(const plat::Json& group) {
    strGroupName = nullSafeMember(group, "groupName");
    strGroupId = nullSafeMember(group, "groupId");
    strPhotoId = nullSafeMember(group, "photoId");
    strGroupImageUrl.clear();

    totalUnreadMessage = plat::loose::integerValue(nullSafeMember(group, "unreadMessagesCountInGroup"));
    if (group.is_object() && group.contains("imageRefreshTimeStamp")) {
        strImageRefreshTimeStamp = cleanedStamp(nullSafeMember(group, "imageRefreshTimeStamp"));
        strPhotoId += "/" + strImageRefreshTimeStamp;
    }
    intTotalGroupmember = plat::loose::integerValue(nullSafeMember(group, "participantCount"));
    intParticipantExpences = plat::loose::integerValue(nullSafeMember(group, "participantAddedExpenseCount"));
    strCreatedDate = convertDateToStringWithDateFormatter(nullSafeMember(group, "responseCreationDate"), "dd.MM.yyyy");
    dateLastRefrehTime = readServerTime(nullSafeMember(group, "lastRefreshTimeStamp"));

    strgroupSettleMent = std::to_string(intParticipantExpences) + " " + L("OF_TEXT") + " " +
                         std::to_string(intTotalGroupmember) + " " + L("HAS_ADDED_EXPENSES_TEXT");
    // The divisor is the count plus one, so the ring never closes before the settlement.
    const double divisor = static_cast<double>(intTotalGroupmember) + 1;
    angleForCircle = divisor > 0 ? static_cast<double>(intParticipantExpences) / divisor * 2 * std::numbers::pi : 0;
    isSettlement = nullSafeMember(group, "hasSettlementStarted") == "true";
    if (isSettlement) angleForCircle = 2 * std::numbers::pi;
}

void GroupInfoBase::removeMemory() {
    strGroupName.clear();
    strgroupSettleMent.clear();
    strGroupImageUrl.clear();
    imgUploadImage.clear();
    strGroupId.clear();
    strCreatedDate.clear();
    strPhotoId.clear();
}

}  // namespace tovan
