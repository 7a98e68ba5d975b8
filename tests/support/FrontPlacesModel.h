#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/detail/FrontBudget.h"

namespace tovan::test {

// A model of the HTTPS front's places, driven without sockets as the front drives its budget:
// connections from a few client addresses arrive, make TLS state at their first byte, go through
// their handshake, head and body to a request wholly in and its answer (or a refusal), become
// progressing or slow again on the way, let their TLS state go, hold bytes, and leave, in
// whatever order the input says; a connection whose place was given to a newcomer is refused
// whatever it asks next, and goes. After every step it checks what the README promises of the
// places:
// - no share or total (connections, those with TLS state, bytes) is ever passed, and the budget
//   counts what the model holds;
// - a newcomer at either total or at its own share gets a place exactly when a connection there
//   can give way (one whose request is not wholly in; of its own address at its share, with TLS
//   state at that total), and a refused one makes none give way;
// - what gives way is never a request wholly in, and is chosen by progress first: a progressing
//   connection only when no slow one can go; then, at a total, of the address holding the most
//   of those that can (one holding a few counting as holding none); of addresses holding as
//   many, the one whose next to go is the oldest;
//   and of that address its next: an answered one first, else the one longest in its class
//   (its age there counting from when it last became progressing or slow);
// - bytes fit exactly when the figures say they do.
// The first promise broken is returned as a sentence; the fuzz target prints it and traps, and a
// test shows that a budget of a wrong policy breaks one. It also counts what an input reached
// (moves of pace, choices at a tie, newcomers refused), so that a test can tell that the corpus
// gets there.
class FrontPlacesModel {
public:
    using Budget = service::detail::FrontBudget;
    using Progress = Budget::Progress;
    using Pace = Budget::Pace;
    static constexpr size_t kAddresses = 6;
    static constexpr size_t kMaxLive = 64;

    // What an input reached.
    struct Reached {
        size_t paceMoves = 0;  // connections that became progressing, or slow again
        size_t ties = 0;       // choices at a total between addresses that hold as many
        size_t refused = 0;    // newcomers and first bytes refused, none able to give way
    };

    // Small figures, so that an input reaches every total.
    static Budget::Limits limitsFrom(const uint8_t* data, size_t size) {
        uint8_t b[4] = {};
        std::copy(data, data + std::min<size_t>(size, 4), b);
        const size_t totalBytes = size_t{64} * (1 + b[3] % 32);
        Budget::Limits limits{totalBytes, totalBytes / 4, 128, totalBytes / (1 + b[3] / 32 % 4), size_t{1} + b[0] % 6};
        limits.totalConnections = size_t{1} + b[1] % 16;
        limits.tlsConnections = size_t{1} + b[2] % limits.totalConnections;
        return limits;
    }

    // Runs the input over a budget of the kind given (the front's own, or a test's): its first
    // four bytes say the figures, each two after them a step. The first promise broken, or empty.
    template <class Kind = Budget>
    static std::string run(const uint8_t* data, size_t size, Reached* reached = nullptr) {
        Kind budget(limitsFrom(data, size));
        FrontPlacesModel model(budget);
        std::string broken;
        for (size_t at = 4; at + 1 < size && broken.empty(); at += 2) {
            broken = model.step(data[at], data[at + 1]);
            if (broken.empty()) broken = model.check();
        }
        if (broken.empty()) broken = model.leaveAll();
        if (reached) *reached = model.reached_;
        return broken;
    }

    explicit FrontPlacesModel(Budget& budget) : budget_(budget), limits_(budget.limits()) {}

    // One step: the low two bits of `op` say which, `arg` whom.
    std::string step(uint8_t op, uint8_t arg) {
        if (op % 4 == 0) return arrive(arg % kAddresses);
        if (live_.empty()) return {};
        const size_t which = arg % live_.size();
        switch (op % 4) {
            case 1:
                if ((op >> 3) & 1) return changePace(which);
                return advance(which, (op >> 2) & 1);
            case 2:
                return hold(which, size_t{32} * (op >> 3), (op >> 2) & 1);
            default:
                return leave(which);
        }
    }

