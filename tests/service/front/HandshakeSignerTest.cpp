#include "service/front/HandshakeSigner.h"

#include <chrono>
#include <future>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "service/front/Sockets.h"

namespace tovan::service::detail {
namespace {

// Connected TCP pairs on loopback: the service's side of each is what a job names, the client's
// side what the test closes to play a client that has gone.
class LoopbackPairs {
public:
    LoopbackPairs() {
        listening_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listening_, 16);
        ::getsockname(listening_, reinterpret_cast<sockaddr*>(&address), &size);
        address_ = address;
    }
    ~LoopbackPairs() {
        for (const int fd : open_) ::close(fd);
        ::close(listening_);
    }
    // The service's side of a new pair; the client's side goes to `client` when asked.
    int open(int* client = nullptr) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
        const int accepted = ::accept(listening_, nullptr, nullptr);
        open_.push_back(fd);
        open_.push_back(accepted);
        if (client) *client = fd;
        return accepted;
    }

private:
    int listening_ = -1;
    sockaddr_in address_{};
    std::vector<int> open_;
};

// What the signer did with each job, in order: "+name" signed, "-name" given way.
class SignerJournal {
public:
    HandshakeSigner::Job job(int socket, uint64_t rank, const std::string& name) {
        return {socket, rank, [this, name] { note("+" + name); }, [this, name] { note("-" + name); }};
    }
    void note(const std::string& entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
    }
    std::vector<std::string> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // Waits (10 s at most) until `count` entries are in.
    std::vector<std::string> await(size_t count) {
        for (int i = 0; i < 1000 && entries().size() < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return entries();
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

// One signing thread held by a first job until the test lets it go, so that what is offered
// meanwhile queues. (A short bound may have the first job give way before its thread takes it:
// it is offered again then.)
class HeldSigner {
public:
    HeldSigner(size_t maxQueued, std::chrono::milliseconds maxWait, LoopbackPairs& pairs) : signer(1, maxQueued, maxWait) {
        const std::shared_future<void> held = released_.get_future().share();
        for (bool taken = false; !taken;) {
            std::promise<bool>& attempt = attempts_.emplace_back();
            signer.offer({pairs.open(), 1000, [&attempt, held] {
                              attempt.set_value(true);
                              held.wait();
                          },
                          [&attempt] { attempt.set_value(false); }});
            taken = attempt.get_future().get();
        }
    }
    ~HeldSigner() {
        letGo();
        signer.shutdown();
    }
    void letGo() {
        if (!letGo_) released_.set_value();
        letGo_ = true;
    }

private:
    std::promise<void> released_;
    std::list<std::promise<bool>> attempts_;  // kept while their jobs may still answer them
    bool letGo_ = false;

public:
    HandshakeSigner signer;
};

// The queue is taken highest rank first, arrival breaking ties; when it is full, the lowest of
// the queue and the newcomer gives way, the newcomer at a tie.
TEST(HandshakeSignerTest, TheQueueIsTakenInRankOrderAndAFullOneDropsItsLowest) {
    LoopbackPairs pairs;
    SignerJournal journal;
    HeldSigner held(3, std::chrono::milliseconds(60000), pairs);
    held.signer.offer(journal.job(pairs.open(), 5, "a"));
    held.signer.offer(journal.job(pairs.open(), 1, "low"));
    held.signer.offer(journal.job(pairs.open(), 7, "b"));
    held.signer.offer(journal.job(pairs.open(), 3, "c"));    // full: "low" goes for it
    held.signer.offer(journal.job(pairs.open(), 3, "tie"));  // full: ties with "c", and goes
    held.signer.offer(journal.job(pairs.open(), 2, "less"));  // full: below all, and goes
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"-low", "-tie", "-less"}));
    held.letGo();
    EXPECT_EQ(journal.await(6), (std::vector<std::string>{"-low", "-tie", "-less", "+b", "+a", "+c"}));
}

// Nothing is signed for a client that has gone while its hello waited, nor for one that waited
// past the bound; a full queue first drops those whose clients have gone.
TEST(HandshakeSignerTest, AHelloWhoseClientWentOrThatWaitedTooLongIsNeverSigned) {
    {
        LoopbackPairs pairs;
        SignerJournal journal;
        HeldSigner held(2, std::chrono::milliseconds(60000), pairs);
        int client = -1;
        const int gone = pairs.open(&client);
        held.signer.offer(journal.job(gone, 9, "gone"));
        held.signer.offer(journal.job(pairs.open(), 1, "stays"));
        ::shutdown(client, SHUT_RDWR);
        for (int i = 0; i < 1000 && !clientHasGone(gone); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(clientHasGone(gone));
        // Full: the one whose client went makes room, though it ranks above the newcomer.
        held.signer.offer(journal.job(pairs.open(), 1, "newcomer"));
        EXPECT_EQ(journal.entries(), (std::vector<std::string>{"-gone"}));
        held.letGo();
        EXPECT_EQ(journal.await(3), (std::vector<std::string>{"-gone", "+stays", "+newcomer"}));
    }
    {
        LoopbackPairs pairs;
        SignerJournal journal;
        HeldSigner held(2, std::chrono::milliseconds(1), pairs);
        held.signer.offer(journal.job(pairs.open(), 1, "late"));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        held.letGo();
        EXPECT_EQ(journal.await(1), (std::vector<std::string>{"-late"}));
    }
}

// Signers are counted from the cores the process may run on, not the machine's: held to one core
// it starts one.
TEST(HandshakeSignerTest, SignersAreCountedFromTheCoresTheProcessMayUse) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // This thread's own affinity, which the next line reads as the process's.
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const size_t onOne = HandshakeSigner::threadsForCores();
    ::sched_setaffinity(0, sizeof allowed, &allowed);
    EXPECT_EQ(onOne, 1u);
    EXPECT_EQ(HandshakeSigner::threadsForCores(), static_cast<size_t>(CPU_COUNT(&allowed)));
}

}  // namespace
}  // namespace tovan::service::detail
