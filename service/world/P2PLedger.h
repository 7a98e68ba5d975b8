#pragma once
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Types.h"

namespace tovan::service {

// The people the persons of the world can pay and what has passed between them: money sent,
// money requested and chat messages. Every registered person is one of its people, with a
// profile id and a name of their own, so each can be paid and named where others see them.
// Every entry is seen from both sides: "Sent" by its originator, "Received" by its
// counterpart. Thread-safe: routes run on the service's threads.
class P2PLedger {
public:
    struct Person {
        std::string profileId;  // "0": no profile yet, money sent waits for one
        std::string firstName;
        std::string lastName;
        std::string mobileNumber;
        std::string bankAccountNumber;
        bool isKLVAccount = false;  // the account is held at the operator's own bank
        std::string name() const { return lastName.empty() ? firstName : firstName + " " + lastName; }
    };
    // The card money was paid with, as the payer's profile held it then: its id, its number
    // masked as the service reports numbers ("4571XXXXXXXX1234") and its scheme ("VISA",
    // "MASTERCARD").
    struct Card {
        std::string id;
        std::string maskedNumber;
        std::string type;
    };
    struct Entry {
        std::string id;
        std::string type;  // "100" chat message, "200" money, "300" money request
        std::string from;  // originator's mobile number
        std::string to;    // counterpart's mobile number; for a request, who is asked to pay
        std::string amount;
        std::string fee;
        std::string message;
        // Money: 1 waits for the receiver, 3 completed. Requests: 5 pending, 6 paid, 7 rejected.
        std::string status;
        Card card;  // money: the card that paid
        // Money: the receiver's account it went into; empty while its receiver has no profile,
        // and in the demo history.
        std::string account;
        std::string settlementId;
        // A request made for a settlement row on another member's behalf: who gets the money
        // when it is paid. Empty: the one who asked.
        std::string payee;
        std::string timeStamp;        // "dd.MM.yyyy hh:mm:ss a"
        bool isBankIDRequired = false;  // received money held until the receiver confirms
        bool unread = false;            // the counterpart ("to") has not opened the conversation since
        std::time_t madeAt = 0;         // when it was made while the service runs; 0 in the demo history
    };

    // The demo people:
    //   Per Olsen       41234567  profile 2001
    //   Ingrid Hansen   92345678  profile 2002
    //   Lars Johansen   93456789  profile 2003
    //   Sofie Berg      45678901  no profile yet
    //   the demo user  91234567  profile 1000 (Kari Nordmann until setUser names another)
    // and one request from Per to the user waiting to be paid: "R1001", 120.00, "Kino".
    // Before that, the demo history (kDemoHistoryPeople people, numbers 487000nn and
    // 987000nn): a few exchanges with each, spread over the last eight days, some unread,
    // some requests still pending either way.
    explicit P2PLedger(std::string userNumber = "91234567");
    static constexpr int kDemoHistoryPeople = 30;
    static constexpr int64_t kFirstNewProfile = 3001;

    // The demo user (profile kUserProfileId): the entries of the user move with a new number,
    // and the user's name is the one others see (a world file may change both).
    static constexpr const char* kUserProfileId = "1000";
    void setUser(const std::string& firstName, const std::string& lastName, const std::string& mobileNumber);

    // Whether the profile id is one of the demo world's own, not one given to a person who
    // registered while the service runs.
    static bool isDemoProfile(const std::string& profileId);

    std::vector<Person> people() const;
    std::optional<Person> personByNumber(const std::string& mobileNumber) const;
    void addPerson(const Person& person);
    // A person who registered: one of the people with a new profile id, or with their own
    // name and a profile id from now on when the number was known without one. A person
    // already registered stays as they are. Answers the person as the ledger holds them.
    Person addRegisteredPerson(const std::string& firstName, const std::string& lastName,
                               const std::string& mobileNumber);

    // A deleted profile: the person leaves the people, and what passed between them and
    // others is kept only under an identity no number has (forgottenParty), for the others'
    // limits and the settlement rows it paid. No list, conversation, search, payment or request
    // finds it, nothing of it counts as unread, and a number registered anew starts with none
    // of it. Requests still waiting to or from the person end (status 9). Then those who keep
    // records of persons by number (whenForgotten) forget theirs. Nothing happens for a number
    // that is not a registered person.
    void forgetPerson(const std::string& mobileNumber);
    // Whether a party of an entry is a forgotten profile.
    static bool isForgotten(const std::string& party);
    // Called, outside the ledger's lock, with the number of each person forgotten. Set before
    // the service starts.
    void whenForgotten(std::function<void(const std::string& mobileNumber)> forget);

    // What a person may make now: 0, or the refusal of a payment ("200") or a money request
    // ("300") of that many øre from that number (the limits the operator answers). sendMoney and
    // requestMoney ask it under one lock with the making, so that two made at once cannot both
    // pass a limit. Set before the service starts; none set, everything may be made.
    using Allowance = std::function<int(const std::string& from, const std::string& type, int64_t ore)>;
    void setAllowance(Allowance allowance);
    int refusalOf(const std::string& from, const std::string& type, int64_t ore) const;

