#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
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
// so are those that hold TLS state, which a connection makes once its client's first record is
// whole and which costs far more than a connection that has sent nothing or part of a record.
// Every local process shares the app's address, and many addresses can together fill a total, so
// neither a full share, a full total nor a full budget of bytes turns the newcomer away while a
// connection that has delivered no more for its place can go instead; a newcomer never cuts one
// that delivered more than itself. At its address's share a newcomer is judged as at the total of
// those with TLS state: at its first byte, with what its client has sent by then (a whole
// ClientHello), among its address's connections past theirs; until then it waits beside them, its
// address holding at most as many again that have sent nothing. One ranking decides what goes
// (FrontRanking): a place is worth what its client has sent for the time it has held it, its
// bytes counted as they come and its time at each whole second of its life, so that waiting
// earns nothing; an address holding far more
// than a household does counts its places for less; an answered one goes first; a request wholly
// in keeps its place. Each choice is a lookup in an index, not a walk. Thread-safe.
struct FrontTerms {
    using Clock = std::chrono::steady_clock;

    struct Limits {
        size_t totalBytes;
        size_t keptBytes;          // of the total, only for small requests wholly in
        size_t smallRequestBytes;  // what counts as small
        size_t clientBytes;        // one client address's share of the total
        size_t clientConnections;  // one client address's connections past their first byte; twice
                                   // that in all, those that have sent nothing included
        size_t totalConnections = SIZE_MAX;  // every client's open connections together
        size_t tlsConnections = SIZE_MAX;    // of those, the ones that hold TLS state
    };

    // How far a connection has come.
    enum class Progress {
        Silent,     // its client has sent nothing: it holds its socket and its place only
        Handshake,  // from its client's first byte its handshake is under way (TLS state once its
                    // first record is whole)
        Head,       // its handshake is done and its head is coming
        Body,       // its head is in and its body is coming
        WhollyIn,   // its request is wholly in: it is served, or its answer is being written
        Answered,   // its answer (or a refusal) is out and it lingers until its client hangs up
    };
    // What a connection so far on is to a newcomer at a share or a total.
    enum class Standing {
        Keeps,          // its place is its own
        GivesWay,       // it goes when it has delivered least for its place
        GivesWayFirst,  // goes before any that only gives way
    };
};

// The ranking the front judges places by. A place's worth is the bytes its client sent, with a
// newcomer's credit, over the whole seconds it has held its place plus one: a newcomer starts at
// the credit a second (16 KB), a silent or stalled connection falls below it as its seconds pass,
// and only one that keeps sending faster than the credit rises above it. So a flood that would
// cut a request must send, on every place it holds, more than that request does; one sending
// less is cut first, however long it has waited. An address holding more than a household's
// connections (kHousehold) counts each of its places for the part of them a household would
// hold, so that five addresses holding hundreds give way before one holding a few, and a home's
// handful is never ranked below addresses holding one each. Tests supply rankings of their own.
struct FrontRanking : FrontTerms {
    static constexpr auto kWindow = std::chrono::seconds(1);
    static constexpr uint64_t kCreditBytes = 16 * 1024;
    static constexpr size_t kHousehold = 16;
    // Whether a body coming may take the bytes a body ranked below it holds, when the budget or its
    // address's share is full.
    static constexpr bool kBytesGiveWay = true;
    // Of places ranked alike, the one that has held its place longest goes: it delivered as much in
    // more time.
    static constexpr bool kOldestAtATie = true;
    // Whether a newcomer cuts only a place that counts for no more than itself, and is refused when
    // there is none: its credit protects it, but never ranks it above what delivered more.
    static constexpr bool kNewcomerCutsOnlyLess = true;
    // Whether a connection's first byte is judged at its own worth (what its client sent already,
    // such as a whole ClientHello, and the seconds it waited silent) rather than as a fresh place.
    static constexpr bool kFirstByteAtItsWorth = true;

    static constexpr Standing standingOf(Progress progress) {
        switch (progress) {
            case Progress::WhollyIn:
                return Standing::Keeps;
            case Progress::Answered:
                return Standing::GivesWayFirst;
            case Progress::Silent:
            case Progress::Handshake:
            case Progress::Head:
            case Progress::Body:
                break;
        }
        return Standing::GivesWay;
    }
    // Bytes a second, over `windows` whole seconds held, of a place that gives way.
    static constexpr uint64_t worth(uint64_t delivered, uint64_t windows, Progress) {
        return (delivered + kCreditBytes) / (windows + 1);
    }
    // What a place of that worth counts for at a total, its address holding `held` there.
    static constexpr uint64_t weighed(uint64_t worth, size_t held) {
        return held <= kHousehold ? worth : worth * kHousehold / held;
    }
};

