#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "service/LocalService.h"
#include "service/front/ConnectionTotal.h"
#include "service/front/FrontBudget.h"
#include "service/front/SessionTickets.h"
#include "tests/support/FrontPlacesModel.h"

namespace tovan::service {
namespace {

using detail::FrontBudget;
using Progress = FrontBudget::Progress;
using Clock = FrontBudget::Clock;

// The manual clock: `seconds` after the start.
const Clock::time_point kStart{std::chrono::hours(1)};
Clock::time_point at(double seconds) {
    return kStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Bytes are not what these cases are about: ample, so that only connections count.
FrontBudget::Limits placesOnly(size_t perClient, size_t total, size_t tls = SIZE_MAX) {
    FrontBudget::Limits limits{size_t{1} << 30, 0, 0, size_t{1} << 30, perClient, total};
    limits.tlsConnections = tls;
    return limits;
}

// The front's own figures: its budget, the part kept, an address's shares, the totals.
FrontBudget::Limits frontFigures() {
    const LocalService::Options o;
    FrontBudget::Limits limits{o.bufferedBytes, o.bufferedBytes / 4, 128 * 1024, o.clientBufferedBytes, o.clientConnections};
    limits.totalConnections = detail::ConnectionTotal::kFigure;
    limits.tlsConnections = detail::ConnectionTotal::kWithTlsFigure;
    return limits;
}

// Admits a connection of the client at `now`, come as far as `progress` (with TLS state from its
// handshake on); the numbers of the places it took go to `evicted`.
std::optional<FrontBudget::Place> arrive(FrontBudget& budget, const std::string& client, Progress progress,
                                         std::vector<uint64_t>& evicted, Clock::time_point now = at(0)) {
    auto place = budget.admit(client, &evicted, now);
    if (!place || !place->reach(Progress::Silent, now)) return place;
    if (progress != Progress::Silent && !place->openTls(&evicted, now)) return std::nullopt;
    for (const Progress step : {Progress::Handshake, Progress::Head, Progress::Body, Progress::WhollyIn, Progress::Answered})
        if (step <= progress && !(progress == Progress::Answered && step == Progress::WhollyIn)) place->reach(step, now);
    return place;
}

// At an address's share its own lowest-ranked place goes at a newcomer's first byte: an answered
// one first; else the one that delivered least for the seconds it held its place, however long it
// waited, and of places ranked alike the one that held its place longest; a request wholly in
// never. Bytes count as they come, time at each whole second.
TEST(FrontPlacesTest, AtAShareTheAddresssLowestRankedPlaceGivesWay) {
    FrontBudget budget(placesOnly(4, 100));
    std::vector<uint64_t> evicted;
    auto waiting = arrive(budget, "app", Progress::Head, evicted, at(0));
    auto busy = arrive(budget, "app", Progress::WhollyIn, evicted, at(0));
    auto answered = arrive(budget, "app", Progress::Answered, evicted, at(0.5));
    auto sending = arrive(budget, "app", Progress::Body, evicted, at(0.5));
    auto other = arrive(budget, "other", Progress::Head, evicted, at(0.5));
    ASSERT_TRUE(waiting && busy && answered && sending && other);
    sending->took(30000, at(0.6));
    ASSERT_TRUE(evicted.empty());

    auto first = arrive(budget, "app", Progress::Head, evicted, at(0.7));
    ASSERT_TRUE(first);
    EXPECT_EQ(evicted, std::vector<uint64_t>{answered->number()}) << "the answered one, though younger";

    // Within their first second those that sent nothing rank alike, below the one sending: the
    // one that held its place longest goes.
    auto second = arrive(budget, "app", Progress::Head, evicted, at(0.8));
    ASSERT_TRUE(second);
    EXPECT_EQ(evicted.back(), waiting->number()) << "waiting earns nothing";

    // A second on, the one that waited longer has earned less.
    auto third = arrive(budget, "app", Progress::WhollyIn, evicted, at(1.75));
    ASSERT_TRUE(third);
    EXPECT_EQ(evicted.back(), first->number());
    auto fourth = arrive(budget, "app", Progress::Head, evicted, at(1.8));
    ASSERT_TRUE(fourth);
    EXPECT_EQ(evicted.back(), second->number()) << "the one sending outranks one that sent nothing";

    ASSERT_TRUE(sending->reach(Progress::WhollyIn, at(1.7)) && fourth->reach(Progress::WhollyIn, at(1.7)));
    const size_t before = evicted.size();
    // Every request of the address wholly in: a newcomer waits beside them until its first byte,
    // as many as the share again, and is refused then; past those, the oldest that sent nothing goes.
    std::deque<FrontBudget::Place> silent;
    for (int i = 0; i < 4; ++i) {
        auto place = budget.admit("app", &evicted, at(1.8));
        ASSERT_TRUE(place && place->reach(Progress::Silent, at(1.8)));
        silent.push_back(std::move(*place));
    }
    EXPECT_EQ(evicted.size(), before);
    silent.front().took(517, at(1.8));
    EXPECT_FALSE(silent.front().openTls(&evicted, at(1.8))) << "its hello outranks no request wholly in";
    EXPECT_EQ(evicted.size(), before);
    silent.pop_front();  // reset by the front
    auto again = budget.admit("app", &evicted, at(1.8));
    ASSERT_TRUE(again && again->reach(Progress::Silent, at(1.8)));
    EXPECT_EQ(evicted.size(), before);
    auto past = budget.admit("app", &evicted, at(1.85));
    ASSERT_TRUE(past) << "twice the share";
    ASSERT_EQ(evicted.size(), before + 1);
    EXPECT_EQ(evicted.back(), silent.front().number());
    EXPECT_TRUE(budget.admit("another", &evicted, at(1.8))) << "another address is not held to its share";
    EXPECT_EQ(evicted.size(), before + 1);
}

// A place given to a newcomer no longer counts, nor do its bytes, at once; it takes no more,
// and its going gives back nothing more.
TEST(FrontPlacesTest, AnEvictedPlacesBytesAreReleasedAtOnce) {
    FrontBudget budget({1000, 0, 0, 1000, 1, 100});
    std::vector<uint64_t> evicted;
    auto old = arrive(budget, "a", Progress::Head, evicted);
    ASSERT_TRUE(old && old->hold(300, false, nullptr, at(0)));
    auto newcomer = arrive(budget, "a", Progress::Head, evicted);
    ASSERT_TRUE(newcomer);
    ASSERT_EQ(evicted, std::vector<uint64_t>{old->number()});
    EXPECT_EQ(budget.connections(), 1u);
    EXPECT_EQ(budget.used(), 0u);
    // Its head completing as the newcomer took its place: it is told to go, not served and cut
    // under its answer.
    EXPECT_FALSE(old->reach(Progress::WhollyIn, at(0)));
    EXPECT_FALSE(old->hold(400, false, nullptr, at(0)));
    EXPECT_TRUE(newcomer->hold(1000, false, nullptr, at(0))) << "the whole share: the evicted place holds none of it";
    old.reset();
    EXPECT_EQ(budget.used(), 1000u);
    EXPECT_EQ(budget.connections(), 1u);
    EXPECT_TRUE(newcomer->reach(Progress::WhollyIn, at(0)));
    auto refused = budget.admit("a", &evicted, at(0));
    ASSERT_TRUE(refused) << "it waits beside the share until its first byte";
    EXPECT_FALSE(refused->openTls(&evicted, at(0)));
    EXPECT_EQ(evicted.size(), 1u);
    refused.reset();
    newcomer.reset();
    EXPECT_EQ(budget.used(), 0u);
    EXPECT_EQ(budget.connections(), 0u);
    EXPECT_EQ(budget.clientsHeld(), 0u);
}

// From its client's first byte a connection holds TLS state, and those are bounded apart: past
// their total the lowest-ranked one with TLS state gives way, never one that has sent nothing nor
// a request wholly in; with none such, the newcomer makes none. Letting its TLS state go makes room.
TEST(FrontPlacesTest, PastTheTotalWithTlsStateOneNotWhollyInWithItGivesWay) {
    FrontBudget budget(placesOnly(10, 100, 3));
    std::vector<uint64_t> evicted;
    auto silent = arrive(budget, "127.0.0.1", Progress::Silent, evicted, at(0));
    auto busy = arrive(budget, "127.0.0.1", Progress::WhollyIn, evicted, at(0));
    auto stalled = arrive(budget, "127.0.0.9", Progress::Handshake, evicted, at(0));
    auto sending = arrive(budget, "127.0.0.9", Progress::Body, evicted, at(0));
    ASSERT_TRUE(silent && busy && stalled && sending);
    sending->took(20000, at(0.5));
    ASSERT_TRUE(evicted.empty());
    EXPECT_EQ(budget.tlsConnections(), 3u);

    auto newcomer = arrive(budget, "127.0.0.1", Progress::Handshake, evicted, at(1.5));
    ASSERT_TRUE(newcomer);
    EXPECT_EQ(evicted, std::vector<uint64_t>{stalled->number()}) << "the silent one holds no TLS state";
    EXPECT_EQ(budget.tlsConnections(), 3u);
    EXPECT_EQ(budget.connections(), 4u);
    EXPECT_FALSE(stalled->reach(Progress::Head, at(1.5)));

    ASSERT_TRUE(newcomer->reach(Progress::WhollyIn, at(1.5)));
    ASSERT_TRUE(sending->reach(Progress::Answered, at(1.5)));
    EXPECT_TRUE(silent->openTls(&evicted, at(1.6))) << "an answered one still holding TLS state gives way";
    EXPECT_EQ(evicted.back(), sending->number());
    ASSERT_TRUE(silent->reach(Progress::WhollyIn, at(1.6)));
    auto late = arrive(budget, "127.0.0.5", Progress::Silent, evicted, at(1.7));
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->openTls(&evicted, at(1.7))) << "none with TLS state gives way";
    EXPECT_EQ(evicted.size(), 2u);
    busy->closeTls();
    EXPECT_TRUE(late->openTls(&evicted, at(1.7)));
    EXPECT_EQ(evicted.size(), 2u);
    EXPECT_EQ(budget.tlsConnections(), 3u);
}

// Four addresses fill a total (their full shares) with connections come as far as the row says,
// all at once, and a fifth address's newcomer asks for a place at it: at the connection total as
// it is admitted, at the total of those with TLS state as its first byte comes. Only requests
// wholly in keep their places; otherwise, all ranked alike, the oldest of the four gives way. The
// front's own figures where the flood was seen, smaller shares for the rest.
TEST(FrontPlacesTest, AFifthAddresssNewcomerAtAFullTotal) {
    enum class Total { Connections, WithTls };
    const struct {
        const char* name;
        size_t share;
        Progress progress;
        Total total;
        bool placed;
    } rows[] = {
        {"1,024 bodies from four addresses and a fifth's newcomer", 256, Progress::Body, Total::WithTls, true},
        {"the same at the connection total", 256, Progress::Body, Total::Connections, true},
        {"heads trickling", 8, Progress::Head, Total::WithTls, true},
        {"handshakes under way", 8, Progress::Handshake, Total::WithTls, true},
        {"answered and lingering", 8, Progress::Answered, Total::WithTls, true},
        {"connections that sent nothing", 8, Progress::Silent, Total::Connections, true},
        {"requests wholly in, at the total with TLS state", 8, Progress::WhollyIn, Total::WithTls, false},
        {"requests wholly in, at the connection total", 8, Progress::WhollyIn, Total::Connections, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t filled = 4 * row.share;
        FrontBudget budget(placesOnly(row.share, row.total == Total::Connections ? filled : 16384, filled));
        std::vector<uint64_t> evicted;
        std::vector<FrontBudget::Place> held;
        held.reserve(filled);
        for (size_t i = 0; i < filled; ++i) {
            auto place = arrive(budget, "127.0.0." + std::to_string(2 + i % 4), row.progress, evicted);
            ASSERT_TRUE(place);
            held.push_back(std::move(*place));
        }
        ASSERT_TRUE(evicted.empty());

        auto newcomer = budget.admit("127.0.0.1", &evicted, at(0));
        const bool placed = newcomer && newcomer->reach(Progress::Silent, at(0)) && newcomer->openTls(&evicted, at(0));
        EXPECT_EQ(placed, row.placed);
        if (row.placed) {
            EXPECT_EQ(evicted, std::vector<uint64_t>{held.front().number()}) << "the oldest of the four";
        } else {
            EXPECT_TRUE(evicted.empty());
        }
        EXPECT_LE(budget.connections(), budget.limits().totalConnections);
        EXPECT_LE(budget.tlsConnections(), filled);
    }
}

// The front's connections on the manual clock, as it drives their places: each opened with its
// client's hello, its head and body, refused (503) when its bytes find no room, cut when its
// place or its bytes are given to another.
class Front {
public:
    explicit Front(FrontBudget::Limits limits) : budget_(limits) {}
    FrontBudget& budget() { return budget_; }

    // A connection from the address, its client silent: its number, or 0 when no place could be
    // had.
    uint64_t admit(const std::string& address, Clock::time_point now) {
        std::vector<uint64_t> evicted;
        auto place = budget_.admit(address, &evicted, now);
        cut(evicted);
        if (!place || !place->reach(Progress::Silent, now)) return 0;
        const uint64_t number = place->number();
        places_.emplace(number, std::move(*place));
        return number;
    }
    // Its client's hello of `hello` bytes came: it holds TLS state, its handshake under way. False
    // when none could give way at its address's share or the total with TLS state (it is reset,
    // and counted refused) or it was cut. A whole hello waiting at its first byte counts at once;
    // else it counts once the service answered it.
    bool firstByte(uint64_t number, size_t hello, Clock::time_point now, bool whole = false) {
        const auto it = places_.find(number);
        if (it == places_.end()) return false;
        if (whole) it->second.took(hello, now);
        std::vector<uint64_t> evicted;
        const bool opened = it->second.openTls(&evicted, now);
        cut(evicted);
        if (!opened) {
            refused_.insert(number);
            places_.erase(it);
            return false;
        }
        if (!whole) it->second.took(hello, now);
        return it->second.reach(Progress::Handshake, now);
    }
    // Both: its number, or 0.
    uint64_t open(const std::string& address, size_t hello, Clock::time_point now, bool whole = false) {
        const uint64_t number = admit(address, now);
        return number && firstByte(number, hello, now, whole) ? number : 0;
    }
    // Its handshake done and its head of `head` bytes in: its body is coming. False when cut.
    bool headIn(uint64_t number, size_t head, Clock::time_point now) {
        const auto it = places_.find(number);
        if (it == places_.end() || !it->second.reach(Progress::Head, now)) return false;
        it->second.took(head, now);
        return hold(it, head, false, now) && it->second.reach(Progress::Body, now);
    }
    // Its client sent `bytes` more of its request (its last, when `whollyIn`): false when cut or
    // refused.
    bool send(uint64_t number, size_t bytes, Clock::time_point now, bool whollyIn = false) {
        const auto it = places_.find(number);
        if (it == places_.end()) return false;
        it->second.took(bytes, now);
        if (!hold(it, it->second.held() + bytes, whollyIn, now)) return false;
        return !whollyIn || it->second.reach(Progress::WhollyIn, now);
    }
    // Its answer is out: it lingers, answered, holding no bytes. False when cut.
    bool answer(uint64_t number, Clock::time_point now) {
        const auto it = places_.find(number);
        return it != places_.end() && it->second.hold(0, false, nullptr, now) && it->second.reach(Progress::Answered, now);
    }
    // Its connection goes.
    void close(uint64_t number) { places_.erase(number); }
    bool wasCut(uint64_t number) const { return cut_.count(number) != 0; }
    bool wasRefused(uint64_t number) const { return refused_.count(number) != 0; }
    bool live(uint64_t number) const { return places_.count(number) != 0; }
    size_t cuts() const { return cut_.size(); }

private:
    using Places = std::map<uint64_t, FrontBudget::Place>;
    bool hold(Places::iterator it, size_t bytes, bool whollyIn, Clock::time_point now) {
        std::vector<uint64_t> evicted;
        const bool held = it->second.hold(bytes, whollyIn, &evicted, now);
        cut(evicted);
        if (held) return true;
        // Answered 503, its connection closes.
        refused_.insert(it->first);
        places_.erase(it);
        return false;
    }
    void cut(const std::vector<uint64_t>& evicted) {
        for (const uint64_t number : evicted) {
            cut_.insert(number);
            places_.erase(number);
        }
    }

    FrontBudget budget_;
    Places places_;
    std::set<uint64_t> cut_, refused_;
};

std::string floodAddress(size_t i) {
    return "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
}

constexpr double kTick = 0.1;
constexpr size_t kUploadPiece = 2458;  // her upload's 24 KB a second, read every 100 ms
constexpr size_t kHello = 400;
// The hellos the service answers in a tick on one core.
constexpr size_t kHandshakesPerTick = 87;

// 700 addresses each hold two handshakes stalled after their hello, each opened again every 4.5
// seconds (311 a second, past the 1 024 places with TLS state): her upload from 127.0.0.1 and
// small requests from 127.0.0.2, one a second taking 300 ms from first byte to wholly in, keep
// their places throughout, while the flood's handshakes push each other out.
TEST(FrontPlacesTest, StalledHandshakesRenewedFasterThanTheTotalCutNeitherHerUploadNorHerRequests) {
    Front front(frontFigures());
    constexpr size_t kStalled = 1400;
    constexpr double kRenewed = 4.5;
    std::vector<uint64_t> stalled(kStalled, 0);
    std::vector<double> next(kStalled);
    for (size_t i = 0; i < kStalled; ++i) next[i] = kRenewed * static_cast<double>(i) / kStalled;
    uint64_t upload = 0;
    std::vector<uint64_t> small;
    for (int tick = 0; tick <= 200; ++tick) {
        const double t = tick * kTick;
        for (size_t i = 0; i < kStalled; ++i) {
            if (next[i] > t) continue;
            front.close(stalled[i]);
            stalled[i] = front.open(floodAddress(i / 2), kHello, at(t));
            next[i] += kRenewed;
        }
        if (tick == 50) {
            upload = front.open("127.0.0.1", kHello, at(t));
            ASSERT_NE(upload, 0u);
            ASSERT_TRUE(front.headIn(upload, 300, at(t)));
        } else if (tick > 50) {
            ASSERT_TRUE(front.send(upload, kUploadPiece, at(t))) << "her upload cut at " << t << " s";
        }
        if (tick >= 50 && tick % 10 == 0) {
            small.push_back(front.open("127.0.0.2", kHello, at(t)));
            ASSERT_NE(small.back(), 0u) << t;
        }
        if (tick >= 50 && tick % 10 == 1) {
            EXPECT_TRUE(front.headIn(small.back(), 300, at(t))) << t;
        }
        if (tick >= 50 && tick % 10 == 3) {
            EXPECT_TRUE(front.send(small.back(), 2, at(t), true)) << t;
            front.close(small.back());
        }
    }
    EXPECT_GT(front.cuts(), kStalled) << "the flood outran the total";
    EXPECT_TRUE(front.live(upload));
    for (const uint64_t request : small) EXPECT_FALSE(front.wasCut(request));
}

// 1 100 and 1 600 addresses each trickle one body at 1.2 KB a second, each opened again as soon as
// it is cut, as fast as the service answers their hellos on one core (870 a second, past the 1 024
// places with TLS state each second); behind 127.0.0.1 a household of four connections (her upload
// and three small requests at a time, each wholly in 300 ms after its first byte) is never cut: a
// place of the flood that has held it a second has earned less than any of hers, and a newcomer
// cuts none worth more. (Renewed faster than the 1 024 places a second, places that each delivered
// more than her hello in their first second leave her fresh request no place worth less: the
// front's table in docs/service.md states that price.)
TEST(FrontPlacesTest, UnderAManyAddressFloodNoneOfAHouseholdIsCut) {
    for (const size_t addresses : {size_t{1100}, size_t{1600}}) {
        SCOPED_TRACE(addresses);
        Front front(frontFigures());
        std::vector<uint64_t> flood(addresses, 0);
        uint64_t upload = 0;
        std::vector<uint64_t> small(3, 0), served;
        for (int tick = 0; tick <= 100; ++tick) {
            const auto now = at(tick * kTick);
            size_t handshakes = 0;
            for (size_t i = 0; i < addresses; ++i) {
                if (!front.live(flood[i])) {
                    if (++handshakes > kHandshakesPerTick) continue;
                    flood[i] = front.open(floodAddress(i), kHello, now);
                    if (flood[i]) front.headIn(flood[i], 500, now);
                } else if ((static_cast<size_t>(tick) + i) % 5 == 0) {
                    front.send(flood[i], 600, now);  // 1.2 KB a second
                }
            }
            if (tick < 20) continue;
            if (tick == 20) {
                upload = front.open("127.0.0.1", kHello, now);
                ASSERT_TRUE(upload && front.headIn(upload, 300, now));
            } else {
                ASSERT_TRUE(front.send(upload, kUploadPiece, now)) << "her upload cut at " << tick * kTick << " s";
            }
            // Her small requests, one in each step of its way.
            uint64_t& request = small[static_cast<size_t>(tick) % 3];
            if (request) {
                EXPECT_TRUE(front.send(request, 2, now, true)) << tick;
                served.push_back(request);
                front.close(request);
            }
            request = front.open("127.0.0.1", kHello, now);
            ASSERT_NE(request, 0u) << tick;
            EXPECT_TRUE(front.headIn(request, 300, now)) << tick;
        }
        EXPECT_GT(front.cuts(), addresses) << "the flood outran the total";
        EXPECT_GT(served.size(), 70u);
        for (const uint64_t request : served) EXPECT_FALSE(front.wasCut(request));
    }
}

// Five addresses hold 256 handshakes each stalled after their hello, each opened again as soon
// as it is cut, past the 1 024 places with TLS state: the three handshakes of an address holding a
// few, stalled as long and longer (phones judging the key), keep their places, the flood's
// counting for 16 in 256.
TEST(FrontPlacesTest, FiveAddressesHolding256GiveWayBeforeOneHoldingAFew) {
    Front front(frontFigures());
    std::vector<uint64_t> hers;
    for (int i = 0; i < 3; ++i) hers.push_back(front.open("127.0.0.1", kHello, at(0)));
    std::vector<uint64_t> flood(5 * 256, 0);
    for (int tick = 0; tick <= 50; ++tick)
        for (size_t i = 0; i < flood.size(); ++i)
            if (!front.live(flood[i])) flood[i] = front.open(floodAddress(i % 5), kHello, at(tick * kTick));
    EXPECT_GT(front.cuts(), flood.size()) << "the flood outran the total";
    for (const uint64_t handshake : hers) EXPECT_TRUE(front.live(handshake));
}

// Bodies fill the budget's 48 MB that is not kept for small requests: her upload at 24 KB a
// second (from the start worth the newcomer's credit, above every body of the flood) holds its
// every piece, taking the bytes of slower bodies, while a body slower than every other (its client
// silent since the flood began, its head coming once the budget is full) is refused (503) rather
// than taking any. An address holding 200 counts its places for 16 in 200, so the slowest body of
// the first flood is one of its own; the other's is an address of its own. The flood's bodies are
// read once a second; a body refused or cut is opened again at once.
TEST(FrontPlacesTest, AFasterBodyTakesTheBytesOfSlowerOnesAndTheSlowestIsRefused) {
    const struct {
        const char* name;
        size_t addresses;
        size_t bodiesEach;
        size_t rate;
        std::string slowFrom;
    } rows[] = {
        {"five addresses, 200 bodies each at 4 KB a second", 5, 200, 4096, floodAddress(0)},
        // Fewer than the places with TLS state, so that the flood's newcomers do not cut its own
        // older bodies first (as 1 100 of them do, its bytes then never filling the budget).
        {"1 000 addresses, a body each at 8.5 KB a second", 1000, 1, 8704, "10.9.0.1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Front front(frontFigures());
        const size_t room = front.budget().limits().totalBytes - front.budget().limits().keptBytes;
        std::vector<uint64_t> flood(row.addresses * row.bodiesEach, 0);
        // A second of the flood: whether a body of it found no room.
        const auto floodSecond = [&](double t) {
            for (size_t i = 0; i < flood.size(); ++i) {
                if (!front.live(flood[i])) {
                    flood[i] = front.open(floodAddress(i % row.addresses), kHello, at(t));
                    if (flood[i]) front.headIn(flood[i], 500, at(t));
                } else {
                    front.send(flood[i], row.rate, at(t));
                }
            }
            // Full once what is left would not hold a second of a few bodies: past it the flood's
            // bodies take each other's bytes.
            return front.budget().used() + 64 * row.rate > room;
        };
        const uint64_t slow = front.admit(row.slowFrom, at(0));
        ASSERT_NE(slow, 0u);
        double t = 0;
        while (!floodSecond(t) && t < 30) t += 1;
        ASSERT_LT(t, 30) << "the flood never filled the budget";
        const uint64_t upload = front.open("127.0.0.1", kHello, at(t));
        ASSERT_NE(upload, 0u);
        ASSERT_TRUE(front.firstByte(slow, kHello, at(t)));
        // A body of the flood takes what room is left.
        for (size_t i = 0; i < flood.size() && front.budget().used() < room; ++i) {
            if (front.live(flood[i])) {
                ASSERT_TRUE(front.send(flood[i], room - front.budget().used(), at(t)));
            }
        }
        ASSERT_EQ(front.budget().used(), room);

        const size_t cutBefore = front.cuts();
        EXPECT_FALSE(front.headIn(slow, 500, at(t)));
        EXPECT_TRUE(front.wasRefused(slow)) << "the slowest body is refused";
        EXPECT_EQ(front.cuts(), cutBefore) << "and takes no one's bytes";

        ASSERT_TRUE(front.headIn(upload, 300, at(t)));
        size_t gave = front.cuts() - cutBefore;
        for (int tick = 1; tick <= 40; ++tick) {
            const double now = t + tick * kTick;
            if (tick % 10 == 0) floodSecond(now);
            const size_t before = front.cuts();
            ASSERT_TRUE(front.send(upload, kUploadPiece, at(now))) << "her upload refused at " << now << " s";
            gave += front.cuts() - before;
        }
        EXPECT_GT(gave, 0u) << "slower bodies gave their bytes to hers";
        EXPECT_LE(front.budget().used(), front.budget().limits().totalBytes);
    }
}

// Her promise at her own address's share: a churn of whole ClientHellos from 127.0.0.1, each held
// until cut, faster than its share of 256 a second. Each of her requests (a newcomer, then her
// whole hello of 517 bytes at its first byte, while the churn goes on between the two; her
// handshake and head in 20 ms, wholly in 10 ms later) is served when the churn's hellos are no
// larger than hers, at any rate: at her first byte she counts as much as any of them, and of
// places ranked alike the oldest goes. Hellos larger than hers refuse her new connections only
// while the churn renews every place of the share within a second; slower, its places older than a
// second count for half and go first.
TEST(FrontPlacesTest, AChurnOfHellosNoLargerThanHersFromHerAddressNeverRefusesHer) {
    constexpr size_t kHers = 517;
    const struct {
        const char* name;
        size_t hello;
        size_t perSecond;
        bool served;
    } rows[] = {
        {"as large as hers, 300 a second", kHers, 300, true},
        {"as large as hers, 600 a second", kHers, 600, true},
        {"as large as hers, 3 000 a second", kHers, 3000, true},
        {"smaller than hers, 600 a second", 300, 600, true},
        {"larger than hers, slower than the share a second", 1536, 200, true},
        {"larger than hers, faster than the share a second", 1536, 600, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Front front(frontFigures());
        constexpr double kStep = 0.01;
        double owed = 0;
        const auto churn = [&](double t) {
            for (owed += static_cast<double>(row.perSecond) * kStep / 2; owed >= 1; owed -= 1)
                front.open("127.0.0.1", row.hello, at(t), true);
        };
        std::vector<uint64_t> hers;
        size_t asked = 0, refused = 0, served = 0, cut = 0;
        for (int step = 0; step < 400; ++step) {
            const double t = step * kStep;
            churn(t);
            // Hers, every tenth of a second once the churn has held the share for two seconds.
            const bool asks = step >= 200 && step % 10 == 0;
            const uint64_t arriving = asks ? front.admit("127.0.0.1", at(t)) : 0;
            asked += asks ? 1 : 0;
            churn(t);
            if (asks && !(arriving && front.firstByte(arriving, kHers, at(t), true))) ++refused;
            if (asks && arriving && !front.wasRefused(arriving)) hers.push_back(arriving);
            if (step % 10 == 2 && !hers.empty() && front.live(hers.back())) {
                if (!front.headIn(hers.back(), 300, at(t))) ++cut;
            } else if (step % 10 == 3 && !hers.empty() && front.live(hers.back())) {
                if (front.send(hers.back(), 2, at(t), true)) ++served;
                else ++cut;
                front.close(hers.back());
            }
        }
        ASSERT_EQ(asked, 20u);
        EXPECT_EQ(cut, 0u);
        if (row.served) {
            EXPECT_EQ(served, asked);
            EXPECT_EQ(refused, 0u);
        } else {
            EXPECT_EQ(refused, asked) << "every place of her share sent more than she did within its first second";
        }
    }
}

// At the connection total, a newcomer is weighed as the places it is compared with are, by what
// its address holds there now: of two addresses holding 250 each, the newcomer of one is worth as
// much as the other's oldest place (1 048 against 1 048, not 1 044 against 1 048), which goes, as
// the oldest of places ranked alike. And where its own address's lowest counts for a little more
// than it (a byte), but weighs as little as another address's lowest, that other one goes.
TEST(FrontPlacesTest, AtATotalANewcomerIsWeighedAsThePlacesItIsComparedWith) {
    const struct {
        const char* name;
        size_t each;
        size_t ownSent;
    } rows[] = {
        {"two addresses holding 250, the other's the oldest", 250, 0},
        {"its own lowest a byte above it, weighing as little as the other's", 100, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        FrontBudget budget(placesOnly(row.each, 2 * row.each));
        std::vector<uint64_t> evicted;
        std::vector<FrontBudget::Place> own, other;
        for (size_t i = 0; i < row.each; ++i) {
            auto older = budget.admit(row.ownSent ? "127.0.0.1" : "127.0.0.2", &evicted, at(0));
            ASSERT_TRUE(older && older->reach(Progress::Silent, at(0)));
            older->took(row.ownSent, at(0));
            (row.ownSent ? own : other).push_back(std::move(*older));
        }
        for (size_t i = 0; i < row.each; ++i) {
            auto younger = budget.admit(row.ownSent ? "127.0.0.2" : "127.0.0.1", &evicted, at(0.1));
            ASSERT_TRUE(younger && younger->reach(Progress::Silent, at(0.1)));
            (row.ownSent ? other : own).push_back(std::move(*younger));
        }
        ASSERT_TRUE(evicted.empty());
        auto newcomer = budget.admit("127.0.0.1", &evicted, at(0.2));
        ASSERT_TRUE(newcomer);
        EXPECT_EQ(evicted, std::vector<uint64_t>{other.front().number()});
    }
}

// At the connection total 48 connections of one address (each its hello and head in) count for 16
// in 48 each: a newcomer of another address, counted at its credit with its address's one other,
// takes the place of the crowd's oldest, never the app's, which sent least. The crowd's own
// newcomer meets its own address's places, which it is ranked against unweighed: each sent more
// than its credit, so it is refused until a second has halved what they are worth. What real sockets show of this (LocalServiceTest) cannot tell
// one of the crowd from another; here the place that must go is named.
TEST(FrontPlacesTest, AtTheTotalTheOldestOfAnAddressHoldingFarMoreThanAHouseholdGoes) {
    constexpr size_t kCrowd = 3 * detail::FrontRanking::kHousehold;
    Front front(placesOnly(256, kCrowd + 2));
    std::vector<uint64_t> crowd;
    for (size_t i = 0; i < kCrowd; ++i) {
        crowd.push_back(front.open("10.0.0.1", kHello, at(0)));
        ASSERT_TRUE(crowd.back() && front.headIn(crowd.back(), 300, at(0)));
    }
    const uint64_t app = front.open("127.0.0.1", kHello, at(0.1));
    ASSERT_NE(app, 0u);
    const uint64_t another = front.admit("127.0.0.2", at(0.1));
    ASSERT_NE(another, 0u);

    const uint64_t newcomer = front.open("127.0.0.1", kHello, at(0.2));
    ASSERT_NE(newcomer, 0u);
    EXPECT_TRUE(front.wasCut(crowd.front())) << "the crowd's oldest";
    EXPECT_EQ(front.cuts(), 1u) << "it sent least, but its address holds fewer";

    EXPECT_EQ(front.open("10.0.0.1", kHello, at(0.3)), 0u) << "its address's own places sent more in their first second";
    EXPECT_EQ(front.cuts(), 1u);
    const uint64_t later = front.open("10.0.0.1", kHello, at(1.3));
    ASSERT_NE(later, 0u);
    EXPECT_TRUE(front.wasCut(crowd[1])) << "a second on, its oldest";
    for (const uint64_t kept : {app, another, newcomer}) EXPECT_TRUE(front.live(kept));
}

// Rankings of a wrong policy for the model to catch, each a ranking only this test gives a budget:
// a newcomer cutting the lowest place whatever it is worth (as the front once did); the oldest
// going whatever it delivered; the household weight removed, inverted, or laid on every address
// by how many it holds, a household's handful included; the credit given again every second; a
// handshake's worth that never falls with time (so that one stalled after its hello outranks a
// newcomer); an answered place ranked like the others instead of first; a body counting for more
// than it delivered, so that it takes the bytes of places ranked above it; bodies that never give
// their bytes to a faster one; a connection whose head is in keeping its place (as the front once
// did); a request wholly in giving way; of places ranked alike the newest going, so that one
// that waited longest keeps its place; and a first byte counted as a fresh place rather than at
// its own worth, so that her whole hello counts for nothing at her address's share.
struct NewcomerCutsWhateverItIsWorth : detail::FrontRanking {
    static constexpr bool kNewcomerCutsOnlyLess = false;
};
struct OldestGoesWhateverItDelivered : detail::FrontRanking {
    static constexpr uint64_t worth(uint64_t, uint64_t, Progress) { return kCreditBytes; }
};
struct NoHouseholdWeight : detail::FrontRanking {
    static constexpr uint64_t weighed(uint64_t worth, size_t) { return worth; }
};
struct HouseholdWeightInverted : detail::FrontRanking {
    static constexpr uint64_t weighed(uint64_t worth, size_t held) { return held <= kHousehold ? worth : worth * held / kHousehold; }
};
struct EveryAddressWeighedByItsCount : detail::FrontRanking {
    static constexpr uint64_t weighed(uint64_t worth, size_t held) { return held <= 1 ? worth : worth / held; }
};
struct CreditEverySecond : detail::FrontRanking {
    static constexpr uint64_t worth(uint64_t delivered, uint64_t windows, Progress) {
        return delivered / (windows + 1) + kCreditBytes;
    }
};
struct StalledHandshakeKeepsItsWorth : detail::FrontRanking {
    static constexpr uint64_t worth(uint64_t delivered, uint64_t windows, Progress progress) {
        return progress == Progress::Handshake ? delivered + kCreditBytes : FrontRanking::worth(delivered, windows, progress);
    }
};
struct AnsweredRankedLikeOthers : detail::FrontRanking {
    static constexpr Standing standingOf(Progress progress) {
        return progress == Progress::Answered ? Standing::GivesWay : FrontRanking::standingOf(progress);
    }
};
struct BodyCountsForMore : detail::FrontRanking {
    static constexpr uint64_t worth(uint64_t delivered, uint64_t windows, Progress progress) {
        return (progress == Progress::Body ? 4 : 1) * FrontRanking::worth(delivered, windows, progress);
    }
};
struct SlowBodiesKeepTheirBytes : detail::FrontRanking {
    static constexpr bool kBytesGiveWay = false;
};
struct HeadInKeepsItsPlace : detail::FrontRanking {
    static constexpr Standing standingOf(Progress progress) {
        return progress == Progress::Body ? Standing::Keeps : FrontRanking::standingOf(progress);
    }
};
struct WhollyInGivesWay : detail::FrontRanking {
    static constexpr Standing standingOf(Progress progress) {
        return progress == Progress::WhollyIn ? Standing::GivesWay : FrontRanking::standingOf(progress);
    }
};
struct NewestGoesAtATie : detail::FrontRanking {
    static constexpr bool kOldestAtATie = false;
};
struct FirstByteCountsAsFresh : detail::FrontRanking {
    static constexpr bool kFirstByteAtItsWorth = false;
};
// Tickets that credit every hello offering a live ticket they issued, however often it comes.
class CreditsEveryOffer : public detail::SessionTickets {
public:
    using SessionTickets::SessionTickets;
    bool credit(std::string_view ticket, Hold&) { return issuedAndAlive(ticket); }
};
// Tickets whose credit is spent as the hello that earns it is read, as though its handshake were
// sure to complete.
class SpentAtTheHello : public detail::SessionTickets {
public:
    using SessionTickets::SessionTickets;
    bool credit(std::string_view ticket, Hold& held) {
        if (!SessionTickets::credit(ticket, held)) return false;
        held.end(true);
        return true;
    }
};
// Tickets whose keys and sealed ends outlast the sessions they were issued for fourfold.
class CreditsAfterTheSessionEnds : public detail::SessionTickets {
public:
    CreditsAfterTheSessionEnds(int64_t lifetime, Now now) : SessionTickets(4 * lifetime, std::move(now)) {}
    bool seal(int64_t sessionSecondsLeft, Sealing& out) { return SessionTickets::seal(4 * sessionSecondsLeft, out); }
};


// An input of the property target, step by step (see FrontPlacesModel::step).
class Steps {
public:
    // A share of `share` connections, totals of `total` and `tls`, a budget of 64 × `bytes64`
    // bytes an address may hold all of.
    Steps(uint8_t share, uint8_t total, uint8_t tls, uint8_t bytes64 = 32)
        : bytes_{static_cast<uint8_t>(share - 1), static_cast<uint8_t>(total - 1), static_cast<uint8_t>(tls - 1),
                 static_cast<uint8_t>(bytes64 - 1)} {}
    Steps& arrive(uint8_t address) { return add(0, address); }
    // `count` (up to 32) arrive from the address at once.
    Steps& arriveMany(uint8_t address, int count) { return add(static_cast<uint8_t>(6 | (count - 1) << 3), address); }
    // The connection `which` (of those the model holds, oldest first) moves on `times` times.
    Steps& advance(uint8_t which, int times = 1) {
        for (int i = 0; i < times; ++i) add(1, which);
        return *this;
    }
    // The connection `which`, silent, sends a whole hello that offers the ticket of the slot
    // (of those issued at handshakes' ends, in turn).
    Steps& offer(uint8_t which, uint8_t slot) { return add(static_cast<uint8_t>(1 | (slot + 1) << 4), which); }
    Steps& hold(uint8_t which, size_t bytes, bool whollyIn = false) {
        return add(static_cast<uint8_t>(2 | (whollyIn ? 8 : 0) | (bytes / 32) << 4), which);
    }
    Steps& leave(uint8_t which) { return add(3, which); }
    Steps& pass(int milliseconds) { return add(4, static_cast<uint8_t>(milliseconds / 16 - 1)); }
    Steps& took(uint8_t which, size_t bytes) { return add(static_cast<uint8_t>(5 | (bytes / 512 - 1) << 3), which); }
    std::vector<uint8_t> bytes() const { return bytes_; }

private:
    Steps& add(uint8_t op, uint8_t arg) {
        bytes_.insert(bytes_.end(), {op, arg});
        return *this;
    }
    std::vector<uint8_t> bytes_;
};

// The seeds of the property target's corpus, by name.
std::map<std::string, std::vector<uint8_t>> frontPlacesSeeds() {
    std::map<std::string, std::vector<uint8_t>> seeds;
    // Four addresses' handshakes (each its hello answered) stall for a second and a half; a fifth's
    // connection makes TLS state, its head coming, and a sixth's first byte comes at the total of
    // those with TLS state: the oldest stalled one goes, not the fifth's, which has held its place
    // less than a second.
    Steps stalled(4, 16, 9);
    for (uint8_t i = 0; i < 8; ++i) stalled.arrive(i % 4);
    for (uint8_t i = 0; i < 8; ++i) stalled.advance(i).took(i, 512);
    stalled.pass(1504).arrive(4).advance(8, 2).arrive(5).advance(9);
    seeds["stalled-handshakes-give-way-to-newcomers"] = stalled.bytes();
    // Four addresses hold one connection each for two seconds; then a household of four from
    // another fills the total, and a newcomer comes.
    Steps household(6, 8, 8);
    for (uint8_t i = 1; i <= 4; ++i) household.arrive(i);
    household.pass(2000);
    for (int i = 0; i < 4; ++i) household.arrive(0);
    household.arrive(5);
    seeds["a-household-keeps-its-places-at-the-total"] = household.bytes();
    // Four lone addresses have held their places a second, each having sent 4 KB; one address
    // then holds 40 at once, filling the total; another's newcomer comes, then the crowd's own,
    // then the crowd's own a second later.
    Steps crowd(48, 44, 44);
    for (uint8_t i = 0; i < 4; ++i) crowd.arrive(static_cast<uint8_t>(1 + i)).took(i, 4096);
    crowd.pass(1008).arriveMany(0, 32).arriveMany(0, 8).arrive(5).arrive(0).pass(1008).arrive(0);
    seeds["an-address-holding-more-than-a-household-gives-way-first-at-the-total"] = crowd.bytes();
    // Two bodies fill the part of the budget not kept and wait a second and a half; a third,
    // fresh, holds more.
    Steps bytes(6, 16, 16, 16);
    bytes.arrive(1).arrive(2).advance(0, 3).advance(1, 3).hold(0, 384).hold(1, 384).took(0, 512).took(1, 512);
    bytes.pass(1504).arrive(0).advance(2, 3).took(2, 8192).hold(2, 64).hold(2, 160).arrive(3).advance(3, 3).hold(3, 32);
    seeds["a-slower-body-gives-its-bytes-to-a-faster-one"] = bytes.bytes();
    // A head that sent 8 KB holds most of the budget; a body that sent nothing, ranked below it,
    // finds no room and takes none; a second on, having sent 16 KB, it ranks above the head and
    // takes its bytes.
    Steps above(6, 16, 16, 8);
    above.arrive(0).arrive(1).advance(0, 2).took(0, 8192).hold(0, 320).advance(1, 3).hold(1, 64).hold(1, 160);
    above.pass(1008).took(1, 16384).hold(1, 160);
    seeds["a-body-takes-only-the-bytes-of-places-ranked-below-it"] = above.bytes();
    // Two addresses' requests all wholly in fill the total: a newcomer is refused.
    Steps whollyIn(2, 4, 4);
    for (uint8_t i = 0; i < 4; ++i) whollyIn.arrive(i % 2);
    for (uint8_t i = 0; i < 4; ++i) whollyIn.advance(i, 4);
    whollyIn.arrive(2).arrive(3);
    seeds["a-newcomer-refused-when-every-request-is-wholly-in"] = whollyIn.bytes();
    // Every place in its first second has sent its whole hello at its first byte: at its
    // address's share a newcomer's first byte that brings nothing (part of a hello) is refused,
    // and none goes; a fifth connection's hello fills the totals, and newcomers there are refused,
    // of another address and of its own; a second on, each is worth less than a newcomer and the
    // oldest goes.
    Steps hellos(3, 5, 5);
    for (uint8_t i = 0; i < 3; ++i) hellos.arrive(0);
    hellos.arrive(1);
    for (uint8_t i = 0; i < 4; ++i) hellos.took(i, 512).advance(i);
    hellos.arrive(0).advance(4).arrive(2).took(4, 512).advance(4).arrive(3).arrive(2).pass(1008).arrive(3).arrive(0);
    seeds["a-newcomer-is-refused-while-every-place-sent-more-in-its-first-second"] = hellos.bytes();
    // A churn of silent connections from four addresses, 32 at a time, ten times a second, at a
    // total of 24, beside her connection whose hello was answered: the churn cuts only its own
    // oldest.
    Steps churn(64, 24, 24);
    churn.arrive(5).advance(0).took(0, 512);
    for (int round = 0; round < 6; ++round) {
        for (uint8_t address = 0; address < 4; ++address) churn.arriveMany(address, 8);
        churn.pass(96);
    }
    seeds["a-churn-of-newcomers-cuts-only-its-own-oldest"] = churn.bytes();
    // An address's share of three: one answered after its client sent 8 KB, two fresh with their
    // first bytes in, and a newcomer's first byte.
    seeds["an-answered-place-goes-first-at-a-share"] = Steps(3, 16, 16)
                                                           .arrive(0)
                                                           .advance(0)
                                                           .took(0, 8192)
                                                           .advance(0, 4)
                                                           .arrive(0)
                                                           .advance(1)
                                                           .arrive(0)
                                                           .advance(2)
                                                           .arrive(0)
                                                           .advance(3)
                                                           .bytes();
    // An address's share of three, their heads coming, the oldest having sent 8 KB: at a
    // newcomer's first byte, of the two that sent nothing, the older goes.
    seeds["the-oldest-of-places-ranked-alike-goes-not-the-oldest-whatever-it-sent"] = Steps(3, 16, 16)
                                                                                          .arrive(0)
                                                                                          .advance(0, 2)
                                                                                          .arrive(0)
                                                                                          .advance(1, 2)
                                                                                          .arrive(0)
                                                                                          .advance(2, 2)
                                                                                          .took(0, 8192)
                                                                                          .arrive(0)
                                                                                          .advance(3)
                                                                                          .bytes();
    // One address's connections come 300 ms apart to its share of three, each its first byte and
    // its head coming, then a fourth's first byte.
    seeds["newcomers-at-a-share-within-their-first-second"] = Steps(3, 16, 16)
                                                                  .arrive(0)
                                                                  .advance(0, 2)
                                                                  .pass(304)
                                                                  .arrive(0)
                                                                  .advance(1, 2)
                                                                  .pass(304)
                                                                  .arrive(0)
                                                                  .advance(2, 2)
                                                                  .pass(96)
                                                                  .arrive(0)
                                                                  .advance(3)
                                                                  .bytes();
    // Her address's share of four held by a churn of connections each sending a whole hello as
    // large as hers at its first byte, four every 96 ms (faster than the share a second), each
    // newcomer waiting beside the share until its hello: hers among them, she is never refused,
    // and of hellos alike the oldest goes.
    Steps hellosAsLarge(4, 32, 32);
    for (uint8_t n = 0; n < 24; ++n) {
        hellosAsLarge.arrive(0).arrive(0).took(static_cast<uint8_t>(2 * n), 512).took(static_cast<uint8_t>(2 * n + 1), 512);
        hellosAsLarge.advance(static_cast<uint8_t>(2 * n)).advance(static_cast<uint8_t>(2 * n + 1));
        if (n % 2 == 1) hellosAsLarge.pass(96);
    }
    seeds["a-churn-of-hellos-as-large-as-hers-from-her-address"] = hellosAsLarge.bytes();
    // Four addresses fill their shares with bodies coming, then a fifth address's newcomer
    // arrives and sends its first byte.
    for (const auto& [name, share, total, tls] : {std::tuple{"four-addresses-fill-the-connection-total-with-bodies", 4, 16, 16},
                                                  std::tuple{"four-addresses-fill-the-tls-total-with-bodies", 3, 16, 12}}) {
        Steps fill(static_cast<uint8_t>(share), static_cast<uint8_t>(total), static_cast<uint8_t>(tls));
        const auto filled = static_cast<uint8_t>(4 * share);
        for (uint8_t i = 0; i < filled; ++i) fill.arrive(i % 4);
        for (uint8_t i = 0; i < filled; ++i) fill.advance(i, 3);
        seeds[name] = fill.arrive(4).advance(filled).bytes();
    }
    // Two connections complete their handshakes, each given a ticket; the first ticket is offered
    // by a hello of another connection, then by a copy of that hello, and the second after its
    // session has ended.
    Steps tickets(8, 16, 16);
    tickets.arrive(0).arrive(0).advance(0, 2).advance(1, 2);
    tickets.arrive(1).offer(2, 0).arrive(1).offer(3, 0).pass(4096).pass(4096).pass(4096).arrive(2).offer(4, 1);
    seeds["a-ticket-earns-its-credit-once-while-its-session-lives"] = tickets.bytes();
    // A ticket's credit is held by the connection whose hello earned it: a copy offered meanwhile
    // earns nothing; that connection goes before its handshake is done and the next hello earns
    // it; that one's handshake is done (a resumption) and a hello after it earns nothing.
    Steps givenBack(8, 16, 16);
    givenBack.arrive(0).advance(0, 2).arrive(1).offer(1, 0).arrive(1).offer(2, 0).leave(1);
    givenBack.arrive(1).offer(2, 0).advance(2).arrive(1).offer(3, 0);
    seeds["a-ticket-held-by-a-connection-that-goes-is-given-back"] = givenBack.bytes();
    // Steps drawn at random over figures drawn, arrivals and moves more often than the rest.
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 draw(seed);
        std::vector<uint8_t> input;
        for (int i = 0; i < 4; ++i) input.push_back(static_cast<uint8_t>(draw()));
        for (int i = 0; i < 600; ++i) {
            const uint32_t kind = draw() % 24;
            const uint8_t op = kind < 5 ? 0 : kind < 6 ? 6 : kind < 13 ? 1 : kind < 16 ? 2 : kind < 18 ? 3 : kind < 21 ? 4 : 5;
            input.push_back(static_cast<uint8_t>((draw() & 0xf8) | op));
            // Time moves mostly within a second.
            input.push_back(static_cast<uint8_t>(op == 4 ? draw() % 96 : draw()));
        }
        seeds["steps-drawn-" + std::to_string(seed)] = input;
    }
    return seeds;
}

std::string corpusFolder() { return std::string(TOVAN_SOURCE_DIR) + "/fuzz/corpus/FrontPlacesFuzzer"; }

// Writes the seeds into the corpus (run by hand when they change: --gtest_also_run_disabled_tests).
TEST(FrontPlacesTest, DISABLED_WriteTheCorpusSeeds) {
    for (const auto& [name, input] : frontPlacesSeeds()) {
        std::ofstream out(corpusFolder() + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
}

// The replayed corpus of the property target holds over the front's own budget, gets to moves of
// time that re-rank, bytes given to a faster body, choices between places ranked alike, choices at
// a total where an address holds more than a household, and newcomers refused, some with none able
// to give way and some because every place that could is worth more; and for each wrong ranking,
// some input of it makes the model say the promise that ranking breaks.
TEST(FrontPlacesTest, TheReplayedCorpusCatchesEveryWrongRanking) {
    using test::FrontPlacesModel;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> corpus;
    for (const auto& entry : std::filesystem::directory_iterator(corpusFolder())) {
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(entry.path().filename().string(), std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    ASSERT_FALSE(corpus.empty());
    test::FrontPlacesReached all;
    std::map<std::string, std::vector<std::string>> said;
    for (const auto& seed : corpus) {
        // Named apart rather than bound, so that the lambda below may capture it on every compiler.
        const std::string& name = seed.first;
        const std::vector<uint8_t>& input = seed.second;
        const uint8_t* data = input.data();
        const size_t size = input.size();
        test::FrontPlacesReached reached;
        EXPECT_EQ(FrontPlacesModel<>::run(data, size, &reached), "") << name;
        all.reranked += reached.reranked;
        all.bytesGiven += reached.bytesGiven;
        all.ties += reached.ties;
        all.refused += reached.refused;
        all.outranked += reached.outranked;
        all.households += reached.households;
        const auto say = [&](const char* ranking, std::string line) { said[ranking].push_back(name + ": " + line); };
        say("newcomer cuts", FrontPlacesModel<NewcomerCutsWhateverItIsWorth>::run(data, size));
        say("oldest", FrontPlacesModel<OldestGoesWhateverItDelivered>::run(data, size));
        say("no household weight", FrontPlacesModel<NoHouseholdWeight>::run(data, size));
        say("household inverted", FrontPlacesModel<HouseholdWeightInverted>::run(data, size));
        say("every address weighed", FrontPlacesModel<EveryAddressWeighedByItsCount>::run(data, size));
        say("credit every second", FrontPlacesModel<CreditEverySecond>::run(data, size));
        say("stalled handshake", FrontPlacesModel<StalledHandshakeKeepsItsWorth>::run(data, size));
        say("answered", FrontPlacesModel<AnsweredRankedLikeOthers>::run(data, size));
        say("body above", FrontPlacesModel<BodyCountsForMore>::run(data, size));
        say("slow bodies", FrontPlacesModel<SlowBodiesKeepTheirBytes>::run(data, size));
        say("head in", FrontPlacesModel<HeadInKeepsItsPlace>::run(data, size));
        say("wholly in", FrontPlacesModel<WhollyInGivesWay>::run(data, size));
        say("tie", FrontPlacesModel<NewestGoesAtATie>::run(data, size));
        say("first byte fresh", FrontPlacesModel<FirstByteCountsAsFresh>::run(data, size));
        say("ticket credited twice", FrontPlacesModel<detail::FrontRanking, CreditsEveryOffer>::run(data, size));
        say("ended ticket credited", FrontPlacesModel<detail::FrontRanking, CreditsAfterTheSessionEnds>::run(data, size));
        say("ticket spent at its hello", FrontPlacesModel<detail::FrontRanking, SpentAtTheHello>::run(data, size));
        all.credited += reached.credited;
    }
    EXPECT_GT(all.reranked, 0u);
    EXPECT_GT(all.bytesGiven, 0u);
    EXPECT_GT(all.ties, 0u);
    EXPECT_GT(all.refused, all.outranked);
    EXPECT_GT(all.outranked, 0u);
    EXPECT_GT(all.households, 0u);
    EXPECT_GT(all.credited, 0u);
    // Each wrong ranking, the seed that catches it and the promise it breaks there.
    const struct {
        const char* ranking;
        const char* seed;
        const char* promise;
    } planted[] = {
        {"newcomer cuts", "a-newcomer-is-refused-while-every-place-sent-more-in-its-first-second",
         "a newcomer took the place of one worth more than itself"},
        {"oldest", "the-oldest-of-places-ranked-alike-goes-not-the-oldest-whatever-it-sent",
         "a place that delivered more for its place gave way while one that delivered less kept its own"},
        {"no household weight", "an-address-holding-more-than-a-household-gives-way-first-at-the-total",
         "an address holding more than a household kept a place counting for less while another's gave way"},
        {"household inverted", "an-address-holding-more-than-a-household-gives-way-first-at-the-total",
         "an address holding more than a household kept a place counting for less while another's gave way"},
        {"every address weighed", "a-household-keeps-its-places-at-the-total",
         "a household's place gave way while a place counting for less kept its own"},
        {"credit every second", "a-newcomer-is-refused-while-every-place-sent-more-in-its-first-second",
         "a newcomer was refused at the connection total while a place worth no more than itself could give way"},
        {"stalled handshake", "stalled-handshakes-give-way-to-newcomers",
         "a stalled handshake kept its place while one that delivered more for its place gave way"},
        {"answered", "an-answered-place-goes-first-at-a-share", "an answered place kept its place while another gave way"},
        {"body above", "a-body-takes-only-the-bytes-of-places-ranked-below-it", "a hold took the bytes of places not ranked below it"},
        {"slow bodies", "a-slower-body-gives-its-bytes-to-a-faster-one",
         "a body's bytes were refused while places ranked below it held the room it needed"},
        {"head in", "four-addresses-fill-the-connection-total-with-bodies",
         "a newcomer was refused at the connection total while a place worth no more than itself could give way"},
        {"wholly in", "a-newcomer-refused-when-every-request-is-wholly-in", "a request wholly in gave way"},
        {"tie", "newcomers-at-a-share-within-their-first-second", "of places ranked alike a newer one gave way before the oldest"},
        {"first byte fresh", "a-churn-of-hellos-as-large-as-hers-from-her-address",
         "its client having sent as much as any place of its address, was refused at its address's share"},
        {"ticket credited twice", "a-ticket-earns-its-credit-once-while-its-session-lives", "a ticket earned the credit a second time"},
        {"ended ticket credited", "a-ticket-earns-its-credit-once-while-its-session-lives",
         "a ticket of a session that has ended earned the credit"},
        {"ticket credited twice", "a-ticket-held-by-a-connection-that-goes-is-given-back", "a ticket earned the credit a second time"},
        {"ticket spent at its hello", "a-ticket-held-by-a-connection-that-goes-is-given-back",
         "a ticket issued here, its session alive, its credit neither held nor spent, earned nothing"},
    };
    for (const auto& p : planted) {
        const auto& lines = said[p.ranking];
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& s) {
            return s.rfind(std::string(p.seed) + ": ", 0) == 0 && s.find(p.promise) != std::string::npos;
        })) << p.ranking << ": " << testing::PrintToString(lines);
    }
}

// The model holds over the front's own budget on steps drawn at random, many more than the corpus
// keeps.
TEST(FrontPlacesTest, TheModelHoldsOverStepsDrawnAtRandom) {
    for (uint32_t seed = 100; seed < 160; ++seed) {
        std::mt19937 draw(seed);
        std::vector<uint8_t> input;
        for (int i = 0; i < 4; ++i) input.push_back(static_cast<uint8_t>(draw()));
        for (int i = 0; i < 400; ++i) {
            const uint8_t op = static_cast<uint8_t>(draw());
            input.push_back(op);
            input.push_back(static_cast<uint8_t>(op % 8 == 4 ? draw() % 96 : draw()));
        }
        EXPECT_EQ(test::FrontPlacesModel<>::run(input.data(), input.size()), "") << seed;
    }
}

// The connection total is a fixed figure whatever the descriptor limit, and below a small limit
// what the limit leaves beside the process's files; never below 16, so that under 80 descriptors
// fewer than 64 are left for the files.
TEST(FrontPlacesTest, TheConnectionTotalIsAFixedFigureWithinTheDescriptorLimit) {
    using detail::ConnectionTotal;
    const struct {
        size_t descriptors;
        size_t total;
    } cases[] = {
        {64, 16},
        {80, 16},
        {81, 17},
        {100, 36},
        {1024, 768},
        {4096, 3072},
        {20000, 15000},
        {65536, ConnectionTotal::kFigure},
        {1048576, ConnectionTotal::kFigure},
    };
    for (const auto& c : cases) EXPECT_EQ(ConnectionTotal::within(c.descriptors), c.total) << c.descriptors;
}

}  // namespace
}  // namespace tovan::service
