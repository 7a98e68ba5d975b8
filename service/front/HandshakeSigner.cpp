#include "service/front/HandshakeSigner.h"

#include <algorithm>

#include <sched.h>

#include "service/front/Sockets.h"

namespace tovan::service::detail {

namespace {

// Calls each job's giveWay; a failure there is the job's own (it has its connection cut another
// way), never the caller's.
void giveWay(std::vector<HandshakeSigner::Job>& jobs) {
    for (auto& job : jobs) {
        try {
            if (job.giveWay) job.giveWay();
        } catch (...) {
        }
    }
    jobs.clear();
}

}  // namespace

HandshakeSigner::HandshakeSigner(size_t threads, size_t maxQueued, Clock::duration maxWait)
    : maxQueued_(std::max<size_t>(maxQueued, 1)), maxWait_(maxWait) {
    for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i)
        threads_.emplace_back([this] {
            ignoreBrokenPipes();
            work();
        });
}

HandshakeSigner::~HandshakeSigner() { shutdown(); }

size_t HandshakeSigner::threadsForCores() {
    // The cores the process may run on (taskset, a container's share), not the machine's: a
    // thread more than those only takes turns with the others, each signer with a key of its own.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) return static_cast<size_t>(std::max(CPU_COUNT(&allowed), 1));
    return std::max<unsigned>(std::thread::hardware_concurrency(), 1);
}

void HandshakeSigner::offer(Job job) {
    std::vector<Job> goes;
    {
        std::unique_lock lock(mutex_);
        if (shutdown_) return;
        // Each look costs a system call a queued hello: a full queue is looked over at most
        // every kSweepEvery, not at every newcomer, which under a flood would hold every thread
        // that reads on this lock.
        if (queue_.size() >= maxQueued_) {
            const Clock::time_point now = Clock::now();
            if (now - lastSweep_ >= kSweepEvery) {
                lastSweep_ = now;
                sweepGone(goes);
            }
        }
        if (queue_.size() >= maxQueued_) {
            // The lowest is the last: the lowest rank, and of those the latest to come.
            const auto lowest = std::prev(queue_.end());
            if (lowest->second.job.rank >= job.rank) {
                goes.push_back(std::move(job));
                lock.unlock();
                return giveWay(goes);
            }
            goes.push_back(std::move(lowest->second.job));
            queue_.erase(lowest);
        }
        const uint64_t rank = job.rank;
        queue_.emplace(Key{~rank, arrivals_++}, Queued{std::move(job), Clock::now()});
        ready_.notify_one();
    }
    giveWay(goes);
}

void HandshakeSigner::sweepGone(std::vector<Job>& gone) {
    for (auto it = queue_.begin(); it != queue_.end();) {
        if (!clientHasGone(it->second.job.socket)) {
            ++it;
            continue;
        }
        gone.push_back(std::move(it->second.job));
        it = queue_.erase(it);
    }
}

void HandshakeSigner::shutdown() {
    std::map<Key, Queued> dropped;
    {
        std::lock_guard lock(mutex_);
        shutdown_ = true;
        dropped.swap(queue_);
    }
    ready_.notify_all();
    dropped.clear();
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
}

void HandshakeSigner::work() {
    for (;;) {
        Job job;
        bool late = false;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return shutdown_ || !queue_.empty(); });
            if (queue_.empty()) return;
            const auto first = queue_.begin();
            late = Clock::now() - first->second.since > maxWait_;
            job = std::move(first->second.job);
            queue_.erase(first);
        }
        // No work for a client that has gone, nor for one that waited past the bound.
        std::vector<Job> goes;
        if (late || clientHasGone(job.socket)) {
            goes.push_back(std::move(job));
            giveWay(goes);
            continue;
        }
        // A job answers its own failures; whatever still escapes must not end the process.
        try {
            job.sign();
        } catch (...) {
        }
    }
}

}  // namespace tovan::service::detail
