#pragma once
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <openssl/evp.h>

#include "service/front/FrontBudget.h"
#include "service/front/FrontBudgetImpl.h"
#include "service/front/SessionTickets.h"

namespace tovan::test {

// What an input reached, so that a test can tell that a corpus gets there.
struct FrontPlacesReached {
    size_t reranked = 0;    // moves of time past a whole second of a place that gives way
    size_t bytesGiven = 0;  // holds that fit by taking the bytes of places ranked below them
    size_t ties = 0;        // choices between places ranked alike
    size_t refused = 0;     // newcomers and first bytes refused, none able to give way
    size_t outranked = 0;   // of those, refused because every place that could go is worth more
    size_t households = 0;  // choices at a total with an address holding more than a household
    size_t credited = 0;    // hellos whose ticket earned the credit
};

// A model of the HTTPS front's places, driven without sockets as the front drives its budget, on
// a clock of its own: connections from a few client addresses arrive (one at a time or many within
// a moment, far more than the totals hold), count past their first byte and make TLS state once
// their first record is whole (with it or later), go through their
// handshake, head and body to a request wholly in and its answer (or a refusal), let their TLS
// state go, send bytes, hold bytes and leave, and time passes, in whatever order the input says;
// a connection whose place was given away is refused whatever it asks next, and goes. The model
// keeps its own record of each connection (when it came, what it sent, how far it came, its TLS
// state and bytes) and judges it by the figures of docs/service.md, written here, whatever ranking the
// budget under test was given:
// - a place is worth what its client sent, with 16 KB of credit, over the whole seconds it has
//   held its place plus one; an address holding more than 16 at a total counts each of its places
//   there for 16 over what it holds; an answered one goes first; a request wholly in keeps its
//   place; of places ranked alike the one that has held its place longest goes;
// - an address holds at most its share of connections past their first byte, and twice its share
//   in all; a newcomer has sent nothing and counts as a fresh place (the credit a second) where it
//   is admitted: at twice its share among its address's places, at the connection total weighed
//   as a place of its address is, by what its address holds there now;
// - a first byte counts at its connection's own worth (what its client sent already, such as a
//   whole ClientHello, over the seconds it waited): at its address's share among its address's
//   places past their first byte, and, once its first record is whole, at the total of those with
//   TLS state weighed as at the connection total (unless the one that went at its share held TLS
//   state).
// After every step it checks what docs/service.md promises of the places:
// - no share or total (connections, those past their first byte, those with TLS state, bytes) is
//   ever passed, and the budget counts what the model holds;
// - her promise at her address's share: a first byte within the second its connection came,
//   whose client sent as much as any place of its address past its first byte that gives way, is
//   never refused there, however fast its address's connections come;
// - a newcomer or a first byte at a share or a total gets a place exactly when a place there can
//   give way and counts for no more than it (one of its own address by rank alone, another
//   address's weighed by what each address holds there); a refused one makes none give way;
// - what gives way is the one of those that counts for least: an answered one before any other,
//   never a request wholly in, and of places ranked alike the one that has held its place longest;
// - a hold fits exactly when the figures say, counting the bytes that places ranked below it
//   would give (its address's own first, then the lowest of any address as they weigh), all or
//   none, and those that gave their bytes are exactly those.
// - a hello whose first record is whole may offer a session ticket: one the front's ticket keys
//   sealed when a connection's handshake was done, or a forged one. The model keeps its own
//   record of each ticket it was given (when its session ends, whether a connection holds its
//   credit, whether it was spent): a ticket earns the credit (16 389 bytes, counted for its place
//   before it is ranked) exactly when it was issued, its session has not ended, and its credit is
//   neither held nor spent. The connection that earned it holds it until its handshake is done,
//   which the model takes as a resumption that spends it; a connection that goes before gives it
//   back. A copy replayed meanwhile, a ticket spent, of an ended session or a forged one earns
//   nothing: its hello counts as its bytes without those that offer the ticket, by the model's
//   own layout of it.
// The first promise broken is returned as a sentence; the fuzz target prints it and traps, and a
// test shows that a budget of a wrong ranking, or tickets that credit wrongly, break one.
template <class Ranking = service::detail::FrontRanking, class Tickets = service::detail::SessionTickets>
class FrontPlacesModel {
public:
    using Budget = service::detail::BasicFrontBudget<Ranking>;
    using Progress = service::detail::FrontTerms::Progress;
    using Clock = service::detail::FrontTerms::Clock;
    using Limits = service::detail::FrontTerms::Limits;
    static constexpr size_t kAddresses = 6;
    // Enough that an address can hold several households' worth at a total.
    static constexpr size_t kMaxLive = 96;
    // The figures of docs/service.md.
    static constexpr uint64_t kCredit = 16 * 1024;
    static constexpr size_t kHousehold = 16;
    static constexpr auto kSecond = std::chrono::seconds(1);
    // Sessions short enough that an input sees them end, and the tickets it can name.
    static constexpr int64_t kTicketLifetime = 8;
    static constexpr size_t kTicketSlots = 15;

