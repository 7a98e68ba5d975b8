/*
 * Holds one expense as fields, one JSON row per participant, and the burden: who carries the odd
 * øre an equal split leaves over. The rows are shared pointers, so split and request code changes
 * them in place. serverExpenseBurdenList keeps the burden as read from the expense,
 * clientExpenseBurdenList the current one, and edits and deletes send the difference. Details must
 * be read before the distribution, because the group's burden is corrected with the server list.
 * Requests go out through send, and their answers are told apart by tag.
 */
#include "expenses/ExpensesBO.h"

#include <algorithm>
#include <cassert>

#include "core/Localized.h"
#include "core/net/UtilsRequest.h"
#include "expenses/ExpensesServiceAccess.h"
#include "groups/GroupBO.h"
#include "platform/base/LooseValue.h"
#include "ui/UtilsFormatting.h"

namespace tovan {

namespace {

using plat::Decimal;
using plat::loose::nullSafeMember;

// One hundredth of a krone, the smallest step a share can differ by. It is built from text to stay
// an exact decimal.
const Decimal kOere = Decimal::fromString("0.01");

std::string currentGroupId() {
    auto group = GroupBO::groupShardInstance();
    return group ? group->strGroupId : std::string();
}

GroupBO::Participants currentParticipants() {
    auto group = GroupBO::groupShardInstance();
    return group && group->arrGroupParticipant ? *group->arrGroupParticipant : GroupBO::Participants{};
}

// Searches from the start after each removal until nothing is found. The piece must not be empty,
// since an empty text is found every time and the loop would not end.
std::string withoutAll(std::string text, const std::string& piece) {
    for (size_t at; (at = text.find(piece)) != std::string::npos;) text.erase(at, piece.size());
    return text;
}

// A number read from a decimal text; not-a-number for anything else (also for "").
Decimal decimalOf(const std::string& text) { return Decimal::fromString(text); }

// The text of any row value: texts as they are, numbers in their shortest form.
std::string textOf(const plat::Json& row, const char* key) {
    // A row that is no object and a missing key both give "", so a caller that must tell absent
    // from empty asks hasKey first.
    if (!row.is_object()) return {};
    auto it = row.find(key);
    if (it == row.end()) return {};
    return it->is_string() ? it->get<std::string>() : plat::loose::textOf(*it);
}

bool hasKey(const plat::Json& row, const char* key) { return row.is_object() && row.contains(key); }

// Rows are matched by the integer value of their participant id.
int64_t rowId(const plat::Json& row) { return plat::loose::integerValue(textOf(row, "splitBillParticipantId")); }

// Rows carry the participant id as a number while the burden lists carry it as text, so
// comparisons between the two go through integerValue.
plat::Json participantIdValue(const std::string& id) { return plat::loose::integerValue(id); }

}  // namespace

ExpensesBO::~ExpensesBO() {
    // The rows may be shared with the expense this one was copied from: they stay as they are.
    if (objExpensesServiceAccess) objExpensesServiceAccess->removeAllConnectionWithCallbackNil();
}

// The access object is made on first use and then reused, so an expense that sends nothing never
// has one.
void ExpensesBO::checkMemoryForExpenseWebservice() {
    if (!objExpensesServiceAccess) objExpensesServiceAccess = std::make_shared<ExpensesServiceAccess>();
}

// --- the record

void ExpensesBO::getAllexpensesList() {
    // The starting rows of a split in which everybody takes part. Values are texts, also isActive,
    // because the filters compare it with the text "true".
    arrExpensesDistribution.clear();
    for (const auto& p : currentParticipants()) {
        plat::Json row = {{"amount", "0"},
                          {"equalValue", "0"},
                          {"isActive", "true"},
                          {"percent", "0"},
                          {"splitBillParticipantId", participantIdValue(p->strParticipantId)}};
        arrExpensesDistribution.push_back(std::make_shared<plat::Json>(std::move(row)));
    }
}

void ExpensesBO::upDateExpneces() {
    // The counterpart with everybody left out: getExpenseDistribution starts from these rows and
    // replaces those the server knows about.
    arrExpensesDistribution.clear();
    for (const auto& p : currentParticipants()) {
        plat::Json row = {{"amount", "0"},
                          {"isActive", "false"},
                          {"percent", "0"},
                          {"splitBillParticipantId", participantIdValue(p->strParticipantId)}};
        arrExpensesDistribution.push_back(std::make_shared<plat::Json>(std::move(row)));
    }
}

// Accepts the app's "true" as well as the server's "Y". The result shares its rows with
// arrExpensesDistribution, so a change made through it shows there too; the equal split relies on
// this.
ExpensesBO::Rows ExpensesBO::getActiveParticipants() const {
    Rows out;
    for (const auto& row : arrExpensesDistribution) {
        const std::string active = textOf(*row, "isActive");
        if (active == "true" || active == "Y") out.push_back(row);
    }
    return out;
}

void ExpensesBO::getExpenseDetailsWithparticipantId(const plat::Json& expense, const std::string& participantId) {
    strTotalAmount = nullSafeMember(expense, "expenseAmount");
    strExpenseName = nullSafeMember(expense, "expenseName");
    strDistributionMode = nullSafeMember(expense, "distributionMode");
    strExpenseID = nullSafeMember(expense, "expenseId");
    strExpencesAmount = nullSafeMember(expense, "amount");
    strSplitBillParticipantId = nullSafeMember(expense, "expenseOwner");
    strPartenerID = nullSafeMember(expense, "expensePartner");
    strBurdenData = nullSafeMember(expense, "burden");
    strBurdenAmount = nullSafeMember(expense, "burdenAmount");
    strBurdenParticipantId = nullSafeMember(expense, "burdenParticipantID");

    // An amount that is no number is shown as zero; strTotalAmount itself keeps the text as
    // received.
    Decimal total = decimalOf(strTotalAmount);
    if (total.isNaN()) total = Decimal();
    const std::string display = Utils::convertCurrencyToLocale(total.rounded(2, Decimal::Rounding::Plain));
    // An expense paid by the given participant shows just the total. Otherwise the payer is looked
    // up in the current group and named: "you" for the logged-in user, a no-name text when the
    // payer is not found.
    if (strSplitBillParticipantId == participantId) {
        strTotalAmountByOther = L("TOTAL_CAPITAL_TEXT") + " kr " + display;
    } else {
        const auto payer = getparticiPantIdWithArrayofGroupMember(strSplitBillParticipantId, currentParticipants());
        const std::string name = !payer               ? L("NO_NAME_TEXT")
                                 : payer->isLoginUser ? L("YOU_TEXT_EXPENSE_DETAIL")
                                                      : payer->strGroupUserDisplayName;
        strTotalAmountByOther = L("kr") + " " + display + " " + L("ADDED_BY_TEXT") + " " + name;
    }
    strIndividualShareAmount = strTotalAmount;
    // The split and burden code tests this number, not the text, so both must be changed together.
    intDisbutionValue = plat::loose::integerValue(strDistributionMode);
    if (!strBurdenData.empty()) parseTokenizedString(strBurdenData);
}

// Reads entries of the form id#amount, separated by $. For example "12#0.01$15#0.01" gives two
// entries of 0.01, for participants 12 and 15. An empty text and "-1" both mean no burden and
// leave the two lists empty.
void ExpensesBO::parseTokenizedString(const std::string& burden) {
    serverExpenseBurdenList.clear();
    clientExpenseBurdenList.clear();
    if (!burden.empty() && burden != "-1") {
        const std::string groupId = currentGroupId();
        size_t start = 0;
        // The bound includes size() so that a text ending in $ yields one last empty part, which
        // is skipped for lack of a #. After the final part start is size() + 1 and the loop ends.
        while (start <= burden.size()) {
            size_t end = burden.find('$', start);
            if (end == std::string::npos) end = burden.size();
            const std::string part = burden.substr(start, end - start);
            const size_t hash = part.find('#');
            if (hash != std::string::npos) {
                const size_t next = part.find('#', hash + 1);
                const std::string id = part.substr(0, hash);
                const std::string amount = part.substr(hash + 1, next == std::string::npos ? std::string::npos : next - hash - 1);
                // Both lists start out equal. A new equal split replaces only the client list, so
                // the server list still tells what has to be taken back.
                serverExpenseBurdenList.push_back({id, amount});
                clientExpenseBurdenList.push_back({id, groupId, decimalOf(amount)});
            }
            start = end + 1;
        }
    }
    // The text is kept whole so that an equal split saved without being worked out again sends the
    // same burden.
    burdenString = strBurdenData;
}

void ExpensesBO::getExpenseDistribution(const plat::Json& reply) {
    // Starting from inactive rows means a participant missing from the reply counts as left out,
    // and a reply row for somebody outside the group finds no place and is dropped.
    upDateExpneces();
    if (reply.is_object()) {
        if (auto list = reply.find("splitBillExpenseUserMappingViewDTOLst"); list != reply.end() && list->is_array()) {
            for (const auto& object : *list) {
                if (!object.is_object()) continue;
                plat::Json copy = object;
                // The code that builds request bodies tests for "true" only, so the server's "Y"
                // has to be translated here.
                if (textOf(copy, "isActive") == "Y") copy["isActive"] = "true";
                const int64_t id = rowId(copy);
                for (auto& row : arrExpensesDistribution)
                    if (rowId(*row) == id) row = std::make_shared<plat::Json>(copy);
            }
        }
    }
    auto group = GroupBO::groupShardInstance();
    if (!group) return;
    std::vector<GroupBurdenEntry> burden;
    if (reply.is_object()) {
        if (auto list = reply.find("splitBillGroupBurdenViewDTOLst"); list != reply.end() && list->is_array()) {
            for (const auto& object : *list) {
                GroupParticipantBO reader;
                burden.push_back(reader.getGroupBurden(object));
            }
        }
    }
    // The stored list leaves out this expense's own part, ready for a new split. A reply without a
    // burden list stores an empty one, and leftover øre then follow the row order.
    group->arrBurdenOnGroup = adjustGroupBUrdenListForEditExpenseWith(burden);
}

// Takes this expense's own burden out of the group's, so that an edit is split as if the expense
// were not there yet. With 0.03 on a participant, 0.01 of it from this expense, 0.02 remains. The
// passed list is changed too; the result is a sorted copy of it.
std::vector<GroupBurdenEntry> ExpensesBO::adjustGroupBUrdenListForEditExpenseWith(
    std::vector<GroupBurdenEntry>& list) const {
    for (auto& entry : list) {
        for (const auto& own : serverExpenseBurdenList) {
            if (own.splitBillParticipantId != entry.participantID) continue;
            Decimal amount = decimalOf(own.amount);
            if (!amount.isNaN()) entry.amount = entry.amount.adding(Decimal(-1).multiplying(amount));
        }
    }
    return sortGroupBurden(list);
}

// Lowest burden first, because the leftover øre are handed out from the front. The sort is stable,
// so participants with equal burdens keep their order.
std::vector<GroupBurdenEntry> ExpensesBO::sortGroupBurden(const std::vector<GroupBurdenEntry>& list) {
    std::vector<GroupBurdenEntry> out = list;
    std::stable_sort(out.begin(), out.end(),
                     [](const GroupBurdenEntry& a, const GroupBurdenEntry& b) { return a.amount < b.amount; });
    return out;
}

// Prepares what a request tells the server about the group's burden. A new expense sends its full
// burden, and only for an equal split; an edit sends the change against the stored one. The text
// form is "-1" when there is no burden, the same mark parseTokenizedString reads. It must run
// before the request is built.
void ExpensesBO::updateLocalBurdenArrayForServiceWithAddExpenseFlow(bool adding) {
    localArrBurdenOnGroup.clear();
    if (adding) {
        if (intDisbutionValue == kEqual) localArrBurdenOnGroup = clientExpenseBurdenList;
    } else {
        localArrBurdenOnGroup = calculateBurdenList();
    }
    burdenDataForService = intDisbutionValue == kEqual && !burdenString.empty() ? burdenString : "-1";
}

// Gives the change per participant, new minus old. If 12 and 15 carried 0.01 each and now 15 and
// 18 do, the result is -0.01 for 12, 0 for 15 and 0.01 for 18. Outside the equal mode there is no
// new burden, so each old entry is simply reversed.
std::vector<GroupBurdenEntry> ExpensesBO::calculateBurdenList() const {
    std::vector<GroupBurdenEntry> copies = createLocalCopyOfExpenseBurdenList();
    std::vector<GroupBurdenEntry> out;
    const std::string groupId = currentGroupId();
    const Decimal minusOne(-1);
    if (intDisbutionValue == kEqual) {
        for (const auto& old : serverExpenseBurdenList) {
            Decimal oldAmount = decimalOf(old.amount);
            if (oldAmount.isNaN()) oldAmount = Decimal();
            auto found = std::find_if(copies.begin(), copies.end(),
                                      [&](const GroupBurdenEntry& c) { return c.participantID == old.splitBillParticipantId; });
            if (found != copies.end()) {
                out.push_back({old.splitBillParticipantId, groupId, found->amount.adding(minusOne.multiplying(oldAmount))});
                // Removing each match leaves only participants without an old entry, and these are
                // appended unchanged after the loop.
                copies.erase(found);
            } else {
                out.push_back({old.splitBillParticipantId, groupId, minusOne.multiplying(oldAmount)});
            }
        }
        out.insert(out.end(), copies.begin(), copies.end());
        return out;
    }
    for (const auto& old : serverExpenseBurdenList) {
        Decimal oldAmount = decimalOf(old.amount);
        if (oldAmount.isNaN()) oldAmount = Decimal();
        out.push_back({old.splitBillParticipantId, groupId, minusOne.multiplying(oldAmount)});
    }
    return out;
}

// A working copy that calculateBurdenList may erase from without touching clientExpenseBurdenList;
// the entries are stamped with the current group's id.
std::vector<GroupBurdenEntry> ExpensesBO::createLocalCopyOfExpenseBurdenList() const {
    std::vector<GroupBurdenEntry> out;
    const std::string groupId = currentGroupId();
    for (const auto& row : clientExpenseBurdenList) out.push_back({row.participantID, groupId, row.amount});
    return out;
}

// Reverses each stored entry, so that deleting an expense which put 0.01 on a participant sends
// -0.01 for them. An amount that is no number counts as zero.
void ExpensesBO::createLocalBurdenToDeleteExpensewithAmountWithBurdenParticipantIDWithGroupID(
    const std::string&, const std::string&, const std::string& groupId) {
    localArrBurdenOnGroup.clear();
    for (const auto& old : serverExpenseBurdenList) {
        Decimal amount = decimalOf(old.amount);
        if (amount.isNaN()) amount = Decimal();
        localArrBurdenOnGroup.push_back({old.splitBillParticipantId, groupId, Decimal(-1).multiplying(amount)});
    }
}

// Copies field by field, so a new field has to be added here by hand. The callback and the service
// access are left out: the copy makes its own requests.
std::shared_ptr<ExpensesBO> ExpensesBO::deepCopy() const {
    auto copy = std::make_shared<ExpensesBO>();
    copy->strExpenseID = strExpenseID;
    copy->strExpenseName = strExpenseName;
    copy->strTotalAmount = strTotalAmount;
    copy->strIndividualShareAmount = strIndividualShareAmount;
    copy->strExpencesAmount = strExpencesAmount;
    copy->strSplitBillParticipantId = strSplitBillParticipantId;
    copy->strPartenerID = strPartenerID;
    copy->strDistributionMode = strDistributionMode;
    copy->intDisbutionValue = intDisbutionValue;
    copy->strTotalAmountByOther = strTotalAmountByOther;
    copy->strBurdenData = strBurdenData;
    copy->strBurdenAmount = strBurdenAmount;
    copy->strBurdenParticipantId = strBurdenParticipantId;
    copy->isActive = isActive;
    // Copying the vector alone would share the rows, and an edit in the copy would then change
    // this expense as well.
    for (const auto& row : arrExpensesDistribution) copy->arrExpensesDistribution.push_back(std::make_shared<plat::Json>(*row));
    copy->burdenString = burdenString;
    copy->serverExpenseBurdenList = serverExpenseBurdenList;
    copy->clientExpenseBurdenList = clientExpenseBurdenList;
    copy->burdenDataForService = burdenDataForService;
    copy->localArrBurdenOnGroup = localArrBurdenOnGroup;
    copy->strBurdenPartcipantIdentifier = strBurdenPartcipantIdentifier;
    return copy;
}

// --- the split

std::string ExpensesBO::addExpenseToParticipantWithAmountWithParticipantCount(const std::string& amount,
                                                                             int64_t count) {
    // With nobody to share the amount, the answer is fixed here and the division is not reached.
    if (count == 0) return "0.00";
    return BaseBO::addExpenseToParticipantWithAmountWithParticipantCount(amount, count);
}

// Splits the total among the active rows and records who takes the odd øre. The result goes to
// "amount" or, when onAmountEdit is false, to "equalValue", which leaves the amounts alone.
void ExpensesBO::spiltEquallyOnAmountEdit(const std::string& totalText, bool onAmountEdit) {
    const char* key = onAmountEdit ? "amount" : "equalValue";
    const Rows active = getActiveParticipants();
    const auto n = static_cast<int64_t>(active.size());
    // Results of an earlier split go first. Each way out below sets burdenString again, either to
    // entries or to "-1".
    burdenString.clear();
    clientExpenseBurdenList.clear();
    if (n == 0) {
        burdenString = "-1";
        return;
    }
    // All in whole øre: the total is taken to the øre, each row gets the share rounded down,
    // and the k = total - n * share leftover øre (0 <= k < n) go one each to k rows.
    Decimal total = decimalOf(withoutAll(withoutAll(totalText, ","), "\xC2\xA0")).rounded(2, Decimal::Rounding::Down);
    if (total.isNaN()) total = Decimal();
    // Commas are taken as thousands separators and dropped, so that "1,234.50" can be read as a
    // number.
    const std::string shareText = withoutAll(addExpenseToParticipantWithAmountWithParticipantCount(total.toString(), n), ",");
    const Decimal share = decimalOf(shareText);
    // For 20.00 among 7 the share is 2.85 and 7 shares make 19.95, so 0.05 is left and k is 5.
    // Five rows then pay 2.86 and two pay 2.85, which is 14.30 + 5.70 = 20.00 again.
    const Decimal leftover = total.adding(Decimal(-1).multiplying(share.multiplying(n)));
    const int64_t k = plat::loose::integerValue(leftover.dividing(kOere).rounded(0, Decimal::Rounding::Down).toString());

    // Everybody gets the plain share first and the chosen rows are raised below. Setting isActive
    // also turns a "Y" into "true", which the loop further down tests for.
    for (const auto& row : active) {
        (*row)[key] = shareText;
        (*row)["isActive"] = "true";
    }
    strBurdenAmount = k > 0 ? leftover.toString() : "0";
    const Rows chosen = k > 0 ? getParticipantBurdensWithWithRemainingAmount(active, k) : Rows{};
    assert(static_cast<int64_t>(chosen.size()) == k);
    // The assert is gone in builds with NDEBUG, so the count is tested again. As k is less than n,
    // the active rows are enough to fill it.
    if (k > 0 && static_cast<int64_t>(chosen.size()) == k) {
        const std::string groupId = currentGroupId();
        std::vector<std::string> entries;
        // Goes through all rows instead of the chosen ones so that the entries follow the row
        // order, not the burden order. Rows are compared by pointer, which works because chosen
        // holds the very same rows.
        for (const auto& row : arrExpensesDistribution) {
            if (textOf(*row, "isActive") != "true") continue;
            if (std::find(chosen.begin(), chosen.end(), row) == chosen.end()) continue;
            (*row)[key] = share.adding(kOere).toString();
            const std::string id = textOf(*row, "splitBillParticipantId");
            clientExpenseBurdenList.push_back({id, groupId, kOere});
            entries.push_back(id + "#0.01");
        }
        // Joins the entries with $, as in "12#0.01$15#0.01", the form parseTokenizedString reads
        // back.
        for (size_t i = 0; i < entries.size(); ++i) burdenString += (i ? "$" : "") + entries[i];
        return;
    }
    // Nothing left over: no burden, and the first row shows the share in its shortest form.
    burdenString = "-1";
    const Decimal first = share.adding(leftover);
    (*active.front())[key] = k > 0 ? first.toString() : share.toString();
    strBurdenPartcipantIdentifier = textOf(*active.front(), "splitBillParticipantId");
}

// Picks the rows that take one extra øre each. The group's burden list goes first, from its front;
// rows it does not name fill the rest. With the list order 3, 1, 2, only 1 and 2 active and one
// øre left, 3 is passed over and 1 takes it.
ExpensesBO::Rows ExpensesBO::getParticipantBurdensWithWithRemainingAmount(const Rows& active,
                                                                         int64_t leftoverOere) const {
    Rows chosen;
    auto taken = [&](const Row& row) { return std::find(chosen.begin(), chosen.end(), row) != chosen.end(); };
    auto group = GroupBO::groupShardInstance();
    if (group && group->arrBurdenOnGroup) {
        for (const auto& entry : *group->arrBurdenOnGroup) {
            if (leftoverOere <= 0) break;
            const int64_t id = plat::loose::integerValue(entry.participantID);
            auto row = std::find_if(active.begin(), active.end(), [&](const Row& r) { return rowId(*r) == id; });
            // A participant named twice in the burden list still takes one øre only.
            if (row == active.end() || taken(*row)) continue;
            chosen.push_back(*row);
            --leftoverOere;
        }
    }
    // Reached with øre left when there is no burden list or it names too few active participants;
    // the row order then decides.
    for (const auto& row : active) {
        if (leftoverOere <= 0) break;
        if (taken(row)) continue;
        chosen.push_back(row);
        --leftoverOere;
    }
    return chosen;
}

// Tells how much is still to be given out: the total less the manual values, or 100 less the
// percentages. Percentages of 40 and 35 leave 25, while 60 and 50 give -10, so a negative result
// means too much was given out. Other modes have nothing to distribute by hand and give zero.
plat::Decimal ExpensesBO::getRemainingAmount() const {
    const char* key = nullptr;
    Decimal remaining;
    if (intDisbutionValue == kByAmounts) {
        key = "manualValue";
        remaining = decimalOf(strTotalAmount);
    } else if (intDisbutionValue == kByPercentages) {
        key = "percent";
        remaining = Decimal(100);
    } else {
        return Decimal();
    }
    for (const auto& row : arrExpensesDistribution) {
        // A row without a value yet is passed over, since its empty text would read as
        // not-a-number.
        if (!hasKey(*row, key)) continue;
        remaining = remaining.adding(Decimal(-1).multiplying(decimalOf(textOf(*row, key))));
    }
    return remaining;
}

// Reads an amount strictly as whole øre, after dropping plain and non-breaking spaces: "1 234.5"
// gives 123450. Signs, commas, a missing whole part and more than two decimals give no value
// instead of a guess.
std::optional<int64_t> ExpensesBO::oereOf(const std::string& amount) {
    const std::string text = withoutAll(withoutAll(amount, " "), "\xC2\xA0");
    const size_t dot = text.find('.');
    const std::string whole = text.substr(0, dot);
    const std::string fraction = dot == std::string::npos ? std::string() : text.substr(dot + 1);
    auto digitsOnly = [](const std::string& part) {
        return std::all_of(part.begin(), part.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
    };
    // Fifteen digits of kroner keep every sum of shares far inside 64 bits.
    if (whole.empty() || whole.size() > 15 || !digitsOnly(whole)) return std::nullopt;
    // A dot must be followed by one or two digits, so "12." is refused.
    if (dot != std::string::npos && (fraction.empty() || fraction.size() > 2 || !digitsOnly(fraction)))
        return std::nullopt;
    int64_t oere = 0;
    for (char c : whole) oere = oere * 10 + (c - '0');
    oere *= 100;
    // A single decimal counts as tenths: ".5" after the kroner adds 50 øre, not 5.
    if (!fraction.empty()) oere += (fraction[0] - '0') * 10 + (fraction.size() == 2 ? fraction[1] - '0' : 0);
    return oere;
}

// Compares in integers, so the match is exact: 33.34, 33.33 and 33.33 give 3334 + 3333 + 3333 =
// 10000 for a total of 100.00. One unreadable active share fails the whole check, and so does
// having no active row, even for a total of zero.
bool ExpensesBO::activeSharesAddUpTo(const Rows& rows, const std::string& total) {
    const auto whole = oereOf(total);
    if (!whole) return false;
    int64_t sum = 0;
    bool any = false;
    for (const auto& row : rows) {
        if (!row || textOf(*row, "isActive") != "true") continue;
        const auto share = oereOf(textOf(*row, "amount"));
        if (!share) return false;
        any = true;
        sum += *share;
        // oereOf accepts no minus sign, so a sum above the total cannot come down again.
        if (sum > *whole) return false;
    }
    return any && sum == *whole;
}

// --- requests

std::optional<int64_t> ExpensesBO::noResponseCode(const std::optional<plat::net::HttpResponse>& response,
                                                  const std::optional<std::string>& body) {
    if (body && *body == ConnectionUtility::kInternetNotAvailable) return kNoNetwork;
    // Any status other than 0 means that the server did answer, also with an HTTP error, and such
    // an answer goes on to the ordinary check.
    if (response && response->statusCode != 0) return std::nullopt;
    return Utils::isReachableOnNetWork() ? kNoResponse : kNoNetwork;
}

// The block is copied before the call because it may start another request, which replaces the
// stored one while it is still running. Without a block the error goes to the handler method
// instead.
void ExpensesBO::fail(int64_t code, int64_t tag) {
    if (blockWebserviceCallback) {
        auto block = blockWebserviceCallback;
        block(std::any(), code, tag);
    } else {
        webServiceErrorWithWebserviceTagWithErrorMessage(code, tag, "");
    }
}

void ExpensesBO::send(
    int64_t tag, WebserviceCallback block,
    const std::function<void(ExpensesServiceAccess&, std::function<void(const std::optional<plat::net::HttpResponse>&,
                                                                       const std::optional<std::string>&,
                                                                       const std::optional<plat::net::HttpError>&)>)>& start) {
    // Access object and callback are in place before start runs, so even an immediate answer finds
    // them. There is one callback slot per expense, so a second request takes over the callback of
    // a pending one.
    checkMemoryForExpenseWebservice();
    setBlockWebserviceCallback(std::move(block));
    // The expense must be owned by a shared_ptr, otherwise this pointer is empty and each answer
    // is dropped. Being weak, it does not keep an expense alive just to wait for the network.
    std::weak_ptr<ExpensesBO> weak = weak_from_this();
    start(*objExpensesServiceAccess, [weak, tag](const std::optional<plat::net::HttpResponse>& response,
                                                 const std::optional<std::string>& body,
                                                 const std::optional<plat::net::HttpError>& error) {
        auto self = weak.lock();
        if (!self) return;
        if (auto code = noResponseCode(response, body)) {
            self->fail(*code, tag);
            return;
        }
        self->checkErrorMessageForWebserviceWithResponceBodyWithErrorWithtag(response, body, error, tag);
    });
}

// Unlike getActiveParticipants it takes only "true". The rows are the shared ones, so erasing a
// key in them also changes arrExpensesDistribution.
ExpensesBO::Rows ExpensesBO::activeRowsForBody() {
    Rows active;
    for (const auto& row : arrExpensesDistribution)
        if (textOf(*row, "isActive") == "true") active.push_back(row);
    return active;
}

void ExpensesBO::AddExpensensewithCompletionBlock(WebserviceCallback block) {
    checkMemoryForExpenseWebservice();
    auto user = GroupBO::groupShardInstance() ? GroupBO::groupShardInstance()->getLoginUser() : nullptr;
    const Rows active = activeRowsForBody();
    for (const auto& row : active) row->erase("manualValue");
    strTotalAmount = withoutAll(withoutAll(strTotalAmount, "\xC2\xA0"), " ");
    for (const auto& row : arrExpensesDistribution) {
        // Assigning through operator[] would create the key, so rows without an amount are passed
        // over. Spaces are removed because amounts may be grouped for display, as "1 234.50".
        if (!hasKey(*row, "amount")) continue;
        (*row)["amount"] = withoutAll(withoutAll(textOf(*row, "amount"), " "), "\xC2\xA0");
    }
    updateLocalBurdenArrayForServiceWithAddExpenseFlow(true);
    const std::string loginId = user ? user->strParticipantId : std::string();
    // Capturing by reference works because send calls this function before it returns; only the
    // done callback outlives the call.
    send(kAddTag, std::move(block), [&](ExpensesServiceAccess& access, auto done) {
        access.addExpenseseWithLoginUserIdWithparticipantListWithGroupBurdenListWithBurdenParticipantIdWithBurdenAmountWithBurdenDataWithUrlCompletionBlock(
            *this, loginId, active, localArrBurdenOnGroup, strBurdenParticipantId, strBurdenAmount, burdenDataForService,
            Utils::getP2PBaseURL() + "SplitBillExpense/addExpense", std::move(done));
    });
}

void ExpensesBO::updateExpensensewithparticiPantidCompletionBlock(const std::string& payerId, WebserviceCallback block) {
    checkMemoryForExpenseWebservice();
    auto user = GroupBO::groupShardInstance() ? GroupBO::groupShardInstance()->getLoginUser() : nullptr;
    // Passing false yields the change against the stored burden rather than the full new one.
    updateLocalBurdenArrayForServiceWithAddExpenseFlow(false);
    const Rows active = activeRowsForBody();
    for (const auto& row : active) row->erase("manualValue");
    strTotalAmount = withoutAll(withoutAll(strTotalAmount, "\xC2\xA0"), " ");
    const std::string loginId = user ? user->strParticipantId : std::string();
    send(kEditTag, std::move(block), [&](ExpensesServiceAccess& access, auto done) {
        access.updateExpenseseWithParticiPantidWithLoginUserIdWithparticipantListWithGroupBurdenListWithBurdenDataWithUrlCompletionBlock(
            *this, payerId, loginId, active, localArrBurdenOnGroup, burdenDataForService,
            Utils::getP2PBaseURL() + "SplitBillExpense/editExpense", std::move(done));
    });
}

void ExpensesBO::webServiceCallForDeleteExpencesFromExpenseVCWithCompletionBlock(bool, WebserviceCallback block) {
    auto user = GroupBO::groupShardInstance() ? GroupBO::groupShardInstance()->getLoginUser() : nullptr;
    // The reversed burden goes along with the request, so it has to be built before send.
    createLocalBurdenToDeleteExpensewithAmountWithBurdenParticipantIDWithGroupID(strBurdenAmount, strBurdenParticipantId,
                                                                                currentGroupId());
    const std::string loginId = user ? user->strParticipantId : std::string();
    send(kRemoveTag, std::move(block), [&](ExpensesServiceAccess& access, auto done) {
        access.deleteExpencesWithGroupBurdenListWithLoggedInUserParticipantIdWithUrlCompletionBlock(
            *this, localArrBurdenOnGroup, loginId, Utils::getP2PBaseURL() + "SplitBillExpense/removeExpense", std::move(done));
    });
}

void ExpensesBO::webServiceCallForGetExpenseDistributionWithGroupIDWithCompletionBlock(const std::string& expenseId,
                                                                                      const std::string& groupId,
                                                                                      WebserviceCallback block) {
    // The answer fills this object's rows whatever expense id was asked for, so call it on the
    // expense the id belongs to, with its details already read.
    send(kDistributionTag, std::move(block), [&](ExpensesServiceAccess& access, auto done) {
        access.getAllExpensesDistributionListWithGroupIdWithUrlCompletionBlock(
            expenseId, groupId, Utils::getP2PBaseURL() + "SplitBillExpense/fetchAllExpenseDistribution", std::move(done));
    });
}

void ExpensesBO::webserviceResponceParseWithServicetag(const std::optional<plat::Json>& reply, int64_t tag) {
    // A local copy keeps the running callback alive if it stores a new one for a follow-up
    // request. Code 0 with an empty value reports success.
    auto block = blockWebserviceCallback;
    switch (tag) {
        case kAddTag:
        case kEditTag:
            if (block) block(std::any(), 0, tag);
            if (objExpensesServiceAccess) objExpensesServiceAccess->removeConnection();
            break;
        case kRemoveTag:
            if (objExpensesServiceAccess) objExpensesServiceAccess->removeConnection();
            if (block) block(std::any(), 0, tag);
            break;
        case kDistributionTag:
            if (block) block(std::any(), 0, tag);
            // A missing reply is treated as an empty object, which leaves all participants
            // inactive.
            getExpenseDistribution(reply.value_or(plat::Json::object()));
            if (objExpensesServiceAccess) objExpensesServiceAccess->removeConnection();
            break;
        default:
            break;
    }
}

}  // namespace tovan
