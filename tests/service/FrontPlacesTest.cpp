#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "service/LocalService.h"
#include "service/detail/ConnectionTotal.h"
#include "service/detail/FrontBudget.h"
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

// At an address's share its own lowest-ranked place goes: an answered one first; else the one
// that delivered least for the seconds it held its place, however long it waited, and of places
// ranked alike the one that held its place longest; a request wholly in never. Bytes count as
// they come, time at each whole second.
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
    EXPECT_FALSE(budget.admit("app", &evicted, at(1.8))) << "every request of the address wholly in";
    EXPECT_EQ(evicted.size(), before);
    EXPECT_TRUE(budget.admit("another", &evicted, at(1.8))) << "another address is not held to its share";
    EXPECT_EQ(evicted.size(), before);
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
    EXPECT_FALSE(budget.admit("a", &evicted, at(0)));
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
    // when none with TLS state could give way (it is reset) or it was cut.
    bool firstByte(uint64_t number, size_t hello, Clock::time_point now) {
        const auto it = places_.find(number);
        if (it == places_.end()) return false;
        std::vector<uint64_t> evicted;
        const bool opened = it->second.openTls(&evicted, now);
        cut(evicted);
        if (!opened) {
            places_.erase(it);
            return false;
        }
        it->second.took(hello, now);
        return it->second.reach(Progress::Handshake, now);
    }
    // Both: its number, or 0.
    uint64_t open(const std::string& address, size_t hello, Clock::time_point now) {
        const uint64_t number = admit(address, now);
        return number && firstByte(number, hello, now) ? number : 0;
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
// The handshakes the front makes in a tick, its signing the limit.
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
// it is cut, as fast as the front makes handshakes (870 a second, what one core signs: past the
// 1 024 places with TLS state each second); behind 127.0.0.1 a household of four connections (her
// upload and three small requests at a time, each wholly in 300 ms after its first byte) is never
// cut: a place of the flood that has held it a second has earned less than any of hers.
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
// read once a second; a body refused or cut is opened again.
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
            size_t handshakes = 0;
            for (size_t i = 0; i < flood.size(); ++i) {
                if (!front.live(flood[i])) {
                    if (++handshakes > 10 * kHandshakesPerTick) continue;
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

// Rankings of a wrong policy for the model to catch, each a ranking only this test gives a budget:
// a handshake's worth that never falls with time (so that one stalled after its hello outranks a
// newcomer); bodies that never give their bytes to a faster one; every address weighed by how
// many it holds, a household's handful included; a connection whose head is in keeping its place
// (as the front once did); a request wholly in giving way; and of places ranked alike the newest
// going, so that one that waited longest keeps its place.
struct StalledHandshakeKeepsItsWorth : detail::FrontRanking {
    static constexpr uint64_t worth(uint64_t delivered, uint64_t windows, Progress progress) {
        return progress == Progress::Handshake ? delivered + kCreditBytes : FrontRanking::worth(delivered, windows, progress);
    }
};
struct SlowBodiesKeepTheirBytes : detail::FrontRanking {
    static constexpr bool kBytesGiveWay = false;
};
struct EveryAddressWeighedByItsCount : detail::FrontRanking {
    static constexpr uint64_t weighed(uint64_t worth, size_t held) { return held <= 1 ? worth : worth / held; }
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

// An input of the property target, step by step (see FrontPlacesModel::step).
class Steps {
public:
    // A share of `share` connections, totals of `total` and `tls`, a budget of 64 × `bytes64`
    // bytes an address may hold all of.
    Steps(uint8_t share, uint8_t total, uint8_t tls, uint8_t bytes64 = 32)
        : bytes_{static_cast<uint8_t>(share - 1), static_cast<uint8_t>(total - 1), static_cast<uint8_t>(tls - 1),
                 static_cast<uint8_t>(bytes64 - 1)} {}
    Steps& arrive(uint8_t address) { return add(0, address); }
    // The connection `which` (of those the model holds, oldest first) moves on `times` times.
    Steps& advance(uint8_t which, int times = 1) {
        for (int i = 0; i < times; ++i) add(1, which);
        return *this;
    }
    Steps& hold(uint8_t which, size_t bytes, bool whollyIn = false) {
        return add(static_cast<uint8_t>(2 | (whollyIn ? 8 : 0) | (bytes / 32) << 4), which);
    }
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
    // Four addresses' handshakes stall for a second and a half; a fifth's newcomer takes the place
    // of one, finishes its handshake, and a sixth's newcomer comes.
    Steps stalled(4, 16, 8);
    for (uint8_t i = 0; i < 8; ++i) stalled.arrive(i % 4);
    for (uint8_t i = 0; i < 8; ++i) stalled.advance(i);
    stalled.pass(1500).arrive(4).advance(8, 2).pass(96).arrive(5).advance(9);
    seeds["stalled-handshakes-give-way-to-newcomers"] = stalled.bytes();
    // Four addresses hold one connection each for two seconds; then a household of four from
    // another fills the total, and a newcomer comes.
    Steps household(6, 8, 8);
    for (uint8_t i = 1; i <= 4; ++i) household.arrive(i);
    household.pass(2000);
    for (int i = 0; i < 4; ++i) household.arrive(0);
    household.arrive(5);
    seeds["a-household-keeps-its-places-at-the-total"] = household.bytes();
    // Two bodies fill the part of the budget not kept and wait a second and a half; a third,
    // fresh, holds more.
    Steps bytes(6, 16, 16, 16);
    bytes.arrive(1).arrive(2).advance(0, 3).advance(1, 3).hold(0, 384).hold(1, 384).took(0, 512).took(1, 512);
    bytes.pass(1504).arrive(0).advance(2, 3).took(2, 8192).hold(2, 64).hold(2, 160).arrive(3).advance(3, 3).hold(3, 32);
    seeds["a-slower-body-gives-its-bytes-to-a-faster-one"] = bytes.bytes();
    // Two addresses' requests all wholly in fill the total: a newcomer is refused.
    Steps whollyIn(2, 4, 4);
    for (uint8_t i = 0; i < 4; ++i) whollyIn.arrive(i % 2);
    for (uint8_t i = 0; i < 4; ++i) whollyIn.advance(i, 4);
    whollyIn.arrive(2).arrive(3);
    seeds["a-newcomer-refused-when-every-request-is-wholly-in"] = whollyIn.bytes();
    // One address's connections come 300 ms apart to its share of three, then a fourth.
    seeds["newcomers-at-a-share-within-their-first-second"] =
        Steps(3, 16, 16).arrive(0).pass(304).arrive(0).pass(304).arrive(0).pass(96).arrive(0).bytes();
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
    // Steps drawn at random over figures drawn, arrivals and moves more often than the rest.
    for (const uint32_t seed : {1u, 2u, 3u, 4u}) {
        std::mt19937 draw(seed);
        std::vector<uint8_t> input;
        for (int i = 0; i < 4; ++i) input.push_back(static_cast<uint8_t>(draw()));
        for (int i = 0; i < 600; ++i) {
            const uint32_t kind = draw() % 24;
            const uint8_t op = kind < 6 ? 0 : kind < 13 ? 1 : kind < 16 ? 2 : kind < 18 ? 3 : kind < 21 ? 4 : 5;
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
// time that re-rank, bytes given to a faster body, choices between places ranked alike and
// newcomers refused with none able to give way; and for each wrong ranking, some input of it
// makes the model say the promise that ranking breaks.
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
    for (const auto& [name, input] : corpus) {
        const uint8_t* data = input.data();
        const size_t size = input.size();
        test::FrontPlacesReached reached;
        EXPECT_EQ(FrontPlacesModel<>::run(data, size, &reached), "") << name;
        all.reranked += reached.reranked;
        all.bytesGiven += reached.bytesGiven;
        all.ties += reached.ties;
        all.refused += reached.refused;
        said["stalled handshake"].push_back(FrontPlacesModel<StalledHandshakeKeepsItsWorth>::run(data, size));
        said["slow bodies"].push_back(FrontPlacesModel<SlowBodiesKeepTheirBytes>::run(data, size));
        said["household"].push_back(FrontPlacesModel<EveryAddressWeighedByItsCount>::run(data, size));
        said["head in"].push_back(FrontPlacesModel<HeadInKeepsItsPlace>::run(data, size));
        said["wholly in"].push_back(FrontPlacesModel<WhollyInGivesWay>::run(data, size));
        said["tie"].push_back(FrontPlacesModel<NewestGoesAtATie>::run(data, size));
    }
    EXPECT_GT(all.reranked, 0u);
    EXPECT_GT(all.bytesGiven, 0u);
    EXPECT_GT(all.ties, 0u);
    EXPECT_GT(all.refused, 0u);
    const struct {
        const char* ranking;
        const char* promise;
    } planted[] = {
        {"stalled handshake", "a stalled handshake kept its place while one that delivered more for its place gave way"},
        {"slow bodies", "a body's bytes were refused while places ranked below it held the room it needed"},
        {"household", "a household's place gave way while a place counting for less kept its own"},
        {"head in", "a newcomer was refused at the connection total while a place not wholly in could give way"},
        {"wholly in", "a request wholly in gave way"},
        {"tie", "of places ranked alike a newer one gave way before the oldest"},
    };
    for (const auto& p : planted) {
        const auto& lines = said[p.ranking];
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& s) { return s.find(p.promise) != std::string::npos; }))
            << p.ranking << ": " << testing::PrintToString(lines);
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