    // Small figures, so that an input reaches every total, and large enough shares and totals that
    // an address may hold more than a household there.
    static Limits limitsFrom(const uint8_t* data, size_t size) {
        uint8_t b[4] = {};
        std::copy(data, data + std::min<size_t>(size, 4), b);
        const size_t totalBytes = size_t{64} * (1 + b[3] % 32);
        Limits limits{totalBytes, totalBytes / 4, 128, totalBytes / (1 + b[3] / 32 % 4), size_t{1} + b[0] % 64};
        limits.totalConnections = size_t{1} + b[1] % kMaxLive;
        limits.tlsConnections = size_t{1} + b[2] % limits.totalConnections;
        return limits;
    }

    // Runs the input: its first four bytes say the figures, each two after them a step. The first
    // promise broken, or empty.
    static std::string run(const uint8_t* data, size_t size, FrontPlacesReached* reached = nullptr) {
        Budget budget(limitsFrom(data, size));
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

    explicit FrontPlacesModel(Budget& budget)
        : budget_(budget), limits_(budget.limits()), tickets_(kTicketLifetime, [this] { return secondsNow(); }) {}
    // Its connections' holds go before the tickets they hold.
    ~FrontPlacesModel() { live_.clear(); }
    FrontPlacesModel(const FrontPlacesModel&) = delete;
    FrontPlacesModel& operator=(const FrontPlacesModel&) = delete;

    // One step: the low three bits of `op` say which, `arg` whom (or how long time passes); a
    // move on names with the high four the ticket its hello offers, should its record be whole
    // (0 none, else a slot of the tickets issued).
    std::string step(uint8_t op, uint8_t arg) {
        const int kind = op % 8;
        if (kind == 0) return arrive(arg % kAddresses);
        if (kind == 6) return arriveMany(arg % kAddresses, size_t{1} + (op >> 3));
        if (kind == 4) return pass(std::chrono::milliseconds(16 * (1 + arg)));
        if (live_.empty()) return {};
        const size_t which = arg % live_.size();
        switch (kind) {
            case 1:
            case 7:
                return advance(which, (op >> 3) & 1, static_cast<size_t>(op >> 4));
            case 2:
                return hold(which, size_t{32} * (op >> 4), (op >> 3) & 1);
            case 3:
                return leave(which);
            default:
                return took(which, size_t{512} * (1 + (op >> 3)));
        }
    }

    // `count` new connections from the address at once, as a churn opens them.
    std::string arriveMany(size_t address, size_t count) {
        std::string broken;
        for (size_t i = 0; i < count && broken.empty(); ++i) broken = arrive(address);
        return broken;
    }

    // A new connection from the address, as the front admits it. With the model's record full, the
    // oldest connection whose place was given away asks for more first, and goes.
    std::string arrive(size_t address) {
        if (live_.size() >= kMaxLive) {
            const auto gone = std::find_if(live_.begin(), live_.end(), [](const auto& c) { return c->evicted; });
            if (gone == live_.end()) return {};
            if (std::string broken = goesEvicted(static_cast<size_t>(gone - live_.begin())); !broken.empty()) return broken;
        }
        const bool atShare = counted(address, false) >= 2 * limits_.clientConnections;
        const bool atTotal = counted(SIZE_MAX, false) >= limits_.totalConnections;
        std::vector<uint64_t> evicted;
        std::optional<typename Budget::Place> place = budget_.admit(name(address), &evicted, now_);
        std::string broken;
        if (atShare || atTotal) {
            // A fresh place: the credit over its first second.
            const uint64_t fresh = 1 + kCredit;
            broken = judge(evicted, place.has_value(), atShare ? Where::Share : Where::Total, address, fresh);
        } else if (!place || !evicted.empty()) {
            broken = "a newcomer below its share and the total was refused or made another give way";
        }
        if (!broken.empty() || !place) return broken;
        auto connection = std::make_unique<Connection>();
        connection->address = address;
        connection->number = place->number();
        connection->since = now_;
        connection->place.emplace(std::move(*place));
        if (!connection->place->reach(Progress::Silent, now_)) return "a place just admitted was refused its start";
        live_.push_back(std::move(connection));
        return {};
    }

    // The connection's next move: its first byte (with its first record whole, or with the rest
    // of it still to come), its first record whole (TLS state), handshake done, head in, request
    // wholly in, answered, TLS state let go; or, with its head or body coming, a refusal.
    std::string advance(size_t which, bool refused, size_t offers = 0) {
        Connection& c = *live_[which];
        if (c.evicted) return goesEvicted(which);
        if (refused && (c.progress == Progress::Head || c.progress == Progress::Body)) return answer(c);
        switch (c.progress) {
            case Progress::Silent: {
                if (c.tls) return {};
                // Its first record whole at its first byte, as a hello of one segment comes, or not.
                const bool whole = !refused;
                if (whole) {
                    if (std::string broken = offer(c, offers); !broken.empty()) return broken;
                }
                std::string broken = firstByte(c, whole);
                if (!broken.empty()) return broken;
                // Refused, the front resets it before anything of TLS is made.
                if (whole ? !c.tls : !c.sent) return leave(indexOf(c));
                return reach(c, Progress::Handshake);
            }
            case Progress::Handshake:
                if (!c.tls) {
                    if (std::string broken = offer(c, offers); !broken.empty()) return broken;
                    if (std::string broken = firstByte(c, true); !broken.empty()) return broken;
                    if (!c.tls) return leave(indexOf(c));
                    return reach(c, Progress::Handshake);
                }
                if (std::string broken = reach(c, Progress::Head); !broken.empty()) return broken;
                // Its handshake done: one whose hello earned the credit resumed and spent it.
                if (Issued* issued = heldBy(c)) {
                    issued->held = false;
                    issued->spent = true;
                }
                c.credit.end(true);
                c.holds = SIZE_MAX;
                // Its client holds a fresh ticket.
                return issue();
            case Progress::Head:
                return reach(c, Progress::Body);
            case Progress::Body:
                return reach(c, Progress::WhollyIn);
            case Progress::WhollyIn:
                return answer(c);
            case Progress::Answered:
                if (c.tls) {
                    c.place->closeTls();
                    c.tls = false;
                }
                return {};
        }
        return {};
    }

    // Time passes.
    std::string pass(Clock::duration by) {
        const auto later = now_ + by;
        if (std::any_of(live_.begin(), live_.end(), [&](const auto& c) {
                return ranked(*c, false) && !answered(*c) && secondsAt(*c, later) != secondsAt(*c, now_);
            }))
            ++reached_.reranked;
        now_ = later;
        return {};
    }

    // The connection's client sent this many bytes (of its handshake or its request).
    std::string took(size_t which, size_t bytes) {
        Connection& c = *live_[which];
        if (c.evicted) return goesEvicted(which);
        c.place->took(bytes, now_);
        c.delivered += bytes;
        return {};
    }

    // The connection holds `bytes` from now, as its head or body comes (wholly in or not).
    std::string hold(size_t which, size_t bytes, bool whollyIn) {
        Connection& c = *live_[which];
        if (c.evicted) return goesEvicted(which);
        if (c.progress != Progress::Head && c.progress != Progress::Body) return {};
        std::vector<const Connection*> giving;
        const bool fits = bytes <= c.bytes || roomFor(c, bytes, whollyIn, giving);
        // A hold that finds no room takes nothing from anyone.
        if (!fits) giving.clear();
        std::vector<uint64_t> evicted;
        const bool held = c.place->hold(bytes, whollyIn, &evicted, now_);
        if (held != fits) {
            if (fits)
                return giving.empty() ? "bytes within the budget and the address's share were refused"
                                      : "a body's bytes were refused while places ranked below it held the room it needed";
            return evicted.empty() ? "bytes past the budget or the address's share were taken"
                                   : "a hold took the bytes of places not ranked below it";
        }
        std::set<uint64_t> named, gave(evicted.begin(), evicted.end());
        for (const Connection* g : giving) named.insert(g->number);
        if (gave != named || gave.size() != evicted.size())
            return held ? "bytes were taken from other places than those the ranking names"
                        : "a refused hold made others give their bytes";
        for (const uint64_t number : evicted) giveWay(*find(number));
        if (!evicted.empty()) ++reached_.bytesGiven;
        if (held) c.bytes = bytes;
        return {};
    }

    // The connection goes (its client hung up, a deadline passed, or it was cut).
    std::string leave(size_t which) {
        letGo(*live_[which]);
        live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(which));
        return {};
    }

