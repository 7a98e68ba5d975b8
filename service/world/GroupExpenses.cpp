// The expenses of the service's groups: the shares, the burden tally and the settlement.
#include <algorithm>
#include <bit>
#include <cctype>

#include "platform/base/LooseValue.h"
#include "service/world/GroupLedger.h"
#include "service/world/detail/Amounts.h"

namespace tovan::service {

using detail::kronerText;

namespace {

// Digits stop counting past a billion kroner: such a text reads as more than any payment.
constexpr int64_t kMaxOere = 100000000000;

enum Kind { kAdd, kEdit, kRemove };

// Øre of a decimal text: digits with at most two decimals, an optional "-" when allowed.
std::optional<int64_t> oereOf(const std::string& text, bool allowNegative) {
    // Reads as far as the characters fit, and the last test refuses whatever is left, so "12.5"
    // gives 1250 while "1,50" and "12 kr" give no value.
    size_t i = 0;
    bool negative = false;
    if (allowNegative && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    int64_t units = 0;
    size_t digits = 0;
    // The cap is applied at every digit, so units * 10 stays far inside int64_t however long the
    // text is.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits)
        units = std::min(units * 10 + (text[i] - '0'), kMaxOere);
    if (digits == 0) return std::nullopt;
    int64_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        size_t decimals = 0;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, ++decimals) {
            if (decimals == 2) return std::nullopt;
            fraction = fraction * 10 + (text[i] - '0');
        }
        if (decimals == 1) fraction *= 10;
    }
    if (i != text.size()) return std::nullopt;
    const int64_t oere = std::min(units * 100 + fraction, kMaxOere);
    return negative ? -oere : oere;
}

// The text of a JSON value sent as a text or a number; "" for anything else.
std::string valueText(const plat::Json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    if (it == object.end() || !(it->is_string() || it->is_number())) return {};
    return it->is_string() ? it->get<std::string>() : plat::loose::textOf(*it);
}

// Two ids give "3011#0.01$3013#0.01", one øre each, and an empty list gives "-1"; changeExpense
// reads the same form back, so the two must change together.
std::string burdenText(const std::vector<std::string>& burden) {
    if (burden.empty()) return "-1";
    std::string out;
    for (const auto& id : burden) out += (out.empty() ? "" : "$") + id + "#0.01";
    return out;
}

}  // namespace

