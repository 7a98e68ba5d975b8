#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/net/BaseBO.h"
#include "core/net/ConnectionUtility.h"
#include "platform/base/Decimal.h"
#include "platform/base/Types.h"
#include "platform/ui/Color.h"
#include "ui/LazypicView.h"

namespace tovan {

class ExpensesBO;
class P2pUser;
class ParticipantServiceAccess;

// One entry of a group's burden list: who carries how much of the group's leftover øre.
struct GroupBurdenEntry {
    std::string participantID;
    std::string groupID;
    plat::Decimal amount;
};

// One member of a group: read from the service's answers, picked from the contacts on the
// group editor, or a short-lived reader of one burden object. A participant also fetches its
// own expenses and declares itself (or, for the admin, everybody) done adding expenses.
// Made with make_shared; main thread only.
class GroupParticipantBO : public BaseBO,
                           public LazypicView_delegateImage,
                           public std::enable_shared_from_this<GroupParticipantBO> {
public:
    static constexpr int64_t kExpensesTag = 1512;
    static constexpr int64_t kMarkAsSettledTag = 1519;
    static constexpr int64_t kMarkAllAsSettledTag = 1520;

    // A section of the participant's expenses: its title and the expenses in answer order.
    using ExpenseSection = std::pair<std::string, std::vector<std::shared_ptr<ExpensesBO>>>;

    std::string strParticipantId;
    std::string strGroupId;
    std::string strProfileId;
    std::string strMobileNumber;
    std::string strGroupUserName;
    std::string strGroupUserFastName;
    std::string strGroupUserLastName;
    std::string strGroupUserDisplayName;
    std::string strImageId;
    std::string strImageTimeStamp;
    plat::Bytes dataImageContact;
    std::string strRegisterInP2P;
    bool isUnregisterUser = false;
    bool isNewlyparticipant = false;
    bool isAdmin = false;
    bool isLoginUser = false;
    bool isSettled = false;
    bool hasParicipatedInExpense = false;
    int64_t intTotalExpencesCount = 0;
    std::string strExpencesStatus;
    plat::ui::Color colorStatus;
    bool isSeleted = false;
    std::string strSplitBillParticipantId;
    plat::Decimal burdenAmount;
    plat::Decimal expenseAmount;
    std::vector<ExpenseSection> arrExpenses;

    std::shared_ptr<ParticipantServiceAccess> participantAccess;

    static plat::ui::Color doneColor() { return plat::ui::Color::rgb255(12, 96, 95); }
    static plat::ui::Color notDoneColor() { return plat::ui::Color::rgb255(224, 84, 13); }

    GroupParticipantBO();
    ~GroupParticipantBO() override;

    // Fills the participant from one participant object of an answer. Numbers that do not
    // decrypt read as the empty text.
    void getGroupParticipantList(const plat::Json& participant);
    // Fills a new participant of the editor from a picked contact.
    void addParticipantTogGroup(const P2pUser& contact);
    // Reads one burden object into the participant and returns it as a burden entry.
    GroupBurdenEntry getGroupBurden(const plat::Json& burden);

    // The participant's expenses, in at most two sections; (none, 0, 1512) on success.
    void webserviceCallgetAllExpense(WebserviceCallback block);
    // Declares done or not done; the id only when the admin declares for somebody else.
    void webserviceCallFormarkAsSettleIsAdminUserIDWithBlock(bool done, const std::string& participantId,
                                                            WebserviceCallback block);
    // The admin declares everybody done.
    void webserviceCallFormarkAsSettleAllForAdminwithBlock(WebserviceCallback block);
    void webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) override;

    // Asks the picture loader for the participant's picture under the picture key.
    void callWebserviceforUserImage(const std::string& pictureKey);
    void imageNotFound(const void* object) override;
    void removeAllMemory();
    void spiltTheAmountValue(const std::string&) {}
    void webServiceCallForRequestPayment() {}

private:
    ParticipantServiceAccess& access();
    void start(int64_t tag, WebserviceCallback block, const std::function<void(ParticipantServiceAccess&,
                                                                               ConnectionUtility::CompletionBlock)>& send);
    std::shared_ptr<LazypicView> pictureView_;
};

}  // namespace tovan
