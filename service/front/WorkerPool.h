#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tovan::service::detail {

// A fixed set of workers with a bounded queue of tasks: when the queue is full a task is turned
// away at once, so that the thread that offers it (an I/O thread of the HTTPS front) never waits
// for a route. Thread-safe.
class WorkerPool {
public:
    WorkerPool(size_t workers, size_t maxQueued);
    ~WorkerPool();  // shuts down
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False, with the task dropped, when the queue is full or the pool shut down.
    bool offer(std::function<void()> task);
    // Drops what is queued, lets the running tasks end and joins the workers.
    void shutdown();

private:
    void work();

    const size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool shutdown_ = false;
};

}  // namespace tovan::service::detail
