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
// Every local process shares the app's address, and many addresses can together fill a total, so
// neither a full share nor a full total turns the newcomer away while a connection whose request
// is not yet wholly in can go instead: at a client's cap its own such connection goes, at the
// total one of the client that holds the most. Not yet wholly in is a connection before its first
// byte, in its handshake, or with its head or body still coming, a trickling one included; one
// answered and lingering goes before those. Only a request wholly in (served, or its answer being
// written) keeps its place: the workers and their queue bound those served, and the write's
// deadline those whose answer is being written.
// What gives way is chosen by progress before age: a connection its front calls progressing
// (sending at many times the minimum rate, or its handshake waiting on its own client) gives way
// only after every slow one, of any client. Among the slow ones, at the total the client that
// holds the most gives way (one holding a few counts as holding none: see kFewConnections), its
// answered one first, else the one slow the longest; the same
// among the progressing ones once no slow one is left; at a client's cap its own slow ones go
// first, then its progressing ones. A connection's age in its class counts from when it last
// came into it, so that one that stops progressing is the newest slow one then, not the oldest.
// At the total of connections with TLS state, a connection about to make its own takes the place
// of one with TLS state chosen the same way, by the client's count of them. Each choice is a
// lookup in an index, not a walk over the clients. Thread-safe.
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

    // How far a connection has come.
    enum class Progress {
        Silent,     // its client has sent nothing: it holds its socket and its place only
        Handshake,  // from its client's first byte it holds TLS state, its handshake under way
        Head,       // its handshake is done and its head is coming
        Body,       // its head is in and its body is coming
        WhollyIn,   // its request is wholly in: it is served, or its answer is being written
        Answered,   // its answer (or a refusal) is out and it lingers until its client hangs up
    };
    // What a connection so far on is to a newcomer at a share or a total.
    enum class Standing {
        Keeps,          // its place is its own
        GivesWay,       // the oldest of its client's such connections goes
        GivesWayFirst,  // goes before any that only gives way
    };
    // How a connection that gives way is coming on, as its front judges it.
    enum class Pace {
        Slow,         // trickling, stalled or just begun: gives way first
        Progressing,  // gives way only after every slow connection of any client
    };

    // One connection's place: counts against its client's connections while it lives, and holds
    // the bytes of its request. A place keeps itself until its connection first says how far it
    // has come.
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
        // Its connection has come this far, at this pace (which counts only while it gives way
        // and is not answered). False when the place was given to a newcomer before: its
        // connection is to go, whatever it was about to do. A connection that comes to a
        // progress whose place is its own here keeps it from then on.
        bool reach(Progress progress, Pace pace = Pace::Slow);
        // Before its connection makes TLS state: counts it against the total of those, giving
        // it the place of one past it that gives way (whose number goes to `evicted`). False when
        // none can go, or the place was given to a newcomer: its connection is to go.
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

    // At a total, a client holding this many connections or fewer counts as holding none: among
    // such clients age alone decides. Under a flood of one connection from each of many addresses,
    // a phone holding its upload and its next request at once would otherwise be the client that
    // holds the most, and its connection still in its handshake the one to go.
    static constexpr size_t kFewConnections = 2;
    static constexpr size_t ranked(size_t held) { return held <= kFewConnections ? 0 : held; }

    explicit FrontBudget(Limits limits) : limits_(limits) {}
    FrontBudget(const FrontBudget&) = delete;
    FrontBudget& operator=(const FrontBudget&) = delete;
    virtual ~FrontBudget() = default;

    // A place for a new connection of the client. When the client's share or the total is full,
    // the place of a connection that gives way is given to it, and `evicted` (when given) gets
    // that place's number: its connection is to be cut. None when none can go.
    std::optional<Place> admit(const std::string& client, std::vector<uint64_t>* evicted = nullptr);
    const Limits& limits() const { return limits_; }

    size_t used() const;
    size_t clientsHeld() const;  // client addresses with a connection open
    size_t connections() const;  // connections that hold a place
    size_t tlsConnections() const;  // of those, the ones counted with TLS state

