#include "platform/base/RunLoop.h"
#include "platform/base/RunLoopInput.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include "platform/base/ProcessState.h"

namespace plat {

namespace {

std::atomic<bool> gManual{false};
std::atomic<double> gManualNow{1000.0};
std::atomic<bool> gRegistered{false};

double bootTime() {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void ensureRegistered();

}  // namespace

struct RunLoop::Impl {
    using Key = std::pair<double, uint64_t>;  // due time, then scheduling order

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::map<Key, Task> tasks;
    std::unordered_map<uint64_t, Key> byId;
    uint64_t nextId = 1;
    std::thread::id mainThread;
    bool bound = false;
    bool stopped = false;
    // A wait on a file descriptor sleeps in poll, not on the condition variable: a post wakes
    // it through this eventfd (made on the first such wait) while pollers is above zero.
    int wakeFd = -1;
    int pollers = 0;

    uint64_t postAt(double due, Task task) {
        std::lock_guard lock(mutex);
        const uint64_t id = nextId++;
        Key key{due, id};
        tasks.emplace(key, std::move(task));
        byId.emplace(id, key);
        wake.notify_all();
        if (pollers > 0) {
            const uint64_t one = 1;
            // A full counter already wakes the poller; nothing else can fail here.
            [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
        }
        return id;
    }

    // Removes and returns the earliest task due at or before `limit`.
    bool takeDue(double limit, Task& out, double* due = nullptr) {
        std::lock_guard lock(mutex);
        if (tasks.empty()) return false;
        auto it = tasks.begin();
        if (it->first.first > limit) return false;
        if (due) *due = it->first.first;
        out = std::move(it->second);
        byId.erase(it->first.second);
        tasks.erase(it);
        return true;
    }

    void clear() {
        std::map<Key, Task> dropped;
        {
            std::lock_guard lock(mutex);
            dropped.swap(tasks);
            byId.clear();
            bound = false;
            stopped = false;
        }
        // Destroyed outside the lock: captured objects may post or cancel as they go.
    }
};

namespace {

RunLoop::Impl* gImpl = nullptr;

void ensureRegistered() {
    if (gRegistered.exchange(true)) return;
    ProcessState::registerReset([] {
        gRegistered = false;
        gManual = false;
        gManualNow = 1000.0;
        if (gImpl) gImpl->clear();
    });
}

}  // namespace

// ---- Clock ----

double Clock::now() {
    if (gManual.load()) return gManualNow.load();
    return bootTime();
}

void Clock::useManual(double start) {
    ensureRegistered();
    gManualNow = start;
    gManual = true;
}

void Clock::useReal() {
    ensureRegistered();
    gManual = false;
}

bool Clock::isManual() { return gManual.load(); }

void Clock::advance(double seconds) {
    RunLoop& loop = RunLoop::main();
    if (!gManual.load()) {
        loop.drain();
        return;
    }
    const double target = gManualNow.load() + (seconds > 0 ? seconds : 0);
    Task task;
    double due = 0;
    while (loop.impl_->takeDue(target, task, &due)) {
        if (due > gManualNow.load()) gManualNow = due;
        Task running = std::move(task);
        task = nullptr;
        running();
    }
    if (target > gManualNow.load()) gManualNow = target;
}

// ---- RunLoop ----

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) { gImpl = impl_.get(); }

RunLoop& RunLoop::main() {
    // Never destroyed: worker threads may still post to it while the process ends.
    static RunLoop* loop = new RunLoop();
    ensureRegistered();
    {
        std::lock_guard lock(loop->impl_->mutex);
        if (!loop->impl_->bound) {
            loop->impl_->bound = true;
            loop->impl_->mainThread = std::this_thread::get_id();
        }
    }
    return *loop;
}

void RunLoop::bindToCurrentThread() {
    std::lock_guard lock(impl_->mutex);
    impl_->bound = true;
    impl_->mainThread = std::this_thread::get_id();
}

bool RunLoop::isMainThread() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->bound && impl_->mainThread == std::this_thread::get_id();
}

void RunLoop::post(Task task) { impl_->postAt(Clock::now(), std::move(task)); }

uint64_t RunLoop::postAfter(double seconds, Task task) {
    const double now = Clock::now();
    return impl_->postAt(seconds > 0 ? now + seconds : now, std::move(task));
}

void RunLoop::cancel(uint64_t id) {
    Task dropped;
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->byId.find(id);
    if (it == impl_->byId.end()) return;
    auto t = impl_->tasks.find(it->second);
    if (t != impl_->tasks.end()) {
        dropped = std::move(t->second);
        impl_->tasks.erase(t);
    }
    impl_->byId.erase(it);
    // `dropped` is destroyed after the lock is released (declared before the guard).
}

size_t RunLoop::drain() {
    size_t ran = 0;
    Task task;
    while (impl_->takeDue(Clock::now(), task)) {
        Task running = std::move(task);
        task = nullptr;
        running();
        ++ran;
    }
    return ran;
}

bool RunLoop::runUntil(const std::function<bool()>& cond, double timeoutSeconds) {
    using Steady = std::chrono::steady_clock;
    const auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                              std::chrono::duration<double>(std::max(0.0, timeoutSeconds)));
    for (;;) {
        drain();
        if (cond()) return true;
        if (Steady::now() >= deadline) return cond();
        std::unique_lock lock(impl_->mutex);
        // The condition may turn true through another thread without any post, so it is
        // checked again at short intervals.
        auto until = std::min(deadline, Steady::now() + std::chrono::milliseconds(5));
        if (!impl_->tasks.empty()) {
            const double due = impl_->tasks.begin()->first.first;
            const double now = Clock::now();
            if (due <= now) continue;
            if (!gManual.load()) {
                auto at = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                              std::chrono::duration<double>(due - now));
                if (at < until) until = at;
            }
        }
        const uint64_t seen = impl_->nextId;
        impl_->wake.wait_until(lock, until, [&] { return impl_->nextId != seen; });
    }
}

