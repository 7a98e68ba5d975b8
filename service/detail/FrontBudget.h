#pragma once
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tovan::service::detail {

// What the HTTPS front may hold at once of the requests coming in and of those it handed on,
// until each is answered or dropped, and each client address's share of it. Charged with the
// memory a request holds, which grows as its bytes arrive: a length a client announces costs
// nothing until the bytes come. A part is kept for small requests that are wholly in, so that
// partial requests (however many clients send them) cannot shut an ordinary request out; a
// client address has a bounded number of connections and a bounded part of the bytes, so that
// one client cannot take the rest. Thread-safe.
class FrontBudget {
public:
    struct Limits {
        size_t totalBytes;
        size_t keptBytes;          // of the total, only for small requests wholly in
        size_t smallRequestBytes;  // what counts as small
        size_t clientBytes;        // one client address's share of the total
        size_t clientConnections;  // one client address's open connections
    };

    // One connection's place: counts against its client's connections while it lives, and holds
    // the bytes of its request.
    class Place {
    public:
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        Place(Place&& other) noexcept;
        Place& operator=(Place&&) = delete;
        ~Place();

        // Holds exactly `bytes` from now (less gives back); false, unchanged, when the budget or
        // the client's share has no room. A request wholly in and small may use the kept part.
        bool hold(size_t bytes, bool whollyIn);
        size_t held() const { return held_; }

    private:
        friend class FrontBudget;
        Place(FrontBudget* budget, std::string client) : budget_(budget), client_(std::move(client)) {}
        FrontBudget* budget_;
        std::string client_;
        size_t held_ = 0;
    };

    explicit FrontBudget(Limits limits) : limits_(limits) {}
    FrontBudget(const FrontBudget&) = delete;
    FrontBudget& operator=(const FrontBudget&) = delete;

    // A place for a new connection of the client; none when the client holds its share of
    // connections.
    std::optional<Place> admit(const std::string& client);

    size_t used() const;
    size_t clientsHeld() const;  // client addresses with a connection open

private:
    struct Client {
        size_t connections = 0;
        size_t bytes = 0;
    };
    bool change(const std::string& client, size_t from, size_t to, bool whollyIn);
    void leave(const std::string& client, size_t held);

    const Limits limits_;
    mutable std::mutex mutex_;
    size_t used_ = 0;
    std::map<std::string, Client> clients_;
};

}  // namespace tovan::service::detail
