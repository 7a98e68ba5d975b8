#pragma once
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "service/world/OperatorWorld.h"

namespace tovan::service {

class LocalService;

// The card issuer's 3-D Secure check as the service records it, per payment. A payment held
// for the check opens its page (secureValidationPageUrl, service/routes/PageRoutes.h), whose address
// carries a secret made for that page; the person's Complete on that page, with the secret,
// records the check as passed, once; the payment's authenticate takes the record, once. Nothing
// else passes the check: not the app's word, not a page the service did not open for that
// payment, not its address without the secret. The check is for one card as the payer held it
// when the page opened (its number and expiry): the record keeps it, so that a card replaced or
// deleted under the same id since pays nothing (OperatorWorld::usableCardAsChecked).
//
// Every page is a person's and keeps what its road held for the payment until the authenticate
// takes it (the person-to-person payment itself; the merchant payments wait in their own world).
// A page and what it holds go after kPageSeconds on plat::Clock, and a person has at most
// kPagesPerPerson open: a new one past that lets her oldest go, as a page she left for a newer
// payment is one she will not complete. Thread-safe.
class SecureValidationRecords {
public:
    // As long as a BankID page lasts.
    static constexpr double kPageSeconds = 5 * 60;
    // The paying screen shows one page at a time; a few more cover pages left behind.
    static constexpr size_t kPagesPerPerson = 10;

    // The records of the service's routes: the person-to-person, merchant and page routes of
    // one service share them.
    static std::shared_ptr<SecureValidationRecords> of(const LocalService& service);

    // A new page for the transaction, the owner's, checking the card, keeping held with it:
    // whatever was recorded for the transaction before is gone. The page's secret, for its
    // Complete link.
    std::string open(const std::string& transactionId, const std::string& owner, OperatorWorld::HeldCard card,
                     std::string held = {});
    // The person completed the page with its secret: false when no page of the transaction is
    // open, the secret is not the page's, or it completed the page already.
    bool complete(const std::string& transactionId, const std::string& secret);
    // Takes the owner's page of the transaction: whether it was completed, the card it checked
    // and what it held. None
    // when the owner has no such page open (never opened, another person's, taken already, past
    // its time); else the page is gone either way, so a check serves one authenticate.
    struct Taken {
        bool completed = false;
        OperatorWorld::HeldCard card;
        std::string held;
    };
    std::optional<Taken> take(const std::string& transactionId, const std::string& owner);

    // Whether a page of the transaction is open: a road that draws its ids asks before it opens.
    bool holds(const std::string& transactionId);

    // What is held now (what is past its time goes first), for tests of the bound: the pages,
    // and the bytes of their texts (ids, owners, secrets, cards and what they hold).
    size_t held();
    size_t heldBytes();

private:
    struct Page {
        std::string owner;
        double until = 0;
        std::string secret;
        bool completed = false;
        OperatorWorld::HeldCard card;
        std::string held;
        std::list<std::string>::iterator inOrder, ofOwner;
    };
    void dropExpiredLocked(double now);
    void eraseLocked(std::map<std::string, Page>::iterator page);

    std::mutex mutex_;
    std::map<std::string, Page> pages_;
    // Every page lasts as long, so the order of opening is the order of going.
    std::list<std::string> order_;
    std::map<std::string, std::list<std::string>> byOwner_;  // oldest first
};

}  // namespace tovan::service
