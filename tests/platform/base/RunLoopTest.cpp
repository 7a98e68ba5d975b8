/*
 * Exercises the main run loop, its clock, timers and queues. Most tests post closures that record
 * what happened, then move a manual clock; the due tasks run inside Clock::advance on the test's
 * own thread, so times and order can be compared exactly. The tests that involve waiting use real
 * threads and let runUntil or runMainLoopUntilReadable run the loop, with a time-out as the upper
 * limit. Closures refer to the test's locals, so what they write must be read after the advance,
 * wait or join that makes them run.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/base/RunLoopInput.h"
#include "tests/support/TovanTest.h"

namespace {

using plat::Clock;
using plat::RunLoop;

// Adds nothing to the shared fixture, but the tests rely on what it sets up: a manual clock that
// stands at 1000 when a test begins.
class RunLoopTest : public tovan::test::TovanTest {};

TEST_F(RunLoopTest, ManualClockRunsDueTasksInDueOrderThenPostingOrder) {
    std::vector<std::string> order;
    plat::dispatchMainAfter(3, [&] { order.push_back("c3"); });
    plat::dispatchMainAfter(1, [&] { order.push_back("a1"); });
    plat::dispatchMainAfter(3, [&] { order.push_back("d3"); });
    plat::dispatchMainAfter(2, [&] { order.push_back("b2"); });
    plat::dispatchMainAfter(10, [&] { order.push_back("late"); });

    // The clock goes from 1000 to 1002.5, so the tasks due at 1001 and 1002 run and the two due at
    // 1003 stay queued.
    Clock::advance(2.5);
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "b2"}));
    EXPECT_DOUBLE_EQ(Clock::now(), 1002.5);
    // Lands exactly on 1003: a task due at the very end of the window belongs to it. Of the two
    // due then, c3 was posted before d3 and runs first.
    Clock::advance(0.5);
    EXPECT_EQ(order, (std::vector<std::string>{"a1", "b2", "c3", "d3"}));
    EXPECT_EQ(RunLoop::main().pendingCount(), 1u);
}

// The clock steps to each task's due time on the way through the window. If it jumped to the end
// at once, the callbacks would read 1003 throughout and delays set inside them would count from
// there.
TEST_F(RunLoopTest, TasksScheduledInsideTheWindowRunAtTheirOwnTime) {
    std::vector<std::pair<std::string, double>> seen;
    plat::dispatchMainAfter(1, [&] {
        seen.emplace_back("first", Clock::now());
        // Posted at 1001 with a delay of 2, so due at 1003, just inside the window.
        plat::dispatchMainAfter(2, [&] { seen.emplace_back("nested", Clock::now()); });
        // Due at once, at 1001, so it runs before the task due at 1002 although that one was
        // posted earlier.
        plat::dispatchMainAsync([&] { seen.emplace_back("posted", Clock::now()); });
    });
    plat::dispatchMainAfter(2, [&] { seen.emplace_back("second", Clock::now()); });
    // Due at 1003.5, half a second past the window, so it must be absent from the four entries
    // below.
    plat::dispatchMainAfter(3.5, [&] { seen.emplace_back("outside", Clock::now()); });

    Clock::advance(3);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("first"), 1001.0));
    EXPECT_EQ(seen[1], std::make_pair(std::string("posted"), 1001.0));
    EXPECT_EQ(seen[2], std::make_pair(std::string("second"), 1002.0));
    EXPECT_EQ(seen[3], std::make_pair(std::string("nested"), 1003.0));
    EXPECT_DOUBLE_EQ(Clock::now(), 1003.0);
}

// A zero or negative delay means ready now, the same as an async post.
TEST_F(RunLoopTest, ReadyTasksRunOnDrainAndAdvanceOfZero) {
    int ran = 0;
    plat::dispatchMainAsync([&] { ++ran; });
    plat::dispatchMainAfter(0, [&] { ++ran; });
    plat::dispatchMainAfter(-5, [&] { ++ran; });
    // Adds 100 rather than 1, so that running it too early would show plainly in the sum.
    plat::dispatchMainAfter(1, [&] { ran += 100; });
    // drain returns how many tasks it ran: the three ready ones. It does not move the clock, so
    // the task one second ahead stays queued.
    EXPECT_EQ(RunLoop::main().drain(), 3u);
    EXPECT_EQ(ran, 3);
    plat::dispatchMainAsync([&] { ++ran; });
    Clock::advance(0);
    EXPECT_EQ(ran, 4);
}

TEST_F(RunLoopTest, CancelledTaskNeverRuns) {
    int ran = 0;
    const uint64_t id = plat::dispatchMainAfter(1, [&] { ++ran; });
    // A control task: the final 10 shows both that the cancelled task did not run and that
    // cancelling left its neighbour alone.
    plat::dispatchMainAfter(2, [&] { ran += 10; });
    RunLoop::main().cancel(id);
    RunLoop::main().cancel(id);      // twice is harmless
    RunLoop::main().cancel(999999);  // unknown id is harmless
    Clock::advance(5);
    EXPECT_EQ(ran, 10);
}

TEST_F(RunLoopTest, TaskCanCancelALaterTaskInTheSameWindow) {
    int ran = 0;
    uint64_t later = 0;
    // Reads the id by reference when it runs at 1001, after the assignment below. A copy taken
    // here would still be 0 and cancel nothing.
    plat::dispatchMainAfter(1, [&] { RunLoop::main().cancel(later); });
    later = plat::dispatchMainAfter(2, [&] { ++ran; });
    // Both tasks are due within this one advance, so the loop must not settle its list of tasks to
    // run at the start of the window.
    Clock::advance(3);
    EXPECT_EQ(ran, 0);
}

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerInterval) {
    std::vector<double> fires;
    auto timer = plat::Timer::scheduled(1.5, true, [&](plat::Timer&) { fires.push_back(Clock::now()); });
    Clock::advance(1.4);
    EXPECT_TRUE(fires.empty());
    // From 1001.4 the clock reaches 1006, and one advance fires the timer four times. The due
    // times are multiples of one half, which a double holds exactly, so the vectors can be
    // compared directly.
    Clock::advance(4.6);  // to 1006
    EXPECT_EQ(fires, (std::vector<double>{1001.5, 1003.0, 1004.5, 1006.0}));
    EXPECT_TRUE(timer->isValid());
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    Clock::advance(10);
    EXPECT_EQ(fires.size(), 4u);
    // Invalidating also takes the timer's next firing out of the queue, rather than leaving a task
    // behind that does nothing.
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
}

TEST_F(RunLoopTest, TimerInvalidatedFromItsOwnCallbackStops) {
    int fires = 0;
    std::weak_ptr<plat::Timer> weak;
    {
        auto timer = plat::Timer::scheduled(1, true, [&](plat::Timer& t) {
            // The count goes up before the comparison, so the third firing, at 1003, is the last.
            if (++fires == 3) t.invalidate();
        });
        // Observes the timer without owning it; the local owner goes away at the end of this
        // block.
        weak = timer;
    }
    // The loop keeps a scheduled timer alive without any owner.
    EXPECT_FALSE(weak.expired());
    Clock::advance(10);
    EXPECT_EQ(fires, 3);
    // Once invalid, the timer is let go by the loop too, and with no other owner it is destroyed.
    EXPECT_TRUE(weak.expired());
}

TEST_F(RunLoopTest, OneShotTimerFiresOnceAndFireNowInvalidatesIt) {
    int fires = 0;
    auto once = plat::Timer::scheduled(2, false, [&](plat::Timer&) { ++fires; });
    // The window is longer than two intervals, so a timer that wrongly repeated would have fired
    // at 2 and 4 seconds.
    Clock::advance(5);
    EXPECT_EQ(fires, 1);
    EXPECT_FALSE(once->isValid());

    auto early = plat::Timer::scheduled(2, false, [&](plat::Timer&) { fires += 10; });
    // fire runs the callback at once, without the clock moving, and uses up a one-shot timer. The
    // advance below checks that the scheduled firing does not follow.
    early->fire();
    EXPECT_EQ(fires, 11);
    EXPECT_FALSE(early->isValid());
    Clock::advance(5);
    EXPECT_EQ(fires, 11);

    auto repeating = plat::Timer::scheduled(1, true, [&](plat::Timer&) { fires += 100; });
    // For a repeating timer fire is an extra: 11 plus 100 now plus 100 at the next interval gives
    // the 211 below.
    repeating->fire();
    EXPECT_TRUE(repeating->isValid());
    Clock::advance(1);
    EXPECT_EQ(fires, 211);
    repeating->invalidate();
}

// A timer kept by the object its callback holds would be a cycle: once invalid (by
// invalidate, from inside its own callback, or after a one-shot fired) the timer lets go of
// what the callback captured.
TEST_F(RunLoopTest, InvalidTimerReleasesWhatItsCallbackHolds) {
    // One way for a timer to end, run against a fresh timer with an interval of one second.
    struct Case {
        const char* name;
        bool repeats;
        std::function<void(plat::Timer&)> stop;  // how the timer ends, given the timer
    };
    const std::vector<Case> cases = {
        {"invalidate before it fires", false, [](plat::Timer& t) { t.invalidate(); }},
        {"one-shot fired", false, [](plat::Timer&) { Clock::advance(2); }},
        {"one-shot fired now", false, [](plat::Timer& t) { t.fire(); }},
        {"repeating invalidated", true, [](plat::Timer& t) { Clock::advance(1); t.invalidate(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto held = std::make_shared<int>(0);
        std::weak_ptr<int> weakHeld = held;
        // The callback owns a copy of the shared pointer. After the reset below that copy is the
        // last one, so weakHeld expires exactly when the callback's captures are destroyed.
        auto timer = plat::Timer::scheduled(1, c.repeats, [held](plat::Timer&) { ++*held; });
        held.reset();
        EXPECT_FALSE(weakHeld.expired());
        // The local timer pointer is still held afterwards, so the release checked below cannot
        // come from the timer's own destruction.
        c.stop(*timer);
        EXPECT_FALSE(timer->isValid());
        EXPECT_TRUE(weakHeld.expired()) << "the timer is still alive, its callback is not";
    }
    // Invalidated from inside its own callback: the callback finishes, then is dropped.
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> weakHeld = held;
    int after = 0;
    // The callback uses its capture after invalidating the timer, so the closure must outlive the
    // call that is running it; dropping it inside invalidate would leave held dangling.
    auto timer = plat::Timer::scheduled(1, true, [held, &after](plat::Timer& t) {
        t.invalidate();
        after = ++*held;  // still alive here
    });
    held.reset();
    Clock::advance(3);
    // Three intervals passed, but a second firing would have made this 2.
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(weakHeld.expired());
}

TEST_F(RunLoopTest, RunUntilWakesForPostsFromAnotherThread) {
    std::atomic<bool> done{false};
    // The flag becomes true just when the posted closure runs on the main thread, so a task run
    // elsewhere would make the wait below time out.
    std::thread worker([&] { plat::dispatchMainAsync([&] { done = RunLoop::main().isMainThread(); }); });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done.load(); }, 10));
    worker.join();
}

TEST_F(RunLoopTest, RunUntilGivesUpAfterItsTimeout) {
    // Nothing here advances the manual clock, yet the wait must end, so its limit cannot depend on
    // a test moving that clock.
    EXPECT_FALSE(RunLoop::main().runUntil([] { return false; }, 0.05));
}

TEST_F(RunLoopTest, RunUntilOnRealClockRunsDelayedTasks) {
    // On the real clock the delayed task comes due by itself while the loop waits; no advance is
    // called here.
    Clock::useReal();
    bool done = false;
    plat::dispatchMainAfter(0.01, [&] { done = true; });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, 10));
}

// Waiting for input, the loop runs: a worker's post (a connection's trust check waits for
// one) runs at once, a timer at its time, and the wait ends when the input has a line or ends.
TEST_F(RunLoopTest, WaitingForInputRunsTheLoopUntilTheInputIsReady) {
    Clock::useReal();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::atomic<bool> answered{false};
    bool fired = false;
    plat::dispatchMainAfter(0.01, [&] { fired = true; });
    // dispatchMainSync holds the worker until the main thread has run the closure, so the wait for
    // input has to serve posted tasks as well.
    std::thread worker([&] { plat::dispatchMainSync([&] { answered = RunLoop::main().isMainThread(); }); });
    // Nothing to read yet: the wait runs the loop out to its time-out.
    EXPECT_FALSE(plat::runMainLoopUntilReadable(ends[0], 0.2));
    // The join can return because the wait above already ran the worker's closure. Joining first
    // would leave each thread waiting for the other.
    worker.join();
    EXPECT_TRUE(answered.load());
    EXPECT_TRUE(fired);

    // A line written by another thread (a person typing) ends the wait.
    std::thread typist([&] { EXPECT_EQ(::write(ends[1], "screen\n", 7), 7); });
    // The wait reports that there is something to read but takes none of it: the read below still
    // gets all seven bytes.
    EXPECT_TRUE(plat::runMainLoopUntilReadable(ends[0], 10));
    typist.join();
    char line[8] = {};
    EXPECT_EQ(::read(ends[0], line, sizeof line), 7);
    // The end of the input is ready too: the reader hears it at once.
    ::close(ends[1]);
    EXPECT_TRUE(plat::runMainLoopUntilReadable(ends[0], 10));
    EXPECT_EQ(::read(ends[0], line, sizeof line), 0);
    ::close(ends[0]);
}

TEST_F(RunLoopTest, MainSyncFromWorkerRunsOnMainWhileMainWaits) {
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> finished{false};
    plat::dispatchGlobal([&] {
        plat::dispatchMainSync([&] { ranOnMain = RunLoop::main().isMainThread(); });
        // Set after the sync call has returned, so once the main thread sees it, ranOnMain has its
        // final value.
        finished = true;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return finished.load(); }, 10));
    EXPECT_TRUE(ranOnMain.load());

    bool inline_ = false;
    // On the main thread the closure runs in place. Queueing it and waiting would block the very
    // thread that has to run it.
    plat::dispatchMainSync([&] { inline_ = true; });
    EXPECT_TRUE(inline_);
}

TEST_F(RunLoopTest, MainSyncWaiterIsReleasedWhenAResetDropsItsTask) {
    std::atomic<bool> ran{false};
    std::thread worker([&] { plat::dispatchMainSync([&] { ran = true; }); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (RunLoop::main().pendingCount() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // The test has not run the loop, so the worker's task is still queued when the reset comes.
    ASSERT_EQ(RunLoop::main().pendingCount(), 1u);
    plat::ProcessState::resetAll();
    worker.join();  // would hang if the dropped task left the worker waiting
    EXPECT_FALSE(ran.load());
}

TEST_F(RunLoopTest, SerialQueueRunsTasksInOrderOffMain) {
    // A plain vector will do: the serial queue runs one task at a time, and the test reads it
    // after a sync or after the queue is gone.
    std::vector<int> order;
    std::atomic<bool> offMain{true};
    {
        plat::SerialQueue queue("test.serial");
        EXPECT_EQ(queue.label(), "test.serial");
        EXPECT_FALSE(queue.isCurrent());
        for (int i = 0; i < 100; ++i) {
            queue.async([&, i] {
                if (RunLoop::main().isMainThread()) offMain = false;
                order.push_back(i);
            });
        }
        bool nestedInline = false;
        // Queued behind the 100 tasks above, so when it returns they have all run and the size can
        // be checked.
        queue.sync([&] {
            EXPECT_TRUE(queue.isCurrent());
            // Called from the queue's own task, sync must run in place; waiting for its turn would
            // wait for itself.
            queue.sync([&] { nestedInline = true; });
        });
        EXPECT_TRUE(nestedInline);
        EXPECT_EQ(order.size(), 100u);
        // Nothing waits for these 50; the queue's destructor has to run them before it returns,
        // which the size of 150 below proves.
        for (int i = 100; i < 150; ++i) queue.async([&, i] { order.push_back(i); });
    }  // destruction finishes queued tasks
    ASSERT_EQ(order.size(), 150u);
    for (int i = 0; i < 150; ++i) EXPECT_EQ(order[i], i);
    EXPECT_TRUE(offMain.load());
}

TEST_F(RunLoopTest, GlobalQueueRunsManyTasks) {
    std::atomic<int> count{0};
    for (int i = 0; i < 200; ++i) plat::dispatchGlobal([&] { ++count; });
    // The tasks themselves post nothing to the main loop, so runUntil must look at its condition
    // again without being told.
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return count.load() == 200; }, 10));
}

TEST_F(RunLoopTest, ResetEmptiesTheLoopAndRestoresTheRealClock) {
    // One delayed and one ready task, so the reset has to drop both kinds.
    plat::dispatchMainAfter(5, [] {});
    plat::dispatchMainAsync([] {});
    ASSERT_TRUE(Clock::isManual());
    plat::ProcessState::resetAll();
    EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
    EXPECT_FALSE(Clock::isManual());
    RunLoop::main().bindToCurrentThread();
    EXPECT_TRUE(RunLoop::main().isMainThread());
}

}  // namespace