    // Every connection goes: the budget holds nothing after.
    std::string leaveAll() {
        for (const auto& c : live_) letGo(*c);
        live_.clear();
        if (tickets_.creditsHeld() != 0) return "a ticket's credit is still held once every connection went";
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
            if (counted(address, false) > 2 * limits_.clientConnections) return "an address held more than twice its share of connections";
            if (countedSent(address) > limits_.clientConnections) return "an address's share of connections past their first byte was passed";
            if (used(address) > limits_.clientBytes) return "an address's share of bytes was passed";
            if (counted(address, false) > 0) ++clients;
        }
        if (budget_.clientsHeld() != clients) return "the budget counts other addresses than hold connections";
        return {};
    }

private:
    struct Issued {
        std::string ticket;
        int64_t ends = 0;  // in the model's seconds
        size_t serial = 0;  // of the tickets issued
        bool held = false;  // by a connection between its hello and its handshake's end
        bool spent = false;
    };
    int64_t secondsNow() const { return std::chrono::duration_cast<std::chrono::seconds>(now_.time_since_epoch()).count(); }

    struct Connection {
        size_t address = 0;
        uint64_t number = 0;
        std::optional<typename Budget::Place> place;
        Clock::time_point since;
        uint64_t delivered = 0;  // what its client sent, of its handshake and its request
        Progress progress = Progress::Silent;
        bool tls = false;
        bool sent = false;  // its first byte came
        bool evicted = false;
        size_t bytes = 0;
        // The credit its hello earned, and the serial of the ticket that earned it (SIZE_MAX none).
        service::detail::SessionTickets::Hold credit;
        size_t holds = SIZE_MAX;
    };
    // The model's record of the ticket whose credit the connection holds, while it still names it.
    Issued* heldBy(const Connection& c) {
        if (c.holds == SIZE_MAX) return nullptr;
        auto& slot = slots_[c.holds % kTicketSlots];
        return slot && slot->serial == c.holds ? &*slot : nullptr;
    }
    // The connection goes: the credit it holds is given back.
    void letGo(Connection& c) {
        if (Issued* issued = heldBy(c)) issued->held = false;
        c.credit.end(false);
        c.holds = SIZE_MAX;
    }
    // A ticket the front's keys seal, as at a handshake's end, into the next slot.
    std::string issue() {
        typename Tickets::Sealing sealing{};
        if (!tickets_.seal(kTicketLifetime, sealing)) return "a ticket could not be sealed";
        std::string ticket(reinterpret_cast<const char*>(sealing.name), sizeof sealing.name);
        ticket.append(reinterpret_cast<const char*>(sealing.iv), sizeof sealing.iv);
        ticket.append(48, static_cast<char>('a' + issued_ % 26));  // the sealed session
        unsigned char mac[EVP_MAX_MD_SIZE];
        size_t macSize = 0;
        if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, sealing.hmacKey, sizeof sealing.hmacKey,
                       reinterpret_cast<const unsigned char*>(ticket.data()), ticket.size(), mac, sizeof mac, &macSize))
            return "a ticket could not be sealed";
        ticket.append(reinterpret_cast<const char*>(mac), macSize);
        slots_[issued_ % kTicketSlots] = Issued{std::move(ticket), secondsNow() + kTicketLifetime, issued_};
        ++issued_;
        return {};
    }

    // A whole hello offering `ticket`, laid out by the model: the record's and the handshake's
    // headers, version, random, an empty session id, one suite, one compression method, 100 bytes
    // of padding, then the ticket: in TLS 1.3's form the key exchange modes and a pre_shared_key
    // of that one identity and one binder of 32 bytes; in TLS 1.2's the session ticket extension.
    // `offered` is what of it offers the ticket: the pre_shared_key extension whole (its header,
    // the identities' length, the identity's length, itself and its age, the binders' length and
    // the binder's), or the session ticket extension's content.
    static std::string helloOffering(std::string_view ticket, bool tls13, size_t& offered) {
        const auto two = [](size_t n) { return std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xff)}; };
        const auto extension = [&](size_t type, const std::string& body) { return two(type) + two(body.size()) + body; };
        std::string extensions = extension(21, std::string(100, '\0'));
        if (tls13) {
            const std::string identity = two(ticket.size()) + std::string(ticket) + std::string(4, '\0');
            extensions += extension(45, std::string("\x01\x01", 2));
            extensions += extension(41, two(identity.size()) + identity + two(33) + '\x20' + std::string(32, 'b'));
            offered = 4 + 2 + 2 + ticket.size() + 4 + 2 + 1 + 32;
        } else {
            extensions += extension(35, std::string(ticket));
            offered = ticket.size();
        }
        const std::string hello =
            std::string("\x03\x03", 2) + std::string(32, 'r') + '\0' + two(2) + std::string("\x13\x01", 2) + '\x01' + '\0' +
            two(extensions.size()) + extensions;
        return std::string("\x16\x03\x01", 3) + two(hello.size() + 4) + '\x01' + '\0' + two(hello.size()) + hello;
    }

    // The connection's whole hello offers the ticket of the slot (`offers` - 1; a forged one when
    // that slot holds none), or none, in TLS 1.3's form from an odd slot, 1.2's from an even one:
    // what it counts for its place before it is ranked, as the model's own record of the ticket
    // says: the credit, or the hello's bytes without those that offer the ticket.
    std::string offer(Connection& c, size_t offers) {
        if (offers == 0) return {};
        Issued* issued = slots_[(offers - 1) % kTicketSlots] ? &*slots_[(offers - 1) % kTicketSlots] : nullptr;
        const std::string forged(96, 'f');
        // A hello earns for its own connection only: one it held before is let go first.
        letGo(c);
        const bool due = issued && !issued->held && !issued->spent && secondsNow() < issued->ends;
        size_t offered = 0;
        const std::string record = helloOffering(issued ? std::string_view(issued->ticket) : std::string_view(forged), offers % 2 == 1, offered);
        const size_t worth = service::detail::helloWorth(reinterpret_cast<const uint8_t*>(record.data()), record.size(), tickets_, c.credit);
        const bool credited = worth == service::detail::SessionTickets::kCreditBytes;
        if (credited && !issued) return "a forged ticket earned the credit";
        if (credited && (issued->held || issued->spent)) return "a ticket earned the credit a second time";
        if (credited && !due) return "a ticket of a session that has ended earned the credit";
        if (!credited && due) return "a ticket issued here, its session alive, its credit neither held nor spent, earned nothing";
        // Without its ticket, as its client would have sent a hello without a session: padded to
        // a 512-byte message when it would be 256 to 511 bytes long.
        const size_t message = record.size() - offered - 5;
        const size_t bare = message > 255 && message < 512 ? 5 + 512 : record.size() - offered;
        if (!credited && worth != bare) return "a hello whose ticket earned nothing counted other than its bytes without the ticket's, padded";
        if (credited) {
            issued->held = true;
            c.holds = issued->serial;
            ++reached_.credited;
        }
        c.place->took(worth, now_);
        c.delivered += worth;
        return {};
    }

    // A place as a choice orders it: what it counts for there, then the oldest first.
    using Key = std::pair<uint64_t, uint64_t>;
    enum class Where { Share, SentShare, Total, TlsTotal };
    // How many connections each address holds (or, of those, with TLS state).
    using Holdings = std::array<size_t, kAddresses>;

    static std::string name(size_t address) { return "127.0.0." + std::to_string(address + 1); }
    static std::string nameOf(Where where) {
        switch (where) {
            case Where::Share: return "twice its address's share";
            case Where::SentShare: return "its address's share";
            case Where::Total: return "the connection total";
            case Where::TlsTotal: break;
        }
        return "the total of those with TLS state";
    }
    static bool atAShare(Where where) { return where == Where::Share || where == Where::SentShare; }
    static uint64_t secondsAt(const Connection& c, Clock::time_point at) {
        return at < c.since ? 0 : static_cast<uint64_t>((at - c.since) / kSecond);
    }
    static bool answered(const Connection& c) { return c.progress == Progress::Answered; }
    // Whether it may give way: counted, its request not wholly in (with TLS state, when `tls`).
    static bool ranked(const Connection& c, bool tls) {
        return !c.evicted && c.progress != Progress::WhollyIn && (!tls || c.tls);
    }
    // What a place of that rank counts for at a total, its address holding `held` there.
    static uint64_t weigh(uint64_t rank, size_t held) { return held <= kHousehold ? rank : rank * kHousehold / held; }
    // Its rank now: 0 answered, else 1 + what it has sent, with the credit, over the whole seconds
    // it has held its place plus one.
    uint64_t rankOf(const Connection& c) const {
        if (answered(c)) return 0;
        return 1 + (c.delivered + kCredit) / (secondsAt(c, now_) + 1);
    }
    Key keyOf(const Connection& c, const Holdings* holdings) const {
        const uint64_t rank = rankOf(c);
        return {holdings ? weigh(rank, (*holdings)[c.address]) : rank, c.number};
    }

    // Connections counted for the address (SIZE_MAX: all), or of those the ones with TLS state.
    size_t counted(size_t address, bool tls) const {
        return static_cast<size_t>(std::count_if(live_.begin(), live_.end(), [&](const auto& c) {
            return !c->evicted && (address == SIZE_MAX || c->address == address) && (!tls || c->tls);
        }));
    }
    // The address's connections past their first byte.
    size_t countedSent(size_t address) const {
        return static_cast<size_t>(std::count_if(live_.begin(), live_.end(), [&](const auto& c) {
            return !c->evicted && c->address == address && c->sent;
        }));
    }
    Holdings holdings(bool tls) const {
        Holdings held{};
        for (const auto& c : live_)
            if (!c->evicted && (!tls || c->tls)) ++held[c->address];
        return held;
    }
    size_t used(size_t address) const {
        size_t total = 0;
        for (const auto& c : live_)
            if (address == SIZE_MAX || c->address == address) total += c->bytes;
        return total;
    }
    Connection* find(uint64_t number) const {
        for (const auto& c : live_)
            if (c->number == number) return c.get();
        return nullptr;
    }
    size_t indexOf(const Connection& c) const {
        for (size_t i = 0; i < live_.size(); ++i)
            if (live_[i].get() == &c) return i;
        return live_.size();
    }

    // Of those `among` admits, the address's lowest by its own ranking; none when it has none.
    template <class Among>
    const Connection* lowestOf(size_t address, Among among) const {
        const Connection* lowest = nullptr;
        Key least{};
        for (const auto& c : live_) {
            if (c->address != address || !among(*c)) continue;
            const Key key = keyOf(*c, nullptr);
            if (!lowest || key < least) {
                lowest = c.get();
                least = key;
            }
        }
        return lowest;
    }
    // Of those `among` admits, the next to go at a total: the lowest of the address whose lowest
    // counts for least there, as `held` weighs it.
    template <class Among>
    const Connection* nextAtTotal(Among among, const Holdings& held) const {
        const Connection* next = nullptr;
        for (size_t address = 0; address < kAddresses; ++address) {
            const Connection* lowest = lowestOf(address, among);
            if (lowest && (!next || keyOf(*lowest, &held) < keyOf(*next, &held))) next = lowest;
        }
        return next;
    }

    // Its place was given away: it no longer counts, nor do its bytes.
    void giveWay(Connection& c) {
        c.evicted = true;
        c.bytes = 0;
    }
    // A connection whose place was given away asks for more: refused, and the front cuts it.
    std::string goesEvicted(size_t which) {
        Connection& c = *live_[which];
        std::vector<uint64_t> evicted;
        if (c.place->reach(Progress::Answered, now_) || c.place->openTls(&evicted, now_) || !evicted.empty() ||
            c.place->hold(c.place->held() + 32, false, &evicted, now_))
            return "a connection whose place was given away was let go on";
        return leave(which);
    }
    std::string reach(Connection& c, Progress progress) {
        if (!c.place->reach(progress, now_)) return "a connection whose place is its own was told to go";
        c.progress = progress;
        return {};
    }
    // Its answer (or a refusal) is out: it holds no bytes from then on.
    std::string answer(Connection& c) {
        c.place->hold(0, false, nullptr, now_);
        c.bytes = 0;
        return reach(c, Progress::Answered);
    }

    // Whether `bytes` fit for the connection, the places ranked below it giving theirs (their
    // address's own first, then the lowest of any address as they weigh), all or none.
    bool roomFor(const Connection& c, size_t bytes, bool whollyIn, std::vector<const Connection*>& giving) const {
        const size_t more = bytes - c.bytes;
        const size_t limit = whollyIn && bytes <= limits_.smallRequestBytes ? limits_.totalBytes : limits_.totalBytes - limits_.keptBytes;
        size_t freedShare = 0, freedTotal = 0;
        const auto fitsShare = [&] { return used(c.address) - freedShare + more <= limits_.clientBytes; };
        const auto fitsTotal = [&] { return used(SIZE_MAX) - freedTotal + more <= limit; };
        if (fitsShare() && fitsTotal()) return true;
        // A request wholly in ranks above every place that gives way.
        const bool keeps = whollyIn || c.progress == Progress::WhollyIn;
        const Holdings held = holdings(false);
        const uint64_t rank = rankOf(c), weighed = weigh(rank, held[c.address]);
        const auto below = [&](const Connection& o) {
            return keeps || (o.address == c.address ? rankOf(o) < rank : keyOf(o, &held).first < weighed);
        };
        std::set<const Connection*> chosen;
        const auto holding = [&](const Connection& o) { return ranked(o, false) && o.bytes > 0; };
        const auto add = [&](const Connection& o) {
            giving.push_back(&o);
            chosen.insert(&o);
            freedTotal += o.bytes;
            if (o.address == c.address) freedShare += o.bytes;
        };
        while (!fitsShare()) {
            const Connection* next = lowestOf(c.address, [&](const Connection& o) { return holding(o) && &o != &c && !chosen.count(&o); });
            if (!next || !below(*next)) return false;
            add(*next);
        }
        std::set<const Connection*> passed;
        while (!fitsTotal()) {
            const Connection* next = nextAtTotal([&](const Connection& o) { return holding(o) && !passed.count(&o); }, held);
            if (!next || !below(*next)) return false;
            passed.insert(next);
            if (next != &c && !chosen.count(next)) add(*next);
        }
        return true;
    }

    // Where a newcomer (or a first byte) of `address` asks for a place, counting for `rank` there:
    // the lowest place there, as the figures order them, and the one that must go for it, the one
    // counting for least of those that may (at a share its address's lowest, when its rank is no
    // more; at a total its address's lowest by rank alone, or another address's weighed by what
    // that address holds there against the newcomer weighed by what its own holds), none when
    // none may.
    struct Choice {
        Where at = Where::Share;
        size_t address = 0;
        const Connection* lowest = nullptr;
        const Connection* named = nullptr;
        Holdings held{};
    };
    Choice choose(Where at, size_t address, uint64_t rank) const {
        Choice choice;
        choice.at = at;
        choice.address = address;
        const bool tls = at == Where::TlsTotal;
        choice.held = holdings(tls);
        const auto among = [&](const Connection& c) { return ranked(c, tls) && (at != Where::SentShare || c.sent); };
        if (atAShare(at)) {
            choice.lowest = lowestOf(address, among);
            if (choice.lowest && rankOf(*choice.lowest) <= rank) choice.named = choice.lowest;
            return choice;
        }
        choice.lowest = nextAtTotal(among, choice.held);
        const uint64_t weighed = weigh(rank, choice.held[address]);
        for (size_t other = 0; other < kAddresses; ++other) {
            const Connection* lowest = lowestOf(other, among);
            if (!lowest) continue;
            const bool mayGo = other == address ? rankOf(*lowest) <= rank : keyOf(*lowest, &choice.held).first <= weighed;
            if (mayGo && (!choice.named || keyOf(*lowest, &choice.held) < keyOf(*choice.named, &choice.held)))
                choice.named = lowest;
        }
        return choice;
    }

    // A newcomer at a share or a total, counting for `rank` there: whether it got a place exactly
    // when it must, and whether what gave way is what the figures name.
    std::string judge(const std::vector<uint64_t>& evicted, bool placed, Where at, size_t address, uint64_t rank) {
        return verify(choose(at, address, rank), evicted, placed);
    }

    // Whether the places that went (`gone`) at the choice's share or total are what it names, the
    // newcomer placed or not.
    std::string verify(const Choice& choice, const std::vector<uint64_t>& gone, bool placed) {
        const Where at = choice.at;
        const bool tls = at == Where::TlsTotal;
        const bool weighed = !atAShare(at);
        const std::string where = nameOf(at);
        const Holdings& held = choice.held;
        const auto among = [&](const Connection& c) { return ranked(c, tls) && (at != Where::SentShare || c.sent); };
        const Connection* named = choice.named;
        // What the one that went is compared with: the one named, or with none that may go, the lowest.
        const Connection* ref = named ? named : choice.lowest;
        const Key kept = ref ? keyOf(*ref, weighed ? &held : nullptr) : Key{};
        if (weighed && std::any_of(held.begin(), held.end(), [](size_t h) { return h > kHousehold; })) ++reached_.households;
        if (!placed) {
            if (!gone.empty()) return "a refused newcomer made another give way at " + where;
            if (named && answered(*named)) return "a newcomer was refused at " + where + " while an answered place could give way";
            if (named) return "a newcomer was refused at " + where + " while a place worth no more than itself could give way";
            ++reached_.refused;
            if (choice.lowest) ++reached_.outranked;
            return {};
        }
        if (gone.size() != 1) return "a newcomer got a place at " + where + " without exactly one giving way";
        Connection* g = find(gone.front());
        if (!g || g->evicted || (tls && !g->tls)) return "what gave way at " + where + " held no place there";
        if (g->progress == Progress::WhollyIn) return "a request wholly in gave way at " + where;
        if (atAShare(at) && g->address != choice.address) return "another address gave way at a newcomer's share";
        if (at == Where::SentShare && !g->sent) return "one that had sent nothing gave way at " + where;
        if (!ref) return "a newcomer got a place at " + where + " though none there could give way";
        const Key went = keyOf(*g, weighed ? &held : nullptr);
        if (g != ref) {
            if (went.first == kept.first) return "at " + where + " of places ranked alike a newer one gave way before the oldest";
            if (answered(*ref)) return "at " + where + " an answered place kept its place while another gave way";
            if (weighed && g->address != ref->address) {
                const size_t household = held[g->address];
                if (held[ref->address] > kHousehold && household <= kHousehold)
                    return "at " + where + " an address holding more than a household kept a place counting for less while another's gave way";
                if (household > 1 && household <= kHousehold)
                    return "at " + where + " a household's place gave way while a place counting for less kept its own";
            }
            if (ref->progress == Progress::Handshake)
                return "at " + where + " a stalled handshake kept its place while one that delivered more for its place gave way";
            return "at " + where + " a place that delivered more for its place gave way while one that delivered less kept its own";
        }
        if (!named) return "at " + where + " a newcomer took the place of one worth more than itself";
        // A choice between places ranked alike: the oldest went.
        if (std::any_of(live_.begin(), live_.end(), [&](const auto& c) {
                return c.get() != ref && among(*c) && (!atAShare(at) || c->address == choice.address) &&
                       keyOf(*c, weighed ? &held : nullptr).first == kept.first;
            }))
            ++reached_.ties;
        giveWay(*g);
        return {};
    }

    // Her promise at her address's share: a first byte within the second its connection came,
    // whose client sent as much as every place of its address past its first byte that gives way
    // (a churn of hellos no larger than hers, however fast), is not refused there.
    bool promisedAtItsShare(const Connection& c) const {
        if (secondsAt(c, now_) != 0) return false;
        bool any = false;
        for (const auto& o : live_) {
            if (o.get() == &c || o->address != c.address || !o->sent || !ranked(*o, false)) continue;
            if (!answered(*o) && o->delivered > c.delivered) return false;
            any = true;
        }
        return any;
    }

    // The connection's first byte, or its first record whole: at its own worth, first at its
    // address's share of those past their first byte (unless its first byte counted already),
    // then, with its record whole, it asks for TLS state at the total of those with it (unless the
    // one that went at its share held TLS state).
    std::string firstByte(Connection& c, bool whole) {
        const bool atShare = !c.sent && countedSent(c.address) >= limits_.clientConnections;
        const bool atTotal = whole && counted(SIZE_MAX, true) >= limits_.tlsConnections;
        // What its client has sent already counts for it.
        const uint64_t counts = rankOf(c);
        const Choice share = atShare ? choose(Where::SentShare, c.address, counts) : Choice{};
        const bool needTotal = atTotal && !(share.named && share.named->tls);
        const Choice total = needTotal ? choose(Where::TlsTotal, c.address, counts) : Choice{};
        const bool promised = atShare && promisedAtItsShare(c);
        std::vector<uint64_t> evicted;
        const bool opened = whole ? c.place->openTls(&evicted, now_) : c.place->firstByte(&evicted, now_);
        if (!opened) {
            if (promised && (!needTotal || total.named))
                return "a first byte within its first second, its client having sent as much as any place of its address, was refused at its address's share";
            if (atShare && (!share.named || !needTotal || total.named)) return verify(share, evicted, false);
            if (needTotal) return verify(total, evicted, false);
            return "a first byte below its share and the total of those with TLS state was refused";
        }
        std::vector<uint64_t> atItsShare, atTheTotal(evicted.begin(), evicted.end());
        if (atShare) {
            if (!atTheTotal.empty()) {
                atItsShare.push_back(atTheTotal.front());
                atTheTotal.erase(atTheTotal.begin());
            }
            if (std::string broken = verify(share, atItsShare, true); !broken.empty()) return broken;
        }
        if (needTotal) {
            if (std::string broken = verify(total, atTheTotal, true); !broken.empty()) return broken;
        } else if (!atTheTotal.empty()) {
            return "a first byte made another give way where nothing was full";
        }
        c.tls = c.tls || whole;
        c.sent = true;
        return {};
    }

    Budget& budget_;
    const Limits limits_;
    std::vector<std::unique_ptr<Connection>> live_;  // oldest first
    Clock::time_point now_{std::chrono::hours(1)};
    FrontPlacesReached reached_;
    Tickets tickets_;
    std::array<std::optional<Issued>, kTicketSlots> slots_;
    size_t issued_ = 0;
};

}  // namespace tovan::test
