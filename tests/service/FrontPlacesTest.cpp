#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "service/detail/ConnectionTotal.h"
#include "service/detail/FrontBudget.h"

namespace tovan::service {
namespace {

using detail::FrontBudget;
using Stage = FrontBudget::Stage;

// Bytes are not what these cases are about: ample, so that only connections count.
FrontBudget::Limits placesOnly(size_t perClient, size_t total) {
    return {size_t{1} << 30, 0, 0, size_t{1} << 30, perClient, total};
}

// Admits a connection of the client in the stage; the numbers of the places it took go to
// `evicted`.
std::optional<FrontBudget::Place> arrive(FrontBudget& budget, const std::string& client, Stage stage,
                                         std::vector<uint64_t>& evicted) {
    auto place = budget.admit(client, &evicted);
    if (place) place->setStage(stage);
    return place;
}

// At a client's cap the newcomer is admitted in the place of that client's answered connection
// if it has one, else of its oldest one still in its handshake or head; a connection whose
// request is in keeps its place, and with none idle the newcomer is refused.
TEST(FrontPlacesTest, AtAClientsCapTheAnsweredGoFirstThenTheOldestWaitingNeverTheBusy) {
    FrontBudget budget(placesOnly(3, 100));
    std::vector<uint64_t> evicted;
    auto waitingOld = arrive(budget, "app", Stage::Waiting, evicted);
    auto busy = arrive(budget, "app", Stage::Busy, evicted);
    auto answered = arrive(budget, "app", Stage::Answered, evicted);
    auto other = arrive(budget, "other", Stage::Waiting, evicted);
    ASSERT_TRUE(waitingOld && busy && answered && other);
    ASSERT_TRUE(evicted.empty());

    auto first = arrive(budget, "app", Stage::Waiting, evicted);
    ASSERT_TRUE(first);
    EXPECT_EQ(evicted, std::vector<uint64_t>{answered->number()}) << "the answered one, though younger";

    auto second = arrive(budget, "app", Stage::Waiting, evicted);
    ASSERT_TRUE(second);
    EXPECT_EQ(evicted.back(), waitingOld->number()) << "then the oldest waiting, never the newest";

    second->setStage(Stage::Busy);
    auto third = arrive(budget, "app", Stage::Waiting, evicted);
    ASSERT_TRUE(third);
    EXPECT_EQ(evicted.back(), first->number());
    third->setStage(Stage::Busy);

    const size_t before = evicted.size();
    EXPECT_FALSE(budget.admit("app", &evicted)) << "every place of the client busy";
    EXPECT_EQ(evicted.size(), before);
    EXPECT_TRUE(budget.admit("another", &evicted)) << "another client is not held to its share";
    EXPECT_EQ(evicted.size(), before);
}

// When every client's connections together reach the total, the newcomer (of any client) is
// admitted in the place of the oldest idle connection of the client that holds the most, not of
// the oldest overall.
TEST(FrontPlacesTest, AtTheTotalTheClientThatHoldsTheMostGivesItsOldestIdle) {
    FrontBudget budget(placesOnly(10, 5));
    std::vector<uint64_t> evicted;
    auto app = arrive(budget, "127.0.0.1", Stage::Waiting, evicted);
    auto crowdBusy = arrive(budget, "127.0.0.9", Stage::Busy, evicted);
    auto crowdOld = arrive(budget, "127.0.0.9", Stage::Waiting, evicted);
    auto crowdNew = arrive(budget, "127.0.0.9", Stage::Waiting, evicted);
    auto few = arrive(budget, "127.0.0.5", Stage::Waiting, evicted);
    ASSERT_TRUE(app && crowdBusy && crowdOld && crowdNew && few);
    EXPECT_EQ(budget.connections(), 5u);

    auto newcomer = arrive(budget, "127.0.0.1", Stage::Waiting, evicted);
    ASSERT_TRUE(newcomer);
    EXPECT_EQ(evicted, std::vector<uint64_t>{crowdOld->number()});
    EXPECT_EQ(budget.connections(), 5u);

    // The crowd now holds two, as the app does: of equal holders, the oldest idle one goes.
    auto next = arrive(budget, "127.0.0.7", Stage::Waiting, evicted);
    ASSERT_TRUE(next);
    EXPECT_EQ(evicted.back(), app->number());

    for (auto* place : {&crowdNew, &few, &newcomer, &next}) (*place)->setStage(Stage::Busy);
    EXPECT_FALSE(budget.admit("127.0.0.8", &evicted)) << "none idle anywhere";
    EXPECT_EQ(evicted.size(), 2u);
}

// A place given to a newcomer no longer counts, and takes no more bytes; what its connection
// held is charged until the connection goes, and its going gives back only that.
TEST(FrontPlacesTest, AnEvictedPlaceHoldsItsBytesUntilItsConnectionGoes) {
    FrontBudget budget({1000, 0, 0, 1000, 1, 100});
    std::vector<uint64_t> evicted;
    auto old = arrive(budget, "a", Stage::Waiting, evicted);
    ASSERT_TRUE(old && old->hold(300, false));
    auto newcomer = arrive(budget, "a", Stage::Waiting, evicted);
    ASSERT_TRUE(newcomer);
    ASSERT_EQ(evicted.size(), 1u);
    EXPECT_EQ(budget.connections(), 1u);
    EXPECT_EQ(budget.used(), 300u);
    // Its head completing as the newcomer took its place: it is told to go, not served and
    // cut under its answer.
    EXPECT_FALSE(old->setStage(Stage::Busy));
    EXPECT_FALSE(old->hold(400, false));
    EXPECT_TRUE(newcomer->hold(700, false)) << "the client's share counts the bytes still held";
    EXPECT_FALSE(newcomer->hold(701, false));
    old.reset();
    EXPECT_EQ(budget.used(), 700u);
    EXPECT_EQ(budget.connections(), 1u);
    EXPECT_EQ(budget.clientsHeld(), 1u);
    // A head that completes first keeps its place from then on.
    EXPECT_TRUE(newcomer->setStage(Stage::Busy));
    EXPECT_FALSE(budget.admit("a", &evicted));
    newcomer.reset();
    EXPECT_EQ(budget.used(), 0u);
    EXPECT_EQ(budget.connections(), 0u);
    EXPECT_EQ(budget.clientsHeld(), 0u);
}

// From its client's first byte a connection holds TLS state, and those are bounded apart: past
// their total, the oldest idle one with TLS state of the client that holds the most of them gives
// way, never one that has sent nothing nor one whose head is in; with none idle, the newcomer
// makes none. Letting its TLS state go makes room.
TEST(FrontPlacesTest, PastTheTotalWithTlsStateAnIdleOneWithItGivesWay) {
    FrontBudget::Limits limits = placesOnly(10, 100);
    limits.tlsConnections = 3;
    FrontBudget budget(limits);
    std::vector<uint64_t> evicted;
    auto silent = arrive(budget, "127.0.0.1", Stage::Waiting, evicted);
    auto busy = arrive(budget, "127.0.0.1", Stage::Waiting, evicted);
    auto crowdOld = arrive(budget, "127.0.0.9", Stage::Waiting, evicted);
    auto crowdNew = arrive(budget, "127.0.0.9", Stage::Waiting, evicted);
    ASSERT_TRUE(silent && busy && crowdOld && crowdNew);
    ASSERT_TRUE(crowdOld->openTls(&evicted) && busy->openTls(&evicted) && crowdNew->openTls(&evicted));
    ASSERT_TRUE(busy->setStage(Stage::Busy));
    ASSERT_TRUE(evicted.empty());
    EXPECT_EQ(budget.tlsConnections(), 3u);

    auto newcomer = arrive(budget, "127.0.0.1", Stage::Waiting, evicted);
    ASSERT_TRUE(newcomer && newcomer->openTls(&evicted));
    EXPECT_EQ(evicted, std::vector<uint64_t>{crowdOld->number()});
    EXPECT_EQ(budget.tlsConnections(), 3u);
    EXPECT_EQ(budget.connections(), 4u) << "the place it gave way with";
    EXPECT_FALSE(crowdOld->setStage(Stage::Busy));

    ASSERT_TRUE(newcomer->setStage(Stage::Busy));
    ASSERT_TRUE(crowdNew->setStage(Stage::Answered));
    EXPECT_TRUE(silent->openTls(&evicted)) << "an answered one still holding TLS state is idle";
    EXPECT_EQ(evicted.back(), crowdNew->number());
    ASSERT_TRUE(silent->setStage(Stage::Busy));
    auto late = arrive(budget, "127.0.0.5", Stage::Waiting, evicted);
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->openTls(&evicted)) << "none idle with TLS state";
    EXPECT_EQ(evicted.size(), 2u);
    busy->closeTls();
    EXPECT_TRUE(late->openTls(&evicted));
    EXPECT_EQ(evicted.size(), 2u);
    EXPECT_EQ(budget.tlsConnections(), 3u);
}

// The connection total is a fixed figure whatever the descriptor limit, and below a small limit
// what the limit leaves beside the process's files.
TEST(FrontPlacesTest, TheConnectionTotalIsAFixedFigureWithinTheDescriptorLimit) {
    using detail::ConnectionTotal;
    const struct {
        size_t descriptors;
        size_t total;
    } cases[] = {
        {64, 16},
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
