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
#include <string>
#include <vector>

#include "service/detail/ConnectionTotal.h"
#include "service/detail/FrontBudget.h"
#include "service/detail/PaceGauge.h"
#include "tests/support/FrontPlacesModel.h"

namespace tovan::service {
namespace {

using detail::FrontBudget;
using Progress = FrontBudget::Progress;
using Pace = FrontBudget::Pace;

// Bytes are not what these cases are about: ample, so that only connections count.
FrontBudget::Limits placesOnly(size_t perClient, size_t total) {
    return {size_t{1} << 30, 0, 0, size_t{1} << 30, perClient, total};
}

// Admits a connection of the client come as far as `progress`; the numbers of the places it took
// go to `evicted`.
std::optional<FrontBudget::Place> arrive(FrontBudget& budget, const std::string& client, Progress progress,
                                         std::vector<uint64_t>& evicted) {
    auto place = budget.admit(client, &evicted);
    if (place) place->reach(progress);
    return place;
}

// At a client's cap the newcomer is admitted in the place of that client's answered connection
// if it has one, else of its oldest one whose request is not wholly in (a body coming included);
// a request wholly in keeps its place, and with none that gives way the newcomer is refused.
TEST(FrontPlacesTest, AtAClientsCapTheAnsweredGoFirstThenTheOldestNotWhollyInNeverTheWhollyIn) {
    FrontBudget budget(placesOnly(3, 100));
    std::vector<uint64_t> evicted;
    auto waitingOld = arrive(budget, "app", Progress::Head, evicted);
    auto busy = arrive(budget, "app", Progress::WhollyIn, evicted);
    auto answered = arrive(budget, "app", Progress::Answered, evicted);
    auto other = arrive(budget, "other", Progress::Head, evicted);
    ASSERT_TRUE(waitingOld && busy && answered && other);
    ASSERT_TRUE(evicted.empty());

    auto first = arrive(budget, "app", Progress::Head, evicted);
    ASSERT_TRUE(first);
    EXPECT_EQ(evicted, std::vector<uint64_t>{answered->number()}) << "the answered one, though younger";

    auto second = arrive(budget, "app", Progress::Head, evicted);
    ASSERT_TRUE(second);
    EXPECT_EQ(evicted.back(), waitingOld->number()) << "then the oldest waiting, never the newest";

    second->reach(Progress::WhollyIn);
    auto third = arrive(budget, "app", Progress::Head, evicted);
    ASSERT_TRUE(third);
    EXPECT_EQ(evicted.back(), first->number());
    third->reach(Progress::WhollyIn);

    const size_t before = evicted.size();
    EXPECT_FALSE(budget.admit("app", &evicted)) << "every request of the client wholly in";
    EXPECT_EQ(evicted.size(), before);
    EXPECT_TRUE(budget.admit("another", &evicted)) << "another client is not held to its share";
    EXPECT_EQ(evicted.size(), before);
}

// When every client's connections together reach the total, the newcomer (of any client) is
// admitted in the place of the oldest connection not wholly in of the client that holds the most, not of
// the oldest overall.
TEST(FrontPlacesTest, AtTheTotalTheClientThatHoldsTheMostGivesItsOldestNotWhollyIn) {
    FrontBudget budget(placesOnly(10, 5));
    std::vector<uint64_t> evicted;
    auto app = arrive(budget, "127.0.0.1", Progress::Head, evicted);
    auto crowdBusy = arrive(budget, "127.0.0.9", Progress::WhollyIn, evicted);
    auto crowdOld = arrive(budget, "127.0.0.9", Progress::Head, evicted);
    auto crowdNew = arrive(budget, "127.0.0.9", Progress::Head, evicted);
    auto few = arrive(budget, "127.0.0.5", Progress::Head, evicted);
    ASSERT_TRUE(app && crowdBusy && crowdOld && crowdNew && few);
    EXPECT_EQ(budget.connections(), 5u);

    auto newcomer = arrive(budget, "127.0.0.1", Progress::Head, evicted);
    ASSERT_TRUE(newcomer);
    EXPECT_EQ(evicted, std::vector<uint64_t>{crowdOld->number()});
    EXPECT_EQ(budget.connections(), 5u);

    // The crowd now holds two, as the app does: of equal holders, the oldest one goes.
    auto next = arrive(budget, "127.0.0.7", Progress::Head, evicted);
    ASSERT_TRUE(next);
    EXPECT_EQ(evicted.back(), app->number());

    for (auto* place : {&crowdNew, &few, &newcomer, &next}) (*place)->reach(Progress::WhollyIn);
    EXPECT_FALSE(budget.admit("127.0.0.8", &evicted)) << "every request wholly in";
    EXPECT_EQ(evicted.size(), 2u);
}

// A place given to a newcomer no longer counts, and takes no more bytes; what its connection
// held is charged until the connection goes, and its going gives back only that.
TEST(FrontPlacesTest, AnEvictedPlaceHoldsItsBytesUntilItsConnectionGoes) {
    FrontBudget budget({1000, 0, 0, 1000, 1, 100});
    std::vector<uint64_t> evicted;
    auto old = arrive(budget, "a", Progress::Head, evicted);
    ASSERT_TRUE(old && old->hold(300, false));
    auto newcomer = arrive(budget, "a", Progress::Head, evicted);
    ASSERT_TRUE(newcomer);
    ASSERT_EQ(evicted.size(), 1u);
    EXPECT_EQ(budget.connections(), 1u);
    EXPECT_EQ(budget.used(), 300u);
    // Its head completing as the newcomer took its place: it is told to go, not served and
    // cut under its answer.
    EXPECT_FALSE(old->reach(Progress::WhollyIn));
    EXPECT_FALSE(old->hold(400, false));
    EXPECT_TRUE(newcomer->hold(700, false)) << "the client's share counts the bytes still held";
    EXPECT_FALSE(newcomer->hold(701, false));
    old.reset();
    EXPECT_EQ(budget.used(), 700u);
    EXPECT_EQ(budget.connections(), 1u);
    EXPECT_EQ(budget.clientsHeld(), 1u);
    // A head that completes first keeps its place from then on.
    EXPECT_TRUE(newcomer->reach(Progress::WhollyIn));
    EXPECT_FALSE(budget.admit("a", &evicted));
    newcomer.reset();
    EXPECT_EQ(budget.used(), 0u);
    EXPECT_EQ(budget.connections(), 0u);
    EXPECT_EQ(budget.clientsHeld(), 0u);
}

// From its client's first byte a connection holds TLS state, and those are bounded apart: past
// their total, the oldest one with TLS state not wholly in of the client that holds the most of
// them gives way, never one that has sent nothing nor a request wholly in; with none such, the
// newcomer makes none. Letting its TLS state go makes room.
TEST(FrontPlacesTest, PastTheTotalWithTlsStateOneNotWhollyInWithItGivesWay) {
    FrontBudget::Limits limits = placesOnly(10, 100);
    limits.tlsConnections = 3;
    FrontBudget budget(limits);
    std::vector<uint64_t> evicted;
    auto silent = arrive(budget, "127.0.0.1", Progress::Silent, evicted);
    auto busy = arrive(budget, "127.0.0.1", Progress::Head, evicted);
    auto crowdOld = arrive(budget, "127.0.0.9", Progress::Head, evicted);
    auto crowdNew = arrive(budget, "127.0.0.9", Progress::Head, evicted);
    ASSERT_TRUE(silent && busy && crowdOld && crowdNew);
    ASSERT_TRUE(crowdOld->openTls(&evicted) && busy->openTls(&evicted) && crowdNew->openTls(&evicted));
    ASSERT_TRUE(busy->reach(Progress::WhollyIn));
    ASSERT_TRUE(evicted.empty());
    EXPECT_EQ(budget.tlsConnections(), 3u);

    auto newcomer = arrive(budget, "127.0.0.1", Progress::Head, evicted);
    ASSERT_TRUE(newcomer && newcomer->openTls(&evicted));
    EXPECT_EQ(evicted, std::vector<uint64_t>{crowdOld->number()});
    EXPECT_EQ(budget.tlsConnections(), 3u);
    EXPECT_EQ(budget.connections(), 4u) << "the place it gave way with";
    EXPECT_FALSE(crowdOld->reach(Progress::WhollyIn));

    ASSERT_TRUE(newcomer->reach(Progress::WhollyIn));
    ASSERT_TRUE(crowdNew->reach(Progress::Answered));
    EXPECT_TRUE(silent->openTls(&evicted)) << "an answered one still holding TLS state gives way";
    EXPECT_EQ(evicted.back(), crowdNew->number());
    ASSERT_TRUE(silent->reach(Progress::WhollyIn));
    auto late = arrive(budget, "127.0.0.5", Progress::Head, evicted);
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->openTls(&evicted)) << "none with TLS state gives way";
    EXPECT_EQ(evicted.size(), 2u);
    busy->closeTls();
    EXPECT_TRUE(late->openTls(&evicted));
    EXPECT_EQ(evicted.size(), 2u);
    EXPECT_EQ(budget.tlsConnections(), 3u);
}

// Four clients fill a total (their full shares) with connections come as far as the row says, and
// a fifth client's newcomer asks for a place at it: at the connection total as it is admitted, at
// the total of those with TLS state as its first byte comes. Only requests wholly in keep their
// places; otherwise the oldest connection of the four (all hold as many) gives way to it. The
// front's own figures where the flood was seen, smaller shares for the rest.
TEST(FrontPlacesTest, AFifthClientsNewcomerAtAFullTotal) {
    enum class Total { Connections, WithTls };
    const struct {
        const char* name;
        size_t share;
        Progress progress;
        Total total;
        bool placed;
    } rows[] = {
        {"1,024 busy places from four clients and a fifth client's newcomer", 256, Progress::Body, Total::WithTls, true},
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
        FrontBudget::Limits limits = placesOnly(row.share, row.total == Total::Connections ? filled : 16384);
        limits.tlsConnections = filled;
        FrontBudget budget(limits);
        std::vector<uint64_t> evicted;
        std::vector<FrontBudget::Place> held;
        held.reserve(filled);
        for (size_t i = 0; i < filled; ++i) {
            auto place = budget.admit("127.0.0." + std::to_string(2 + i % 4), &evicted);
            ASSERT_TRUE(place);
            if (row.progress != Progress::Silent) {
                ASSERT_TRUE(place->openTls(&evicted));
            }
            for (Progress step : {Progress::Silent, Progress::Handshake, Progress::Head, Progress::Body, Progress::WhollyIn,
                                  Progress::Answered}) {
                if (step > row.progress || (row.progress == Progress::Answered && step == Progress::WhollyIn)) continue;
                ASSERT_TRUE(place->reach(step));
            }
            held.push_back(std::move(*place));
        }
        ASSERT_TRUE(evicted.empty());

        auto newcomer = budget.admit("127.0.0.1", &evicted);
        const bool placed = newcomer && newcomer->reach(Progress::Silent) && newcomer->openTls(&evicted);
        EXPECT_EQ(placed, row.placed);
        if (row.placed) {
            EXPECT_EQ(evicted, std::vector<uint64_t>{held.front().number()}) << "the oldest of the four";
        } else {
            EXPECT_TRUE(evicted.empty());
        }
        EXPECT_LE(budget.connections(), limits.totalConnections);
        EXPECT_LE(budget.tlsConnections(), filled);
    }
}

// A flood of one connection per address, each a body trickling (slow), from more addresses than
// the 1 024 places with TLS state, every connection re-opened from its address as it is cut: each
// first byte past the total takes the place of one that gives way. Her connection came before the
// flood's churn.
class ManyAddressFlood {
public:
    explicit ManyAddressFlood(size_t addresses) : budget_(limits()) {
        for (size_t i = 0; i < addresses; ++i) waiting_.push_back("127." + std::to_string(1 + i / 65536) + "." +
                                                                    std::to_string(i / 256 % 256) + "." + std::to_string(i % 256));
    }
    static FrontBudget::Limits limits() {
        FrontBudget::Limits limits = placesOnly(256, detail::ConnectionTotal::kFigure);
        limits.tlsConnections = detail::ConnectionTotal::kWithTlsFigure;
        return limits;
    }
    FrontBudget& budget() { return budget_; }