// Turns balances in øre, positive for money to get back and negative for money owed, into payments
// that clear them. The ids of the transfers are left empty; refreshLocked numbers them once the
// settlement starts. The subset table has 2^n entries with up to n steps each, so its size is
// bounded by kMaxMembers.
std::vector<GroupLedger::Transfer> GroupLedger::fewestTransfers(
    const std::vector<std::pair<std::string, int64_t>>& balances) {
    std::vector<std::pair<std::string, int64_t>> open;
    for (const auto& b : balances)
        if (b.second != 0) open.push_back(b);
    const size_t n = open.size();
    // A set of people whose balances net to zero settles among themselves in one transfer
    // fewer than there are of them, and no fewer: n people need n minus the most such sets
    // they split into. Adding people one at a time, most[s] is the most times the subset s can
    // have passed through a zero sum on its way from empty; following the best choices back
    // from everybody cuts them into that many sets.
    std::vector<size_t> setOf(n, 0);
    // Above kMaxMembers everybody stays in set 0: the payments below still clear balances that net
    // to zero, but perhaps with more transfers than needed.
    if (n > 0 && n <= kMaxMembers) {
        const size_t everybody = (size_t{1} << n) - 1;
        std::vector<int64_t> sum(everybody + 1, 0);
        std::vector<uint8_t> most(everybody + 1, 0);
        for (size_t s = 1; s <= everybody; ++s) {
            // Bit i of s stands for open[i]. low is the lowest set bit, and s without it is a
            // smaller number, so its sum is already there: for s = 6, sum[6] = sum[4] + open[1].
            const size_t low = s & (~s + 1);
            sum[s] = sum[s ^ low] + open[static_cast<size_t>(std::countr_zero(s))].second;
            uint8_t best = 0;
            // Tries each person in s as the last one added; the subset without that person is a
            // smaller number and already worked out.
            for (size_t rest = s; rest; rest &= rest - 1) best = std::max(best, most[s ^ (rest & (~rest + 1))]);
            // With balances +5, -5, +3, -3 the pair in bits 0 and 1 gives most[3] = 1, adding the
            // third person keeps most[7] = 1, and most[15] = 2, so two transfers are enough
            // instead of three.
            most[s] = static_cast<uint8_t>(best + (sum[s] == 0 ? 1 : 0));
        }
        size_t current = 0;
        for (size_t s = everybody; s;) {
            // The count the subset had before its last person joined. Some person in s gives it,
            // because most[s] was built from such a subset, so the search for i ends within s.
            const uint8_t wanted = static_cast<uint8_t>(most[s] - (sum[s] == 0 ? 1 : 0));
            size_t i = 0;
            while (!((s >> i) & 1) || most[s ^ (size_t{1} << i)] != wanted) ++i;
            setOf[i] = current;
            s ^= size_t{1} << i;
            // The people left in s net to zero, so those removed since the last cut form a set of
            // their own. In the example above, persons 0 and 1 get set 0 and then persons 2 and 3
            // get set 1.
            if (sum[s] == 0) ++current;
        }
    }
    // Within each set, the largest debt goes to the largest claim until both are met; each
    // step meets at least one of them and the last meets two. (Balances that did not add up to
    // zero would leave what cannot be met owed.)
    std::vector<Transfer> out;
    for (;;) {
        size_t debtor = n, creditor = n;
        for (size_t i = 0; i < n; ++i) {
            if (open[i].second >= 0 || (debtor != n && open[i].second >= open[debtor].second)) continue;
            size_t claim = n;
            for (size_t j = 0; j < n; ++j)
                if (setOf[j] == setOf[i] && open[j].second > 0 && (claim == n || open[j].second > open[claim].second))
                    claim = j;
            // A debtor counts only if somebody in the same set still has a claim, so the loop ends
            // when no debt can be met.
            if (claim != n) debtor = i, creditor = claim;
        }
        if (debtor == n) break;
        // With -70, -30 and +100 the first step pays 70 and the second 30; taking the smaller of
        // the two amounts keeps either balance from crossing zero.
        const int64_t amount = std::min(-open[debtor].second, open[creditor].second);
        out.push_back({"", open[debtor].first, open[creditor].first, amount});
        open[debtor].second += amount;
        open[creditor].second -= amount;
    }
    return out;
}

// Works out each balance as what was paid minus the person's own shares, and caches the transfers
// in group.worked beside the balances they came from. The cache is written even through a const
// group, so the caller must hold mutex_ for reading too.
std::vector<GroupLedger::Transfer> GroupLedger::transfersLocked(const Group& group) {
    // Everybody an expense names counts, so that the balances always add up to zero.
    std::vector<std::pair<std::string, int64_t>> balance;
    for (const auto& p : group.participants) balance.emplace_back(p.participantId, 0);
    // The reference is good only until the next call, which may add an entry and move the vector.
    auto at = [&](const std::string& id) -> int64_t& {
        for (auto& [pid, value] : balance)
            if (pid == id) return value;
        return balance.emplace_back(id, 0).second;
    };
    for (const auto& e : group.expenses) {
        at(e.payerId) += e.oere;
        for (const auto& s : e.shares) at(s.participantId) -= s.oere;
    }
    // The subset search is costly, so it is repeated only when a balance, a person or their order
    // differs from the cached list.
    if (!group.worked || group.worked->balances != balance) {
        std::vector<Transfer> transfers = fewestTransfers(balance);
        group.worked = Group::Worked{std::move(balance), std::move(transfers)};
    }
    return group.worked->transfers;
}

