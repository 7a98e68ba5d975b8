#pragma once
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tovan::service {

class LocalService;

// The card issuer's 3-D Secure check as the service records it, per payment. A payment held
// for the check opens its page (secureValidationPageUrl, service/PageRoutes.h); the person's
// Complete on that page records the check as passed; the payment's authenticate takes the
// record, once. Nothing else passes the check: not the app's word, not a page the service did
// not open for that payment. An open page and its record last kPageSeconds on plat::Clock.
// Thread-safe.
class SecureValidationRecords {
public:
    // As long as a BankID page lasts.
    static constexpr double kPageSeconds = 5 * 60;

    // The records of the service's routes: the person-to-person, merchant and page routes of
    // one service share them.
    static std::shared_ptr<SecureValidationRecords> of(const LocalService& service);

    // A new page for the transaction: whatever was recorded for it before is gone.
    void open(const std::string& transactionId);
    // The person completed the page: false when no page of the transaction is open.
    bool complete(const std::string& transactionId);
    // Takes the transaction's page: true when it was completed. Either way the page is gone,
    // so a check serves one authenticate.
    bool take(const std::string& transactionId);
    // The pages held now, for tests of the bound.
    size_t held() const;

private:
    struct Page {
        double until = 0;
        bool completed = false;
    };
    void dropExpiredLocked(double now);

    mutable std::mutex mutex_;
    std::map<std::string, Page> pages_;
    std::multimap<double, std::string> byExpiry_;
};

}  // namespace tovan::service