void RunLoop::run() {
    for (;;) {
        drain();
        std::unique_lock lock(impl_->mutex);
        if (impl_->stopped) {
            impl_->stopped = false;
            return;
        }
        const uint64_t seen = impl_->nextId;
        auto pred = [&] { return impl_->nextId != seen || impl_->stopped; };
        if (impl_->tasks.empty() || gManual.load()) {
            impl_->wake.wait(lock, pred);
        } else {
            const double wait = impl_->tasks.begin()->first.first - Clock::now();
            if (wait > 0) impl_->wake.wait_for(lock, std::chrono::duration<double>(wait), pred);
        }
    }
}

void RunLoop::stop() {
    std::lock_guard lock(impl_->mutex);
    impl_->stopped = true;
    impl_->wake.notify_all();
}

size_t RunLoop::pendingCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->tasks.size();
}

bool runMainLoopUntilReadable(int fd, double timeoutSeconds) {
    RunLoop& loop = RunLoop::main();
    RunLoop::Impl& impl = *gImpl;
    using Steady = std::chrono::steady_clock;
    // Capped, so that "wait for ever" stays a finite time point.
    const auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(
                                              std::clamp(timeoutSeconds, 0.0, 365.0 * 24 * 3600)));
    for (;;) {
        loop.drain();
        double wait = std::chrono::duration<double>(deadline - Steady::now()).count();
        {
            std::lock_guard lock(impl.mutex);
            if (impl.wakeFd < 0) impl.wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            if (!impl.tasks.empty() && !gManual.load())
                wait = std::min(wait, impl.tasks.begin()->first.first - Clock::now());
            // Without a wake-up (no eventfd to be had) a post is seen at the next short look.
            if (impl.wakeFd < 0) wait = std::min(wait, 0.005);
            ++impl.pollers;
        }
        wait = std::max(wait, 0.0);
        pollfd watched[2] = {{fd, POLLIN, 0}, {impl.wakeFd, POLLIN, 0}};
        timespec span{};
        span.tv_sec = static_cast<time_t>(wait);
        span.tv_nsec = static_cast<long>((wait - static_cast<double>(span.tv_sec)) * 1e9);
        const int ready = ::ppoll(watched, impl.wakeFd < 0 ? 1 : 2, &span, nullptr);
        {
            std::lock_guard lock(impl.mutex);
            --impl.pollers;
        }
        if (ready > 0 && watched[1].revents != 0) {
            uint64_t count = 0;
            [[maybe_unused]] const ssize_t read = ::read(impl.wakeFd, &count, sizeof count);
        }
        // Readable, ended (POLLHUP) or failed (POLLERR, POLLNVAL): a read returns at once.
        if (ready > 0 && watched[0].revents != 0) return true;
        if (ready < 0 && errno != EINTR) return true;
        if (Steady::now() >= deadline) {
            // What fell due while waiting has run when the wait ends.
            loop.drain();
            return false;
        }
    }
}

// ---- dispatch ----

void dispatchMainAsync(Task task) { RunLoop::main().post(std::move(task)); }

uint64_t dispatchMainAfter(double seconds, Task task) {
    return RunLoop::main().postAfter(seconds, std::move(task));
}