    // A new connection from the address, as the front admits it.
    std::string arrive(size_t address) {
        if (live_.size() >= kMaxLive) return {};
        const size_t held = counted(address, false);
        const bool atShare = held >= limits_.clientConnections;
        const bool atTotal = counted(SIZE_MAX, false) >= limits_.totalConnections;
        std::vector<uint64_t> evicted;
        std::optional<Budget::Place> place = budget_.admit(name(address), &evicted);
        std::string broken;
        if (atShare) {
            broken = judge(evicted, place.has_value(), Where::Share, address);
        } else if (atTotal) {
            broken = judge(evicted, place.has_value(), Where::Total, address);
        } else if (!place || !evicted.empty()) {
            broken = "a newcomer below its share and the total was refused or made another give way";
        }
        if (!broken.empty() || !place) return broken;
        auto connection = std::make_unique<Connection>(Connection{address, place->number(), std::move(place), ++ages_});
        if (!connection->place->reach(Progress::Silent)) return "a place just admitted was refused its start";
        live_.push_back(std::move(connection));
        return {};
    }

    // The connection's next move: its first byte (TLS state), handshake done, head in, request
    // wholly in, answered, TLS state let go; or, with its head or body coming, a refusal.
    std::string advance(size_t which, bool refused) {
        Connection& c = *live_[which];
        if (c.evicted) {
            // Its place was given away: whatever it asks next is refused, and the front cuts it.
            std::vector<uint64_t> evicted;
            if (c.place->reach(Progress::Answered) || c.place->openTls(&evicted) || !evicted.empty())
                return "a connection whose place was given away was let go on";
            return leave(which);
        }
        if (refused && (c.progress == Progress::Head || c.progress == Progress::Body)) {
            c.place->hold(0, false);
            c.bytes = 0;
            return reach(c, Progress::Answered, false);
        }
        switch (c.progress) {
            case Progress::Silent: {
                const bool atTotal = counted(SIZE_MAX, true) >= limits_.tlsConnections;
                std::vector<uint64_t> evicted;
                const bool opened = c.place->openTls(&evicted);
                if (atTotal) {
                    std::string broken = judge(evicted, opened, Where::TlsTotal, c.address);
                    if (!broken.empty()) return broken;
                } else if (!opened || !evicted.empty()) {
                    return "a first byte below the total of those with TLS state was refused or made another give way";
                }
                // Refused, the front resets it before anything of TLS is made.
                if (!opened) return leave(indexOf(c));
                c.tls = true;
                return reach(c, Progress::Handshake, c.progressing);
            }
            case Progress::Handshake:
                return reach(c, Progress::Head, c.progressing);
            case Progress::Head:
                return reach(c, Progress::Body, c.progressing);
            case Progress::Body:
                return reach(c, Progress::WhollyIn, false);
            case Progress::WhollyIn:
                c.place->hold(0, false);
                c.bytes = 0;
                return reach(c, Progress::Answered, false);
            case Progress::Answered:
                if (c.tls) {
                    c.place->closeTls();
                    c.tls = false;
                }
                return {};
        }
        return {};
    }

    // A connection not yet wholly in becomes progressing (its bytes come fast, or its client
    // judges the service's side of its handshake), or slow again.
    std::string changePace(size_t which) {
        Connection& c = *live_[which];
        if (c.evicted) return advance(which, false);
        if (c.progress == Progress::WhollyIn || c.progress == Progress::Answered) return {};
        ++reached_.paceMoves;
        return reach(c, c.progress, !c.progressing);
    }