// Tells whether a participant still has money at stake. Before the settlement any expense they
// paid or share in counts, even a share of 0 øre; afterwards only the rows do, and without a
// rowSettled callback none of those is taken as paid.
bool GroupLedger::holdsShareLocked(const Group& group, const std::string& participantId, const RowSettled& rowSettled) {
    if (group.settlementStarted) {
        // A row with a forgotten member is owed no more: nobody can pay it.
        auto forgotten = [&](const std::string& id) {
            return std::any_of(group.participants.begin(), group.participants.end(),
                               [&](const Participant& p) { return p.participantId == id && p.forgotten; });
        };
        return std::any_of(group.settlement.begin(), group.settlement.end(), [&](const Transfer& t) {
            return (t.fromId == participantId || t.toId == participantId) && !forgotten(t.fromId) &&
                   !forgotten(t.toId) && !(rowSettled && rowSettled(t.settlementId));
        });
    }
    return std::any_of(group.expenses.begin(), group.expenses.end(), [&](const Expense& e) {
        return e.payerId == participantId || std::any_of(e.shares.begin(), e.shares.end(), [&](const Share& s) {
                   return s.participantId == participantId;
               });
    });
}

// To be called with mutex_ held after a change to the expenses or to hasSettled. It recounts how
// many expenses each participant paid, and once everybody is done it fixes the transfers;
// settlementStarted keeps a later call from working them out and numbering them again.
void GroupLedger::refreshLocked(Group& group) {
    for (auto& p : group.participants) {
        p.expenseCount = std::count_if(group.expenses.begin(), group.expenses.end(),
                                       [&](const Expense& e) { return e.payerId == p.participantId; });
    }
    // all_of is true for an empty list, so without the first test a group with no participants
    // would start its settlement.
    const bool allDone = !group.participants.empty() &&
                         std::all_of(group.participants.begin(), group.participants.end(),
                                     [](const Participant& p) { return p.hasSettled; });
    if (!group.settlementStarted && allDone) {
        group.settlementStarted = true;
        group.settlement = transfersLocked(group);
        for (auto& t : group.settlement) t.settlementId = std::to_string(nextSettlement_++);
    }
}

void GroupLedger::addDemoExpenses() {
    std::lock_guard lock(mutex_);
    // Nothing is checked here, unlike in changeExpense: the split must add up to oere, and burden
    // must name those who carry an extra øre, since the tally grows by one for each.
    auto add = [this](Group& g, const std::string& payer, const std::string& name, int64_t oere,
                      const std::vector<std::pair<std::string, int64_t>>& split, std::vector<std::string> burden) {
        std::vector<Share> shares;
        for (const auto& [id, oere] : split) shares.push_back({id, oere, std::to_string(nextMapping_++)});
        for (const auto& id : burden) g.burden[id] += 1;
        g.expenses.push_back({std::to_string(nextExpense_++), payer, name, oere, 100, std::move(shares), std::move(burden)});
    };
    if (Group* cabin = findLocked("301")) {
        add(*cabin, "3012", "Ved", 30000, {{"3011", 7500}, {"3012", 7500}, {"3013", 7500}, {"3014", 7500}}, {});
        // 10000 over three is 3333 with 1 left, which 3011 carries. After both expenses 3012 has
        // 19167 to get back, while 3011 owes 10834, 3014 owes 7500 and 3013 owes 833.
        add(*cabin, "3013", "Mat", 10000, {{"3011", 3334}, {"3012", 3333}, {"3013", 3333}}, {"3011"});
        refreshLocked(*cabin);
    }
    if (Group* dinner = findLocked("302")) {
        add(*dinner, "3021", "Middag", 90000, {{"3021", 30000}, {"3022", 30000}, {"3023", 30000}}, {});
        add(*dinner, "3023", "Vin", 15000, {{"3021", 5000}, {"3022", 5000}, {"3023", 5000}}, {});
        // With everybody done, refreshLocked starts this group's settlement: 3022 owes 3021 35000
        // and 3023 owes 3021 20000.
        for (auto& p : dinner->participants) p.hasSettled = true;
        refreshLocked(*dinner);
    }
}

GroupLedger::Answer GroupLedger::addExpense(const std::string& me, const plat::Json& body) {
    return changeExpense(me, body, kAdd);
}

