#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace tovan::service::detail {

// What the HTTPS front may hold at once of the requests coming in and of those it handed on,
// until each is answered or dropped, and each client address's share of it. Charged with the
// memory a request holds, which grows as its bytes arrive: a length a client announces costs
// nothing until the bytes come. A part is kept for small requests that are wholly in, so that
// partial requests (however many clients send them) cannot shut an ordinary request out; a
// client address has a bounded number of connections and a bounded part of the bytes, so that
// one client cannot take the rest.
//
// Connections are bounded per client address and in all (a fixed figure, ConnectionTotal), and
// so are those that hold TLS state, which a connection makes from its client's first byte on and
// which costs far more than a connection that has sent nothing.
// Every local process shares the app's address, so a full share or a full total does not turn
// the newcomer away while an idle connection can go instead: at a client's cap its own oldest
// idle connection goes, at the total the oldest idle one of the client that holds the most.
// Idle is a connection already answered, or still before its first byte, in its handshake or
// head; one whose request is in (or coming in past its head) keeps its place. At the total of
// connections with TLS state, a connection about to make its own takes the place of the oldest
// idle one with TLS state of the client that holds the most of them. Each choice is a lookup in
// an index, not a walk over the clients. Thread-safe.
class FrontBudget {
public:
    struct Limits {
        size_t totalBytes;
        size_t keptBytes;          // of the total, only for small requests wholly in
        size_t smallRequestBytes;  // what counts as small
        size_t clientBytes;        // one client address's share of the total
        size_t clientConnections;  // one client address's open connections
        size_t totalConnections = SIZE_MAX;  // every client's open connections together
        size_t tlsConnections = SIZE_MAX;    // of those, the ones that hold TLS state
    };

    // What a connection is doing, as far as a newcomer may take its place.
    enum class Stage {
        Busy,      // its request is coming past its head, is served or its answer is written
        Waiting,   // its first byte, its handshake or its head is still to come
        Answered,  // it was answered and lingers until its client hangs up: the first to go
    };

    // One connection's place: counts against its client's connections while it lives, and holds
    // the bytes of its request. A place starts Busy.
    class Place {
    public:
        Place(const Place&) = delete;
        Place& operator=(const Place&) = delete;
        Place(Place&& other) noexcept;
        Place& operator=(Place&&) = delete;
        ~Place();

        // Holds exactly `bytes` from now (less gives back); false, unchanged, when the budget or
        // the client's share has no room, or the place was given to a newcomer. A request wholly
        // in and small may use the kept part.
        bool hold(size_t bytes, bool whollyIn);
        size_t held() const { return held_; }
        // False when the place was given to a newcomer before: its connection is to go, whatever
        // it was about to do. A connection that moves to Busy here keeps its place from then on.
        bool setStage(Stage stage);
        // Before its connection makes TLS state: counts it against the total of those, giving
        // it the place of an idle one past it (whose number goes to `evicted`). False when no
        // idle one can go, or the place was given to a newcomer: its connection is to go.
        bool openTls(std::vector<uint64_t>* evicted = nullptr);
        // Its connection let its TLS state go.
        void closeTls();
        // The place's number, which also tells places apart by age: a later place, a larger one.
        uint64_t number() const { return number_; }

    private:
        friend class FrontBudget;
        Place(FrontBudget* budget, std::string client, uint64_t number)
            : budget_(budget), client_(std::move(client)), number_(number) {}
        FrontBudget* budget_;
        std::string client_;
        uint64_t number_;
        size_t held_ = 0;
    };

    explicit FrontBudget(Limits limits) : limits_(limits) {}
    FrontBudget(const FrontBudget&) = delete;
    FrontBudget& operator=(const FrontBudget&) = delete;

    // A place for a new connection of the client. When the client's share or the total is full,
    // an idle connection's place is given to it, and `evicted` (when given) gets that place's
    // number: its connection is to be cut. None when no idle connection can go.
    std::optional<Place> admit(const std::string& client, std::vector<uint64_t>* evicted = nullptr);

    size_t used() const;
    size_t clientsHeld() const;  // client addresses with a connection open
    size_t connections() const;  // connections that hold a place
    size_t tlsConnections() const;  // of those, the ones counted with TLS state

private:
    struct Client {
        size_t connections = 0;
        size_t bytes = 0;
        // The numbers of its idle places, oldest first.
        std::set<uint64_t> waiting;
        std::set<uint64_t> answered;
        // The numbers of its places with TLS state, and of those the idle ones.
        std::set<uint64_t> tls;
        std::set<uint64_t> tlsIdle;
        bool idle() const { return !waiting.empty() || !answered.empty(); }
        uint64_t oldestIdle() const { return answered.empty() ? *waiting.begin() : *answered.begin(); }
        // Takes the number out of the idle sets.
        void unidle(uint64_t number) {
            waiting.erase(number);
            answered.erase(number);
            tlsIdle.erase(number);
        }
    };
    using Clients = std::map<std::string, Client>;
    bool change(const std::string& client, uint64_t number, size_t from, size_t to, bool whollyIn);
    bool setStage(const std::string& client, uint64_t number, Stage stage);
    void leave(const std::string& client, uint64_t number, size_t held);
    bool openTls(const std::string& client, uint64_t number, std::vector<uint64_t>* evicted);
    void closeTls(const std::string& client, uint64_t number);
    // Takes the place from its connection: it no longer counts, only its bytes until it goes.
    void evict(Clients::iterator client, uint64_t number, std::vector<uint64_t>* evicted);
    // No longer counts the place among the client's connections (and those with TLS state).
    void uncount(Client& client, uint64_t number);
    void forgetIfEmpty(Clients::iterator client);
    // A client's connections or idle places change only between these two, which keep it in the
    // index of those with an idle place.
    void unindex(Clients::iterator client);
    void index(Clients::iterator client);

    const Limits limits_;
    mutable std::mutex mutex_;
    size_t used_ = 0;
    size_t connections_ = 0;
    uint64_t nextNumber_ = 1;
    Clients clients_;
    // The clients with an idle place, by their connections and then by the age of their oldest
    // idle place (the number's complement: the older, the larger), so that the last is the one
    // that gives way at the total. A place's number is unique, so is each key.
    std::map<std::pair<size_t, uint64_t>, Clients::iterator> idle_;
    // The same for the clients with an idle place that holds TLS state, by how many they hold.
    std::map<std::pair<size_t, uint64_t>, Clients::iterator> idleTls_;
    size_t tls_ = 0;
    // Places given to a newcomer whose connections have not gone yet.
    std::set<uint64_t> evicted_;
};

}  // namespace tovan::service::detail
