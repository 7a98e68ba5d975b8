#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tovan::service::detail {

// Where handshakes are signed: the step of a full handshake that answers the client's hello
// with the service's flight costs a signature, far more than anything else a connection asks of
// the threads that read, so it runs here, on as many threads as the process has cores, and the
// threads that read go on with every other connection meanwhile.
//
// Its queue is bounded in number and in time, and taken in the ranking's order: the hello
// ranked highest first, of those ranked alike the one that waited longest. A hello that would
// wait longer than the bound gives way by one rule: when the queue is full, the lowest of the
// queue and the newcomer, the newcomer at a tie, goes; one that waited longer than the bound
// when its turn comes goes; and so does one whose client has gone (checked right before it is
// signed, and over the whole queue when it is full, at most every kSweepEvery), never signed.
// Thread-safe.
class HandshakeSigner {
public:
    using Clock = std::chrono::steady_clock;

    struct Job {
        int socket = -1;     // its connection's, to tell whether its client has gone
        uint64_t rank = 0;   // higher first
        std::function<void()> sign;     // on a signing thread, when its turn comes
        std::function<void()> giveWay;  // when it goes unsigned (from any thread)
    };

    HandshakeSigner(size_t threads, size_t maxQueued, Clock::duration maxWait);
    ~HandshakeSigner();  // shuts down
    HandshakeSigner(const HandshakeSigner&) = delete;
    HandshakeSigner& operator=(const HandshakeSigner&) = delete;

    // Queues the job, or has it (or the one it outranks) give way. After shutdown a job is
    // dropped with neither call.
    void offer(Job job);
    // Drops what is queued, with neither call, lets the signing under way end and joins.
    void shutdown();

    static constexpr auto kSweepEvery = std::chrono::milliseconds(20);

    // The threads the cores the process may use allow (its CPU affinity): one a core, at least one.
    static size_t threadsForCores();

private:
    // By rank, highest first, then by arrival.
    using Key = std::pair<uint64_t, uint64_t>;
    struct Queued {
        Job job;
        Clock::time_point since;
    };
    void work();
    // Under the lock: takes out the queued jobs whose clients have gone.
    void sweepGone(std::vector<Job>& gone);

    const size_t maxQueued_;
    const Clock::duration maxWait_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::map<Key, Queued> queue_;
    uint64_t arrivals_ = 0;
    Clock::time_point lastSweep_{};
    std::vector<std::thread> threads_;
    bool shutdown_ = false;
};

}  // namespace tovan::service::detail