template <class Ranking>
class BasicFrontBudget : public FrontTerms {
public:
    using Policy = Ranking;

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

        // Holds exactly `bytes` from now (less gives back). When the budget or the client's share
        // has no room, places ranked below this one that hold bytes give theirs (their numbers go
        // to `evicted`: their connections are to be cut) as far as that makes room; false,
        // unchanged, when it does not, or the place was given to a newcomer. A request wholly in
        // and small may use the kept part.
        bool hold(size_t bytes, bool whollyIn, std::vector<uint64_t>* evicted = nullptr, Clock::time_point now = Clock::now());
        size_t held() const { return held_; }
        // Its client sent this many bytes (of its handshake or its request).
        void took(size_t bytes, Clock::time_point now = Clock::now());
        // Its connection has come this far. False when the place was given to a newcomer before:
        // its connection is to go, whatever it was about to do. A connection that comes to a
        // progress whose place is its own keeps it from then on.
        bool reach(Progress progress, Clock::time_point now = Clock::now());
        // At its connection's first byte: counts it among its client's connections past their
        // first byte; at that share, full, it takes the place of one there that gives way and
        // counts for no more than this one with what its client has sent (its number to
        // `evicted`). False when none can go (and none went), or the place was given to a
        // newcomer: its connection is to go.
        bool firstByte(std::vector<uint64_t>* evicted = nullptr, Clock::time_point now = Clock::now());
        // Once its connection's first record is whole, before it makes TLS state: counts it
        // against the total of those with TLS state (and past its first byte, as firstByte does,
        // when it was not yet); full, it takes the place of one there as firstByte does at the
        // share (at its client's share first, then at the total when that one held no TLS state).
        bool openTls(std::vector<uint64_t>* evicted = nullptr, Clock::time_point now = Clock::now());
        // Its connection let its TLS state go.
        void closeTls();
        // The place's number, which also tells places apart by age: a later place, a larger one.
        uint64_t number() const { return number_; }

    private:
        friend class BasicFrontBudget;
        Place(BasicFrontBudget* budget, std::string client, uint64_t number)
            : budget_(budget), client_(std::move(client)), number_(number) {}
        BasicFrontBudget* budget_;
        std::string client_;
        uint64_t number_;
        size_t held_ = 0;
    };

    explicit BasicFrontBudget(Limits limits) : limits_(limits) {}
    BasicFrontBudget(const BasicFrontBudget&) = delete;
    BasicFrontBudget& operator=(const BasicFrontBudget&) = delete;

    // A place for a new connection of the client. When the client holds twice its share or the
    // total is full, the place of a connection that gives way and counts for no more than a
    // newcomer is given to it, and `evicted` (when given) gets that place's number: its connection
    // is to be cut. None when none can go. Past its share it is judged at its first byte (firstByte).
    std::optional<Place> admit(const std::string& client, std::vector<uint64_t>* evicted = nullptr,
                               Clock::time_point now = Clock::now());
    const Limits& limits() const { return limits_; }

    size_t used() const;
    size_t clientsHeld() const;     // client addresses with a connection open
    size_t connections() const;     // connections that hold a place
    size_t tlsConnections() const;  // of those, the ones counted with TLS state

