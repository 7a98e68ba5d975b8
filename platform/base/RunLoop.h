#pragma once
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace plat {

using Task = std::function<void()>;

// The process's time source. Real: device uptime in seconds (CLOCK_BOOTTIME), so it keeps
// counting while the device sleeps. Manual (tests): starts at a fixed value and moves only
// through advance(), which runs on the calling (main) thread everything that falls due, in
// order of due time and, for equal times, in order of scheduling.
class Clock {
public:
    static double now();
    static void useManual(double start = 1000.0);
    static void useReal();
    static bool isManual();
    // Manual clock only: moves time forward step by step to each due task and runs it,
    // then to now + seconds. Tasks scheduled while advancing run when they fall due inside
    // the same window. Ready tasks posted without delay run too.
    static void advance(double seconds);
};

// The main run loop. The thread that first touches it (or calls bindToCurrentThread) is the
// main thread; all app code runs there. post() and postAfter() may be called from any
// thread; tasks run on the main thread one at a time, each to completion, in the order they
// fall due (posting order for equal due times).
class RunLoop {
public:
    static RunLoop& main();

    void bindToCurrentThread();
    bool isMainThread() const;

    void post(Task task);
    // Returns an id for cancel(). A delay of 0 or less runs at the next turn.
    uint64_t postAfter(double seconds, Task task);
    void cancel(uint64_t id);

    // Runs every task that is due now (on either clock). Returns how many ran.
    size_t drain();
    // Runs due tasks and, on the real clock, waits for new ones until cond() holds or
    // timeoutSeconds of wall time have passed. On the manual clock it never advances time:
    // it only waits for work posted by other threads. Returns cond().
    bool runUntil(const std::function<bool()>& cond, double timeoutSeconds);
    // Runs until stop() (the program's main loop).
    void run();
    void stop();

    size_t pendingCount() const;

    struct Impl;
private:
    RunLoop();
    std::unique_ptr<Impl> impl_;
    friend class Clock;
};

void dispatchMainAsync(Task task);
uint64_t dispatchMainAfter(double seconds, Task task);
// Runs the task on main and returns when it has run; inline when already on main.
void dispatchMainSync(Task task);

// A small shared pool of worker threads (the platform's global concurrent queues).
void dispatchGlobal(Task task);

// Tasks run one at a time, in order, on a worker thread of their own.
class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    ~SerialQueue();  // finishes queued tasks, then joins
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const;
    void async(Task task);
    void sync(Task task);  // inline when already on this queue
    bool isCurrent() const;

    struct Impl;
private:
    std::unique_ptr<Impl> impl_;
};

// A timer on the main run loop: one-shot or repeating, fires on the main thread.
class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Callback = std::function<void(Timer&)>;
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, Callback callback);
    ~Timer();

    // Stops the timer and drops its callback (and what the callback holds).
    void invalidate();
    bool isValid() const;
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    double fireDate() const { return fireDate_; }
    // Fires now, as the platform's "fire" does; a one-shot timer is invalidated by it.
    void fire();
    // Whatever the scheduler hands to the callback with the timer (the platform's user info).
    std::any userInfo;

private:
    Timer(double interval, bool repeats, Callback callback);
    void schedule();
    void runCallback();
    double interval_;
    bool repeats_;
    Callback callback_;
    bool valid_ = true;
    bool firing_ = false;
    double fireDate_ = 0;
    uint64_t pending_ = 0;
};

}  // namespace plat
