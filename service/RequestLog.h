#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "service/LocalService.h"

namespace tovan::service {

// The requests the service received and the entries it made itself, newest within bounds of
// count and bytes, each numbered from the first ever logged, with the values of secret members
// masked. Thread-safe.
class RequestLog {
public:
    RequestLog(size_t maxEntries, size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

    // A request's entry, made before its route runs, in the name of the person logged in on its
    // token then; its number, to be closed with answered().
    uint64_t received(const Request& request, std::string person);
    // The code the request of that number was answered with.
    void answered(uint64_t number, const Reply& reply);
    // An entry the service makes itself.
    void add(Request entry);

    std::vector<Request> entries() const;
    // See LocalService::requestsSince.
    std::vector<Request> since(uint64_t& mark) const;
    size_t count() const;
    void clear();

private:
    // Caller holds mutex_. Adds an entry, letting the oldest go past the bounds; its number.
    uint64_t addLocked(Request entry);

    const size_t maxEntries_;
    const size_t maxBytes_;
    mutable std::mutex mutex_;
    // The newest entries, each numbered: the first held has number start_.
    std::deque<Request> log_;
    uint64_t start_ = 0;
    size_t bytes_ = 0;
    std::set<uint64_t> unanswered_;  // the numbers of requests whose routes still run
};

}  // namespace tovan::service
