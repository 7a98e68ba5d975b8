#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/BaseBO.h"
#include "platform/base/Formatters.h"
#include "platform/base/Types.h"

namespace tovan {

// One row of the user's group list, read from one group object of the service's answer.
class GroupInfoBase : public BaseBO {
public:
    std::string strGroupName;
    std::string strGroupId;
    std::string strPhotoId;  // picture key: the photo id, "/" and the cleaned stamp when there is one
    std::string strImageRefreshTimeStamp;
    int64_t totalUnreadMessage = 0;
    int64_t intTotalGroupmember = 0;
    int64_t intParticipantExpences = 0;
    std::string strCreatedDate;  // "dd.MM.yyyy"; "" when the answer's date does not parse
    std::optional<plat::Date> dateLastRefrehTime;
    bool isSettlement = false;
    std::string strgroupSettleMent;  // the progress line under the name
    double angleForCircle = 0;       // radians of the progress ring
    std::string strGroupImageUrl;    // always empty: the answer's picture is not kept
    plat::Bytes imgUploadImage;

    void doParsingFrogroup(const plat::Json& group);
    // The service's creation time as "dd.MM.yyyy"; the format is not read.
    std::string convertDateToStringWithDateFormatter(const std::string& date, const std::string& format);
    void removeMemory();

    // The service's time stamps: "yyyy-MM-dd HH:mm:ss.SSS" in en_US (calendar year).
    static std::optional<plat::Date> readServerTime(const std::string& text);
    // A picture stamp without the characters a picture key leaves out.
    static std::string cleanedStamp(const std::string& stamp);
};

}  // namespace tovan
