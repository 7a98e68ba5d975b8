#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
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
// Connections are bounded per client address and in all (below the process's descriptors).
// Every local process shares the app's address, so a full share or a full total does not turn
// the newcomer away while an idle connection can go instead: at a client's cap its own oldest
// idle connection goes, at the total the oldest idle one of the client that holds the most.
// Idle is a connection already answered, or still in its handshake or head; one whose request
// is in (or coming in past its head) keeps its place. Thread-safe.
class FrontBudget {
public:
    struct Limits {
        size_t totalBytes;
        size_t keptBytes;          // of the total, only for small requests wholly in
        size_t smallRequestBytes;  // what counts as small
        size_t clientBytes;        // one client address's share of the total
        size_t clientConnections;  // one client address's open connections
        size_t totalConnections = SIZE_MAX;  // every client's open connections together
    };

    // What a connection is doing, as far as a newcomer may take its place.
    enum class Stage {
        Busy,      // its request is coming past its head, is served or its answer is written
        Waiting,   // its handshake or its head is still to come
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
        void setStage(Stage stage);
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

private:
    struct Client {
        size_t connections = 0;
        size_t bytes = 0;
        // The numbers of its idle places, oldest first.
        std::set<uint64_t> waiting;
        std::set<uint64_t> answered;
        bool idle() const { return !waiting.empty() || !answered.empty(); }
        uint64_t oldestIdle() const { return answered.empty() ? *waiting.begin() : *answered.begin(); }
    };
    bool change(const std::string& client, uint64_t number, size_t from, size_t to, bool whollyIn);
    void setStage(const std::string& client, uint64_t number, Stage stage);
    void leave(const std::string& client, uint64_t number, size_t held);
    // Takes the place from its connection: it no longer counts, only its bytes until it goes.
    void evict(std::map<std::string, Client>::iterator client, std::vector<uint64_t>* evicted);
    void forgetIfEmpty(std::map<std::string, Client>::iterator client);

    const Limits limits_;
    mutable std::mutex mutex_;
    size_t used_ = 0;
    size_t connections_ = 0;
    uint64_t nextNumber_ = 1;
    std::map<std::string, Client> clients_;
    // Places given to a newcomer whose connections have not gone yet.
    std::set<uint64_t> evicted_;
};

}  // namespace tovan::service::detail