protected:
    // Whether a connection so far on gives way to a newcomer: all but a request wholly in, an
    // answered one first.
    virtual Standing standingOf(Progress progress) const;
    // How a connection that gives way, at the pace its front judged, counts: as judged.
    virtual Pace paceOf(Progress, Pace pace) const { return pace; }
    // Of clients that hold as many, the one whose next place to go has the largest such value
    // gives way: the one whose place is the oldest in its class.
    virtual uint64_t tieOrder(uint64_t age) const { return ~age; }

private:
    // Where a place stands among those of its client that give way: an answered one, a slow one,
    // a progressing one; or not at all.
    enum class Kind { Keeps, First, Slow, Fast };
    // A place's age in its class (a number drawn as it came into it), then its number.
    using Key = std::pair<uint64_t, uint64_t>;
    // One client's places that give way (of all its places, or of those with TLS state), each
    // kind oldest first.
    struct Queue {
        std::set<Key> first, slow, fast;
        std::set<Key>& of(Kind kind) { return kind == Kind::First ? first : kind == Kind::Slow ? slow : fast; }
        bool yieldsSlow() const { return !first.empty() || !slow.empty(); }
        Key nextSlow() const { return first.empty() ? *slow.begin() : *first.begin(); }
        bool yieldsFast() const { return !fast.empty(); }
        Key nextFast() const { return *fast.begin(); }
        bool yields() const { return yieldsSlow() || yieldsFast(); }
        Key next() const { return yieldsSlow() ? nextSlow() : nextFast(); }
    };
    // A counted place: its age in its class, where it stands, and whether it holds TLS state.
    struct Entry {
        uint64_t age;
        Kind kind = Kind::Keeps;
        bool tls = false;
    };
    struct Client {
        size_t connections = 0;
        size_t bytes = 0;
        size_t tls = 0;  // of its connections, those with TLS state
        std::map<uint64_t, Entry> places;  // by number, those counted
        Queue all, withTls;
        // Takes the place out of its queues, and puts it back in those of its kind.
        void unfile(uint64_t number, const Entry& place);
        void refile(uint64_t number, const Entry& place);
    };
    using Clients = std::map<std::string, Client>;
    // The indexes of the clients with a place that gives way, of one class: by their connections
    // (or those with TLS state) and then by the age of the place that would go (its complement:
    // the older, the larger), so that the last is the one that gives way at the total. A place's
    // age is unique, so is each key.
    using Index = std::map<std::pair<size_t, uint64_t>, Clients::iterator>;

    bool change(const std::string& client, uint64_t number, size_t from, size_t to, bool whollyIn);
    bool reach(const std::string& client, uint64_t number, Progress progress, Pace pace);
    void leave(const std::string& client, uint64_t number, size_t held);
    bool openTls(const std::string& client, uint64_t number, std::vector<uint64_t>* evicted);
    void closeTls(const std::string& client, uint64_t number);
    // At a total (of those with TLS state, when `tls`): the client and place that give way, slow
    // ones before progressing ones; none when none can.
    std::optional<std::pair<Clients::iterator, uint64_t>> chooseAtTotal(bool tls) const;
    // Takes the place from its connection: it no longer counts, only its bytes until it goes.
    void evict(Clients::iterator client, uint64_t number, std::vector<uint64_t>* evicted);
    // No longer counts the place among the client's connections (and those with TLS state).
    void uncount(Client& client, uint64_t number);
    void forgetIfEmpty(Clients::iterator client);
    // A client's connections or places that give way change only between these two, which keep
    // it in the indexes of those with a place that gives way.
    void unindex(Clients::iterator client);
    void index(Clients::iterator client);

    const Limits limits_;
    mutable std::mutex mutex_;
    size_t used_ = 0;
    size_t connections_ = 0;
    uint64_t nextNumber_ = 1;
    Clients clients_;
    // Of slow places and of progressing ones, by the clients' connections; the same by their
    // connections with TLS state, for places with it.
    Index slow_, fast_, slowTls_, fastTls_;
    size_t tls_ = 0;
    // Places given to a newcomer whose connections have not gone yet.
    std::set<uint64_t> evicted_;
};

}  // namespace tovan::service::detail