    // `count` connections of the flood open and come as far as a body trickling, each first
    // from an address that holds none.
    void churn(size_t count) {
        for (size_t i = 0; i < count && !waiting_.empty(); ++i) {
            const std::string address = waiting_.front();
            waiting_.pop_front();
            std::vector<uint64_t> evicted;
            auto place = budget_.admit(address, &evicted);
            const bool opened = place && place->reach(Progress::Silent) && place->openTls(&evicted) &&
                                place->reach(Progress::Handshake) && place->reach(Progress::Head) && place->reach(Progress::Body);
            for (const uint64_t number : evicted) cut(number);
            if (opened) {
                const uint64_t number = place->number();
                held_.emplace(number, std::pair{address, std::move(*place)});
            } else {
                waiting_.push_back(address);
            }
        }
    }
    bool wasCut(uint64_t number) const { return std::count(cut_.begin(), cut_.end(), number) != 0; }

private:
    // The front cuts the connection; its client opens another.
    void cut(uint64_t number) {
        cut_.push_back(number);
        const auto it = held_.find(number);
        if (it == held_.end()) return;
        waiting_.push_back(it->second.first);
        held_.erase(it);
    }

    FrontBudget budget_;
    std::deque<std::string> waiting_;
    std::map<uint64_t, std::pair<std::string, FrontBudget::Place>> held_;
    std::vector<uint64_t> cut_;
};

// Under floods of 1 100 and 1 600 addresses, each trickling one body, what progresses outlives
// more than a full turn of the flood's churn: her upload at many times the minimum rate, and a
// handshake waiting on its client after its hello. A small request whose head comes just after
// its handshake (slow from then on, but the newest slow one) is wholly in before the flood gets to
// it; an upload that stops progressing is slow again, and goes in its turn.
TEST(FrontPlacesTest, UnderAManyAddressFloodWhatProgressesOutlivesItsChurn) {
    const size_t turnover = detail::ConnectionTotal::kWithTlsFigure;
    for (const size_t addresses : {size_t{1100}, size_t{1600}}) {
        SCOPED_TRACE(addresses);
        ManyAddressFlood flood(addresses);
        flood.churn(addresses);
        std::vector<uint64_t> evicted;
        const auto hers = [&](const char* address) {
            auto place = flood.budget().admit(address, &evicted);
            EXPECT_TRUE(place && place->reach(Progress::Silent) && place->openTls(&evicted) && place->reach(Progress::Handshake));
            return place;
        };
        // Her upload and her next request from one address: holding two counts as holding none.
        auto upload = hers("127.0.0.1"), judging = hers("127.0.0.2"), small = hers("127.0.0.1"), stops = hers("127.0.0.4");
        ASSERT_TRUE(upload && judging && small && stops);
        ASSERT_EQ(evicted.size(), 4u) << "each first byte takes the place of a slow one";
        for (auto* place : {&upload, &stops}) ASSERT_TRUE((*place)->reach(Progress::Head) && (*place)->reach(Progress::Body, Pace::Progressing));
        for (auto* place : {&judging, &small}) ASSERT_TRUE((*place)->reach(Progress::Handshake, Pace::Progressing));
        flood.churn(turnover + turnover / 2);
        for (auto* place : {&upload, &judging, &small, &stops}) EXPECT_FALSE(flood.wasCut((*place)->number()));

        // The small one's handshake ends, and the upload that stops is judged slow after it.
        ASSERT_TRUE(small->reach(Progress::Head) && stops->reach(Progress::Body, Pace::Slow));
        flood.churn(turnover - 4);
        ASSERT_FALSE(flood.wasCut(small->number())) << "cut before its head came";
        ASSERT_TRUE(small->reach(Progress::Body) && small->reach(Progress::WhollyIn));
        flood.churn(turnover + turnover / 2);
        EXPECT_FALSE(flood.wasCut(upload->number()));
        EXPECT_FALSE(flood.wasCut(judging->number()));
        EXPECT_FALSE(flood.wasCut(small->number()));
        EXPECT_TRUE(flood.wasCut(stops->number()));
        EXPECT_LE(flood.budget().tlsConnections(), turnover);
    }
}

// The pace a connection's request comes at, judged over windows of a second against 8 KB a
// second: pieces arriving at the times given (in milliseconds from the handshake's end), and
// whether it is progressing after each; a piece of 0 bytes is the connection's timer judging.
TEST(FrontPlacesTest, APaceIsProgressingOnlyWhileItsRecentBytesComeFast) {
    using detail::PaceGauge;
    struct Piece {
        int at;
        size_t bytes;
        bool progressing;
    };
    const struct {
        const char* name;
        std::vector<Piece> pieces;
    } rows[] = {
        {"an upload at 24 KB a second, in pieces of 100 ms",
         {{100, 2458, false}, {300, 4916, false}, {400, 2458, true}, {1000, 14748, true}, {2000, 24580, true}}},
        {"a trickle at 1 200 bytes a second never is",
         {{200, 240, false}, {1000, 960, false}, {1200, 240, false}, {5000, 4560, false}}},
        {"a burst of a window's worth is at once, and slow after a window with nothing",
         {{10, 8192, true}, {999, 0, true}, {1000, 0, true}, {2000, 0, false}, {2010, 8192, true}}},
        {"a window judged on its length, bytes read as it ends counted",
         {{500, 4096, false}, {1500, 8192, true}, {2500, 4096, false}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PaceGauge gauge(8192);
        const PaceGauge::Clock::time_point start{};
        gauge.start(start);
        for (const Piece& piece : row.pieces) {
            const auto now = start + std::chrono::milliseconds(piece.at);
            const bool progressing = piece.bytes > 0 ? gauge.took(piece.bytes, now) : gauge.judge(now);
            EXPECT_EQ(progressing, piece.progressing) << "at " << piece.at << " ms";
        }
    }
}

// Budgets of a wrong policy for the model to catch, each a subclass only this test makes: one that
// keeps the place of a connection whose head is in (as the front once did, so that bodies
// trickling from a few addresses held the totals), and one that lets a request wholly in go.
class HeadInKeepsItsPlaceBudget final : public FrontBudget {
public:
    using FrontBudget::FrontBudget;

protected:
    Standing standingOf(Progress progress) const override {
        return progress == Progress::Body ? Standing::Keeps : FrontBudget::standingOf(progress);
    }
};

class WhollyInGivesWayBudget final : public FrontBudget {
public:
    using FrontBudget::FrontBudget;

protected:
    Standing standingOf(Progress progress) const override {
        return progress == Progress::WhollyIn ? Standing::GivesWay : FrontBudget::standingOf(progress);
    }
};

// Two more of a wrong give-way choice: one that files progressing connections as slow and slow
// ones as progressing (so that her upload goes before the flood's trickles), and one that at a
// tie picks the address whose next to go is the newest.
class FastGoesFirstBudget final : public FrontBudget {
public:
    using FrontBudget::FrontBudget;

protected:
    Pace paceOf(Progress, Pace pace) const override { return pace == Pace::Slow ? Pace::Progressing : Pace::Slow; }
};

class NewestAtATieBudget final : public FrontBudget {
public:
    using FrontBudget::FrontBudget;

protected:
    uint64_t tieOrder(uint64_t age) const override { return age; }
};

// An input of the property target: a share of 4, totals of 12 connections and 8 with TLS state,
// then `steps` steps drawn from the seed, arrivals and moves more often than holds and leaves; no
// moves of pace (the replayed corpus has those).
std::vector<uint8_t> frontPlacesInput(uint32_t seed, size_t steps) {
    std::mt19937 draw(seed);
    std::vector<uint8_t> input = {3, 11, 7, 31};
    for (size_t i = 0; i < steps; ++i) {
        const uint32_t kind = draw() % 20;
        const uint8_t op = kind < 7 ? 0 : kind < 15 ? 1 : kind < 18 ? 2 : 3;
        const uint8_t high = static_cast<uint8_t>(draw() & (op == 1 ? 0xf4 : 0xfc));
        input.push_back(static_cast<uint8_t>(high | op));
        input.push_back(static_cast<uint8_t>(draw()));
    }
    return input;
}

// An input of the property target where four addresses fill their shares with bodies coming, then a
// fifth address's newcomer arrives and sends its first byte: with totals of `total` connections
// and `tls` with TLS state, a share of `share`.
std::vector<uint8_t> fourAddressesFill(uint8_t share, uint8_t total, uint8_t tls) {
    std::vector<uint8_t> input = {static_cast<uint8_t>(share - 1), static_cast<uint8_t>(total - 1), static_cast<uint8_t>(tls - 1), 31};
    const uint8_t filled = static_cast<uint8_t>(4 * share);
    for (uint8_t i = 0; i < filled; ++i) input.insert(input.end(), {0, static_cast<uint8_t>(i % 4)});
    // First byte, handshake done, head in: each body is coming.
    for (int move = 0; move < 3; ++move)
        for (uint8_t i = 0; i < filled; ++i) input.insert(input.end(), {1, i});
    input.insert(input.end(), {0, 4, 1, filled});
    return input;
}

// The property target's model holds over the front's own budget and reports each planted fault:
// over the flood at either total, and over steps drawn at random.
TEST(FrontPlacesTest, TheModelOfThePlacesCatchesAWrongPolicy) {
    using test::FrontPlacesModel;
    const struct {
        std::vector<uint8_t> input;
        const char* headInKept;  // what the model says of a budget that keeps a head in
        const char* whollyInGone;  // and of one that lets a request wholly in go; empty: nothing
    } rows[] = {
        {fourAddressesFill(4, 16, 16), "a newcomer was refused at the connection total", ""},
        {fourAddressesFill(3, 16, 12), "a newcomer was refused at the total of those with TLS state", ""},
        {frontPlacesInput(1, 1000), "gave way before its address's answered or older one", "a request wholly in gave way"},
        {frontPlacesInput(2, 1000), "gave way before its address's answered or older one", "a request wholly in gave way"},
        {frontPlacesInput(6, 1000), "gave way before its address's answered or older one", "a request wholly in gave way"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(row.input.begin(), row.input.begin() + 12)));
        const uint8_t* data = row.input.data();
        const size_t size = row.input.size();
        EXPECT_EQ(FrontPlacesModel::run(data, size), "");
        EXPECT_THAT(FrontPlacesModel::run<HeadInKeepsItsPlaceBudget>(data, size), ::testing::HasSubstr(row.headInKept));
        const std::string whollyIn = FrontPlacesModel::run<WhollyInGivesWayBudget>(data, size);
        if (*row.whollyInGone) {
            EXPECT_THAT(whollyIn, ::testing::HasSubstr(row.whollyInGone));
        } else {
            EXPECT_EQ(whollyIn, "");
        }
    }
}

// The replayed corpus of the property target holds over the front's own budget, gets to moves
// of pace, choices at a tie and newcomers refused with none able to give way, and among its
// inputs are some on which the model reports each wrong give-way choice.
TEST(FrontPlacesTest, TheReplayedCorpusCatchesAWrongGiveWayChoice) {
    using test::FrontPlacesModel;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> corpus;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(TOVAN_SOURCE_DIR) + "/fuzz/corpus/FrontPlacesFuzzer")) {
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(entry.path().filename().string(), std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    }
    ASSERT_FALSE(corpus.empty());
    FrontPlacesModel::Reached all;
    std::map<std::string, std::vector<std::string>> caught;
    for (const auto& [name, input] : corpus) {
        FrontPlacesModel::Reached reached;
        EXPECT_EQ(FrontPlacesModel::run(input.data(), input.size(), &reached), "") << name;
        all.paceMoves += reached.paceMoves;
        all.ties += reached.ties;
        all.refused += reached.refused;
        caught["fast first"].push_back(FrontPlacesModel::run<FastGoesFirstBudget>(input.data(), input.size()));
        caught["newest at a tie"].push_back(FrontPlacesModel::run<NewestAtATieBudget>(input.data(), input.size()));
    }
    EXPECT_GT(all.paceMoves, 0u);
    EXPECT_GT(all.ties, 0u);
    EXPECT_GT(all.refused, 0u);
    const struct {
        const char* fault;
        const char* said;
    } planted[] = {
        {"fast first", "a progressing connection gave way while a slow one could"},
        {"newest at a tie", "of addresses holding as many, one gave way whose next was not the oldest"},
    };
    for (const auto& p : planted) {
        const auto& said = caught[p.fault];
        EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& s) { return s.find(p.said) != std::string::npos; }))
            << p.fault;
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