    // --- what the routes do; each answers the entry it made or changed, or none when the
    // call cannot be done (a sender who is no person with a profile, an unknown person or
    // request, a request that is no longer pending, a limit passed).
    // Money from one number to another; with a request id, that pending request (asked of the
    // sender, for exactly the amount sent: see payableRequest) becomes paid, and the money goes
    // to its payee and names its settlement row.
    // Money for a settlement row also ends the requests for it still waiting (status 6).
    // A receiver without profile gets status 1, anyone else 3. The entry keeps the card that
    // paid and, for a receiver with a profile, the account the money went into (the payee's
    // account, see payeeOf).
    std::optional<Entry> sendMoney(const std::string& from, const std::string& to, const std::string& amount,
                                   const std::string& fee, const std::string& message, const Card& card,
                                   const std::string& requestId, const std::string& settlementId,
                                   const std::string& account = {});
    // Who money from one number to another, paying the request of that id (or none), goes to:
    // the person the request names as its payee, else the receiver.
    std::string payeeOf(const std::string& to, const std::string& requestId) const;
    std::optional<Entry> requestMoney(const std::string& from, const std::string& to, const std::string& amount,
                                      const std::string& message, const std::string& settlementId,
                                      const std::string& payee = {});
    std::optional<Entry> sendMessage(const std::string& from, const std::string& to, const std::string& message);
    // Only the person asked may reject, and only once.
    std::optional<Entry> rejectRequest(const std::string& requestId, const std::string& by);
    // The request of that id asked of the number, in whatever state; none for an id the ledger
    // did not issue, an entry that is no request, or a request asked of someone else.
    std::optional<Entry> requestFor(const std::string& requestId, const std::string& askedNumber) const;
    // Whether money from one number to another, of the amount in øre, may pay the request: one
    // the ledger issued, asked of the payer by the receiver, still pending, and for exactly
    // that amount. Paid once: sendMoney checks the same under the lock that marks it paid.
    bool payableRequest(const std::string& requestId, const std::string& from, const std::string& to,
                        int64_t ore) const;
    std::optional<Entry> entry(const std::string& id) const;
    // The payments and requests made for a settlement row, oldest first.
    std::vector<Entry> entriesForSettlement(const std::string& settlementId) const;
    // What has been made for a settlement row: money sent for it (waiting for its receiver or
    // done), and a request for it still waiting.
    struct SettlementMade {
        bool paid = false;
        bool requested = false;
    };
    SettlementMade madeForSettlement(const std::string& settlementId) const;
    // Money that arrived for the number and waits (status 1).
    std::vector<Entry> pendingReceived(const std::string& mobileNumber) const;
    void addEntry(Entry entry);

    // The date what is made is dated by (madeAt), and the limits count by: the platform's
    // wall-clock date (plat::Device::currentDate), which a test or a benchmark may move on.
    static std::time_t now();
    // When the ledger was made: the demo world's use of the limits is that of this day, week
    // and year.
    std::time_t startedAt() const { return startedAt_; }

    // What the number has made while the service runs (the demo history not counted) of one
    // type ("200" money sent, "300" requests) at or after since: how many, and their sum in øre.
    struct Made {
        int64_t count = 0;
        int64_t ore = 0;
    };
    Made madeSince(const std::string& from, const std::string& type, std::time_t since) const;
    // The money that reached the number while the service runs at or after since.
    Made receivedSince(const std::string& to, std::time_t since) const;

    // --- the lists, newest first, seen from the number's side.
    // The latest entry with each counterpart, whose name or number holds the search text.
    std::vector<Entry> latestPerCounterpart(const std::string& mobileNumber, const std::string& searchText) const;
    std::vector<Entry> conversation(const std::string& mobileNumber, const std::string& counterpart) const;
    // The number has opened the conversation: what the counterpart sent it is read.
    void markConversationRead(const std::string& mobileNumber, const std::string& counterpart);
    // What the counterpart sent the number and it has not read.
    int64_t unreadCount(const std::string& mobileNumber, const std::string& counterpart) const;
    // What anyone sent the number and it has not read.
    int64_t unreadCount(const std::string& mobileNumber) const;

    // A row of those lists from the number's side: "category", "type", "transactionId",
    // "transactionStatus", "transactionAmount", "message", "messageTimeStamp" and the
    // counterpart's "name", "profileId", "firstName", "lastName", "isKLVAccount" and
    // "mobileNumber", the last as encrypt makes it (other people's numbers travel encrypted).
    using Encrypt = std::function<std::string(const std::string&)>;
    plat::Json rowFor(const Entry& entry, const std::string& mobileNumber, const Encrypt& encrypt) const;
    // The person's members of a row: "profileId", "firstName", "lastName", "mobileNumber",
    // "profileStatus", "accountStatus", "isRegistered".
    static plat::Json personJson(const Person& person);

private:
    std::optional<Person> personLocked(const std::string& mobileNumber) const;
    // Whether money, requests and messages may come from the number: a person with a profile.
    // A deleted profile's request still under way when it was forgotten lands nowhere.
    bool isSenderLocked(const std::string& mobileNumber) const;
    Entry& addLocked(Entry entry);
    Made sumSince(std::time_t since, const std::function<bool(const Entry&)>& counts) const;
    void addDemoHistory();

    const std::time_t startedAt_;
    // Held from the allowance's answer to the entry it allowed (taken before mutex_).
    std::mutex making_;
    Allowance allowance_;
    std::vector<std::function<void(const std::string&)>> forgetters_;
    mutable std::mutex mutex_;
    std::string userNumber_;
    std::vector<Person> people_;
    std::vector<Entry> entries_;  // oldest first
    int64_t nextId_ = 1;
    int64_t nextProfile_ = kFirstNewProfile;  // profile ids of persons who register while the service runs
};

}  // namespace tovan::service
