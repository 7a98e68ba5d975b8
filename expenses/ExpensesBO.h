#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/BaseBO.h"
#include "groups/GroupParticipantBO.h"
#include "platform/base/Decimal.h"
#include "platform/base/Types.h"

namespace tovan {

class ExpensesServiceAccess;

// One expense of the current group: who paid, the total and name, the split mode, one
// distribution row per participant and the part of the group burden (the leftover øre of
// equal splits) the expense carries. Made with make_shared; main thread only.
//
// Distribution rows are shared mutable records: the split screen edits them in place, and a
// field-by-field copy of an expense shares them. Each row is a JSON object whose amounts are
// decimal texts ("33.33", or the shortest text of a number such as "33.34" or "30").
class ExpensesBO : public BaseBO, public std::enable_shared_from_this<ExpensesBO> {
public:
    static constexpr int64_t kAddTag = 1509;
    static constexpr int64_t kEditTag = 1510;
    static constexpr int64_t kRemoveTag = 1516;
    static constexpr int64_t kDistributionTag = 1518;
    // Split modes.
    static constexpr int64_t kEqual = 100;
    static constexpr int64_t kByAmounts = 200;
    static constexpr int64_t kByPercentages = 300;
    // A request that got no response at all, while the network was there.
    static constexpr int64_t kNoResponse = 12345678;
    static constexpr int64_t kNoNetwork = 123456789;

    using Row = std::shared_ptr<plat::Json>;
    using Rows = std::vector<Row>;
    // An entry of the burden string as the server stored it.
    struct ServerBurdenRow {
        std::string splitBillParticipantId;
        std::string amount;
    };

    std::optional<std::string> strExpenseID;  // none for a new expense
    std::string strExpenseName;
    std::string strTotalAmount;
    std::string strIndividualShareAmount;
    std::string strExpencesAmount;
    std::string strSplitBillParticipantId;  // the payer ("expenseOwner")
    std::string strPartenerID;
    std::string strDistributionMode;
    int64_t intDisbutionValue = 0;
    std::string strTotalAmountByOther;
    std::string strBurdenData;
    std::string strBurdenAmount;
    std::string strBurdenParticipantId;
    bool isActive = false;
    Rows arrExpensesDistribution;
    std::string burdenString;
    std::vector<ServerBurdenRow> serverExpenseBurdenList;
    std::vector<GroupBurdenEntry> clientExpenseBurdenList;
    std::string burdenDataForService;
    // The burden corrections sent with add, edit and remove.
    std::vector<GroupBurdenEntry> localArrBurdenOnGroup;
    // The row that took the whole leftover when the øre could not be handed out one by one.
    std::string strBurdenPartcipantIdentifier;
    std::shared_ptr<ExpensesServiceAccess> objExpensesServiceAccess;

    ExpensesBO() = default;
    ~ExpensesBO() override;

    void checkMemoryForExpenseWebservice();

    // --- the record
    // Every participant of the current group, active ("getAllexpensesList") or inactive.
    void getAllexpensesList();
    void upDateExpneces();
    // The active rows ("isActive" "true" or "Y"), the same shared records, in list order.
    Rows getActiveParticipants() const;
    // Fills the expense from one object of a participant's expense list.
    void getExpenseDetailsWithparticipantId(const plat::Json& expense, const std::string& participantId);
    void parseTokenizedString(const std::string& burden);
    // The distribution reply: rows by participant, and the group burden without this expense.
    void getExpenseDistribution(const plat::Json& reply);
    std::vector<GroupBurdenEntry> adjustGroupBUrdenListForEditExpenseWith(std::vector<GroupBurdenEntry>& list) const;
    static std::vector<GroupBurdenEntry> sortGroupBurden(const std::vector<GroupBurdenEntry>& list);
    void updateLocalBurdenArrayForServiceWithAddExpenseFlow(bool adding);
    std::vector<GroupBurdenEntry> calculateBurdenList() const;
    std::vector<GroupBurdenEntry> createLocalCopyOfExpenseBurdenList() const;
    void createLocalBurdenToDeleteExpensewithAmountWithBurdenParticipantIDWithGroupID(const std::string& amount,
                                                                                     const std::string& participantId,
                                                                                     const std::string& groupId);
    // A new expense that shares nothing with this one: its own rows and lists.
    std::shared_ptr<ExpensesBO> deepCopy() const;

    // --- the split
    // Equal split of the active rows in whole øre; writes "amount" (edit flag) or "equalValue".
    void spiltEquallyOnAmountEdit(const std::string& total, bool onAmountEdit);
    std::string addExpenseToParticipantWithAmountWithParticipantCount(const std::string& amount,
                                                                      int64_t count) override;
    // The rows that take one øre each: least burdened first, then in list order.
    Rows getParticipantBurdensWithWithRemainingAmount(const Rows& active, int64_t leftoverOere) const;
    // Still to distribute: kroner in mode 200, percent in mode 300, 0 otherwise.
    plat::Decimal getRemainingAmount() const;
    // An amount text as the service takes it: digits with at most two decimals after a ".",
    // no sign; blanks and no-break spaces of grouping are ignored. In øre; none otherwise.
    static std::optional<int64_t> oereOf(const std::string& amount);
    // The active rows ("isActive" "true") as the service takes them: at least one, each
    // "amount" in whole øre and at least 0, together exactly the total.
    static bool activeSharesAddUpTo(const Rows& rows, const std::string& total);

    // --- requests; each block gets (none, 0, tag) on success, (none, code, tag) on failure
    void AddExpensensewithCompletionBlock(WebserviceCallback block);
    void updateExpensensewithparticiPantidCompletionBlock(const std::string& payerId, WebserviceCallback block);
    void webServiceCallForDeleteExpencesFromExpenseVCWithCompletionBlock(bool fromExpenseScreen,
                                                                        WebserviceCallback block);
    // The block runs before the rows hold the reply; they hold it once the block returns.
    void webServiceCallForGetExpenseDistributionWithGroupIDWithCompletionBlock(const std::string& expenseId,
                                                                              const std::string& groupId,
                                                                              WebserviceCallback block);
    void webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) override;

    // The code of a request that failed before any response: never 0, which means success.
    static std::optional<int64_t> noResponseCode(const std::optional<plat::net::HttpResponse>& response,
                                                 const std::optional<std::string>& body);

private:
    void send(int64_t tag, WebserviceCallback block,
              const std::function<void(ExpensesServiceAccess&, std::function<void(const std::optional<plat::net::HttpResponse>&,
                                                                                 const std::optional<std::string>&,
                                                                                 const std::optional<plat::net::HttpError>&)>)>& start);
    void fail(int64_t code, int64_t tag);
    Rows activeRowsForBody();
};

}  // namespace tovan