    // The connection holds `bytes` from now, as its head or body comes (wholly in or not).
    std::string hold(size_t which, size_t bytes, bool whollyIn) {
        Connection& c = *live_[which];
        if (!c.evicted && c.progress != Progress::Head && c.progress != Progress::Body) return {};
        bool fits = bytes <= c.bytes;
        if (!fits && !c.evicted) {
            const size_t more = bytes - c.bytes;
            const size_t limit = whollyIn && bytes <= limits_.smallRequestBytes ? limits_.totalBytes
                                                                                 : limits_.totalBytes - limits_.keptBytes;
            fits = used(SIZE_MAX) + more <= limit && used(c.address) + more <= limits_.clientBytes;
        }
        if (c.place->hold(bytes, whollyIn) != fits)
            return fits ? "bytes within the budget and the address's share were refused"
                        : "bytes past the budget, the address's share or a place given away were taken";
        if (fits) c.bytes = bytes;
        return {};
    }

    // The connection goes (its client hung up, a deadline passed, or it was cut).
    std::string leave(size_t which) {
        live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(which));
        return {};
    }

    // Every connection goes: the budget holds nothing after.
    std::string leaveAll() {
        live_.clear();
        if (budget_.connections() != 0 || budget_.tlsConnections() != 0 || budget_.used() != 0 || budget_.clientsHeld() != 0)
            return "the budget still holds something once every connection went";
        return {};
    }

    // What holds after every step.
    std::string check() const {
        const size_t connections = counted(SIZE_MAX, false), tls = counted(SIZE_MAX, true);
        if (budget_.connections() != connections || budget_.tlsConnections() != tls || budget_.used() != used(SIZE_MAX))
            return "the budget counts other connections or bytes than are held";
        if (connections > limits_.totalConnections) return "the connection total was passed";
        if (tls > limits_.tlsConnections) return "the total of those with TLS state was passed";
        if (used(SIZE_MAX) > limits_.totalBytes) return "the bytes' total was passed";
        size_t clients = 0;
        for (size_t address = 0; address < kAddresses; ++address) {
            if (counted(address, false) > limits_.clientConnections) return "an address's share of connections was passed";
            if (used(address) > limits_.clientBytes) return "an address's share of bytes was passed";
            if (counted(address, false) > 0) ++clients;
        }
        if (budget_.clientsHeld() != clients) return "the budget counts other addresses than hold connections";
        return {};
    }

private:
    struct Connection {
        size_t address;
        uint64_t number;
        std::optional<Budget::Place> place;
        // Its age in its class: drawn as it came, and again each time it became progressing or
        // slow again, in the order the budget draws its own.
        uint64_t age = 0;
        Progress progress = Progress::Silent;
        bool progressing = false;
        bool tls = false;
        bool evicted = false;
        size_t bytes = 0;
    };

    static std::string name(size_t address) { return "127.0.0." + std::to_string(address + 1); }
    static bool givesWay(const Connection& c) { return !c.evicted && c.progress != Progress::WhollyIn; }
    // Whether it gives way only after every slow one.
    static bool fast(const Connection& c) {
        return givesWay(c) && c.progressing && c.progress != Progress::Answered;
    }

    // Connections counted for the address (SIZE_MAX: all), or of those the ones with TLS state.
    size_t counted(size_t address, bool tls) const {
        return static_cast<size_t>(std::count_if(live_.begin(), live_.end(), [&](const auto& c) {
            return !c->evicted && (address == SIZE_MAX || c->address == address) && (!tls || c->tls);
        }));
    }
    size_t used(size_t address) const {
        size_t total = 0;
        for (const auto& c : live_)
            if (address == SIZE_MAX || c->address == address) total += c->bytes;
        return total;
    }
    // Of the address's connections that give way (any address: SIZE_MAX; with TLS state, when
    // `tls`; of one class, when `fastOnes` is given), the one that goes next: an answered one
    // first, else the one longest in its class. None when it has none.
    const Connection* nextOf(size_t address, bool tls, std::optional<bool> fastOnes = std::nullopt) const {
        const Connection* next = nullptr;
        const auto before = [](const Connection& a, const Connection& b) {
            const bool answeredA = a.progress == Progress::Answered, answeredB = b.progress == Progress::Answered;
            if (fast(a) != fast(b)) return !fast(a);
            return answeredA != answeredB ? answeredA : a.age < b.age;
        };
        for (const auto& c : live_) {
            if ((address != SIZE_MAX && c->address != address) || !givesWay(*c) || (tls && !c->tls)) continue;
            if (fastOnes && fast(*c) != *fastOnes) continue;
            if (!next || before(*c, *next)) next = c.get();
        }
        return next;
    }
    size_t indexOf(const Connection& c) const {
        for (size_t i = 0; i < live_.size(); ++i)
            if (live_[i].get() == &c) return i;
        return live_.size();
    }

