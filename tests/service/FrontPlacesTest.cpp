#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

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
    EXPECT_FALSE(old->hold(400, false));
    EXPECT_TRUE(newcomer->hold(700, false)) << "the client's share counts the bytes still held";
    EXPECT_FALSE(newcomer->hold(701, false));
    old.reset();
    EXPECT_EQ(budget.used(), 700u);
    EXPECT_EQ(budget.connections(), 1u);
    EXPECT_EQ(budget.clientsHeld(), 1u);
    newcomer.reset();
    EXPECT_EQ(budget.used(), 0u);
    EXPECT_EQ(budget.connections(), 0u);
    EXPECT_EQ(budget.clientsHeld(), 0u);
}

}  // namespace
}  // namespace tovan::service