GroupLedger::Answer GroupLedger::editExpense(const std::string& me, const plat::Json& body) {
    return changeExpense(me, body, kEdit);
}

GroupLedger::Answer GroupLedger::removeExpense(const std::string& me, const plat::Json& body) {
    return changeExpense(me, body, kRemove);
}

// Checks the whole request before the first write, so a refusal leaves the expenses, the tally and
// the id counters as they were. Then the tally, the expense and the participants' expense counts
// change under the one lock.
GroupLedger::Answer GroupLedger::changeExpense(const std::string& me, const plat::Json& body, int kind) {
    if (!body.is_object()) return {kBadRequest};
    std::lock_guard lock(mutex_);
    Group* g = findLocked(valueText(body, "groupId"));
    if (!g) return {kNoSuchGroup};
    const Participant* caller = memberLocked(*g, me);
    if (!caller) return {kNotMember};
    const bool allDone = std::all_of(g->participants.begin(), g->participants.end(),
                                     [](const Participant& p) { return p.hasSettled; });
    if (g->settlementStarted || allDone) return {kSettlementStarted};
    auto participant = [&](const std::string& id) -> const Participant* {
        for (const auto& p : g->participants)
            if (!id.empty() && p.participantId == id) return &p;
        return nullptr;
    };

    // The expense changed or removed, and whether the caller may touch it: its payer while
    // not done, or the admin.
    Expense* existing = nullptr;
    if (kind != kAdd) {
        std::string id;
        // A removal must list exactly one expense; any other shape leaves id empty and ends in
        // kNoSuchExpense.
        if (kind == kEdit) {
            id = valueText(body, "p2pGroupExpenseId");
        } else if (body.contains("removeExpensesList") && body["removeExpensesList"].is_array() &&
                   body["removeExpensesList"].size() == 1 &&
                   (body["removeExpensesList"][0].is_string() || body["removeExpensesList"][0].is_number())) {
            id = plat::loose::textOf(body["removeExpensesList"][0]);
        }
        for (auto& e : g->expenses)
            if (!id.empty() && e.expenseId == id) existing = &e;
        if (!existing) return {kNoSuchExpense};
        const Participant* payer = participant(existing->payerId);
        const bool own = payer && payer == caller && !payer->hasSettled;
        if (!own && !caller->isAdmin) return {kNotAllowed};
    }

    std::vector<Share> shares;
    std::vector<std::string> burden;
    int64_t total = 0;
    int64_t mode = 0;
    std::string payerId;
    if (kind != kRemove) {
        payerId = valueText(body, "splitBillParticipantId");
        const Participant* payer = participant(payerId);
        if (!payer) return {kBadRequest};
        if (kind == kAdd) {
            if (caller->hasSettled && !caller->isAdmin) return {kNotAllowed};
            if (payer != caller && !caller->isAdmin) return {kNotAllowed};
        } else if (payerId != existing->payerId && !caller->isAdmin) {
            return {kNotAllowed};
        }
        // Nobody who has declared done gets a new expense to pay.
        if (payer->hasSettled && (kind == kAdd || payerId != existing->payerId)) return {kNotAllowed};

        const auto amount = oereOf(valueText(body, "expenseAmount"), false);
        if (!amount || *amount <= 0) return {kBadRequest};
        if (*amount > detail::kMaxPaymentOre) return {kAboveCeiling};
        total = *amount;
        // In mode 100 the shares must be an equal split; in the other two any split that adds up
        // to the total will do.
        mode = plat::loose::integerValue(valueText(body, "distributionMode"));
        if (mode != 100 && mode != 200 && mode != 300) return {kBadRequest};

        const auto rows = body.find("splitBillExpenseUserMappingViewDTOLst");
        if (rows == body.end() || !rows->is_array()) return {kBadRequest};
        int64_t sum = 0;
        for (const auto& row : *rows) {
            if (!row.is_object()) return {kBadRequest};
            if (valueText(row, "isActive") != "true") continue;
            const std::string id = valueText(row, "splitBillParticipantId");
            if (!participant(id)) return {kBadRequest};
            if (std::any_of(shares.begin(), shares.end(), [&](const Share& s) { return s.participantId == id; }))
                return {kBadRequest};
            const auto share = oereOf(valueText(row, "amount"), false);
            if (!share) return {kBadRequest};
            sum += *share;
            std::string mapping;
            // A participant who already had a share keeps its mapping id; a blank one is filled
            // with a new number only after all checks.
            if (existing) {
                for (const auto& s : existing->shares)
                    if (s.participantId == id) mapping = s.mappingId;
            }
            shares.push_back({id, *share, mapping});
        }
        if (shares.empty() || sum != total) return {kOutOfBalance};

        // An equal split: every share the total divided down to the øre, and the k leftover
        // øre on exactly k shares, which the burden string names.
        if (mode == 100) {
            // shares is not empty here, so n is at least 1. For 10000 over three, base is 3333 and
            // the remainder 1: 3334, 3333, 3333 passes with one name in burden. For 2 øre over
            // three, base is 0 and two shares of 1 beside one of 0 pass.
            const auto n = static_cast<int64_t>(shares.size());
            const int64_t base = total / n;
            for (const auto& s : shares) {
                if (s.oere == base + 1) burden.push_back(s.participantId);
                else if (s.oere != base) return {kOutOfBalance};
            }
            if (static_cast<int64_t>(burden.size()) != total % n) return {kOutOfBalance};
        }
        std::vector<std::string> named;
        const std::string text = valueText(body, "burden");
        if (!text.empty() && text != "-1") {
            size_t start = 0;
            for (;;) {
                const size_t end = text.find('$', start);
                const std::string entry = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
                const size_t hash = entry.find('#');
                // An entry without "#0.01" is refused, which also catches the empty one after a
                // trailing "$".
                if (hash == std::string::npos || entry.substr(hash + 1) != "0.01") return {kOutOfBalance};
                named.push_back(entry.substr(0, hash));
                if (end == std::string::npos) break;
                start = end + 1;
            }
        }
        auto sorted = [](std::vector<std::string> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        // Order does not matter but repeats do, since lists are compared, not sets. In modes 200
        // and 300 burden is empty, so the text must name nobody.
        if (sorted(named) != sorted(burden)) return {kOutOfBalance};
    }

    // Nobody may come to owe, or be owed, more than one payment carries: the settlement row
    // could never be paid, and the group never deleted.
    if (kind != kRemove) {
        std::map<std::string, int64_t> balance;
        for (const auto& e : g->expenses) {
            // The old form of an edited expense is left out and the new one is added after the
            // loop, so it counts once.
            if (&e == existing) continue;
            balance[e.payerId] += e.oere;
            for (const auto& s : e.shares) balance[s.participantId] -= s.oere;
        }
        balance[payerId] += total;
        for (const auto& s : shares) balance[s.participantId] -= s.oere;
        for (const auto& [id, oere] : balance)
            if (oere > detail::kMaxPaymentOre || oere < -detail::kMaxPaymentOre) return {kAboveCeiling};
    }

    // The corrections must move the tally by exactly the change of this expense's burden.
    std::map<std::string, int64_t> expected;
    // Counted in øre per person. Moving the extra øre from 3011 to 3013 expects +1 for 3013 and -1
    // for 3011; somebody named both before and after comes to 0. A removal has no new burden, so
    // each old name expects -1.
    for (const auto& id : burden) expected[id] += 1;
    if (existing)
        for (const auto& id : existing->burden) expected[id] -= 1;
    std::map<std::string, int64_t> sent;
    // A missing list means no corrections, which passes only when the burden does not change.
    if (auto list = body.find("splitBillGroupBurdenViewDTOLst"); list != body.end()) {
        if (!list->is_array()) return {kBadRequest};
        for (const auto& row : *list) {
            const std::string id = valueText(row, "participantID");
            const auto amount = oereOf(valueText(row, "amount"), true);
            if (id.empty() || !amount) return {kBadRequest};
            sent[id] += *amount;
        }
    }
    auto nonZero = [](std::map<std::string, int64_t> m) {
        std::erase_if(m, [](const auto& entry) { return entry.second == 0; });
        return m;
    };
    if (nonZero(sent) != nonZero(expected)) return {kOutOfBalance};
    for (const auto& [id, change] : sent) g->burden[id] += change;

    plat::Json answer = plat::Json::object();
    if (kind == kRemove) {
        // existing points into the vector, so its distance from data() is the index; after the
        // erase it must not be used.
        g->expenses.erase(g->expenses.begin() + (existing - g->expenses.data()));
    } else {
        for (auto& s : shares)
            if (s.mappingId.empty()) s.mappingId = std::to_string(nextMapping_++);
        // An edit keeps its expense id and its place in the list, and only a new expense takes a
        // number. shares and burden are moved away here.
        Expense e{existing ? existing->expenseId : std::to_string(nextExpense_++), payerId,
                  valueText(body, "expenseName"), total, mode, std::move(shares), std::move(burden)};
        answer["expenseId"] = e.expenseId;
        if (existing) *existing = std::move(e);
        else g->expenses.push_back(std::move(e));
    }
    // Only the expense counts can change: not everybody was done at the check above, and
    // hasSettled has not been touched since.
    refreshLocked(*g);
    return {9000, answer};
}

GroupLedger::Answer GroupLedger::expenseDistribution(const std::string& me, const std::string& groupId,
                                                     const std::string& expenseId) const {
    std::lock_guard lock(mutex_);
    const Group* g = findLocked(groupId);
    if (!g) return {kNoSuchGroup};
    if (!memberLocked(*g, me)) return {kNotMember};
    auto e = std::find_if(g->expenses.begin(), g->expenses.end(), [&](const Expense& x) { return x.expenseId == expenseId; });
    if (e == g->expenses.end()) return {kNoSuchExpense};
    plat::Json rows = plat::Json::array();
    for (const auto& s : e->shares) {
        rows.push_back({{"splitBillParticipantId", s.participantId},
                        {"amount", kronerText(s.oere)},
                        {"isActive", "Y"},
                        {"p2pGrpExpnsUserMappingId", s.mappingId}});
    }
    // This is the group's whole tally, not the burden of this one expense; a participant without
    // an entry shows 0.
    plat::Json burden = plat::Json::array();
    for (const auto& p : g->participants) {
        auto it = g->burden.find(p.participantId);
        burden.push_back({{"participantID", p.participantId},
                          {"groupID", g->groupId},
                          {"amount", kronerText(it == g->burden.end() ? 0 : it->second)}});
    }
    return {9000, {{"splitBillExpenseUserMappingViewDTOLst", rows}, {"splitBillGroupBurdenViewDTOLst", burden}}};
}

GroupLedger::Answer GroupLedger::expensesOf(const std::string& me, const std::string& groupId,
                                            const std::string& participantId) const {
    std::lock_guard lock(mutex_);
    const Group* g = findLocked(groupId);
    if (!g) return {kNoSuchGroup};
    if (!memberLocked(*g, me)) return {kNotMember};
    if (std::none_of(g->participants.begin(), g->participants.end(),
                     [&](const Participant& p) { return p.participantId == participantId; }))
        return {kBadRequest};
    plat::Json list = plat::Json::array();
    int64_t totalShare = 0;
    for (const auto& e : g->expenses) {
        auto share = std::find_if(e.shares.begin(), e.shares.end(),
                                  [&](const Share& s) { return s.participantId == participantId; });
        // Listed when the participant paid or has a share; a payer without a share is shown with
        // 0. The total adds up these shares, not what the participant paid.
        if (e.payerId != participantId && share == e.shares.end()) continue;
        const int64_t mine = share == e.shares.end() ? 0 : share->oere;
        totalShare += mine;
        // Each name in burden stands for one øre, so their number is the amount the equal split
        // left over.
        const int64_t leftover = e.mode == 100 ? static_cast<int64_t>(e.burden.size()) : 0;
        list.push_back({{"expenseId", e.expenseId},
                        {"expenseName", e.name},
                        {"expenseAmount", kronerText(e.oere)},
                        {"distributionMode", std::to_string(e.mode)},
                        {"amount", kronerText(mine)},
                        {"expenseOwner", e.payerId},
                        {"expensePartner", participantId},
                        {"burden", burdenText(e.burden)},
                        {"burdenAmount", leftover ? kronerText(leftover) : "0"},
                        {"burdenParticipantID", ""}});
    }
    return {9000, {{"splitBillExpenseCustomViewDTOLst", list}, {"totalAmount", kronerText(totalShare)}}};
}

GroupLedger::Answer GroupLedger::groupBurden(const std::string& me, const std::string& groupId) const {
    std::lock_guard lock(mutex_);
    const Group* g = findLocked(groupId);
    if (!g) return {kNoSuchGroup};
    if (!memberLocked(*g, me)) return {kNotMember};
    plat::Json list = plat::Json::array();
    // Goes by the participants and not by the tally, so those who never carried an extra øre are
    // listed too, with 0.
    for (const auto& p : g->participants) {
        auto it = g->burden.find(p.participantId);
        list.push_back({{"participantID", p.participantId},
                        {"groupID", g->groupId},
                        {"amount", kronerText(it == g->burden.end() ? 0 : it->second)}});
    }
    return {9000, {{"splitBillGroupBurdenViewDTOLst", list}}};
}

GroupLedger::Answer GroupLedger::settlementList(const std::string& me, const std::string& groupId,
                                                const TransferLookup& lookup) const {
    std::lock_guard lock(mutex_);
    const Group* g = findLocked(groupId);
    if (!g) return {kNoSuchGroup};
    if (!memberLocked(*g, me)) return {kNotMember};
    // Before the start the rows show what would be owed now, without ids.
    const std::vector<Transfer> rows = g->settlementStarted ? g->settlement : transfersLocked(*g);
    plat::Json list = plat::Json::array();
    for (const auto& t : rows) {
        // Preview rows have no id to look up and keep an empty state. lookup runs while mutex_ is
        // held, so it must not call methods here that take it.
        const TransferState state = t.settlementId.empty() || !lookup ? TransferState{} : lookup(t.settlementId);
        list.push_back({{"expenseSettlementId", t.settlementId},
                        {"requestTransactionId", state.requestId},
                        {"p2pTransactionId", state.sendId},
                        {"expenseRequestId", ""},
                        {"splitBillParticipantFrom", t.fromId},
                        {"splitBillParticipantTo", t.toId},
                        {"splitBillGroupId", g->groupId},
                        {"amount", kronerText(t.oere)},
                        {"status", state.status ? std::to_string(state.status) : std::string()}});
    }
    return {9000, {{"splitBillExpenseSettlementDTOList", list}}};
}

// Finds a row by its id for somebody in its group. A number that is not a member gets the same
// empty result as an unknown id, and groups whose settlement has not started are passed over.
std::optional<GroupLedger::SettlementRow> GroupLedger::settlementRow(const std::string& settlementId,
                                                                    const std::string& mobileNumber) const {
    std::lock_guard lock(mutex_);
    if (settlementId.empty()) return std::nullopt;
    for (const auto& g : groups_) {
        if (!g.settlementStarted || !memberLocked(g, mobileNumber)) continue;
        auto numberOf = [&](const std::string& id) {
            for (const auto& p : g.participants)
                if (p.participantId == id) return p.person.mobileNumber;
            return std::string();
        };
        for (const auto& t : g.settlement) {
            if (t.settlementId != settlementId) continue;
            SettlementRow row{t.settlementId, g.groupId, numberOf(t.fromId), numberOf(t.toId), "", t.oere};
            // adminNumber stays empty when no participant is admin; with several, the last in the
            // list is taken.
            for (const auto& p : g.participants)
                if (p.isAdmin) row.adminNumber = p.person.mobileNumber;
            return row;
        }
    }
    return std::nullopt;
}

}  // namespace tovan::service
