#pragma once
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "service/world/BankIdCounts.h"
#include "service/world/Proofs.h"

namespace tovan::service {

// The steps a BankID page is opened for (the order of the page's texts).
enum class BankIdStep { Reactivation, ForgottenPin, AccountChange, LimitRaise, StepUp };

// The BankID pages the service opened and the approvals completed on them. A page is opened
// for one step of one person under one token (a token holds one page at a time; a new one
// replaces the earlier) with a one-time code sent to the person; once she completes it, the
// page is her approval, which serves its step once. Pages are found by id and by token, and let
// go by the time they end, without a walk over all of them. Not thread-safe: the operator
// world's lock guards it. Times are plat::Clock's, passed in.
class BankIdPages {
public:
    struct Page {
        std::string token;
        std::string number;
        BankIdStep step = BankIdStep::StepUp;
        double until = 0;  // the page, and from its approval the approval, lasts until then
        bool approved = false;
        std::string code;  // the one-time code sent to the person with the page; empty when none was
        double codeUntil = 0;  // the code is answered only until then, whatever keeps its token alive
        ProofAsker asker;      // whose answers these are
        std::string channel;   // the phone (its channel's id) of the token it was opened under
        size_t answers = 0;    // answers taken (BankIdCounts::kAnswersPerPage at most)
        // Opened without a code: the cap met, and from when a page may get one again.
        BankIdCounts::PageVerdict capped;
        // When its phone (its token, or its channel) was last sent a code for the number by a
        // page still open as this one opened, this one's included; 0 when no such code is known.
        double codeSentAt = 0;
    };

    // A new page (its id random) lasting `seconds`, and its code as long; the token's earlier
    // page goes, and so does every page past its time.
    std::string open(const std::string& token, const std::string& number, BankIdStep step, const std::string& code,
                     const ProofAsker& asker, const std::string& channel, double now, double seconds,
                     BankIdCounts::PageVerdict capped = {});
    // The page of that id the person may still answer (opened, not approved, its code in time);
    // null otherwise.
    Page* openPage(const std::string& id, double now);
    // The page goes: its code can no longer be answered.
    void close(const std::string& id) { erase(id); }
    // The page becomes its person's approval, lasting `seconds` from now.
    void approve(const std::string& id, double now, double seconds);
    // The approval of the person under the token, whatever its step; null when none waits.
    const Page* approval(const std::string& token, const std::string& number, double now) const;
    // Takes the approval of the person under the token when it was made for one of the steps.
    bool take(const std::string& token, const std::string& number, std::initializer_list<BankIdStep> steps, double now);
    // Takes an approval of the person for the step made on the phone (its channel's id), under
    // whichever of its tokens (a phone asks for a new token before each login).
    bool takeOnPhone(const std::string& number, const std::string& channel, BankIdStep step, double now);

    // The person's pages still open for the asker (ProofAsker::key): their codes can no longer
    // be answered.
    void voidOpenPages(const std::string& number, const std::string& askerKey);

    size_t size() const { return pages_.size(); }

private:
    void erase(std::string id);  // a copy: the id may live in an index it erases
    void dropEnded(double now);

    std::map<std::string, Page> pages_;                   // by id
    std::map<std::string, std::string> byToken_;           // token -> its page's id
    std::set<std::pair<double, std::string>> byEnd_;       // (until, id)
    std::set<std::pair<std::string, std::string>> byNumber_;  // (number, id)
};

}  // namespace tovan::service