    std::string reach(Connection& c, Progress progress, bool progressing) {
        if (!c.place->reach(progress, progressing ? Pace::Progressing : Pace::Slow))
            return "a connection whose place is its own was told to go";
        const bool wasFast = fast(c);
        c.progress = progress;
        c.progressing = progressing;
        if (fast(c) != wasFast) c.age = ++ages_;
        return {};
    }

    enum class Where { Share, Total, TlsTotal };
    static std::string nameOf(Where where) {
        return where == Where::Share ? "its address's share" : where == Where::Total ? "the connection total" : "the total of those with TLS state";
    }

    // A newcomer at a share (`address`'s own connections give way) or a total (the address that
    // holds the most of those with one that gives way does): whether it got a place exactly when
    // it must, and whether what gave way is what may.
    std::string judge(const std::vector<uint64_t>& evicted, bool placed, Where at, size_t address) {
        const bool tls = at == Where::TlsTotal;
        const std::string where = nameOf(at);
        const size_t whose = at == Where::Share ? address : SIZE_MAX;
        if (!placed) {
            if (!evicted.empty()) return "a refused newcomer made another give way at " + where;
            if (nextOf(whose, tls)) return "a newcomer was refused at " + where + " while a connection whose request is not wholly in could give way";
            ++reached_.refused;
            return {};
        }
        if (evicted.size() != 1) return "a newcomer got a place at " + where + " without exactly one giving way";
        Connection* gone = nullptr;
        for (const auto& c : live_)
            if (c->number == evicted.front()) gone = c.get();
        if (!gone || gone->evicted || (tls && !gone->tls)) return "what gave way at " + where + " held no place there";
        if (gone->progress == Progress::WhollyIn) return "a request wholly in gave way at " + where;
        if (at == Where::Share && gone->address != address) return "another address gave way at a newcomer's share";
        if (fast(*gone) && nextOf(whose, tls, false)) return "at " + where + " a progressing connection gave way while a slow one could";
        if (at != Where::Share) {
            const bool cls = fast(*gone);
            const size_t most = Budget::ranked(counted(gone->address, tls));
            size_t tied = 0;
            for (size_t other = 0; other < kAddresses; ++other) {
                const Connection* next = nextOf(other, tls, cls);
                if (!next) continue;
                const size_t held = Budget::ranked(counted(other, tls));
                if (held > most) return "at " + where + " an address gave way while one holding more had one that could";
                if (held == most && other != gone->address) {
                    ++tied;
                    if (next->age < nextOf(gone->address, tls, cls)->age)
                        return "at " + where + " of addresses holding as many, one gave way whose next was not the oldest";
                }
            }
            if (tied > 0) ++reached_.ties;
        }
        // Of its address's (with TLS state, at that total): an answered one first, else the one
        // longest in its class.
        if (nextOf(gone->address, tls) != gone)
            return "at " + where + " a connection gave way before its address's answered or older one";
        gone->evicted = true;
        return {};
    }

    Budget& budget_;
    const Budget::Limits limits_;
    std::vector<std::unique_ptr<Connection>> live_;  // oldest first
    uint64_t ages_ = 0;
    Reached reached_;
};

}  // namespace tovan::test