namespace {

// Hands post a task that runs `task`, then waits until that posted task is gone.
template <class Post>
void postAndWait(Post post, Task& task) {
    struct Wait {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto wait = std::make_shared<Wait>();
    // Signals when the posted task is gone: after it ran, threw, or was dropped by a reset,
    // so the waiting thread is never left hanging.
    std::shared_ptr<void> signal(nullptr, [wait](void*) {
        std::lock_guard lock(wait->m);
        wait->done = true;
        wait->cv.notify_all();
    });
    post([signal = std::move(signal), &task] { task(); });
    std::unique_lock lock(wait->m);
    wait->cv.wait(lock, [&] { return wait->done; });
}

// Caller holds lock, and the queue is not empty. Runs the oldest task with the lock released
// and destroys it before taking the lock again.
void runFront(std::deque<Task>& queue, std::unique_lock<std::mutex>& lock) {
    Task task = std::move(queue.front());
    queue.pop_front();
    lock.unlock();
    try {
        task();
    } catch (...) {
        // A failing task must not take its worker thread down with it.
    }
    task = nullptr;
    lock.lock();
}

}  // namespace

void dispatchMainSync(Task task) {
    RunLoop& loop = RunLoop::main();
    if (loop.isMainThread()) {
        task();
        return;
    }
    postAndWait([&loop](Task posted) { loop.post(std::move(posted)); }, task);
}

namespace {

// The pool lives for the whole process; its threads wait for work when idle, so a reset of
// the process state never has to stop a thread in the middle of a task.
class WorkerPool {
public:
    static WorkerPool& shared() {
        static WorkerPool* pool = new WorkerPool();
        return *pool;
    }

    void submit(Task task) {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        if (idle_ == 0 && threads_ < kMaxThreads) {
            ++threads_;
            std::thread([this] { work(); }).detach();
        }
        cv_.notify_one();
    }

private:
    static constexpr int kMaxThreads = 4;

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            cv_.wait(lock, [&] { return !queue_.empty(); });
            --idle_;
            runFront(queue_, lock);
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Task> queue_;
    int threads_ = 0;
    int idle_ = 0;
};

}  // namespace

void dispatchGlobal(Task task) { WorkerPool::shared().submit(std::move(task)); }

// ---- SerialQueue ----

struct SerialQueue::Impl {
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::deque<Task> queue;
        bool stopping = false;
        std::thread::id worker;
    };
    std::string label;
    std::shared_ptr<State> state = std::make_shared<State>();
    std::thread thread;
};

SerialQueue::SerialQueue(std::string label) : impl_(std::make_unique<Impl>()) {
    impl_->label = std::move(label);
    auto state = impl_->state;
    std::unique_lock lock(state->mutex);
    impl_->thread = std::thread([state] {
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->cv.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            if (state->queue.empty()) return;
            runFront(state->queue, lock);
        }
    });
    state->worker = impl_->thread.get_id();
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(impl_->state->mutex);
        impl_->state->stopping = true;
        impl_->state->cv.notify_all();
    }
    if (impl_->thread.get_id() == std::this_thread::get_id()) {
        impl_->thread.detach();  // the last owner went away inside one of its own tasks
    } else if (impl_->thread.joinable()) {
        impl_->thread.join();
    }
}

const std::string& SerialQueue::label() const { return impl_->label; }

void SerialQueue::async(Task task) {
    std::lock_guard lock(impl_->state->mutex);
    impl_->state->queue.push_back(std::move(task));
    impl_->state->cv.notify_all();
}

void SerialQueue::sync(Task task) {
    if (isCurrent()) {
        task();
        return;
    }
    postAndWait([this](Task posted) { async(std::move(posted)); }, task);
}

bool SerialQueue::isCurrent() const {
    std::lock_guard lock(impl_->state->mutex);
    return impl_->state->worker == std::this_thread::get_id();
}

// ---- Timer ----

namespace {
constexpr double kMinimumInterval = 0.0001;
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Callback callback) {
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(callback)));
    timer->fireDate_ = Clock::now() + timer->interval_;
    timer->schedule();
    return timer;
}

Timer::Timer(double interval, bool repeats, Callback callback)
    : interval_(interval < kMinimumInterval ? kMinimumInterval : interval),
      repeats_(repeats),
      callback_(std::move(callback)) {}

Timer::~Timer() = default;

// The queued task holds the timer, as the run loop retains a scheduled timer until it is
// invalidated.
void Timer::schedule() {
    RunLoop::main();  // makes sure the loop exists
    auto self = shared_from_this();
    pending_ = gImpl->postAt(fireDate_, [self] {
        self->pending_ = 0;
        if (!self->valid_) return;
        self->runCallback();
        if (!self->valid_) return;
        if (!self->repeats_) {
            self->invalidate();
            return;
        }
        double next = self->fireDate_ + self->interval_;
        const double now = Clock::now();
        if (next < now) next += std::ceil((now - next) / self->interval_) * self->interval_;
        self->fireDate_ = next;
        self->schedule();
    });
}

// The callback is dropped once the timer is invalid, so whatever it captured (often the
// timer's own owner) is let go. While it runs it stays alive and is dropped after it returns.
void Timer::runCallback() {
    firing_ = true;
    callback_(*this);
    firing_ = false;
    if (!valid_) callback_ = nullptr;
}

void Timer::invalidate() {
    valid_ = false;
    if (!firing_) callback_ = nullptr;
    if (pending_ != 0) {
        const uint64_t id = pending_;
        pending_ = 0;
        RunLoop::main().cancel(id);
    }
}

bool Timer::isValid() const { return valid_; }

void Timer::fire() {
    if (!valid_) return;
    auto self = shared_from_this();
    runCallback();
    if (!repeats_) invalidate();
}

}  // namespace plat
