/*
 * Runs queued tasks on a fixed set of threads, oldest first. A full or shut-down queue refuses a
 * task at once rather than making its caller wait, and shutdown drops the tasks not yet taken,
 * then waits for the running ones.
 */
#include "service/front/WorkerPool.h"

#include <algorithm>

#include "service/front/Sockets.h"

namespace tovan::service::detail {

WorkerPool::WorkerPool(size_t workers, size_t maxQueued) : maxQueued_(std::max<size_t>(maxQueued, 1)) {
    for (size_t i = 0; i < std::max<size_t>(workers, 1); ++i)
        threads_.emplace_back([this] {
            ignoreBrokenPipes();
            work();
        });
}

WorkerPool::~WorkerPool() { shutdown(); }

bool WorkerPool::offer(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        // Running tasks don't count: 2 busy workers and a cap of 3 make 5 tasks at most.
        if (shutdown_ || jobs_.size() >= maxQueued_) return false;
        jobs_.push_back(std::move(task));
    }
    ready_.notify_one();
    return true;
}

void WorkerPool::shutdown() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        shutdown_ = true;
        dropped.swap(jobs_);
    }
    ready_.notify_all();
    // Outside the lock, as destroying a task's captures may run code that calls offer.
    dropped.clear();
    // A repeated call, such as the destructor's, skips threads already joined.
    for (auto& t : threads_)
        if (t.joinable()) t.join();
}

void WorkerPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return shutdown_ || !jobs_.empty(); });
            // Empty here means shutdown ended the wait.
            if (jobs_.empty()) return;
            task = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // A task answers its own failures; whatever still escapes must not end the process.
        try {
            task();
        } catch (...) {
        }
    }
}

}  // namespace tovan::service::detail
