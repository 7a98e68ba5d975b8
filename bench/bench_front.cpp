// The service's HTTPS front under load: an ordinary request to the local service (handshake, a
// small POST, its answer) from 127.0.0.1, the app's address and every local process's, while
// loads come from that address and others of loopback (an address holds 256 connections at
// most, so a load larger than that comes from several): 520 connections that announce 128 KB
// bodies and send a byte every 8 s (three addresses), 15 000 connections that send nothing
// (sixty), 15 000 that send the first byte of a handshake and stall, whose record is never whole
// and so holds no TLS state (sixty, 127.0.0.1 among them; both from a process of their own, each connection opened
// again at once as it is cut, without waiting for the service to take it, so that the kernel's
// listen queue fills as under a real flood), 4 000 silent connections with their
// handshakes done (sixteen), 300 connections sending 8 MB bodies (two), 256 idle connections
// from 127.0.0.1 itself re-opened as soon as they are cut, heads of many one-byte fields (256
// connections from each of three addresses), and six 8 MB bodies of tiny JSON values at once on
// a route that takes no member. Each load prints the slowest ordinary answer seen under it, how
// many were answered 404 of how many (all should be), and the process's peak resident memory
// meanwhile, with the heap policy of the service's program; so do 80 requests whose sealed
// member decrypts to 4 MB (the request log's load).
//
// Then floods that hold the places with TLS state (1 024) or every place, each opened again as
// it is cut: five addresses other than 127.0.0.1, 256 connections each, that send a handshake's
// first byte, a ClientHello and never answer the service's flight, a head trickling at 1 200
// bytes a second, a head announcing an 8 MB body trickling at that pace, or nothing after their
// handshakes (heads and bodies also on a service whose connection total is 768, as at a
// descriptor limit of 1 024); 1 100 and 1 600 addresses, one connection each, trickling such a
// body at 1 200 bytes a second; 1 100 addresses sending it at 8.5 KB a second, or 8.7 KB at once
// every 2 s; five addresses holding 200 connections each sending it at 4 KB a second; 700
// addresses holding two handshakes each stalled after the service's flight, renewed every 4.5 s;
// and 1 100 addresses holding one such handshake each. Under each, for as long as her upload
// takes, ordinary requests come from 127.0.0.1 beside her 384 KB upload at 24 KB a second and a
// client that takes 1 to 3 s to judge the service's key (a household behind one address), and
// another phone uploads from an address of its own; each flood prints on one line the slowest
// ordinary answer, how many were answered of how many and how the uploads went, then how many
// of its connections were open at the end, how many it opened a second and the clients judging
// the key. Under the floods of stalled handshakes a client that never answers the service's
// flight (one judging the key for longer than the flood lets it) also waits, from an address of
// its own, until it is cut: how long such handshakes lasted. The clients run in this process, so
// the peak includes their side too. The ratios: the ordinary request under the large bodies,
// under the five addresses' trickling bodies, and under the 1 100 addresses' flood, each over its
// floor, the same request to the idle service, measured in the same run.
//
// Then churns held by a process of their own, which open without blocking as fast as they choose
// whatever the service accepts or signs: hellos that are never whole (a record announcing nearly
// 16 KB, then 600 B of it from 2 000 addresses at 1 500 connections a second or from 127.0.0.1 at
// 300, 1 KB or 2 KB of it from 1 100 addresses each renewed every 0.9 s, 8.7 KB of it from 2 000
// addresses at 1 500 a second), whole ClientHellos as large as hers (as OpenSSL makes them) from
// 127.0.0.1 at 300 and at 600 a second, each held until cut, and from 2 000 addresses at 2 500 a
// second, each closed by its client after 0.8 s (then her requests as it stops: how soon she is
// answered), whole ClientHellos from 2 000 addresses opened again as soon as cut (as fast as the
// service signs them), and 700 addresses' handshakes stalled after the service's flight opened
// again as soon as cut (the limit for clients slow to judge the key), and one hello that resumes
// a session the service issued, taken once and replayed as it is from 127.0.0.1 at 300 and 600 a
// second (TLS 1.3) and at 300 (TLS 1.2) and from 2 000 addresses at 1 500 a second. Under each
// her ordinary requests (which resume her session as her app's do: a copy of the session, each
// connection shut down with its close_notify; each load says how many resumed) come every
// quarter of a second beside her upload and the clients judging the key; under the replayed
// hellos and the whole hellos from 2 000 addresses, requests on a new session (her app's first
// after its start) come too, and how many were answered is told;
// each churn also tells how full the service's listen queue was at its fullest. Last the program
// says whether every load but the whole ClientHellos opened again as soon as cut and the stalled
// handshakes met the bar: every ordinary request answered within a second and her upload on its
// first try (beside the replayed hellos, her requests on a new session too).
//
// The whole run takes about 14 minutes; `bench_front PART...` runs only the parts named, of
// memory (the loads before the ratios), ratios, floods, churns and connections (the 15 000
// connections and the loads after them).
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench/support/CapturingReporter.h"
#include "platform/base/HeapPolicy.h"
#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"

