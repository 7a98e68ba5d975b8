/*
 * Keeps wrong answers and opened pages in two maps, and in ends_ the moment up to which each entry
 * still matters. The methods that change or measure the counts first let dropEnded remove what has
 * ended by now; after a change, place moves the entry to its new moment, so ends_ and the maps
 * stay in step. refusal only reads, so it checks the times itself, and countWrong relies on it
 * having been asked first. Times are appended as they come, so the lists stay oldest first only
 * while now does not go back.
 */
#include "service/world/BankIdCounts.h"

#include <algorithm>
#include <iterator>

#include "service/world/detail/TimeWindows.h"

namespace tovan::service {

namespace {

using Kind = ProofAsker::Kind;

using detail::countAfter;
using detail::dropUntil;

double lastOf(const std::vector<double>& times) { return times.empty() ? 0 : times.back(); }

constexpr char kPagesMark = '#';

}  // namespace

std::string BankIdCounts::keyOf(const std::string& number, const std::string& identityNumber,
                                const ProofAsker& asker) {
    // The strangers share one count; her phones' keys are "" (registered) or "phone:...".
    return number + '/' + identityNumber + '/' + (asker.kind == Kind::OtherPhone ? std::string("*") : asker.key());
}

double BankIdCounts::bindsUntil(const Counts& c) {
    double until = c.frozenUntil;
    if (!c.wrongOfDay.empty()) until = std::max(until, c.wrongOfDay.back() + Proofs::kDaySeconds);
    if (c.wrong > 0) {
        // The strangers' count starts again only after its quiet window; a phone's wrong answers
        // in a row count towards a freeze for a day.
        until = std::max(until, c.strangers ? std::max(c.lastWrong, c.frozenUntil) + Proofs::kQuietSeconds
                                            : c.lastWrong + Proofs::kDaySeconds);
    }
    return until;
}

// The phones' own times need no term here: mayOpenPage puts each of them in p.all at the same
// moment, so the newest page covers them.
double BankIdCounts::bindsUntil(const Pages& p) {
    return std::max({p.codesUntil, lastOf(p.all) + Proofs::kDaySeconds, p.strangers.bindsUntil()});
}

void BankIdCounts::dropEnded(double now) {
    while (!ends_.empty() && ends_.begin()->first <= now) {
        // Copied because erasing the node destroys the string, which is still needed to find the
        // map entry.
        const std::string key = ends_.begin()->second;
        ends_.erase(ends_.begin());
        if (!key.empty() && key[0] == kPagesMark) pages_.erase(key.substr(1));
        else counts_.erase(key);
    }
}

void BankIdCounts::place(const std::string& key, Counts& c) {
    // The old pair is found by its old value, so it has to go before bindsUntil changes; a pair
    // left behind would later drop a live entry. For a new entry there is no pair and erase does
    // nothing.
    ends_.erase({c.bindsUntil, key});
    c.bindsUntil = bindsUntil(c);
    ends_.insert({c.bindsUntil, key});
}

void BankIdCounts::place(const std::string& number, Pages& p) {
    const std::string key = kPagesMark + number;
    ends_.erase({p.bindsUntil, key});
    p.bindsUntil = bindsUntil(p);
    ends_.insert({p.bindsUntil, key});
}

BankIdCounts::PageVerdict BankIdCounts::mayOpenPage(const std::string& number, const ProofAsker& asker,
                                                    const std::string& client, double now, double codeUntil) {
    dropEnded(now);
    Pages& p = pages_[number];
    const double dayAgo = now - Proofs::kDaySeconds, hourAgo = now - Proofs::kCodeWindowSeconds;
    dropUntil(p.all, dayAgo);
    p.strangers.drop(now);
    for (auto phone = p.phones.begin(); phone != p.phones.end();) {
        dropUntil(phone->second, dayAgo);
        phone = phone->second.empty() ? p.phones.erase(phone) : std::next(phone);
    }
    PageVerdict verdict;
    // The number's caps first: while one is met, the asker's own share is not touched.
    const size_t hour = countAfter(p.all, hourAgo);
    // Counts back from the newest: with 20 times kept and 15 of them within the hour, index 5 is
    // the oldest of those, and a place comes free when it leaves the window.
    if (hour >= kNumberPagesPerHour) verdict.meet(Cap::Number, p.all[p.all.size() - hour] + Proofs::kCodeWindowSeconds);
    if (p.all.size() >= kNumberPagesPerDay) verdict.meet(Cap::Number, p.all.front() + Proofs::kDaySeconds);
    if (asker.kind == Kind::OtherPhone) {
        double until = 0;
        if (verdict.sent()) {
            // admit takes a place in the share, so it is asked only when the number's caps let the
            // page through; no later test can then refuse the page.
            if (!p.strangers.admit(client, now, &until)) verdict.meet(Cap::Strangers, until);
        } else if ((until = p.strangers.nextAdmit(client, verdict.retryAt)) > verdict.retryAt) {
            // Once the number's caps lift (they only lift), the strangers' share may still hold
            // the address: the page gets its code when both let it.
            verdict.meet(Cap::Strangers, until);
        }
    } else {
        auto own = p.phones.find(asker.key());
        const size_t ownHour = own != p.phones.end() ? countAfter(own->second, hourAgo) : 0;
        if (ownHour >= kPagesPerHour)
            verdict.meet(Cap::Phone, own->second[own->second.size() - ownHour] + Proofs::kCodeWindowSeconds);
        else if (verdict.sent())
            p.phones[asker.key()].push_back(now);
    }
    if (verdict.sent()) {
        p.all.push_back(now);
        p.codesUntil = std::max(p.codesUntil, codeUntil);
    }
    // Also after a refusal, because pages_[number] may have just made the entry, and without its
    // pair in ends_ it would not be dropped.
    place(number, p);
    return verdict;
}

BankIdCounts::Refusal BankIdCounts::refusal(const std::string& number, const std::string& identityNumber,
                                            const ProofAsker& asker, double now) const {
    auto it = counts_.find(keyOf(number, identityNumber, asker));
    if (it == counts_.end()) return Refusal::None;
    const Counts& c = it->second;
    if (now < c.frozenUntil) return Refusal::Frozen;
    if (countAfter(c.wrongOfDay, now - Proofs::kDaySeconds) >= kWrongAnswersPerDay) return Refusal::Spent;
    return Refusal::None;
}

bool BankIdCounts::countWrong(const std::string& number, const std::string& identityNumber, const ProofAsker& asker,
                              double now, double freezeSeconds) {
    dropEnded(now);
    const std::string key = keyOf(number, identityNumber, asker);
    Counts& c = counts_[key];
    // Set before place, whose bindsUntil picks the quiet window or the day by it.
    c.strangers = asker.kind == Kind::OtherPhone;
    // An answer is judged only below the day's bound, so the day holds no more than it.
    dropUntil(c.wrongOfDay, now - Proofs::kDaySeconds);
    c.wrongOfDay.push_back(now);
    // Her own phones' wrong answers in a row count towards a freeze within a day.
    if (!c.strangers && now >= c.lastWrong + Proofs::kDaySeconds) c.wrong = 0;
    const bool froze = c.countWrong(c.strangers, now, freezeSeconds);
    place(key, c);
    return froze;
}

void BankIdCounts::countRight(const std::string& number, const std::string& identityNumber, const ProofAsker& asker,
                              double now) {
    dropEnded(now);
    const std::string key = keyOf(number, identityNumber, asker);
    auto it = counts_.find(key);
    if (it == counts_.end()) return;
    // Only the run of wrong answers ends; the day's list and a running freeze stay, so a right
    // answer in between does not raise the day's bound. The entry may now end sooner, hence place.
    it->second.wrong = 0;
    place(key, it->second);
}

size_t BankIdCounts::counts(double now) {
    dropEnded(now);
    return counts_.size();
}

size_t BankIdCounts::numbers(double now) {
    dropEnded(now);
    return pages_.size();
}

size_t BankIdCounts::bytes(double now) {
    dropEnded(now);
    // A tree's node, about: its links and allocation beside the key and value.
    constexpr size_t kNode = 64;
    // Text of up to 15 characters is taken to lie inside the string object; beyond that its own
    // allocation is added, so a capacity of 30 adds 31 with the terminator.
    auto text = [](const std::string& s) { return sizeof(s) + (s.capacity() > 15 ? s.capacity() + 1 : 0); };
    auto times = [](const std::vector<double>& t) { return sizeof(t) + t.capacity() * sizeof(double); };
    size_t total = 0;
    for (const auto& [key, c] : counts_) total += kNode + text(key) + sizeof(c) + c.wrongOfDay.capacity() * sizeof(double);
    for (const auto& [number, p] : pages_) {
        total += kNode + text(number) + sizeof(p) + times(p.all) + p.strangers.bytes();
        for (const auto& [phone, t] : p.phones) total += kNode + text(phone) + times(t);
    }
    for (const auto& [until, key] : ends_) total += kNode + sizeof(until) + text(key);
    return total;
}

}  // namespace tovan::service