private:
    // The totals a place that gives way is ranked at: every connection, those with TLS state,
    // those holding bytes; and, its address's own only (no index across addresses), those past
    // their first byte.
    enum Total { kAll, kTls, kBytes, kSent, kTotals };
    static constexpr int kIndexed = kSent;
    // A place among its client's, lowest first: its rank (0 answered, else 1 + its worth), then
    // among equals the one that has held its place longest (a smaller number; the order the
    // ranking names).
    using Key = std::pair<uint64_t, uint64_t>;
    static Key keyOf(uint64_t rank, uint64_t number) { return {rank, order(number)}; }
    static uint64_t order(uint64_t number) { return Ranking::kOldestAtATie ? number : ~number; }
    static uint64_t numberOf(const Key& key) { return order(key.second); }
    struct Entry {
        Clock::time_point since;
        uint64_t delivered = 0;
        uint64_t windows = 0;  // whole seconds judged
        uint64_t rank = 0;
        Progress progress = Progress::Silent;
        Standing standing = Standing::Keeps;
        bool tls = false;
        bool sent = false;  // its first byte came: it counts at its address's share
        size_t held = 0;
        bool in(Total total) const {
            if (standing == Standing::Keeps) return false;
            return total == kAll || (total == kTls ? tls : total == kBytes ? held > 0 : sent);
        }
    };
    struct Client {
        size_t connections = 0;
        size_t bytes = 0;
        size_t tls = 0;   // of its connections, those with TLS state
        size_t sent = 0;  // of its connections, those past their first byte
        std::map<uint64_t, Entry> places;  // by number, those counted
        std::set<Key> queue[kTotals];      // its places that give way, at each total
        size_t held(Total total) const { return total == kTls ? tls : connections; }
    };
    using Clients = std::map<std::string, Client>;
    // The clients with a place that gives way, at one total, by what their lowest place counts
    // for there, the first the one that goes.
    using Index = std::map<Key, typename Clients::iterator>;

    bool change(const std::string& client, uint64_t number, size_t from, size_t to, bool whollyIn,
                std::vector<uint64_t>* evicted, Clock::time_point now);
    void took(const std::string& client, uint64_t number, size_t bytes, Clock::time_point now);
    bool reach(const std::string& client, uint64_t number, Progress progress, Clock::time_point now);
    // Room for `more` bytes of the place at its address's share and the total, given by places
    // ranked below it that hold bytes; false, nothing given, when they cannot make it.
    bool makeRoom(typename Clients::iterator client, uint64_t number, size_t more, bool whollyIn, bool mayUseKept,
                  std::vector<uint64_t>* evicted, Clock::time_point now);
    void leave(const std::string& client, uint64_t number, size_t held);
    // Counts the place past its first byte, and with TLS state when `tls`.
    bool open(const std::string& client, uint64_t number, bool tls, std::vector<uint64_t>* evicted, Clock::time_point now);
    void closeTls(const std::string& client, uint64_t number);

    // Judges every place whose second has passed since it was last judged.
    void judgeDue(Clock::time_point now);
    // Whether the lowest place at its address's share, or at a total, may go for a newcomer of
    // `rank`: one that counts for no more than the newcomer does there (an answered one always).
    static bool mayGoFor(uint64_t lowest, uint64_t rank) { return !Ranking::kNewcomerCutsOnlyLess || lowest <= rank; }
    // At a total, the place that goes for a newcomer of the client of `rank`: of its address's
    // lowest (ranked against it alone) and another address's lowest (weighed, as the newcomer is,
    // by what each address holds there), the one that counts for least of those that may go.
    struct Choice {
        typename Clients::iterator whose;
        uint64_t number;
    };
    std::optional<Choice> choose(Total total, typename Clients::iterator newcomer, uint64_t rank) const;
    // How many connections the client may hold in all: twice its share.
    size_t connectionsInAll() const {
        return limits_.clientConnections > SIZE_MAX / 2 ? SIZE_MAX : 2 * limits_.clientConnections;
    }
    // Judges the place over the whole seconds it has held its place by `now`.
    void judge(typename Clients::iterator client, uint64_t number, Clock::time_point now);
    // What the client's lowest place at the total counts for there.
    Key lowestOf(const Client& client, Total total) const;
    // Takes the place from its connection: it no longer counts, nor do its bytes.
    void evict(typename Clients::iterator client, uint64_t number, std::vector<uint64_t>* evicted);
    // No longer counts the place among the client's connections (and those with TLS state).
    void uncount(Client& client, uint64_t number);
    void forgetIfEmpty(typename Clients::iterator client);
    // A client's places change only between these two, which keep it in the indexes and the
    // places in its queues.
    void unindex(typename Clients::iterator client);
    void index(typename Clients::iterator client);
    void unfile(Client& client, uint64_t number, const Entry& place);
    void refile(Client& client, uint64_t number, const Entry& place);
    void schedule(uint64_t number, const Entry& place);
    void unschedule(uint64_t number, const Entry& place);
    // Changes the place with `change`, keeping its client's indexes, its queues and its next
    // judgement in step.
    template <class Change>
    void rearrange(typename Clients::iterator client, uint64_t number, Entry& place, Change change);
    // The client's bytes, and the budget's, less `bytes` (no more than they hold).
    void giveBack(Client& client, size_t bytes);

    const Limits limits_;
    mutable std::mutex mutex_;
    size_t used_ = 0;
    size_t connections_ = 0;
    uint64_t nextNumber_ = 1;
    Clients clients_;
    Index index_[kIndexed];
    // Places that give way, by when their next second ends, and whose they are.
    std::set<std::pair<Clock::time_point, uint64_t>> due_;
    std::unordered_map<uint64_t, typename Clients::iterator> whose_;
    size_t tls_ = 0;
    // Places given to a newcomer whose connections have not gone yet.
    std::set<uint64_t> evicted_;
};

using FrontBudget = BasicFrontBudget<FrontRanking>;
extern template class BasicFrontBudget<FrontRanking>;

}  // namespace tovan::service::detail
