#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/net/BaseBO.h"
#include "platform/base/Types.h"
#include "platform/ui/Color.h"
#include "ui/ReadableGrey.h"

namespace tovan {

class GroupParticipantBO;

// One row of a group's settlement: one participant (the payer) owes another (the receiver)
// an amount. Filled once from the service's row; the user's role in it and any payment or
// request already made decide what the row offers.
class SplitSettlementBO : public BaseBO {
public:
    std::string strSettlementid;             // "expenseSettlementId"; empty or 0 before the start
    std::string strTransactionRequestId;     // "requestTransactionId"
    std::string strTransactionSendId;        // "p2pTransactionId"
    std::string strRequestId;                // "expenseRequestId"
    std::string strParticipantBorrowerName;  // the payer's full name; "YOU_TEXT" for the user
    std::string strParticipantBorrowerFirstName;
    std::string stroweName;                  // the receiver's full name; "YOU_TEXT" for the user
    std::string strParticipantOweFirstName;
    std::string strParticipantBorrowID;      // "splitBillParticipantFrom"
    std::string strParticipantOweID;         // "splitBillParticipantTo"
    std::string strgroupId;                  // "splitBillGroupId"
    std::string strParticipantFromImage;
    std::string strParticipantToImage;
    std::string strAmount;                   // "amount", kroner as a decimal text
    std::string strNoImageFromName;          // initials shown without a picture
    std::string strNoImageToName;
    std::string strSettlementStatus;         // the status line
    plat::ui::Color colorSettlementStatusColor;
    std::string strimgBorrowerUserID;        // picture keys; leading 0: none
    std::string strimgOwsUserId;
    int64_t intstatus = 0;                   // "status", 1 to 9
    int32_t transactionStatus = 0;
    bool iSACTIVE = false;
    // 1 the user receives or, as admin, may request for another; 2 the user pays; 3 under
    // way or done; 4 not started and the user is not the admin; 5 none of the user's business.
    int32_t settleMentStatus = 0;

    static plat::ui::Color actionColor() { return plat::ui::Color::rgb255(224, 84, 13); }
    static plat::ui::Color notSettledColor() { return readableGrey(); }
    static plat::ui::Color settledColor() { return plat::ui::Color::rgb255(0, 114, 114); }

    void getSettlementBOWithArrGroupmember(const plat::Json& row,
                                           const std::vector<std::shared_ptr<GroupParticipantBO>>& members);
    void removeMemory() {}

    // The placeholder initials of a member without a picture, from the name remembered for it.
    static std::string initialsOf(const std::string& name, const std::string& firstName, const std::string& lastName);
    // The first user-perceived character (a letter with its accents, an emoji), or "".
    static std::string firstCharacter(const std::string& text);
};

}  // namespace tovan