namespace {

using tovan::service::LocalService;

constexpr int kHolders = 300;
constexpr size_t kLargeBody = size_t{8} * 1024 * 1024;
constexpr int kTricklers = 520;
constexpr size_t kSmallBody = 128 * 1024;
constexpr int kSilent = 4000;
constexpr int kUnopened = 15000;
constexpr int kUnopenedAddresses = 60;
constexpr int kAppAddressIdle = 256;
constexpr int kFieldHeadsPerAddress = 256;
constexpr int kTinyValueBodies = 6;
// The flood that holds a total: five addresses, none of them the app's, each its full share.
constexpr int kFloodAddresses = 5;
constexpr int kFloodPerAddress = 256;
constexpr double kFloodBytesPerSecond = 1200;
constexpr size_t kSmallerTotal = 768;
// The floods of one connection per address, from more addresses than the places with TLS state.
constexpr size_t kManyAddresses = 1100;
constexpr size_t kMoreAddresses = 1600;
// Floods that send faster: 1 100 addresses pacing their bodies, or bursting them every 2 s, and
// five addresses holding 200 connections each at a steady pace.
constexpr double kPacedBytesPerSecond = 8.5 * 1024;
constexpr double kBurstBytes = 8.7 * 1024;
constexpr int kSteadyAddresses = 5;
constexpr size_t kSteadyPerAddress = 200;
constexpr double kSteadyBytesPerSecond = 4 * 1024;
// Handshakes stalled after the service's flight: two from each of 700 addresses, renewed.
constexpr size_t kStalledAddresses = 700;
constexpr std::chrono::milliseconds kStalledRenewal(4500);
// Churns that open as fast as they choose, however fast the service signs: hellos never whole
// from 2 000 addresses at 1 500 connections a second or from the app's address at 300, from
// 1 100 addresses each renewed every 0.9 s, and whole hellos opened again as soon as cut.
constexpr size_t kChurnAddresses = 2000;
constexpr double kChurnPerSecond = 1500;
constexpr double kAppChurnPerSecond = 300;
constexpr std::chrono::milliseconds kChurnRenewal(900);
constexpr size_t kPartialHello = 600;
constexpr auto kLargePartialHello = static_cast<size_t>(8.7 * 1024);
// Whole ClientHellos of her size: from the app's address at 600 a second (and at 300), each held
// until cut; from 2 000 addresses at 2 500 a second, each closed by its client after 0.8 s.
constexpr double kAppHelloPerSecond = 600;
constexpr double kHelloChurnPerSecond = 2500;
constexpr std::chrono::milliseconds kHelloChurnCloseAfter(800);
// Her upload meanwhile, and how long a phone's client takes to judge the service's key.
constexpr size_t kUploadBytes = 384 * 1024;
constexpr size_t kUploadBytesPerSecond = 24 * 1024;
constexpr int kJudgingSecondsMost = 3;
// The app's address, which every local process shares.
constexpr const char* kAppAddress = "127.0.0.1";
// A phone of its own address beside the floods, and clients that never answer the service's side
// of their handshakes, from addresses no flood uses.
constexpr const char* kLonePhone = "127.0.0.8";
constexpr const char* kWaitingAddress = "127.0.0.9";

// The first `count` loopback addresses from 127.0.0.1 on; 127.0.0.2 on when `withApp` is false.
std::vector<std::string> addresses(int count, bool withApp) {
    std::vector<std::string> out;
    for (int i = withApp ? 1 : 2; static_cast<int>(out.size()) < count; ++i) out.push_back("127.0.0." + std::to_string(i));
    return out;
}

// `count` loopback addresses of 127.1/16, none of them the app's.
std::vector<std::string> manyAddresses(size_t count) {
    std::vector<std::string> out;
    for (size_t i = 0; i < count; ++i) out.push_back("127.1." + std::to_string(i / 254) + "." + std::to_string(1 + i % 254));
    return out;
}

// How long a client made with a judging time takes to judge the service's key, on its thread.
thread_local double tJudgingSeconds = 0;

// The TLS session her app resumes: the latest one the service gave her requests, as her app's
// transport keeps it under the pinned key.
class HerSession {
public:
    static SSL_SESSION* take() {
        std::lock_guard lock(mutex());
        if (latest()) SSL_SESSION_up_ref(latest());
        return latest();
    }
    // A copy of the connection's session, as her app's transport keeps it: the connection's own
    // would be spoilt for resuming should that connection end without its close_notify.
    static void keep(SSL* ssl) {
        SSL_SESSION* own = SSL_get1_session(ssl);
        if (!own) return;
        SSL_SESSION* session = SSL_SESSION_is_resumable(own) ? SSL_SESSION_dup(own) : nullptr;
        SSL_SESSION_free(own);
        if (!session) return;
        std::lock_guard lock(mutex());
        SSL_SESSION_free(latest());
        latest() = session;
    }
    // Her connections that offered a session, and those of them that resumed it.
    static std::atomic<uint64_t>& offered() {
        static std::atomic<uint64_t> n{0};
        return n;
    }
    static std::atomic<uint64_t>& resumed() {
        static std::atomic<uint64_t> n{0};
        return n;
    }

private:
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static SSL_SESSION*& latest() {
        static SSL_SESSION* s = nullptr;
        return s;
    }
};

// A TLS client on loopback that checks nothing of the service's certificate.
class LoopbackClient {
public:
    struct Resuming {};
    // Her app's client: it resumes her latest session, and keeps the one this connection got.
    LoopbackClient(Resuming, int port, const char* from = nullptr) : resumes_(true) { open(port, from, true, 0); }
    // Given `judgingSeconds`, it takes that long to judge the service's key, as a phone's client
    // on a busy main thread does.
    explicit LoopbackClient(int port, const char* from = nullptr, bool tls = true, double judgingSeconds = 0) {
        open(port, from, tls, judgingSeconds);
    }
    void open(int port, const char* from, bool tls, double judgingSeconds) {
        // Thousands of idle clients run in this process: each gives its buffers back while idle,
        // as the service's side does, so that the peak counts what the service holds. Each pads
        // its ClientHello to 512 bytes as her app's client does, so that hers is as large as the
        // churns' of her size.
        static SSL_CTX* const plain = [] {
            SSL_CTX* made = SSL_CTX_new(TLS_client_method());
            SSL_CTX_set_mode(made, SSL_MODE_RELEASE_BUFFERS);
            SSL_CTX_set_options(made, SSL_OP_TLSEXT_PADDING);
            return made;
        }();
        static SSL_CTX* const judging = [] {
            SSL_CTX* made = SSL_CTX_new(TLS_client_method());
            SSL_CTX_set_options(made, SSL_OP_TLSEXT_PADDING);
            SSL_CTX_set_cert_verify_callback(made, [](X509_STORE_CTX*, void*) {
                std::this_thread::sleep_for(std::chrono::duration<double>(tJudgingSeconds));
                return 1;
            }, nullptr);
            return made;
        }();
        tJudgingSeconds = judgingSeconds;
        SSL_CTX* const context = judgingSeconds > 0 ? judging : plain;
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
        if (!tls) {
            connected_ = true;
            return;
        }
        ssl_ = SSL_new(context);
        SSL_set_fd(ssl_, fd_);
        bool offered = false;
        if (resumes_) {
            if (SSL_SESSION* session = HerSession::take()) {
                offered = SSL_set_session(ssl_, session) == 1;
                SSL_SESSION_free(session);
            }
        }
        connected_ = SSL_connect(ssl_) == 1;
        if (offered) {
            ++HerSession::offered();
            if (connected_ && SSL_session_reused(ssl_) == 1) ++HerSession::resumed();
        }
        ERR_clear_error();
    }
    // Her app's client shuts down as her app's transport does: its close_notify out before the
    // connection goes. (The loads' clients do not: one whose body the service stopped reading
    // would wait on its full send buffer.)
    ~LoopbackClient() {
        if (ssl_ && connected_ && resumes_) SSL_shutdown(ssl_);
        ERR_clear_error();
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
    // Bytes as they are, outside TLS (a client without it).
    bool sendRaw(const std::string& bytes) {
        return connected_ && ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    bool connected() const { return connected_; }
    int descriptor() const { return fd_; }
    // True when the service answered or hung up; a TLS session ticket is neither. Without TLS
    // only a hang-up is: what the service sends such a client (its side of a handshake the client
    // began by hand) is read and dropped.
    bool heardFrom() {
        pollfd watch{fd_, POLLIN, 0};
        if (!connected_) return true;
        if (::poll(&watch, 1, 0) <= 0 || watch.revents == 0) return false;
        if (ssl_) return !peek().empty() || ended_;
        char dropped[4096];
        ssize_t n = 0;
        while ((n = ::recv(fd_, dropped, sizeof dropped, MSG_DONTWAIT)) > 0) {
        }
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }
    // The start of what the service answered, without waiting for it ("HTTP/1.1 431", say);
    // empty when nothing came.
    std::string peek() {
        if (!ssl_) return {};
        const int flags = ::fcntl(fd_, F_GETFL);
        ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
        char start[12];
        const int n = SSL_peek(ssl_, start, sizeof start);
        if (n <= 0 && SSL_get_error(ssl_, n) != SSL_ERROR_WANT_READ) ended_ = true;
        ERR_clear_error();
        ::fcntl(fd_, F_SETFL, flags);
        return n > 0 ? std::string(start, static_cast<size_t>(n)) : std::string();
    }
    // What the service answered, up to the end of the connection.
    std::string answer() {
        std::string out;
        char chunk[4096];
        for (int n; connected_ && (n = SSL_read(ssl_, chunk, sizeof chunk)) > 0;) out.append(chunk, static_cast<size_t>(n));
        ERR_clear_error();
        // The session's tickets came before the answer.
        if (resumes_ && !out.empty()) HerSession::keep(ssl_);
        return out;
    }

private:
    int fd_ = -1;
    SSL* ssl_ = nullptr;
    bool resumes_ = false;
    bool connected_ = false;
    bool ended_ = false;
};

// A client's first flight of a TLS handshake, as OpenSSL's client makes it; `padded`, with the
// padding extension that brings a hello of 256 to 511 bytes to 512, as her app's client sends it
// (517 bytes with its record's header).
std::string madeHello(bool padded) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (padded) SSL_CTX_set_options(context, SSL_OP_TLSEXT_PADDING);
    SSL* ssl = SSL_new(context);
    BIO* out = BIO_new(BIO_s_mem());
    SSL_set_bio(ssl, BIO_new(BIO_s_mem()), out);
    SSL_set_connect_state(ssl);
    SSL_do_handshake(ssl);
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    std::string bytes(data, static_cast<size_t>(std::max(size, 0L)));
    SSL_free(ssl);
    SSL_CTX_free(context);
    ERR_clear_error();
    return bytes;
}

// Made once: connections that send it by hand and never answer the service's side hold a
// handshake stalled after the service's flight.
const std::string& clientHello() {
    static const std::string hello = madeHello(false);
    return hello;
}

// A hello as large as hers.
const std::string& herSizeHello() {
    static const std::string hello = madeHello(true);
    return hello;
}

std::string postHead(size_t length, const std::string& path = "v1/unknown", const std::string& fields = "") {
    return "POST /" + std::string(tovan::service::kP2PBasePath) + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(length) +
           "\r\n" + fields + "\r\n";
}

int gPort = 0;

// One ordinary request; true when it was answered 404, as an unknown path is.
bool ordinaryRequest() {
    LoopbackClient client(LoopbackClient::Resuming{}, gPort);
    return client.send(postHead(2) + "{}") && client.answer().rfind("HTTP/1.1 404", 0) == 0;
}

// The same request on a new session, as her app's first after its start: a full handshake.
bool newSessionRequest() {
    LoopbackClient client(gPort);
    std::string answer;
    return client.send(postHead(2) + "{}") && (answer = client.answer()).rfind("HTTP/1.1 404", 0) == 0;
}

// A hello that resumes a session the service issued, as her app's client sends it (TLS 1.3, or
// 1.2 with `tls12`): the session taken once from a connection of its own, its answer read, and
// the hello made once, to be sent again and again as a copy of hers would be.
std::string resumedHello(bool tls12) {
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_options(context, SSL_OP_TLSEXT_PADDING);
    if (tls12) SSL_CTX_set_max_proto_version(context, TLS1_2_VERSION);
    SSL_SESSION* session = nullptr;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(gPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        const std::string request = postHead(2) + "{}";
        char chunk[4096];
        if (SSL_connect(ssl) == 1 && SSL_write(ssl, request.data(), static_cast<int>(request.size())) > 0)
            while (SSL_read(ssl, chunk, sizeof chunk) > 0) {
            }
        if (SSL_SESSION* own = SSL_get1_session(ssl)) {
            session = SSL_SESSION_dup(own);
            SSL_SESSION_free(own);
        }
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ::close(fd);
    std::string bytes;
    if (session) {
        SSL* ssl = SSL_new(context);
        SSL_set_session(ssl, session);
        BIO* out = BIO_new(BIO_s_mem());
        SSL_set_bio(ssl, BIO_new(BIO_s_mem()), out);
        SSL_set_connect_state(ssl);
        SSL_do_handshake(ssl);
        char* data = nullptr;
        const long size = BIO_get_mem_data(out, &data);
        bytes.assign(data, static_cast<size_t>(std::max(size, 0L)));
        SSL_free(ssl);
        SSL_SESSION_free(session);
    }
    SSL_CTX_free(context);
    ERR_clear_error();
    return bytes;
}

// 300 clients sending 8 MB bodies a piece at a time, each starting again with a new connection
// once answered, until stopped.
class BodyLoad {
public:
    BodyLoad() : body_(postHead(kLargeBody) + std::string(kLargeBody, ' ')) {
        constexpr int kThreads = 4;
        for (int t = 0; t < kThreads; ++t) threads_.emplace_back([this, t] { pump(kHolders / kThreads, t); });
    }
    ~BodyLoad() {
        stop_ = true;
        for (auto& thread : threads_) thread.join();
    }
    BodyLoad(const BodyLoad&) = delete;
    BodyLoad& operator=(const BodyLoad&) = delete;

    size_t bodiesSent() const { return sent_; }

private:
    // Half of the clients from the app's address, half from another.
    void pump(int count, int thread) {
        const std::vector<std::string> from = addresses(2, true);
        struct Sending {
            std::unique_ptr<LoopbackClient> client;
            size_t at = 0;
        };
        std::vector<Sending> clients(static_cast<size_t>(count));
        constexpr size_t kPiece = 64 * 1024;
        while (!stop_) {
            for (size_t i = 0; i < clients.size(); ++i) {
                auto& each = clients[i];
                if (stop_) break;
                if (!each.client) {
                    each.client = std::make_unique<LoopbackClient>(gPort, from[(i + static_cast<size_t>(thread)) % from.size()].c_str());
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

// What a held connection sends after its opening: spaces at this pace, a piece every so often.
struct Trickle {
    double bytesPerSecond = 0;
    std::chrono::milliseconds every{0};
};

// Connections from the load's addresses (in turn) kept open as long as the service lets them:
// each one the service closes (past its address's share, cut for its rate or to make room, or
// answered) is opened again. Each sends its opening once its handshake is done; trickling ones
// then send spaces at their pace. Without TLS, a connection sends its opening as it is and makes
// no handshake. Given `renewAfter`, each is opened afresh that long after its last opening, its
// client closing it then if the service has not (the first ones spread over that time, so that
// the openings come at an even rate). The
// answers seen meanwhile are counted by their status line.
class HeldLoad {
public:
    HeldLoad(int connections, std::vector<std::string> from, std::string opening, Trickle trickle, bool tls = true,
             std::chrono::milliseconds renewAfter = {})
        : from_(std::move(from)), opening_(std::move(opening)), trickle_(trickle), tls_(tls), renewAfter_(renewAfter) {
        thread_ = std::thread([this, connections] { hold(connections); });
    }
    ~HeldLoad() {
        stop_ = true;
        thread_.join();
    }
    HeldLoad(const HeldLoad&) = delete;
    HeldLoad& operator=(const HeldLoad&) = delete;

    size_t open() const { return open_; }
    // Connections opened so far, renewals and those opened again included.
    size_t opened() const { return opened_; }
    std::string answers() const {
        std::lock_guard lock(mutex_);
        std::string out;
        for (const auto& [status, count] : answers_) out += (out.empty() ? "" : ", ") + std::to_string(count) + " " + status;
        return out.empty() ? "none" : out;
    }

private:
    void hold(int connections) {
        struct Held {
            std::unique_ptr<LoopbackClient> client;
            std::chrono::steady_clock::time_point sent{}, renew{};
            bool renewed = false;  // opened before
        };
        std::vector<Held> held(static_cast<size_t>(connections));
        const auto first = std::chrono::steady_clock::now();
        for (size_t i = 0; i < held.size(); ++i) held[i].renew = first + renewAfter_ * static_cast<int>(i + 1) / connections;
        const auto drop = [&](Held& each) {
            each.client.reset();
            --open_;
        };
        while (!stop_) {
            for (size_t i = 0; i < held.size(); ++i) {
                auto& each = held[i];
                if (stop_) break;
                const auto now = std::chrono::steady_clock::now();
                if (each.client && each.client->heardFrom()) {
                    const std::string status = each.client->peek();
                    {
                        std::lock_guard lock(mutex_);
                        ++answers_[status.rfind("HTTP/1.1 ", 0) == 0 ? status.substr(9, 3) : std::string("cut")];
                    }
                    drop(each);
                } else if (each.client && renewAfter_.count() > 0 && now >= each.renew) {
                    drop(each);
                }
                if (!each.client) {
                    // A renewed load opens one the service cut only when its renewal is due.
                    if (renewAfter_.count() > 0 && each.renewed && now < each.renew) continue;
                    each.client = std::make_unique<LoopbackClient>(gPort, from_[i % from_.size()].c_str(), tls_);
                    ++open_;
                    ++opened_;
                    if (each.renewed) each.renew = now + renewAfter_;
                    each.renewed = true;
                    const bool sent = opening_.empty() || (tls_ ? each.client->send(opening_) : each.client->sendRaw(opening_));
                    if (!each.client->connected() || !sent) {
                        drop(each);
                        continue;
                    }
                    each.sent = now;
                } else if (trickle_.bytesPerSecond > 0 && now - each.sent >= trickle_.every) {
                    const double elapsed = std::chrono::duration<double>(now - each.sent).count();
                    if (!each.client->send(std::string(static_cast<size_t>(trickle_.bytesPerSecond * elapsed + 0.5), ' '))) {
                        drop(each);
                        continue;
                    }
                    each.sent = now;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }

    const std::vector<std::string> from_;
    const std::string opening_;
    const Trickle trickle_;
    const bool tls_;
    const std::chrono::milliseconds renewAfter_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> open_{0};  // connections held, updated as each opens or goes
    std::atomic<size_t> opened_{0};
    mutable std::mutex mutex_;
    std::map<std::string, size_t> answers_;
    std::thread thread_;
};

// Idle TCP connections from the app's own address, each opened again as soon as the service
// cuts it (as a local process that wants to keep them would).
class IdleLoad {
public:
    explicit IdleLoad(int connections) {
        thread_ = std::thread([this, connections] { hold(connections); });
    }
    ~IdleLoad() {
        stop_ = true;
        thread_.join();
    }
    IdleLoad(const IdleLoad&) = delete;
    IdleLoad& operator=(const IdleLoad&) = delete;

    size_t cuts() const { return cuts_; }

private:
    void hold(int connections) {
        std::vector<std::unique_ptr<LoopbackClient>> held(static_cast<size_t>(connections));
        std::vector<pollfd> watch(held.size());
        while (!stop_) {
            for (size_t i = 0; i < held.size(); ++i) {
                if (!held[i]) {
                    held[i] = std::make_unique<LoopbackClient>(gPort, kAppAddress, false);
                    if (!held[i]->connected()) held[i].reset();
                }
                watch[i] = pollfd{held[i] ? held[i]->descriptor() : -1, POLLIN, 0};
            }
            if (::poll(watch.data(), watch.size(), 20) <= 0) continue;
            for (size_t i = 0; i < held.size(); ++i) {
                if (watch[i].fd < 0 || watch[i].revents == 0) continue;
                held[i].reset();
                ++cuts_;
            }
        }
    }

    std::atomic<bool> stop_{false};
    std::atomic<size_t> cuts_{0};
    std::thread thread_;
};

// A ClientHello as OpenSSL makes it, its record grown to `recordBytes` with a padding extension:
// a churn sends only its first bytes, so that the service holds a hello that is never whole.
std::string announcingHello(size_t recordBytes) {
    std::string hello = clientHello();
    const auto byteAt = [&](size_t at) { return static_cast<size_t>(static_cast<unsigned char>(hello[at])); };
    const auto put = [&](size_t at, size_t value, int width) {
        for (int i = width - 1; i >= 0; --i, value >>= 8) hello[at + static_cast<size_t>(i)] = static_cast<char>(value & 0xff);
    };
    // Record header (5), handshake type and length (4), version (2) and random (32); then the
    // session id, the cipher suites and the compression methods, each after its length.
    size_t at = 5 + 4 + 2 + 32;
    at += 1 + byteAt(at);
    at += 2 + (byteAt(at) << 8 | byteAt(at + 1));
    at += 1 + byteAt(at);
    const size_t extensions = byteAt(at) << 8 | byteAt(at + 1);
    const size_t padding = recordBytes - (hello.size() - 5) - 4;
    hello += std::string{'\x00', '\x15'};
    hello += std::string(2, '\0');
    put(hello.size() - 2, padding, 2);
    hello += std::string(padding, '\0');
    put(at, extensions + 4 + padding, 2);
    put(3, recordBytes, 2);
    put(6, recordBytes - 4, 3);
    return hello;
}

// The record header of a hello announcing nearly all a record may hold, then `bytes` of it.
std::string partialHello(size_t bytes) { return announcingHello(16000).substr(0, 5 + bytes); }

// What a churn does: connections without TLS from its addresses in turn, each opened without
// waiting for the service to take it and sending `opening` as it is (or nothing) once connected,
// then nothing more. Given `perSecond`, new ones open at that rate, each held until the service
// cuts it; otherwise `slots` are held, each opened again as soon as the service cuts it. Given
// `closeAfter`, each connection's client closes it that long after it opened, if the service has
// not; a held slot then opens afresh only when that is due, a cut one included (the first ones
// spread over that time, so that the openings come at an even rate). A client resets what it
// closes, unless `finishing`: then it closes as a client that gives up does, its opening still
// there for the service to read.
struct ChurnPlan {
    std::vector<std::string> from;
    std::string opening;
    double perSecond = 0;
    size_t slots = 0;
    std::chrono::milliseconds closeAfter{0};
    bool finishing = false;
};

// The machine's load average over the last minute, as /proc/loadavg gives it.
std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string minute;
    in >> minute;
    return minute;
}

// The service's listening socket as the kernel's socket diagnostics see it: how many connections
// wait in its queue to be accepted, and the queue's bound.
struct ListenQueue {
    uint32_t waiting = 0;
    uint32_t bound = 0;
};

std::optional<ListenQueue> listenQueue(int port) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = 1U << TCP_LISTEN;
    std::optional<ListenQueue> found;
    if (::send(fd, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask)) {
        alignas(nlmsghdr) char buffer[16384];
        for (bool done = false; !done;) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            int left = static_cast<int>(n);
            for (auto* header = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
                if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                const auto* listening = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                if (ntohs(listening->id.idiag_sport) == port) found = ListenQueue{listening->idiag_rqueue, listening->idiag_wqueue};
            }
        }
    }
    ::close(fd);
    return found;
}

// A churn held by a process of its own, which opens as fast as its plan asks however slowly the
// service accepts or signs: a connect waits for nothing, so when the kernel's listen queue is
// full its SYN waits there as a flood's would. Its descriptors would otherwise take the service's
// share of this process's limit. Its counts are kept in memory both processes share; meanwhile
// this process watches the service's listen queue.
class Churn {
public:
    struct Counts {
        std::atomic<uint64_t> opened{0};      // connections that connected and sent their opening
        std::atomic<uint64_t> answered{0};    // of them, those the service sent something (its flight)
        std::atomic<uint64_t> cut{0};         // closed or reset by the service
        std::atomic<uint64_t> closed{0};      // closed by their client at `closeAfter`
        std::atomic<uint64_t> failed{0};      // refused, or their opening not sent
        std::atomic<uint64_t> open{0};        // held now
        std::atomic<uint64_t> connecting{0};  // of them, those whose SYN the service's kernel has not yet taken
    };

    explicit Churn(ChurnPlan plan) {
        void* shared = ::mmap(nullptr, sizeof(Counts), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (shared == MAP_FAILED) return;
        counts_ = new (shared) Counts;
        child_ = ::fork();
        if (child_ == 0) {
            // The service's sockets stay the service's: a copy held here would keep a connection
            // it cut open.
            ::close_range(3, ~0U, 0);
            run(plan, *counts_);
            ::_exit(0);
        }
        watcher_ = std::thread([this] {
            while (!stopWatching_) {
                if (const auto queue = listenQueue(gPort)) {
                    fullest_ = std::max(fullest_.load(), queue->waiting);
                    bound_ = queue->bound;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        mark();
    }
    ~Churn() {
        stop();
        stopWatching_ = true;
        if (watcher_.joinable()) watcher_.join();
        if (counts_) ::munmap(counts_, sizeof(Counts));
    }
    Churn(const Churn&) = delete;
    Churn& operator=(const Churn&) = delete;

    // Ends the churn: its process goes, and with it every connection it held, each reset.
    void stop() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

    // The figures from now on.
    void mark() {
        if (!counts_) return;
        since_ = Clock::now();
        opened_ = counts_->opened;
        cut_ = counts_->cut;
        closed_ = counts_->closed;
        answered_ = counts_->answered;
        failed_ = counts_->failed;
    }

    // What it did a second since its mark, what it held at the end, how full the service's
    // listen queue was at its fullest and the machine's load.
    std::string figures() const {
        if (!counts_) return "the churn did not start";
        const double took = std::chrono::duration<double>(Clock::now() - since_).count();
        const auto perSecond = [&](uint64_t now, uint64_t before) { return static_cast<double>(now - before) / took; };
        const auto queue = listenQueue(gPort);
        char figures[512];
        std::snprintf(figures, sizeof figures,
                      "the churn opened %.0f a second, %.0f a second cut by the service, %.0f closed by their client, %.0f "
                      "answered their hello, %llu refused or not sent; open at the end: %llu, %llu of them not yet taken "
                      "by the kernel; the listen queue at its fullest %u of %u, %u at the end; load average: %s",
                      perSecond(counts_->opened, opened_), perSecond(counts_->cut, cut_), perSecond(counts_->closed, closed_),
                      perSecond(counts_->answered, answered_), static_cast<unsigned long long>(counts_->failed - failed_),
                      static_cast<unsigned long long>(counts_->open.load()),
                      static_cast<unsigned long long>(counts_->connecting.load()), fullest_.load(), bound_.load(),
                      queue ? queue->waiting : 0, loadAverage().c_str());
        return figures;
    }

private:
    using Clock = std::chrono::steady_clock;
    struct Held {
        int fd = -1;
        bool connected = false;
        size_t sent = 0;
        bool answered = false;
        Clock::time_point due{};  // when its client closes it, or a slot opens afresh
    };

    static void run(const ChurnPlan& plan, Counts& counts) {
        // A bound on what a churn at a rate holds, should the service cut nothing.
        constexpr size_t kMostHeld = 12000;
        const Clock::time_point start = Clock::now();
        const bool closing = plan.closeAfter.count() > 0;
        const bool atARate = plan.perSecond > 0;
        std::vector<Held> held(atARate ? 0 : plan.slots);
        for (size_t i = 0; i < held.size(); ++i) held[i].due = start + plan.closeAfter * static_cast<int>(i) / static_cast<int>(held.size());
        size_t next = 0;  // the next address
        uint64_t begun = 0;
        const auto close = [&](Held& each) {
            if (!each.connected) --counts.connecting;
            ::close(each.fd);  // lingering 0 (unless finishing): reset, no time-wait
            each.fd = -1;
            --counts.open;
        };
        const auto open = [&](Held& each, Clock::time_point now) {
            const std::string& from = plan.from[next++ % plan.from.size()];
            each = Held{::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0), false, 0, false, now + plan.closeAfter};
            const int one = 1;
            const linger reset{1, 0};
            ::setsockopt(each.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
            ::setsockopt(each.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            sockaddr_in source{};
            source.sin_family = AF_INET;
            ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(gPort));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ++counts.open;
            ++counts.connecting;
            if (::bind(each.fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
                (::connect(each.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)) {
                ++counts.failed;
                close(each);
            }
        };
        std::vector<pollfd> watch;
        for (;;) {
            if (::getppid() == 1) return;
            const Clock::time_point now = Clock::now();
            if (atARate) {
                // Those due by now, a few hundred at a turn at most.
                const auto due = static_cast<uint64_t>(plan.perSecond * std::chrono::duration<double>(now - start).count());
                for (int turn = 0; begun < due && turn < 500; ++turn, ++begun) {
                    if (held.size() >= kMostHeld) {
                        if (held.front().fd >= 0) close(held.front());
                        held.erase(held.begin());
                    }
                    held.emplace_back();
                    open(held.back(), now);
                }
            }
            for (auto& each : held) {
                if (each.fd >= 0 && closing && now >= each.due) {
                    ++counts.closed;
                    if (plan.finishing) {
                        const linger finish{0, 0};
                        ::setsockopt(each.fd, SOL_SOCKET, SO_LINGER, &finish, sizeof finish);
                    }
                    close(each);
                }
                if (!atARate && each.fd < 0 && (!closing || now >= each.due)) open(each, now);
            }
            watch.clear();
            for (const auto& each : held) {
                const bool sending = !each.connected || each.sent < plan.opening.size();
                watch.push_back(pollfd{each.fd, static_cast<short>(sending ? POLLOUT : POLLIN), 0});
            }
            if (::poll(watch.data(), watch.size(), 1) < 0) continue;
            for (size_t i = 0; i < held.size(); ++i) {
                Held& each = held[i];
                if (each.fd < 0 || watch[i].revents == 0) continue;
                if (!each.connected) {
                    int error = 0;
                    socklen_t size = sizeof error;
                    ::getsockopt(each.fd, SOL_SOCKET, SO_ERROR, &error, &size);
                    if (error) {
                        ++counts.failed;
                        close(each);
                        continue;
                    }
                    each.connected = true;
                    --counts.connecting;
                    if (plan.opening.empty()) ++counts.opened;
                }
                if (each.sent < plan.opening.size()) {
                    const ssize_t n = ::send(each.fd, plan.opening.data() + each.sent, plan.opening.size() - each.sent,
                                             MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                        ++counts.failed;
                        close(each);
                        continue;
                    }
                    if (n > 0) each.sent += static_cast<size_t>(n);
                    if (each.sent == plan.opening.size()) ++counts.opened;
                    continue;
                }
                if (!(watch[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
                char dropped[16384];
                ssize_t n = 0;
                while ((n = ::recv(each.fd, dropped, sizeof dropped, MSG_DONTWAIT)) > 0) {
                    if (!each.answered) ++counts.answered;
                    each.answered = true;
                }
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    ++counts.cut;
                    close(each);
                }
            }
            if (atARate) held.erase(std::remove_if(held.begin(), held.end(), [](const Held& each) { return each.fd < 0; }), held.end());
        }
    }

    Counts* counts_ = nullptr;
    pid_t child_ = -1;
    std::thread watcher_;
    std::atomic<bool> stopWatching_{false};
    std::atomic<uint32_t> fullest_{0}, bound_{0};
    Clock::time_point since_{};
    uint64_t opened_ = 0, cut_ = 0, closed_ = 0, answered_ = 0, failed_ = 0;
};

// Bodies of tiny JSON values (an 8 MB `{"a":[0,0,...]}`) sent at once by a few clients from the
// app's address, again and again, to a route that takes no member. The answers are counted by
// their status line.
class TinyValuesLoad {
public:
    TinyValuesLoad(int clients, const std::string& path) {
        std::string body = "{\"a\":[";
        while (body.size() + 4 < kLargeBody) body += "0,";
        body += "0]}";
        request_ = postHead(body.size(), path) + body;
        for (int i = 0; i < clients; ++i) threads_.emplace_back([this] { send(); });
    }
    ~TinyValuesLoad() {
        stop_ = true;
        for (auto& thread : threads_) thread.join();
    }
    TinyValuesLoad(const TinyValuesLoad&) = delete;
    TinyValuesLoad& operator=(const TinyValuesLoad&) = delete;

    std::string answers() const {
        std::lock_guard lock(mutex_);
        std::string out;
        for (const auto& [status, count] : answers_) out += (out.empty() ? "" : ", ") + std::to_string(count) + " " + status;
        return out.empty() ? "none" : out;
    }

private:
    void send() {
        while (!stop_) {
            LoopbackClient client(gPort);
            client.send(request_);
            const std::string answer = client.answer();
            std::lock_guard lock(mutex_);
            ++answers_[answer.rfind("HTTP/1.1 ", 0) == 0 ? answer.substr(9, 3) : std::string("cut")];
        }
    }

    std::string request_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<std::string, size_t> answers_;
    std::vector<std::thread> threads_;
};

// Opens the load of `count` connections and returns once each was opened once, and a second more.
std::unique_ptr<HeldLoad> startHeld(size_t count, std::vector<std::string> from, std::string opening, Trickle trickle,
                                    bool tls = true, std::chrono::milliseconds renewAfter = {}) {
    auto load = std::make_unique<HeldLoad>(static_cast<int>(count), std::move(from), std::move(opening), trickle, tls, renewAfter);
    for (int wait = 0; wait < 600 && load->opened() < count; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    return load;
}

// What each connection of the five addresses' flood sends and then holds.
enum class FiveAddressFlood {
    FirstBytes,  // a handshake's first byte
    Hellos,      // a whole ClientHello, the service's flight never answered
    Heads,       // a head that does not end, trickling
    Bodies,      // a head announcing an 8 MB body, the body trickling
    Silent,      // nothing after its handshake
};
const char* const kFiveAddressFloods[] = {"a handshake's first byte", "a ClientHello, never answering the service's flight",
                                          "a head trickling at 1 200 bytes a second",
                                          "an 8 MB body trickling at 1 200 bytes a second", "nothing after the handshake"};

// The five addresses' flood: 256 connections each, each opened again as soon as it is answered or
// cut. Returns once every connection was opened once.
std::unique_ptr<HeldLoad> startFlood(FiveAddressFlood kind) {
    const size_t count = kFloodAddresses * kFloodPerAddress;
    const Trickle trickling{kFloodBytesPerSecond, std::chrono::milliseconds(200)};
    switch (kind) {
        case FiveAddressFlood::FirstBytes:
            return startHeld(count, addresses(kFloodAddresses, false), std::string(1, '\x16'), Trickle{}, false);
        case FiveAddressFlood::Hellos:
            return startHeld(count, addresses(kFloodAddresses, false), clientHello(), Trickle{}, false);
        case FiveAddressFlood::Heads:
            return startHeld(count, addresses(kFloodAddresses, false),
                             "POST /" + std::string(tovan::service::kP2PBasePath) + "v1/unknown HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: a",
                             trickling);
        case FiveAddressFlood::Bodies:
            return startHeld(count, addresses(kFloodAddresses, false), postHead(kLargeBody), trickling);
        case FiveAddressFlood::Silent:
            break;
    }
    return startHeld(count, addresses(kFloodAddresses, false), "", Trickle{});
}

// The many addresses' flood: one connection from each that sends a head announcing an 8 MB body
// and then trickles it (at 1 200 bytes a second unless told), re-opened as soon as it is answered
// or cut. Returns once every connection was opened once.
std::unique_ptr<HeldLoad> startManyAddressFlood(size_t count, Trickle trickle = {kFloodBytesPerSecond, std::chrono::milliseconds(200)}) {
    return startHeld(count, manyAddresses(count), postHead(kLargeBody), trickle);
}

// Her upload from the address: a 384 KB body at 24 KB a second, a piece every 100 ms. What came
// of it.
std::string uploadAtAPhonesPace(const char* from) {
    constexpr size_t kPiece = kUploadBytesPerSecond / 10;
    const auto start = std::chrono::steady_clock::now();
    const auto seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    char took[64];
    LoopbackClient client(LoopbackClient::Resuming{}, gPort, from);
    if (!client.send(postHead(kUploadBytes))) return std::string("her upload from ") + from + ": cut before its head";
    size_t sent = 0;
    for (int piece = 1; sent < kUploadBytes; ++piece) {
        const size_t n = std::min(kPiece, kUploadBytes - sent);
        if (!client.send(std::string(n, ' '))) {
            std::snprintf(took, sizeof took, "%.1f", seconds());
            return std::string("her upload from ") + from + ": cut after " + took + " s with " + std::to_string(sent) + " of " +
                   std::to_string(kUploadBytes) + " bytes sent";
        }
        sent += n;
        std::this_thread::sleep_until(start + std::chrono::milliseconds(100) * piece);
    }
    const std::string answer = client.answer();
    std::snprintf(took, sizeof took, "%.1f", seconds());
    if (answer.rfind("HTTP/1.1 404", 0) == 0) return std::string("her upload from ") + from + ": answered 404 after " + took + " s";
    return std::string("her upload from ") + from + ": not answered after " + took + " s (" + answer.substr(0, 12) + ")";
}

// Clients from the address that take 1, 2 and 3 s in turn to judge the service's key, one after
// another until stopped, each then sending an ordinary request: how many were answered 404. Or,
// `forever`, clients that never answer the service's side of their handshake (as one judging the
// key for longer than any flood lets it), each waiting until the service cuts it: how long each
// lasted from its ClientHello.
class JudgingClients {
public:
    explicit JudgingClients(const char* from, bool forever = false) : from_(from), forever_(forever) {
        thread_ = std::thread([this] {
            for (int i = 0; !stop_; ++i) {
                if (forever_) {
                    waitUntilCut();
                    continue;
                }
                LoopbackClient client(gPort, from_, true, 1 + i % kJudgingSecondsMost);
                const bool served = client.send(postHead(2) + "{}") && client.answer().rfind("HTTP/1.1 404", 0) == 0;
                ++(served ? served_ : unserved_);
            }
        });
    }
    ~JudgingClients() { stop(); }
    JudgingClients(const JudgingClients&) = delete;
    JudgingClients& operator=(const JudgingClients&) = delete;

    void stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::string outcome() const {
        if (!forever_)
            return "clients judging the key 1 to " + std::to_string(kJudgingSecondsMost) + " s from " + from_ + ": " +
                   std::to_string(served_) + " of " + std::to_string(served_ + unserved_) + " answered 404";
        std::vector<double> lasted = lasted_;
        std::sort(lasted.begin(), lasted.end());
        char figures[160] = "none cut";
        if (!lasted.empty())
            std::snprintf(figures, sizeof figures, "%zu cut after %.1f s at the median (%.1f to %.1f s)", lasted.size(),
                          lasted[lasted.size() / 2], lasted.front(), lasted.back());
        return std::string("handshakes waiting on their own client from ") + from_ + ": " + figures + ", " +
               std::to_string(unserved_) + " still open when stopped";
    }

private:
    void waitUntilCut() {
        LoopbackClient client(gPort, from_, false);
        const auto start = std::chrono::steady_clock::now();
        if (!client.sendRaw(clientHello())) return;
        while (!stop_ && !client.heardFrom()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (stop_) {
            ++unserved_;
            return;
        }
        lasted_.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }

    const char* from_;
    const bool forever_;
    std::atomic<bool> stop_{false};
    std::atomic<size_t> served_{0}, unserved_{0};
    std::vector<double> lasted_;  // read once stopped
    std::thread thread_;
};

std::unique_ptr<BodyLoad> gLoad;
std::unique_ptr<HeldLoad> gFlood, gManyFlood;
double gSlowestSeconds = 0, gFloodSlowestSeconds = 0, gManySlowestSeconds = 0;
size_t gUnanswered = 0, gFloodUnanswered = 0, gManyUnanswered = 0;

// Ordinary requests, one an iteration: the slowest answer and the count not answered 404 go to
// the figures given.
void timeOrdinaryRequests(benchmark::State& state, double& slowestSeconds, size_t& unanswered) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!ordinaryRequest()) ++unanswered;
        slowestSeconds = std::max(slowestSeconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_OrdinaryRequestUnderLoad(benchmark::State& state) {
    gFlood.reset();
    gManyFlood.reset();
    if (!gLoad) {
        gLoad = std::make_unique<BodyLoad>();
        // Until every client is connected and sending.
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    timeOrdinaryRequests(state, gSlowestSeconds, gUnanswered);
}
BENCHMARK(BM_OrdinaryRequestUnderLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// From 127.0.0.1 while five other addresses trickle bodies in the 1 024 places with TLS state.
void BM_OrdinaryRequestUnderTricklingFlood(benchmark::State& state) {
    gLoad.reset();
    gManyFlood.reset();
    if (!gFlood) gFlood = startFlood(FiveAddressFlood::Bodies);
    timeOrdinaryRequests(state, gFloodSlowestSeconds, gFloodUnanswered);
}
BENCHMARK(BM_OrdinaryRequestUnderTricklingFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// From 127.0.0.1 while 1 100 other addresses trickle one body each, churning through the places
// with TLS state.
void BM_OrdinaryRequestUnderManyAddressFlood(benchmark::State& state) {
    gLoad.reset();
    gFlood.reset();
    if (!gManyFlood) gManyFlood = startManyAddressFlood(kManyAddresses);
    timeOrdinaryRequests(state, gManySlowestSeconds, gManyUnanswered);
}
BENCHMARK(BM_OrdinaryRequestUnderManyAddressFlood)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_OrdinaryRequestIdle(benchmark::State& state) {
    gLoad.reset();
    gFlood.reset();
    gManyFlood.reset();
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

// What runs beside the ordinary requests under a flood: her uploads from these addresses, clients
// judging the key 1 to 3 s from one, and handshakes waiting on their own client from another.
struct Beside {
    std::vector<const char*> uploads;
    const char* judging = nullptr;
    const char* waiting = nullptr;
};

// How long her upload takes when nothing holds it up, and a second more.
constexpr double kUploadSeconds = static_cast<double>(kUploadBytes) / kUploadBytesPerSecond + 1;

// The bar every load but the whole hellos opened again as soon as cut and the slow-judging limit
// must meet: every ordinary request answered within a second, and her upload on its first try.
// The loads that missed it, with how.
constexpr double kBarSeconds = 1.0;
std::vector<std::string> gMissed;

void judgeAgainstBar(const std::string& load, double slowest, size_t unanswered, const std::vector<std::string>& uploaded = {}) {
    std::string missed;
    if (unanswered > 0) missed += std::to_string(unanswered) + " not answered";
    if (slowest > kBarSeconds) missed += (missed.empty() ? "" : ", ") + std::string("the slowest ") +
                                         std::to_string(static_cast<int>(slowest * 1000)) + " ms";
    for (const auto& each : uploaded)
        if (each.find(": answered 404") == std::string::npos) missed += (missed.empty() ? "" : ", ") + each;
    if (!missed.empty()) gMissed.push_back(load + ": " + missed);
}

// Ordinary requests for `seconds` while the load runs, one after another or, given `every`, one
// that often, with what runs beside them: on one line the slowest answer and the median, how many
// were answered 404 of how many, how her uploads went and the peak since the load began; then
// what `held` tells of the load and how the clients beside fared. Unless `barred` is false, the
// load is judged against the bar.
void measureUnder(const std::string& load, double seconds, const std::function<std::string()>& held = {},
                  const Beside& beside = {}, double every = 0, bool barred = true) {
    std::vector<std::string> uploaded(beside.uploads.size());
    std::vector<std::thread> uploads;
    for (size_t i = 0; i < uploaded.size(); ++i)
        uploads.emplace_back([&uploaded, &beside, i] { uploaded[i] = uploadAtAPhonesPace(beside.uploads[i]); });
    std::optional<JudgingClients> judging, waiting;
    if (beside.judging) judging.emplace(beside.judging);
    if (beside.waiting) waiting.emplace(beside.waiting, true);
    std::vector<double> took;
    size_t answered = 0;
    const uint64_t offeredBefore = HerSession::offered(), resumedBefore = HerSession::resumed();
    const auto first = std::chrono::steady_clock::now();
    const auto end = first + std::chrono::duration<double>(seconds);
    for (int i = 1; std::chrono::steady_clock::now() < end; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (ordinaryRequest()) ++answered;
        took.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (every > 0) std::this_thread::sleep_until(first + std::chrono::duration<double>(every * i));
    }
    for (auto& upload : uploads) upload.join();
    std::sort(took.begin(), took.end());
    const double slowest = took.empty() ? 0 : took.back();
    const double median = took.empty() ? 0 : took[took.size() / 2];
    std::string theirs;
    for (const auto& each : uploaded) theirs += "; " + each;
    std::printf("while %s: slowest ordinary answer %.0f ms (median %.1f ms), %zu of %zu answered 404 (%llu of %llu offering "
                "her session resumed it)%s; peak memory: %.0f MB\n",
                load.c_str(), slowest * 1000, median * 1000, answered, took.size(),
                static_cast<unsigned long long>(HerSession::resumed() - resumedBefore),
                static_cast<unsigned long long>(HerSession::offered() - offeredBefore), theirs.c_str(), peakMegabytes());
    if (barred) judgeAgainstBar(load, slowest, took.size() - answered, uploaded);
    std::string detail = held ? held() : std::string();
    for (auto* clients : {&judging, &waiting}) {
        if (!*clients) continue;
        (*clients)->stop();
        detail += (detail.empty() ? "" : "; ") + (*clients)->outcome();
    }
    if (!detail.empty()) std::printf("  %s\n", detail.c_str());
    std::fflush(stdout);
}

// Under the flood for as long as her upload takes: the ordinary requests and what runs beside
// them, then how many of the flood's connections were open at the end, how many it opened a
// second and what it was answered.
void measureFlood(const std::string& label, const HeldLoad& flood, const Beside& beside) {
    const size_t openedBefore = flood.opened();
    const auto start = std::chrono::steady_clock::now();
    measureUnder(label, kUploadSeconds, [&] {
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.0f", static_cast<double>(flood.opened() - openedBefore) / took);
        return "of the flood's open at the end: " + std::to_string(flood.open()) + ", opened a second: " + rate +
               "; answers: " + flood.answers();
    }, beside);
}

// How often her ordinary requests come under a churn.
constexpr double kChurnRequestEvery = 0.25;

// Her ordinary requests once a load has stopped: one every quarter of a second for 3 s from the
// stop, each on a thread of its own so that one held up holds up none after it. On one line how
// many were answered 404, how long after the stop the first answer came, the slowest and the
// median; judged against the bar.
void measureOnceStopped(const std::string& load, std::chrono::steady_clock::time_point stopped) {
    constexpr int kRequests = 12;
    std::vector<double> took(kRequests), answeredAt(kRequests, -1);
    std::vector<std::thread> requests;
    for (int i = 0; i < kRequests; ++i) {
        std::this_thread::sleep_until(stopped + std::chrono::duration<double>(kChurnRequestEvery * i));
        requests.emplace_back([&took, &answeredAt, stopped, i] {
            const auto start = std::chrono::steady_clock::now();
            const bool answered = ordinaryRequest();
            const auto end = std::chrono::steady_clock::now();
            took[static_cast<size_t>(i)] = std::chrono::duration<double>(end - start).count();
            if (answered) answeredAt[static_cast<size_t>(i)] = std::chrono::duration<double>(end - stopped).count();
        });
    }
    for (auto& request : requests) request.join();
    const auto answered = static_cast<size_t>(std::count_if(answeredAt.begin(), answeredAt.end(), [](double at) { return at >= 0; }));
    double first = -1;
    for (const double at : answeredAt)
        if (at >= 0 && (first < 0 || at < first)) first = at;
    std::sort(took.begin(), took.end());
    std::printf("  once it stopped, her ordinary requests one every quarter of a second for 3 s: %zu of %d answered 404, the "
                "first answer %.0f ms after the stop, the slowest %.0f ms (median %.1f ms)\n",
                answered, kRequests, first * 1000, took.back() * 1000, took[took.size() / 2] * 1000);
    std::fflush(stdout);
    judgeAgainstBar(load + ", once it stopped", took.back(), kRequests - answered);
}

// Under the churn for as long as her upload takes, once it has run a second: her ordinary
// requests every quarter of a second and what runs beside them, then the churn's figures.
// Given `thenStopped`, the churn then stops and her requests are measured as it goes.
// Given `newSessions`, requests on a new session (a full handshake, as her app's first after its
// start) come as well, one every quarter of a second: how many were answered, held to the bar
// unless `newSessions` is Told.
enum class NewSessions { None, Barred, Told };

void measureChurn(const std::string& label, const ChurnPlan& plan, const Beside& beside, bool barred = true,
                  bool thenStopped = false, NewSessions newSessions = NewSessions::None) {
    Churn churn(plan);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    churn.mark();
    std::vector<double> fresh;
    size_t freshAnswered = 0;
    std::thread freshRequests;
    if (newSessions != NewSessions::None)
        freshRequests = std::thread([&] {
            const auto first = std::chrono::steady_clock::now();
            const auto end = first + std::chrono::duration<double>(kUploadSeconds);
            for (int i = 1; std::chrono::steady_clock::now() < end; ++i) {
                const auto start = std::chrono::steady_clock::now();
                if (newSessionRequest()) ++freshAnswered;
                fresh.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
                std::this_thread::sleep_until(first + std::chrono::duration<double>(kChurnRequestEvery * i));
            }
        });
    measureUnder(label, kUploadSeconds, [&] { return churn.figures(); }, beside, kChurnRequestEvery, barred);
    if (freshRequests.joinable()) {
        freshRequests.join();
        std::sort(fresh.begin(), fresh.end());
        const double slowest = fresh.empty() ? 0 : fresh.back();
        std::printf("  her requests on a new session, one every quarter of a second: %zu of %zu answered 404, the slowest %.0f ms "
                    "(median %.1f ms)\n",
                    freshAnswered, fresh.size(), slowest * 1000, fresh.empty() ? 0 : fresh[fresh.size() / 2] * 1000);
        std::fflush(stdout);
        if (barred && newSessions == NewSessions::Barred)
            judgeAgainstBar(label + ", her requests on a new session", slowest, fresh.size() - freshAnswered);
    }
    if (!thenStopped) return;
    churn.stop();
    measureOnceStopped(label, std::chrono::steady_clock::now());
}

// 80 requests whose sealed member decrypts to 4 MB: the request log keeps what its bound allows.
void sendSealedMembers(LocalService& service) {
    constexpr size_t kMember = size_t{4} * 1024 * 1024;
    service.setRequestDecoder([](const tovan::service::Request& request, const plat::Json&) -> plat::Json {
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

// The parts of the run, in order. Given one or more of these names as arguments, only those
// parts run (`bench_front churns connections`); the ratios print only when theirs runs.
constexpr const char* kParts[] = {"memory", "ratios", "floods", "churns", "connections"};
std::vector<std::string> gChosen;

bool chosen(const char* part) { return gChosen.empty() || std::find(gChosen.begin(), gChosen.end(), part) != gChosen.end(); }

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
    // The names of parts are this program's; the options left are the library's.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind('-', 0) == 0) {
            argv[kept++] = argv[i];
            continue;
        }
        if (std::find(std::begin(kParts), std::end(kParts), arg) == std::end(kParts)) {
            std::fprintf(stderr, "bench_front: no part named '%s' (have: memory ratios floods churns connections)\n", arg.c_str());
            return 2;
        }
        gChosen.push_back(arg);
    }
    argc = kept;
    if (!tovan::bench::initializeInterleaved(argc, argv, 5)) return 1;
    int status = 0;
    {
        LocalService service;
        service.start();
        gPort = service.port();
        std::printf("peak memory with the service started: %.0f MB\n", peakMegabytes());
        if (chosen("memory")) {
            resetPeak();
            sendSealedMembers(service);
            std::printf("peak memory after 80 requests with a 4 MB decrypted member: %.0f MB (the log holds %zu)\n",
                        peakMegabytes(), service.requestCount());
            {
                resetPeak();
                HeldLoad trickling(kTricklers, addresses(3, true), postHead(kSmallBody) + "{", Trickle{0.125, std::chrono::seconds(8)});
                std::this_thread::sleep_for(std::chrono::seconds(3));
                measureUnder("3 addresses (127.0.0.1 among them) hold 520 trickling 128 KB bodies", 12, [&] {
                    return "of them open at the end: " + std::to_string(trickling.open()) + "; answers: " + trickling.answers();
                });
            }
            {
                resetPeak();
                gLoad = std::make_unique<BodyLoad>();
                std::this_thread::sleep_for(std::chrono::seconds(3));
                measureUnder("127.0.0.1 and 127.0.0.2 hold 300 connections sending 8 MB bodies", 10);
                gLoad.reset();
            }
            {
                resetPeak();
                IdleLoad idle(kAppAddressIdle);
                std::this_thread::sleep_for(std::chrono::seconds(3));
                measureUnder("127.0.0.1 itself holds 256 idle connections, re-opened as cut", 10,
                             [&] { return "connections cut and opened again: " + std::to_string(idle.cuts()); });
            }
        }
        if (chosen("ratios")) {
            resetPeak();
            tovan::bench::CapturingReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            std::printf("in the ratio's runs, slowest ordinary answer while %d connections send 8 MB bodies: %.0f ms; "
                        "not answered 404: %zu; peak memory: %.0f MB\n",
                        kHolders, gSlowestSeconds * 1000, gUnanswered, peakMegabytes());
            if (!reporter.printRatio("front", "BM_OrdinaryRequestUnderLoad", "BM_OrdinaryRequestIdle")) status = 1;
            std::printf("in the flood ratio's runs, slowest ordinary answer from 127.0.0.1 while %d addresses hold the 1 024 "
                        "places with TLS state with bodies trickling at %.0f bytes a second: %.0f ms; not answered 404: %zu\n",
                        kFloodAddresses, kFloodBytesPerSecond, gFloodSlowestSeconds * 1000, gFloodUnanswered);
            if (!reporter.printRatio("front flood", "BM_OrdinaryRequestUnderTricklingFlood", "BM_OrdinaryRequestIdle")) status = 1;
            std::printf("in the many-address flood ratio's runs, slowest ordinary answer from 127.0.0.1 while %zu addresses "
                        "trickle one body each at %.0f bytes a second: %.0f ms; not answered 404: %zu\n",
                        kManyAddresses, kFloodBytesPerSecond, gManySlowestSeconds * 1000, gManyUnanswered);
            if (!reporter.printRatio("front many-address flood", "BM_OrdinaryRequestUnderManyAddressFlood", "BM_OrdinaryRequestIdle"))
                status = 1;
            gLoad.reset();
            gFlood.reset();
            gManyFlood.reset();
        }
        // Floods and churns come while ordinary requests and her upload come from 127.0.0.1 beside
        // a client judging the key (a household of three or four connections), and another
        // phone's upload from an address of its own.
        const Beside household{{kAppAddress, kLonePhone}, kAppAddress};
        Beside withWaiting = household;
        withWaiting.waiting = kWaitingAddress;
        if (chosen("floods")) {
            // First floods that hold the places with TLS state, or every place: the five addresses'
            // floods at the total with TLS state and, on a service whose connection total is 768,
            // their heads and bodies at both totals.
            for (const size_t total : {size_t{0}, kSmallerTotal}) {
                std::optional<LocalService> smaller;
                if (total) {
                    LocalService::Options options;
                    options.totalConnections = total;
                    smaller.emplace(options);
                    smaller->start();
                    gPort = smaller->port();
                }
                for (const auto kind : {FiveAddressFlood::FirstBytes, FiveAddressFlood::Hellos, FiveAddressFlood::Heads,
                                        FiveAddressFlood::Bodies, FiveAddressFlood::Silent}) {
                    if (total && kind != FiveAddressFlood::Heads && kind != FiveAddressFlood::Bodies) continue;
                    resetPeak();
                    auto flood = startFlood(kind);
                    measureFlood(std::to_string(kFloodAddresses) + " addresses (not 127.0.0.1) hold " +
                                     std::to_string(kFloodAddresses * kFloodPerAddress) + " connections sending " +
                                     kFiveAddressFloods[static_cast<int>(kind)] + ", " +
                                     (total ? "the connection total 768" : "the total with TLS state 1 024"),
                                 *flood, kind == FiveAddressFlood::Hellos ? withWaiting : household);
                }
                gPort = service.port();
            }
            // Then floods from more addresses than the places with TLS state, and one from five
            // addresses that keeps below the total but fills the budget of bytes.
            const std::chrono::milliseconds often(200);
            const struct {
                std::string label;
                std::function<std::unique_ptr<HeldLoad>()> start;
                const Beside& beside;
            } floods[] = {
                {"1 100 addresses hold one connection each trickling an 8 MB body at 1 200 bytes a second, re-opened as cut",
                 [] { return startManyAddressFlood(kManyAddresses); }, household},
                {"1 600 addresses hold one connection each trickling an 8 MB body at 1 200 bytes a second, re-opened as cut",
                 [] { return startManyAddressFlood(kMoreAddresses); }, household},
                {"1 100 addresses hold one connection each sending an 8 MB body at 8.5 KB a second, re-opened as cut",
                 [&] { return startManyAddressFlood(kManyAddresses, Trickle{kPacedBytesPerSecond, often}); }, household},
                {"1 100 addresses hold one connection each sending an 8 MB body 8.7 KB every 2 s, re-opened as cut",
                 [] { return startManyAddressFlood(kManyAddresses, Trickle{kBurstBytes / 2, std::chrono::seconds(2)}); }, household},
                {"5 addresses (not 127.0.0.1) hold 200 connections each sending an 8 MB body at 4 KB a second, re-opened as cut",
                 [&] {
                     return startHeld(kSteadyAddresses * kSteadyPerAddress, addresses(kSteadyAddresses, false), postHead(kLargeBody),
                                      Trickle{kSteadyBytesPerSecond, often});
                 },
                 household},
                {"700 addresses hold two handshakes each stalled after the service's flight, renewed every 4.5 s",
                 [] {
                     return startHeld(kStalledAddresses * 2, manyAddresses(kStalledAddresses), clientHello(), Trickle{}, false,
                                      kStalledRenewal);
                 },
                 withWaiting},
                {"1 100 addresses hold one handshake each stalled after the service's flight, re-opened as cut",
                 [] { return startHeld(kManyAddresses, manyAddresses(kManyAddresses), clientHello(), Trickle{}, false); }, withWaiting},
            };
            for (const auto& each : floods) {
                resetPeak();
                auto flood = each.start();
                measureFlood(each.label, *flood, each.beside);
            }
        }
        if (chosen("churns")) {
            // Then churns of hellos that are never whole, opened at their own rate (the service signs
            // nothing for them): a hello's record header announcing nearly 16 KB, then only 600 B of
            // it, from 2 000 addresses at 1 500 a second and from 127.0.0.1 at 300; 1 KB and 2 KB of it
            // from 1 100 addresses, each renewed every 0.9 s; and 8.7 KB of it from 2 000 addresses at
            // 1 500 a second. Her ordinary requests come every quarter of a second.
            const struct {
                std::string label;
                ChurnPlan plan;
            } churns[] = {
                {"2 000 addresses open 1 500 connections a second sending 600 B of a hello its record announces longer",
                 {manyAddresses(kChurnAddresses), partialHello(kPartialHello), kChurnPerSecond}},
                {"127.0.0.1 opens 300 connections a second sending 600 B of a hello its record announces longer",
                 {{kAppAddress}, partialHello(kPartialHello), kAppChurnPerSecond}},
                {"1 100 addresses hold one connection each sending 1 KB of a hello its record announces longer, renewed every 0.9 s",
                 {manyAddresses(kManyAddresses), partialHello(1024), 0, kManyAddresses, kChurnRenewal}},
                {"1 100 addresses hold one connection each sending 2 KB of a hello its record announces longer, renewed every 0.9 s",
                 {manyAddresses(kManyAddresses), partialHello(2048), 0, kManyAddresses, kChurnRenewal}},
                {"2 000 addresses open 1 500 connections a second sending 8.7 KB of a hello its record announces longer",
                 {manyAddresses(kChurnAddresses), partialHello(kLargePartialHello), kChurnPerSecond}},
            };
            for (const auto& each : churns) {
                resetPeak();
                measureChurn(each.label, each.plan, household);
            }
            // Whole ClientHellos as large as hers, from her own address, each held until the service
            // cuts it; and from 2 000 addresses faster than a busy machine signs them, each closed by
            // its client after 0.8 s, then how soon she is answered once they stop.
            const std::string helloSize = std::to_string(herSizeHello().size()) + " B";
            for (const double perSecond : {kAppChurnPerSecond, kAppHelloPerSecond}) {
                resetPeak();
                measureChurn("127.0.0.1 opens " + std::to_string(static_cast<int>(perSecond)) + " connections a second sending a whole ClientHello of " +
                                 helloSize + ", each held until cut",
                             {{kAppAddress}, herSizeHello(), perSecond}, household);
            }
            resetPeak();
            measureChurn("2 000 addresses open 2 500 connections a second sending a whole ClientHello of " + helloSize +
                             ", each closed by its client after 0.8 s",
                         {manyAddresses(kChurnAddresses), herSizeHello(), kHelloChurnPerSecond, 0, kHelloChurnCloseAfter, true}, household,
                         true, true, NewSessions::Told);
            // One hello that resumes a session the service issued, taken once and replayed as it
            // is: from 127.0.0.1 at 300 and 600 a second (TLS 1.3) and at 300 (TLS 1.2), each held
            // until cut, and from 2 000 addresses at 1 500 a second. It earns its credit once; her
            // requests on a new session are held to the bar beside it.
            for (const auto& [tls12, from, perSecond] :
                 {std::tuple{false, std::vector<std::string>{kAppAddress}, kAppChurnPerSecond},
                  std::tuple{false, std::vector<std::string>{kAppAddress}, kAppHelloPerSecond},
                  std::tuple{true, std::vector<std::string>{kAppAddress}, kAppChurnPerSecond},
                  std::tuple{false, manyAddresses(kChurnAddresses), kChurnPerSecond}}) {
                const std::string replayed = resumedHello(tls12);
                resetPeak();
                measureChurn((from.size() > 1 ? std::string("2 000 addresses open ") : std::string("127.0.0.1 opens ")) +
                                 std::to_string(static_cast<int>(perSecond)) + " connections a second replaying one resumed hello (" +
                                 (tls12 ? "TLS 1.2" : "TLS 1.3") + ", " + std::to_string(replayed.size()) + " B), each held until cut",
                             {from, replayed, perSecond}, household, true, false, NewSessions::Barred);
            }
            // Whole hellos, which the service answers (signs for) and whose bytes then count, from
            // 2 000 addresses opened again as soon as cut, as fast as the service takes them; and the
            // slow-judging limit: clients that take 1 to 3 s to judge the key beside 700 addresses'
            // handshakes stalled after the service's flight, opened again as soon as cut. Neither is
            // held to the bar: what they cut is the limit.
            resetPeak();
            measureChurn("2 000 addresses hold one connection each sending a whole ClientHello, never answering the service's "
                         "flight, opened again as soon as cut",
                         {manyAddresses(kChurnAddresses), clientHello(), 0, kChurnAddresses}, household, false);
            resetPeak();
            measureChurn("700 addresses hold two handshakes each stalled after the service's flight, opened again as soon as cut",
                         {manyAddresses(kStalledAddresses), clientHello(), 0, kStalledAddresses * 2}, withWaiting, false);
        }
        if (chosen("connections")) {
            // The loads after which the heap keeps more of what they held, last: thousands of
            // connections at once, and those that the framing bounds in fields and per route.
            // Connections that never send a byte, or only part of their first record, cost no TLS
            // state; the connection total is what bounds them.
            // Each is opened again at once, without waiting, as it is cut.
            for (const bool firstByte : {false, true}) {
                resetPeak();
                Churn unopened({addresses(kUnopenedAddresses, true), firstByte ? std::string(1, '\x16') : "", 0, kUnopened});
                std::this_thread::sleep_for(std::chrono::seconds(3));
                unopened.mark();
                measureUnder(firstByte ? "60 addresses (127.0.0.1 among them) hold 15 000 connections that sent a handshake's first "
                                         "byte, each opened again at once without blocking as it is cut"
                                       : "60 addresses (127.0.0.1 among them) hold 15 000 connections that sent nothing, each opened "
                                         "again at once without blocking as it is cut",
                             10, [&] { return unopened.figures(); });
            }
            {
                resetPeak();
                HeldLoad silent(kSilent, addresses(16, true), "", Trickle{});
                // Until every connection has made its handshake (each takes a few milliseconds).
                for (int wait = 0; wait < 300 && silent.open() < static_cast<size_t>(kSilent); ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                measureUnder("16 addresses (127.0.0.1 among them) hold 4 000 silent connections", 10, [&] {
                    return "of them open at the end: " + std::to_string(silent.open()) + "; answers: " + silent.answers();
                });
            }
            {
                resetPeak();
                std::string fields;
                for (int i = 0; i < 12000; ++i) fields += "a:b\r\n";
                HeldLoad heads(3 * kFieldHeadsPerAddress, addresses(3, false), postHead(1000, "v1/unknown", fields), Trickle{});
                std::this_thread::sleep_for(std::chrono::seconds(3));
                measureUnder("3 addresses hold 256 connections each, with a 60 KB head of 12 000 one-byte fields", 8, [&] {
                    return "of them open at the end: " + std::to_string(heads.open()) + "; answers: " + heads.answers();
                });
            }
            {
                resetPeak();
                TinyValuesLoad tiny(kTinyValueBodies, service.world().path("LOGOUT_P2P_URL"));
                std::this_thread::sleep_for(std::chrono::seconds(3));
                measureUnder("6 clients of 127.0.0.1 send 8 MB bodies of tiny JSON values to a route that takes no member", 8,
                             [&] { return "their answers: " + tiny.answers(); });
            }
        }
        service.stop();
    }
    judgeAgainstBar("the ratio's runs beside 8 MB bodies", gSlowestSeconds, gUnanswered);
    judgeAgainstBar("the flood ratio's runs", gFloodSlowestSeconds, gFloodUnanswered);
    judgeAgainstBar("the many-address flood ratio's runs", gManySlowestSeconds, gManyUnanswered);
    std::printf("the bar (every ordinary request answered within %.0f s and her upload on its first try, under every load "
                "but the whole hellos opened again as soon as cut and the slow-judging limit): %s\n",
                kBarSeconds, gMissed.empty() ? "met" : ("missed under " + std::to_string(gMissed.size())).c_str());
    for (const auto& each : gMissed) std::printf("  missed while %s\n", each.c_str());
    if (!gMissed.empty()) status = 1;
    benchmark::Shutdown();
    return status;
}
