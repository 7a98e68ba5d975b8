/*
 * Turns an expense, its participant rows and the burden corrections into request bodies for
 * adding, changing and deleting an expense and for fetching its distribution. Each request method
 * fills a TemplateBody, starting with the session token, and hands its text and the completion
 * block to detail::postRequest. Add and change share their opening members through expenseBody.
 * Amounts are brought to two-decimal text on the way, while burden amounts go as JSON numbers.
 */
#include "expenses/ExpensesServiceAccess.h"

#include "core/net/TemplateBody.h"
#include "core/net/UtilsSession.h"
#include "core/net/detail/ServicePost.h"
#include "expenses/ExpensesBO.h"
#include "groups/GroupBO.h"
#include "platform/base/LooseValue.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

// Gives an empty text when there is no current group, so the body still carries a groupId member.
std::string currentGroupId() {
    auto group = GroupBO::groupShardInstance();
    return group ? group->strGroupId : std::string();
}

// The piece must not be empty: find would match it at once, erase would remove nothing and the
// loop would never end.
std::string withoutAll(std::string text, const std::string& piece) {
    for (size_t at; (at = text.find(piece)) != std::string::npos;) text.erase(at, piece.size());
    return text;
}

// Plain text with "." and two decimals.
std::string twoDigits(const std::string& text) {
    // Grouping is removed after the conversion, so a converted text of "1,234.50" goes out as
    // "1234.50".
    return withoutAll(withoutAll(Utils::convertStringToTwoDigit(text), "\xC2\xA0"), ",");
}

// A JSON string is used as it stands, without quotes; a number or other kind gets its text from
// plat::loose.
std::string textOfValue(const plat::Json& value) {
    return value.is_string() ? value.get<std::string>() : plat::loose::textOf(value);
}

// The active rows as sent: two-decimal amounts, without the split screen's working keys.
plat::Json rowsForBody(const ExpensesServiceAccess::Rows& rows) {
    plat::Json out = plat::Json::array();
    // The rows are shared pointers, so the edits below change the caller's own records, not
    // copies. Null rows and rows that are not objects are left out, and the result can be shorter
    // than the input.
    for (const auto& row : rows) {
        if (!row || !row->is_object()) continue;
        // A row without an amount counts as "0". Commas go before the conversion, so "1,250.5" is
        // converted as "1250.5".
        const std::string amount = row->contains("amount") ? textOfValue((*row)["amount"]) : std::string("0");
        (*row)["amount"] = Utils::convertStringToTwoDigit(withoutAll(amount, ","));
        // Erasing a key the row lacks does nothing, so rows from any split mode can pass here.
        for (const char* key : {"equalValue", "percentage", "manual", "percent", "manualValue"}) row->erase(key);
        out.push_back(*row);
    }
    return out;
}

// The members the add and the change share, in the order they are built.
TemplateBody expenseBody(const ExpensesBO& expense, const std::string& loginUserId, const std::string& payerId) {
    // The payer is a parameter because add takes it from the expense while change gets it from its
    // caller. The split mode goes as decimal text, "100" for an equal split.
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID())
        .add("loggedInUserParticipantId", loginUserId)
        .add("splitBillParticipantId", payerId)
        .add("expenseAmount", twoDigits(expense.strTotalAmount))
        .add("expenseName", expense.strExpenseName)
        .add("groupId", currentGroupId())
        .add("distributionMode", std::to_string(expense.intDisbutionValue));
    return body;
}

}  // namespace

// Keeps the order and number of the entries; an empty list gives an empty array, not null. NaN has
// no JSON number and is sent as 0.
plat::Json ExpensesServiceAccess::burdenList(const std::vector<GroupBurdenEntry>& burden) {
    plat::Json out = plat::Json::array();
    for (const auto& row : burden) {
        // The number's text is the decimal's own, so no digit changes on the way.
        plat::Json amount = row.amount.isNaN() ? plat::Json(0) : plat::Json::parse(row.amount.toString(), nullptr, false);
        // With exceptions turned off, parse marks unreadable text as discarded, and such an amount
        // also becomes 0.
        if (amount.is_discarded()) amount = 0;
        out.push_back({{"participantID", row.participantID}, {"groupID", row.groupID}, {"amount", amount}});
    }
    return out;
}

void ExpensesServiceAccess::
    addExpenseseWithLoginUserIdWithparticipantListWithGroupBurdenListWithBurdenParticipantIdWithBurdenAmountWithBurdenDataWithUrlCompletionBlock(
        const ExpensesBO& expense, const std::string& loginUserId, const Rows& participants,
        const std::vector<GroupBurdenEntry>& burden, const std::string&, const std::string&,
        const std::string& burdenData, const std::string& url, CompletionBlock completion) {
    TemplateBody body = expenseBody(expense, loginUserId, expense.strSplitBillParticipantId);
    body.add("isActive", "true")
        .addValue("splitBillExpenseUserMappingViewDTOLst", rowsForBody(participants))
        .add("burden", burdenData)
        .addValue("splitBillGroupBurdenViewDTOLst", burdenList(burden));
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

// Differs from add in naming the expense by p2pGroupExpenseId, which is empty text if the expense
// has no id yet, and in sending payerId rather than the payer stored in the expense.
void ExpensesServiceAccess::
    updateExpenseseWithParticiPantidWithLoginUserIdWithparticipantListWithGroupBurdenListWithBurdenDataWithUrlCompletionBlock(
        const ExpensesBO& expense, const std::string& payerId, const std::string& loginUserId, const Rows& participants,
        const std::vector<GroupBurdenEntry>& burden, const std::string& burdenData, const std::string& url,
        CompletionBlock completion) {
    TemplateBody body = expenseBody(expense, loginUserId, payerId);
    body.add("p2pGroupExpenseId", expense.strExpenseID.value_or(""))
        .add("isActive", "true")
        .addValue("splitBillExpenseUserMappingViewDTOLst", rowsForBody(participants))
        .addValue("splitBillGroupBurdenViewDTOLst", burdenList(burden))
        .add("burden", burdenData);
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

// The service takes a list of ids, so the single expense goes as an array of one, together with
// the burden corrections its removal calls for.
void ExpensesServiceAccess::deleteExpencesWithGroupBurdenListWithLoggedInUserParticipantIdWithUrlCompletionBlock(
    const ExpensesBO& expense, const std::vector<GroupBurdenEntry>& burden, const std::string& loginUserId,
    const std::string& url, CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID())
        .add("groupId", currentGroupId())
        .addValue("removeExpensesList", plat::Json::array({expense.strExpenseID.value_or("")}))
        .addValue("splitBillGroupBurdenViewDTOLst", burdenList(burden))
        .add("loggedInUserParticipantId", loginUserId);
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

// Uses the group id it is given, not the current group as the other requests do.
void ExpensesServiceAccess::getAllExpensesDistributionListWithGroupIdWithUrlCompletionBlock(const std::string& expenseId,
                                                                                           const std::string& groupId,
                                                                                           const std::string& url,
                                                                                           CompletionBlock completion) {
    TemplateBody body;
    body.add("tokenID", Utils::getTokenID()).add("p2pGroupExpenseId", expenseId).add("groupId", groupId);
    detail::postRequest(*this, url, body.text(), false, std::move(completion));
}

}  // namespace tovan
