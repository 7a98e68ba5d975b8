// An ordinary request to the local service (handshake, a small POST, its answer) from 127.0.0.1
// while one other client (127.0.0.2, also loopback) holds one of three loads: 520 connections
// that announce 128 KB bodies and send a byte every 8 s, 4 000 silent connections with their
// handshakes done, or 300 connections sending 8 MB bodies. Each load prints the slowest ordinary
// answer seen under it, how many were not answered 404 (none should be), and the process's peak
// resident memory meanwhile, with the heap policy of the service's program; so do 80 requests
// whose sealed member decrypts to 4 MB (the request log's load). The clients run in this
// process, so the peak includes their side too. The ratio: the ordinary request under the
// large bodies over its floor, the same request to the idle service, measured in the same run.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/support/CapturingReporter.h"
#include "platform/base/HeapPolicy.h"
#include "service/LocalService.h"

namespace {

using tovan::service::LocalService;

constexpr int kHolders = 300;
constexpr size_t kLargeBody = size_t{8} * 1024 * 1024;
constexpr int kTricklers = 520;
constexpr size_t kSmallBody = 128 * 1024;
constexpr int kSilent = 4000;
// The loads' client: another address than the ordinary request's, so another client.
constexpr const char* kLoadClient = "127.0.0.2";

// A TLS client on loopback that checks nothing of the service's certificate.
class LoopbackClient {
public:
    explicit LoopbackClient(int port, const char* from = nullptr) {
        static SSL_CTX* const context = SSL_CTX_new(TLS_client_method());
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (from) {
            sockaddr_in source{};
            source.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &source.sin_addr);
            if (::bind(fd_, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0) return;
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const timeval bound{30, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
        ssl_ = SSL_new(context);
        SSL_set_fd(ssl_, fd_);
        connected_ = SSL_connect(ssl_) == 1;
        ERR_clear_error();
    }
    ~LoopbackClient() {
        SSL_free(ssl_);
        ::close(fd_);
    }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool send(const char* data, size_t size) {
        while (connected_ && size > 0) {
            ERR_clear_error();
            const int n = SSL_write(ssl_, data, static_cast<int>(std::min<size_t>(size, 1 << 20)));
            if (n <= 0) return false;
            data += n;
            size -= static_cast<size_t>(n);
        }
        return connected_;
    }
    bool send(const std::string& bytes) { return send(bytes.data(), bytes.size()); }
    bool connected() const { return connected_; }
    // True when the service answered or hung up.
    bool heardFrom() const {
        pollfd watch{fd_, POLLIN, 0};
        return !connected_ || (::poll(&watch, 1, 0) > 0 && watch.revents != 0);
    }
    // What the service answered, up to the end of the connection.
    std::string answer() {
        std::string out;
        char chunk[4096];
        for (int n; connected_ && (n = SSL_read(ssl_, chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(n));
        ERR_clear_error();
        return out;
    }

private:
    int fd_ = -1;
    SSL* ssl_ = nullptr;
    bool connected_ = false;
};

std::string postHead(size_t length) {
    return "POST /" + std::string(tovan::service::kP2PBasePath) +
           "v1/unknown HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(length) + "\r\n\r\n";
}

int gPort = 0;

// One ordinary request; true when it was answered 404, as an unknown path is.
bool ordinaryRequest() {
    LoopbackClient client(gPort);
    return client.send(postHead(2) + "{}") && client.answer().rfind("HTTP/1.1 404", 0) == 0;
}

// 300 clients sending 8 MB bodies a piece at a time, each starting again with a new connection
// once answered, until stopped.
class BodyLoad {
public:
    BodyLoad() : body_(postHead(kLargeBody) + std::string(kLargeBody, ' ')) {
        constexpr int kThreads = 4;
        for (int t = 0; t < kThreads; ++t) threads_.emplace_back([this] { pump(kHolders / kThreads); });
    }
    ~BodyLoad() {
        stop_ = true;
        for (auto& thread : threads_) thread.join();
    }
    BodyLoad(const BodyLoad&) = delete;
    BodyLoad& operator=(const BodyLoad&) = delete;

    size_t bodiesSent() const { return sent_; }

private:
    void pump(int count) {
        struct Sending {
            std::unique_ptr<LoopbackClient> client;
            size_t at = 0;
        };
        std::vector<Sending> clients(static_cast<size_t>(count));
        constexpr size_t kPiece = 64 * 1024;
        while (!stop_) {
            for (auto& each : clients) {
                if (stop_) break;
                if (!each.client) {
                    each.client = std::make_unique<LoopbackClient>(gPort, kLoadClient);
                    each.at = 0;
                }
                const size_t n = std::min(kPiece, body_.size() - each.at);
                if (!each.client->send(body_.data() + each.at, n)) {
                    each.client.reset();
                    continue;
                }
                each.at += n;
                if (each.at == body_.size()) {
                    each.client->answer();
                    each.client.reset();
                    ++sent_;
                }
            }
        }
    }

    const std::string body_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> sent_{0};
    std::vector<std::thread> threads_;
};

// Connections from the load's client kept open as long as the service lets them: each one the
// service closes (past the client's share, or cut for its rate) is opened again. Trickling ones
// send a head announcing a 128 KB body, then a byte every 8 s; silent ones send nothing.
class HeldLoad {
public:
    HeldLoad(int connections, bool trickle) : trickle_(trickle) {
        thread_ = std::thread([this, connections] { hold(connections); });
    }
    ~HeldLoad() {
        stop_ = true;
        thread_.join();
    }
    HeldLoad(const HeldLoad&) = delete;
    HeldLoad& operator=(const HeldLoad&) = delete;

    size_t open() const { return open_; }

private:
    void hold(int connections) {
        struct Held {
            std::unique_ptr<LoopbackClient> client;
            std::chrono::steady_clock::time_point sent{};
        };
        std::vector<Held> held(static_cast<size_t>(connections));
        const std::string head = postHead(kSmallBody) + "{";
        while (!stop_) {
            size_t open = 0;
            for (auto& each : held) {
                if (stop_) break;
                const auto now = std::chrono::steady_clock::now();
                if (each.client && each.client->heardFrom()) each.client.reset();
                if (!each.client) {
                    each.client = std::make_unique<LoopbackClient>(gPort, kLoadClient);
                    if (!each.client->connected() || (trickle_ && !each.client->send(head))) {
                        each.client.reset();
                        continue;
                    }
                    each.sent = now;
                } else if (trickle_ && now - each.sent >= std::chrono::seconds(8)) {
                    if (!each.client->send(" ")) {
                        each.client.reset();
                        continue;
                    }
                    each.sent = now;
                }
                ++open;
            }
            open_ = open;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    const bool trickle_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> open_{0};
    std::thread thread_;
};

std::unique_ptr<BodyLoad> gLoad;
double gSlowestSeconds = 0;
size_t gUnanswered = 0;

void BM_OrdinaryRequestUnderLoad(benchmark::State& state) {
    if (!gLoad) {
        gLoad = std::make_unique<BodyLoad>();
        // Until every client is connected and sending.
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!ordinaryRequest()) ++gUnanswered;
        gSlowestSeconds =
            std::max(gSlowestSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_OrdinaryRequestUnderLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_OrdinaryRequestIdle(benchmark::State& state) {
    gLoad.reset();
    for (auto _ : state) {
        if (!ordinaryRequest()) state.SkipWithError("not answered 404");
    }
}
BENCHMARK(BM_OrdinaryRequestIdle)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Starts the peak afresh from what the process holds now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// Ordinary requests one after another for `seconds` while the load runs: the slowest answer, the
// count not answered 404, and the peak since the load began.
void measureUnder(const char* load, double seconds, const std::function<size_t()>& held = {}) {
    double slowest = 0;
    size_t unanswered = 0, answered = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        const auto start = std::chrono::steady_clock::now();
        if (ordinaryRequest()) ++answered;
        else ++unanswered;
        slowest = std::max(slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("slowest ordinary answer while one client holds %s: %.0f ms (%zu answered 404, %zu not); peak memory: %.0f MB\n",
                load, slowest * 1000, answered, unanswered, peakMegabytes());
    if (held) std::printf("  of them open at the end (the service keeps the client's share): %zu\n", held());
    std::fflush(stdout);
}

// 80 requests whose sealed member decrypts to 4 MB: the request log keeps what its bound allows.
void sendSealedMembers(LocalService& service) {
    constexpr size_t kMember = size_t{4} * 1024 * 1024;
    service.setRequestDecoder([](const tovan::service::Request& request) -> plat::Json {
        if (request.body.size() < kMember) return nullptr;
        return {{"photo", std::string(kMember, 'p')}};
    });
    // The member as the app would seal it: base64 of its cipher text.
    const std::string body = "{\"photo\":\"" + std::string(kMember / 3 * 4 + 4, 'A') + "\"}";
    for (int i = 0; i < 80; ++i) {
        LoopbackClient client(gPort);
        client.send(postHead(body.size()) + body);
        client.answer();
    }
    service.setRequestDecoder(nullptr);
}

}  // namespace

// 4 000 connections and their clients' ends need more descriptors than a shell's usual 1 024.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

int main(int argc, char** argv) {
    plat::applyHeapPolicy();
    raiseDescriptorLimit();
    // The service resets the load's connections past its share: a write to one must fail, not
    // end the program.
    std::signal(SIGPIPE, SIG_IGN);
    if (!tovan::bench::initializeInterleaved(argc, argv, 5)) return 1;
    int status = 0;
    {
        LocalService service;
        service.start();
        gPort = service.port();
        std::printf("peak memory with the service started: %.0f MB\n", peakMegabytes());
        resetPeak();
        sendSealedMembers(service);
        std::printf("peak memory after 80 requests with a 4 MB decrypted member: %.0f MB (the log holds %zu)\n",
                    peakMegabytes(), service.requestCount());
        {
            resetPeak();
            HeldLoad trickling(kTricklers, true);
            std::this_thread::sleep_for(std::chrono::seconds(3));
            measureUnder("520 trickling 128 KB bodies", 12, [&] { return trickling.open(); });
        }
        {
            resetPeak();
            HeldLoad silent(kSilent, false);
            std::this_thread::sleep_for(std::chrono::seconds(3));
            measureUnder("4 000 silent connections", 10, [&] { return silent.open(); });
        }
        {
            resetPeak();
            gLoad = std::make_unique<BodyLoad>();
            std::this_thread::sleep_for(std::chrono::seconds(3));
            measureUnder("300 connections sending 8 MB bodies", 10);
            gLoad.reset();
        }
        resetPeak();
        tovan::bench::CapturingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        std::printf("in the ratio's runs, slowest ordinary answer while %d connections send 8 MB bodies: %.0f ms; "
                    "not answered 404: %zu; peak memory: %.0f MB\n",
                    kHolders, gSlowestSeconds * 1000, gUnanswered, peakMegabytes());
        if (!reporter.printRatio("lobby", "BM_OrdinaryRequestUnderLoad", "BM_OrdinaryRequestIdle")) status = 1;
        gLoad.reset();
        service.stop();
    }
    benchmark::Shutdown();
    return status;
}
