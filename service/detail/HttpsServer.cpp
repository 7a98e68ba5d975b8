// The local service's HTTPS front: Asio waits on the sockets, OpenSSL speaks TLS on them and
// Beast's request parser reads each request. The one file that includes Boost: its headers cost
// every file that includes them a good part of its build.
#include "service/detail/HttpsServer.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>

#include "platform/base/Types.h"
#include "platform/net/Url.h"
#include "service/RequestFraming.h"
#include "service/detail/FrontBudget.h"
#include "service/detail/Replies.h"
#include "service/detail/Sockets.h"

namespace tovan::service {

namespace http = boost::beast::http;

namespace {

// A body that grows only as its bytes arrive: Beast's string body reserves at once whatever a
// length announces, which let a crowd of heads that announce large bodies hold memory they never
// sent.
struct ArrivingBody {
    using value_type = std::string;

    class reader {
    public:
        template <bool isRequest, class Fields>
        reader(http::header<isRequest, Fields>&, value_type& body) : body_(body) {}

        void init(const boost::optional<std::uint64_t>& length, boost::beast::error_code& ec) {
            // The parser has held the length to the body's cap already.
            announced_ = length ? static_cast<size_t>(*length) : 0;
            ec = {};
        }
        template <class Buffers>
        size_t put(const Buffers& buffers, boost::beast::error_code& ec) {
            size_t added = 0;
            for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
                 ++it) {
                const boost::asio::const_buffer piece = *it;
                const size_t needed = body_.size() + piece.size();
                if (needed > body_.capacity()) {
                    size_t grown = std::max(needed, 2 * body_.capacity());
                    if (announced_ >= needed) grown = std::min(grown, announced_);
                    // A fresh string takes exactly what it is given; reserve() on a full one may
                    // double past the announced length.
                    std::string larger;
                    larger.reserve(grown);
                    larger.append(body_);
                    body_.swap(larger);
                }
                body_.append(static_cast<const char*>(piece.data()), piece.size());
                added += piece.size();
            }
            ec = {};
            return added;
        }
        void finish(boost::beast::error_code& ec) { ec = {}; }

    private:
        value_type& body_;
        size_t announced_ = 0;
    };
};

std::string_view view(boost::beast::string_view text) { return {text.data(), text.size()}; }

std::string_view trimmed(std::string_view value) {
    const size_t first = value.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

// Beast reads a body chunked when chunked is the last transfer coding and ignores the others, and
// reads none at all under a coding it does not know: a body it would misread. Only "chunked"
// alone is read, and only on HTTP/1.1, as HTTP/1.0 has no transfer codings. A field that names
// no coding at all (empty, or commas only) says nothing anyone reads alike.
bool transferCodingReads(const http::request<ArrivingBody>& message) {
    size_t chunked = 0, others = 0;
    for (const auto& field : message) {
        if (field.name() != http::field::transfer_encoding) continue;
        std::string_view list = view(field.value());
        size_t codings = 0;
        while (!list.empty()) {
            const size_t comma = list.find(',');
            const std::string_view coding = trimmed(list.substr(0, comma));
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            if (coding.empty()) continue;
            ++codings;
            if (plat::equalsIgnoringAsciiCase(coding, "chunked")) ++chunked;
            else ++others;
        }
        if (codings == 0 || message.version() < 11) return false;
    }
    return others == 0 && chunked <= 1;
}

std::string percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = plat::net::hexDigit(text[i + 1]);
            const int low = plat::net::hexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// A request's target as the routes read it: its base path, its path after it (percent-decoded,
// no leading "/") and its query as sent.
struct Target {
    std::string basePath;
    std::string path;
    std::string query;
};

Target splitTarget(std::string_view target) {
    Target out;
    const size_t question = target.find('?');
    if (question != std::string_view::npos) out.query = std::string(target.substr(question + 1));
    std::string path = percentDecoded(target.substr(0, question));
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    for (const char* base : {kP2PBasePath, kP2BBasePath}) {
        if (path.rfind(base, 0) == 0) {
            out.basePath = base;
            path.erase(0, std::string_view(base).size());
            break;
        }
    }
    out.path = std::move(path);
    return out;
}

bool isHexDigit(char c) { return plat::net::hexDigit(c) >= 0; }

}  // namespace

struct RequestFraming::Parser {
    http::request_parser<ArrivingBody> parser;
    // Told the size of each chunk as the parser reads its line; the parser keeps only a
    // reference to it.
    std::function<void(std::uint64_t, boost::beast::string_view, boost::beast::error_code&)> onChunk;
};

RequestFraming::RequestFraming(size_t maxHeadBytes, size_t maxBodyBytes, BodyCap bodyCap)
    : parser_(std::make_unique<Parser>()), maxHead_(std::max<size_t>(maxHeadBytes, 4)), bodyCap_(std::move(bodyCap)),
      bodyLimit_(maxBodyBytes) {
    auto& parser = parser_->parser;
    // The head reaches the parser only whole and within its cap, so that the parser's own limit,
    // which it applies to what is left of a head at each call, never judges it.
    parser.header_limit(static_cast<std::uint32_t>(std::min<size_t>(maxHead_, UINT32_MAX)));
    parser.body_limit(static_cast<std::uint64_t>(maxBodyBytes));
    // The head is judged before any of the body is read.
    parser.eager(false);
    parser_->onChunk = [this](std::uint64_t size, boost::beast::string_view, boost::beast::error_code&) {
        if (size == 0) return;
        chunkLeft_ = size;
        ++chunks_;
    };
    parser.on_chunk_header(parser_->onChunk);
}

RequestFraming::~RequestFraming() = default;

RequestFraming::State RequestFraming::refuse(int status) {
    refusal_ = status;
    std::string().swap(pending_);
    return state_ = State::Refused;
}

RequestFraming::State RequestFraming::feed(std::string_view bytes) {
    if (state_ != State::Incomplete) return state_;
    // Read in place when nothing waits from before; else after what waits.
    const bool waiting = !pending_.empty();
    if (waiting) pending_.append(bytes);
    const std::string_view input = waiting ? std::string_view(pending_) : bytes;
    size_t at = 0;
    read(input, at);
    if (state_ != State::Incomplete || at == input.size()) {
        std::string().swap(pending_);
    } else if (waiting) {
        pending_.erase(0, at);
    } else {
        pending_.assign(input.substr(at));
    }
    return state_;
}

void RequestFraming::read(std::string_view input, size_t& at) {
    auto& parser = parser_->parser;
    while (state_ == State::Incomplete) {
        const std::string_view rest = input.substr(at);
        if (!parser.is_header_done()) {
            if (!readHead(rest, at)) return;
            continue;
        }
        // A length's body goes to the parser as it comes; a chunked one in its parts: a chunk's
        // data up to its size, its line and the last chunk's trailer section only whole.
        const bool data = !parser.chunked() || chunkLeft_ > 0;
        size_t part = rest.size();
        if (parser.chunked()) part = data ? static_cast<size_t>(std::min<uint64_t>(chunkLeft_, rest.size())) : chunkPart(rest);
        if (part == 0) return;
        size_t used = 0;
        if (!put(rest.substr(0, part), used)) return;
        at += used;
        if (parser.chunked() && data) chunkLeft_ -= used;
        if (parser.is_done()) {
            state_ = State::Complete;
            return;
        }
        // Every part is whole: a parser that leaves some of one unread does not read it as sent.
        if (used < part) {
            refuse(400);
            return;
        }
    }
}

bool RequestFraming::put(std::string_view bytes, size_t& used) {
    boost::beast::error_code ec;
    used = parser_->parser.put(boost::asio::const_buffer(bytes.data(), bytes.size()), ec);
    if (!ec) return true;
    // A part handed whole that the parser still wants more of is no part it reads.
    refuse(ec == http::error::header_limit ? 431 : ec == http::error::body_limit ? 413 : 400);
    return false;
}

// The head is handed over once its empty line is in, so that it is judged in one piece: its
// bytes and its fields are counted as they come, and a head past either cap is refused before
// the parser keeps a field of it.
bool RequestFraming::readHead(std::string_view rest, size_t& at) {
    const std::string_view within = rest.substr(0, std::min(rest.size(), maxHead_));
    const size_t end = within.find("\r\n\r\n", headScanned_ >= 3 ? headScanned_ - 3 : 0);
    // The line ends through the last field's: the start line's and one per field.
    const size_t counted = end == std::string_view::npos ? within.size() : end + 2;
    if (counted > headScanned_) {
        headLines_ += static_cast<size_t>(std::count(within.begin() + static_cast<std::ptrdiff_t>(headScanned_),
                                                     within.begin() + static_cast<std::ptrdiff_t>(counted), '\n'));
        headScanned_ = counted;
    }
    if (headLines_ > kMaxFields + 1) {
        refuse(431);
        return false;
    }
    if (end == std::string_view::npos) {
        if (rest.size() >= maxHead_) refuse(431);
        return false;
    }
    size_t used = 0;
    if (!put(rest, used)) return false;
    if (!parser_->parser.is_header_done()) {
        refuse(400);
        return false;
    }
    at += used;
    headBytes_ = used;
    return judgeHead();
}

// The head is in: its framing is judged, and the body's cap set from its route.
bool RequestFraming::judgeHead() {
    auto& parser = parser_->parser;
    const auto& message = parser.get();
    fields_ = static_cast<size_t>(std::distance(message.begin(), message.end()));
    if (!transferCodingReads(message)) {
        refuse(400);
        return false;
    }
    if (bodyCap_) {
        const Target target = splitTarget(view(message.target()));
        bodyLimit_ = std::min(bodyLimit_, bodyCap_(target.basePath, target.path));
    }
    const auto length = parser.content_length();
    if (length && *length > bodyLimit_) {
        refuse(413);
        return false;
    }
    if (parser.is_done()) {
        state_ = State::Complete;
        return false;
    }
    // No body octet is read yet: the limit holds for the chunks to come.
    parser.body_limit(static_cast<std::uint64_t>(bodyLimit_));
    parser.eager(true);
    return true;
}

// A chunk's line is the chunk's size and extensions up to its line end, after the line end
// that closes the data of the chunk before; the last chunk (size 0) comes with its trailer
// section through the empty line. Either goes to the parser only whole.
size_t RequestFraming::chunkPart(std::string_view rest) {
    const size_t start = chunks_ > 0 ? 2 : 0;
    if (rest.size() <= start) return 0;
    const size_t lineLimit = start + kMaxChunkLineBytes + 1;
    const size_t cr = rest.substr(0, std::min(rest.size(), lineLimit)).find('\r', start);
    if (cr == std::string_view::npos) {
        if (rest.size() >= lineLimit) refuse(400);
        return 0;
    }
    if (cr + 1 >= rest.size()) return 0;
    const size_t lineEnd = cr + 2;
    // A line end the parser does not read it refuses.
    if (rest[cr + 1] != '\n') return lineEnd;
    size_t digits = start;
    bool zero = true;
    for (; digits < cr && isHexDigit(rest[digits]); ++digits) zero = zero && rest[digits] == '0';
    if (digits == start || !zero) return lineEnd;
    const size_t trailerLimit = lineEnd + kMaxTrailerBytes;
    const size_t end = rest.substr(0, std::min(rest.size(), trailerLimit)).find("\r\n\r\n", cr);
    if (end == std::string_view::npos) {
        if (rest.size() >= trailerLimit) refuse(431);
        return 0;
    }
    // The trailer's fields join the head's.
    const auto trailerFields = static_cast<size_t>(std::count(rest.begin() + static_cast<std::ptrdiff_t>(lineEnd),
                                                              rest.begin() + static_cast<std::ptrdiff_t>(end + 2), '\n'));
    if (fields_ + trailerFields > kMaxFields) {
        refuse(431);
        return 0;
    }
    return end + 4;
}

bool RequestFraming::headIn() const { return parser_->parser.is_header_done(); }

std::string RequestFraming::header(std::string_view name) const {
    if (!headIn()) return {};
    const auto value = parser_->parser.get()[boost::beast::string_view(name.data(), name.size())];
    return std::string(value.data(), value.size());
}

bool RequestFraming::awaitsContinue() const {
    return state_ == State::Incomplete && headIn() && plat::equalsIgnoringAsciiCase(header("Expect"), "100-continue");
}

size_t RequestFraming::heldBytes() const {
    return pending_.capacity() + headBytes_ + fields_ * kFieldBytes + parser_->parser.get().body().capacity();
}

Request RequestFraming::take() {
    Request request;
    if (state_ != State::Complete) return request;
    auto& message = parser_->parser.get();
    request.method = std::string(view(message.method_string()));
    Target target = splitTarget(view(message.target()));
    request.basePath = std::move(target.basePath);
    request.path = std::move(target.path);
    request.query = std::move(target.query);
    for (const auto& field : message)
        request.headers.emplace_back(std::string(view(field.name_string())), std::string(view(field.value())));
    request.body = std::move(message.body());
    return request;
}

namespace detail {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// What the service offers in its handshakes: only suites whose keys are agreed afresh for each
// connection and that encrypt with an AEAD, that is TLS 1.3's own and, on TLS 1.2, ECDHE with
// AES-GCM or ChaCha20-Poly1305 (no static RSA key exchange, no CBC). The app's client speaks
// TLS 1.3.
void offerOnlyForwardSecretSuites(SSL_CTX* ctx) {
    static const char* const kTls12 =
        "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
        "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
    static const char* const kTls13 = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
    if (!ctx || SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION) != 1 || SSL_CTX_set_cipher_list(ctx, kTls12) != 1 ||
        SSL_CTX_set_ciphersuites(ctx, kTls13) != 1)
        throw std::runtime_error("local service: TLS suites cannot be set");
    SSL_CTX_set_options(ctx, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
}

// What one read takes, and what one connection reads at a turn before the others have theirs.
constexpr size_t kSliceBytes = 16 * 1024;
constexpr size_t kTurnBytes = 64 * 1024;
// A request with this much at most, head and body, may use the budget's part kept for small ones.
constexpr size_t kSmallRequestBytes = 128 * 1024;
// After a refusal the client's bytes still coming are read and thrown away, up to this, so that
// it hears the answer rather than a reset.
constexpr size_t kDiscardBytes = size_t{64} * 1024 * 1024;
// An answer must be taken within this; a client that has its answer has this long to hang up.
constexpr double kWriteSeconds = 10;
constexpr double kLingerSeconds = 2;
constexpr int kIoThreads = 2;

Clock::duration seconds(double value) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(value, 0.05)));
}

std::string reasonOf(int status) {
    const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(status)));
    return std::string(reason.data(), reason.size());
}

bool isSafeHeaderText(const std::string& text) { return text.find_first_of("\r\n\0", 0, 3) == std::string::npos; }

// The head of an answer; the connection closes after it.
std::string answerHead(int status, const HeaderList& headers, size_t length) {
    std::string contentType = "application/json";
    std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        if (plat::equalsIgnoringAsciiCase(name, "Content-Type")) {
            if (isSafeHeaderText(value)) contentType = value;
            continue;
        }
        if (plat::equalsIgnoringAsciiCase(name, "Content-Length") || plat::equalsIgnoringAsciiCase(name, "Connection") ||
            plat::equalsIgnoringAsciiCase(name, "Transfer-Encoding") || name.empty() || !isSafeHeaderText(name) ||
            name.find(':') != std::string::npos || !isSafeHeaderText(value))
            continue;
        head += name + ": " + value + "\r\n";
    }
    return head + "Content-Type: " + contentType + "\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n\r\n";
}

// A short answer that the front gives itself, without a route, in the operator's envelope.
std::string refusal(int status, bool norwegian) {
    const Reply reply = statusRefusal(status, norwegian);
    return answerHead(reply.status, reply.headers, reply.body.size()) + reply.body;
}

// How many connections the front keeps open at once when the options leave it to the process's
// descriptor limit: a quarter of the descriptors (at least 64) stays for what else the process
// opens (its files, the app's side of its own connections when the service runs inside it).
size_t connectionsWithinDescriptors() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 16384;
    const auto descriptors = static_cast<size_t>(limit.rlim_cur);
    const size_t kept = std::max<size_t>(64, descriptors / 4);
    return descriptors > kept + 16 ? descriptors - kept : 16;
}

// A fixed set of workers with a bounded queue of requests: when the queue is full a request is
// turned away at once, so that an I/O thread never waits for a route.
class BoundedPool {
public:
    BoundedPool(size_t workers, size_t maxQueued) : maxQueued_(std::max<size_t>(maxQueued, 1)) {
        for (size_t i = 0; i < std::max<size_t>(workers, 1); ++i)
            threads_.emplace_back([this] {
                ignoreBrokenPipes();
                work();
            });
    }
    ~BoundedPool() { shutdown(); }
    BoundedPool(const BoundedPool&) = delete;
    BoundedPool& operator=(const BoundedPool&) = delete;

    // False, with the task dropped, when the queue is full or the pool shut down.
    bool offer(std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            if (shutdown_ || jobs_.size() >= maxQueued_) return false;
            jobs_.push_back(std::move(task));
        }
        ready_.notify_one();
        return true;
    }

    // Drops what is queued (its connections are cut), lets the running tasks end and joins.
    void shutdown() {
        std::deque<std::function<void()>> dropped;
        {
            std::lock_guard lock(mutex_);
            shutdown_ = true;
            dropped.swap(jobs_);
        }
        ready_.notify_all();
        dropped.clear();
        for (auto& t : threads_)
            if (t.joinable()) t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return shutdown_ || !jobs_.empty(); });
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

    const size_t maxQueued_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    bool shutdown_ = false;
};

class Connection;

class Front final : public HttpsServer {
public:
    Front(const LocalService::Options& options, Answer answer, Wait wait, RequestFraming::BodyCap bodyCap);
    ~Front() override;

    void listen(X509* cert, EVP_PKEY* key);
    int port() const override { return port_; }
    void close() override;

    const LocalService::Options& options() const { return options_; }
    const RequestFraming::BodyCap& bodyCap() const { return bodyCap_; }
    SSL_CTX* context() const { return ctx_; }
    void leave(uint64_t number);
    // Runs the request's route on a worker; false when every worker is busy and the queue full.
    bool serve(std::shared_ptr<Connection> connection, std::shared_ptr<Request> request, bool norwegian);

private:
    // Awaits the next connection, or tries again shortly when that cannot be set up; clears
    // accepting_ when neither can.
    void accept() noexcept;
    void acceptLater() noexcept;
    void admit(tcp::socket socket);
    // Registers a connection by its place's number, so that close() and a newcomer can cut it;
    // false once stopping.
    bool enter(uint64_t number, Connection* connection);
    // Cuts the connection whose place a newcomer took.
    void cut(uint64_t number);
    // The route's answer to the request, in bytes on the wire, and whether the connection is
    // cut after them (a reply that plays a dropped connection).
    struct Outgoing {
        std::string bytes;
        bool cut = false;
    };
    Outgoing respond(Request request, bool norwegian) const;

    const LocalService::Options options_;
    const Answer answer_;
    const Wait wait_;
    const RequestFraming::BodyCap bodyCap_;
    SSL_CTX* ctx_ = nullptr;
    int port_ = 0;
    // Destroyed after the I/O context, whose handlers own the connections that use them.
    FrontBudget budget_;
    std::mutex mutex_;  // the two below
    std::unordered_map<uint64_t, Connection*> open_;  // by their places' numbers
    bool stopping_ = false;
    // Whether a connection is awaited (or a retry of that is), so that the I/O threads set that
    // up again when memory ran short for it.
    std::atomic<bool> accepting_{false};
    std::unique_ptr<BoundedPool> pool_;
    asio::io_context io_;
    tcp::acceptor acceptor_;
    asio::steady_timer acceptAgain_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::vector<std::thread> threads_;
    bool closed_ = false;
};

// One client connection, from its accept to its close, on its own strand: the handshake and the
// request read as bytes come (no thread waits for a client), a worker runs the route, and the
// answer is written back. Its deadlines: the handshake and the head within the head's deadline
// from the accept, the body within its deadline from the head, no silence longer than the read
// time-out, and after the handshake at least the minimum rate over each window until the request
// is in; late, it is answered 408 (or just closed before its handshake).
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Front& front, tcp::socket socket, FrontBudget::Place place, std::string peer)
        : front_(front), executor_(socket.get_executor()), socket_(std::move(socket)), timer_(executor_), place_(std::move(place)), peer_(std::move(peer)),
          framing_(std::make_unique<RequestFraming>(LocalService::kMaxHeadBytes, LocalService::kMaxBodyBytes, front.bodyCap())) {}
    ~Connection() {
        front_.leave(place_.number());
        SSL_free(ssl_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    int socket() { return socket_.native_handle(); }

    // Once the front has registered it.
    void start() {
        asio::post(executor_, [self = shared_from_this()] { self->begin(); });
    }

    // From a worker: the answer to write, then the connection is closed, or cut when `cut`. When
    // memory is short the hand-over is tried again for a while: a connection being served has no
    // deadline of its own to end it.
    void answer(std::string bytes, bool cut) {
        answer_ = std::move(bytes);
        cutAfterAnswer_ = cut;
        for (int attempt = 0;; ++attempt) {
            try {
                asio::post(executor_, [self = shared_from_this()] { self->sendAnswer(); });
                return;
            } catch (...) {
                if (attempt >= kHandOverAttempts) throw;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }

    // From another connection's admission: its place was given to a newcomer.
    void evicted() {
        asio::post(executor_, [self = shared_from_this()] {
            if (self->phase_ == Phase::Closed) return;
            // Reset rather than closed unless answered: no time-wait is kept for a place taken.
            boost::system::error_code ignored;
            if (self->phase_ != Phase::Lingering) self->socket_.set_option(asio::socket_base::linger(true, 0), ignored);
            self->close();
        });
    }

private:
    enum class Phase { Handshake, Request, Serving, Writing, Lingering, Closed };
    enum class After { Read, Linger, LingerRefused, Cut };
    using Step = void (Connection::*)();
    static constexpr int kHandOverAttempts = 200;

    const LocalService::Options& options() const { return front_.options(); }

    void begin() {
        if (phase_ == Phase::Closed) return;  // its place was taken before it began
        ssl_ = SSL_new(front_.context());
        if (!ssl_ || SSL_set_fd(ssl_, socket()) != 1) return close();
        SSL_set_accept_state(ssl_);
        opened_ = heard_ = Clock::now();
        armTimer();
        handshake();
    }

    void sendAnswer() {
        if (phase_ != Phase::Serving) return;
        place_.hold(0, false);
        send(std::move(answer_), cutAfterAnswer_ ? After::Cut : After::Linger);
    }

    void await(asio::socket_base::wait_type type, Step step) {
        socket_.async_wait(type, [self = shared_from_this(), step](const boost::system::error_code& ec) {
            if (ec || self->phase_ == Phase::Closed) return;
            (self.get()->*step)();
        });
    }
    // Waits for what TLS wants, or closes on an error.
    void awaitOrClose(int error, Step step) {
        ERR_clear_error();
        if (error == SSL_ERROR_WANT_READ) return await(tcp::socket::wait_read, step);
        if (error == SSL_ERROR_WANT_WRITE) return await(tcp::socket::wait_write, step);
        close();
    }

    // Goes on with the step after the other connections have had their turn, unless the phase
    // changed meanwhile.
    void resumeLater(Step step) {
        asio::post(executor_, [self = shared_from_this(), step, phase = phase_] {
            if (self->phase_ == phase) (self.get()->*step)();
        });
    }

    void handshake() {
        heard_ = Clock::now();
        ERR_clear_error();
        const int done = SSL_do_handshake(ssl_);
        if (done != 1) return awaitOrClose(SSL_get_error(ssl_, done), &Connection::handshake);
        phase_ = Phase::Request;
        windowStart_ = Clock::now();
        windowBytes_ = 0;
        armTimer();
        read();
    }

    void read() {
        reading_ = true;
        readSome();
        reading_ = false;
    }
    void readSome() {
        char slice[kSliceBytes];
        for (size_t turn = 0; phase_ == Phase::Request;) {
            if (turn >= kTurnBytes) return resumeLater(&Connection::read);
            ERR_clear_error();
            const int n = SSL_read(ssl_, slice, static_cast<int>(sizeof slice));
            if (n <= 0) {
                // A client that hangs up before its request is in has no one to answer.
                return awaitOrClose(SSL_get_error(ssl_, n), &Connection::read);
            }
            const auto count = static_cast<size_t>(n);
            turn += count;
            heard_ = Clock::now();
            windowBytes_ += count;
            take(std::string_view(slice, count));
        }
    }

    // The bytes that came, as far as they take the request.
    void take(std::string_view bytes) {
        const bool hadHead = framing_->headIn();
        const RequestFraming::State state = framing_->feed(bytes);
        const bool headCame = !hadHead && framing_->headIn();
        if (headCame) {
            headAt_ = Clock::now();
            // From its head on, a request keeps its connection's place, and its refusals speak
            // the phone's language.
            place_.setStage(FrontBudget::Stage::Busy);
            norwegian_ = prefersNorwegian(framing_->header("Accept-Language"));
        }
        if (state == RequestFraming::State::Refused) return refuse(framing_->refusal());
        if (!place_.hold(framing_->heldBytes(), state == RequestFraming::State::Complete)) return refuse(503);
        if (headCame) {
            // Every request of the operator is JSON or a form: a multipart body is refused unread.
            const std::string type = framing_->header("Content-Type");
            if (type.size() >= 10 && plat::equalsIgnoringAsciiCase(std::string_view(type).substr(0, 10), "multipart/"))
                return refuse(415);
            if (framing_->awaitsContinue()) return send("HTTP/1.1 100 Continue\r\n\r\n", After::Read);
        }
        if (state == RequestFraming::State::Complete) serve();
    }

    void serve() {
        phase_ = Phase::Serving;
        auto request = std::make_shared<Request>(framing_->take());
        request->peer = peer_;
        framing_.reset();
        // What the request holds stays charged until it is answered.
        if (!front_.serve(shared_from_this(), std::move(request), norwegian_)) refuse(503);
    }

    // Answers with the status and closes, reading what still comes meanwhile. An answered
    // connection is the first whose place a newcomer takes.
    void refuse(int status) {
        framing_.reset();
        place_.hold(0, false);
        place_.setStage(FrontBudget::Stage::Answered);
        send(refusal(status, norwegian_), After::LingerRefused);
    }

    void send(std::string bytes, After after) {
        out_ = std::move(bytes);
        written_ = 0;
        after_ = after;
        phase_ = Phase::Writing;
        deadline_ = Clock::now() + seconds(kWriteSeconds);
        armTimer();
        write();
    }

    void write() {
        while (written_ < out_.size()) {
            ERR_clear_error();
            const int n = SSL_write(ssl_, out_.data() + written_, static_cast<int>(std::min<size_t>(out_.size() - written_, INT_MAX)));
            if (n <= 0) return awaitOrClose(SSL_get_error(ssl_, n), &Connection::write);
            written_ += static_cast<size_t>(n);
        }
        std::string().swap(out_);
        switch (after_) {
            case After::Read:
                // Inside read() (the go-ahead went out at once) its loop goes on by itself.
                phase_ = Phase::Request;
                armTimer();
                if (!reading_) read();
                return;
            case After::Cut:
                return close();
            case After::Linger:
            case After::LingerRefused:
                return linger(after_ == After::LingerRefused);
        }
    }

    // The answer is out: tells the client so, and reads and drops whatever it still sends until
    // it hangs up, so that its unread bytes do not reset the connection before it read the answer.
    void linger(bool refused) {
        phase_ = Phase::Lingering;
        place_.setStage(FrontBudget::Stage::Answered);
        heard_ = Clock::now();
        deadline_ = heard_ + seconds(refused ? options().bodyDeadlineSeconds : kLingerSeconds);
        armTimer();
        closeNotify();
    }

    // TLS's close_notify goes out before the write side closes, as soon as the socket takes it
    // (a client that does not read may have filled its send buffer); then the lingering reads.
    void closeNotify() {
        ERR_clear_error();
        const int done = SSL_shutdown(ssl_);
        if (done < 0 && SSL_get_error(ssl_, done) == SSL_ERROR_WANT_WRITE) {
            ERR_clear_error();
            return await(tcp::socket::wait_write, &Connection::closeNotify);
        }
        ERR_clear_error();
        ::shutdown(socket(), SHUT_WR);
        drain();
    }

    void drain() {
        char slice[kSliceBytes];
        for (size_t turn = 0; phase_ == Phase::Lingering;) {
            if (turn >= kTurnBytes) return resumeLater(&Connection::drain);
            const ssize_t n = ::recv(socket(), slice, sizeof slice, 0);
            if (n > 0) {
                turn += static_cast<size_t>(n);
                discarded_ += static_cast<size_t>(n);
                heard_ = Clock::now();
                if (discarded_ > kDiscardBytes) return close();
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return await(tcp::socket::wait_read, &Connection::drain);
            return close();
        }
    }

    void close() {
        if (phase_ == Phase::Closed) return;
        phase_ = Phase::Closed;
        front_.leave(place_.number());
        framing_.reset();
        place_.hold(0, false);
        timer_.cancel();
        boost::system::error_code ignored;
        socket_.close(ignored);
    }

    // The next moment a deadline of the phase may pass.
    Clock::time_point nextCheck() const {
        const auto& o = options();
        switch (phase_) {
            case Phase::Handshake:
            case Phase::Request: {
                Clock::time_point next = heard_ + seconds(o.readTimeoutSeconds);
                next = std::min(next, framing_ && framing_->headIn() ? headAt_ + seconds(o.bodyDeadlineSeconds)
                                                                     : opened_ + seconds(o.headerDeadlineSeconds));
                if (phase_ == Phase::Request && o.minBytesPerSecond > 0)
                    next = std::min(next, windowStart_ + seconds(o.rateWindowSeconds));
                return next;
            }
            case Phase::Writing:
                return deadline_;
            case Phase::Lingering:
                return std::min(deadline_, heard_ + seconds(o.readTimeoutSeconds));
            case Phase::Serving:
            case Phase::Closed:
                break;
        }
        return Clock::time_point::max();
    }

    void armTimer() {
        const Clock::time_point next = nextCheck();
        if (next == Clock::time_point::max()) {
            timer_.cancel();
            return;
        }
        timer_.expires_at(next);
        timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
            if (!ec) self->check();
        });
    }

    void check() {
        const auto& o = options();
        const Clock::time_point now = Clock::now();
        switch (phase_) {
            case Phase::Handshake:
            case Phase::Request: {
                const bool headIn = framing_ && framing_->headIn();
                const bool late = now - heard_ >= seconds(o.readTimeoutSeconds) ||
                                  (!headIn && now - opened_ >= seconds(o.headerDeadlineSeconds)) ||
                                  (headIn && now - headAt_ >= seconds(o.bodyDeadlineSeconds));
                // Before its handshake a connection can be given no answer.
                if (late) return phase_ == Phase::Request ? refuse(408) : close();
                if (phase_ == Phase::Request && o.minBytesPerSecond > 0 && now - windowStart_ >= seconds(o.rateWindowSeconds)) {
                    const double window = std::chrono::duration<double>(now - windowStart_).count();
                    if (static_cast<double>(windowBytes_) < static_cast<double>(o.minBytesPerSecond) * window)
                        return refuse(408);
                    windowStart_ = now;
                    windowBytes_ = 0;
                }
                break;
            }
            case Phase::Writing:
                if (now >= deadline_) return close();
                break;
            case Phase::Lingering:
                if (now >= deadline_ || now - heard_ >= seconds(o.readTimeoutSeconds)) return close();
                break;
            case Phase::Serving:
            case Phase::Closed:
                return;
        }
        armTimer();
    }

    Front& front_;
    asio::any_io_executor executor_;  // the connection's strand
    tcp::socket socket_;
    asio::steady_timer timer_;
    FrontBudget::Place place_;
    const std::string peer_;
    std::unique_ptr<RequestFraming> framing_;
    SSL* ssl_ = nullptr;
    bool reading_ = false;
    bool norwegian_ = false;  // the phone's language, once its head is in
    std::string answer_;      // from the worker
    bool cutAfterAnswer_ = false;
    Phase phase_ = Phase::Handshake;
    After after_ = After::Linger;
    Clock::time_point opened_{}, heard_{}, headAt_{}, windowStart_{}, deadline_{};
    size_t windowBytes_ = 0;
    std::string out_;
    size_t written_ = 0;
    size_t discarded_ = 0;
};

Front::Front(const LocalService::Options& options, Answer answer, Wait wait, RequestFraming::BodyCap bodyCap)
    : options_(options), answer_(std::move(answer)), wait_(std::move(wait)), bodyCap_(std::move(bodyCap)),
      budget_(FrontBudget::Limits{options.bufferedBytes, options.bufferedBytes / 4, kSmallRequestBytes,
                                  options.clientBufferedBytes, std::max<size_t>(options.clientConnections, 1),
                                  options.totalConnections > 0 ? options.totalConnections : connectionsWithinDescriptors()}),
      acceptor_(io_), acceptAgain_(io_) {}

Front::~Front() {
    close();
    SSL_CTX_free(ctx_);
}

void Front::listen(X509* cert, EVP_PKEY* key) {
    ctx_ = SSL_CTX_new(TLS_server_method());
    if (!ctx_ || SSL_CTX_use_certificate(ctx_, cert) != 1 || SSL_CTX_use_PrivateKey(ctx_, key) != 1 ||
        SSL_CTX_check_private_key(ctx_) != 1) {
        ERR_clear_error();
        throw std::runtime_error("local service: TLS set-up failed");
    }
    offerOnlyForwardSecretSuites(ctx_);
    // An idle connection gives its read and write buffers back; the cache of sessions to resume
    // stays small whatever the number of clients.
    SSL_CTX_set_mode(ctx_, SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_sess_set_cache_size(ctx_, 1024);

    const int wanted = options_.port;
    boost::system::error_code ec;
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(std::max(wanted, 0)));
    acceptor_.open(endpoint.protocol(), ec);
    // Without SO_REUSEPORT: a second service must not bind the same port and take half of the
    // connections with another key.
    if (!ec) acceptor_.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        throw std::runtime_error("local service: cannot bind to 127.0.0.1" +
                                 (wanted > 0 ? ":" + std::to_string(wanted) : std::string()));
    }
    port_ = acceptor_.local_endpoint().port();
    pool_ = std::make_unique<BoundedPool>(options_.workerThreads, options_.maxQueuedConnections);
    work_.emplace(io_.get_executor());
    accepting_ = true;
    accept();
    for (int i = 0; i < kIoThreads; ++i)
        threads_.emplace_back([this] {
            ignoreBrokenPipes();
            for (;;) {
                try {
                    io_.run();
                    return;
                } catch (...) {
                    // The handler's connection is gone with it; the others go on, and so does
                    // the accepting if that handler was to set it up again.
                    if (!accepting_.exchange(true)) accept();
                }
            }
        });
}

void Front::accept() noexcept {
    try {
        acceptor_.async_accept(asio::make_strand(io_), [this](const boost::system::error_code& ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor_.is_open()) {
                accepting_ = false;
                return;
            }
            // Out of descriptors, say: try again shortly rather than spin.
            if (ec) return acceptLater();
            // The next connection is awaited first: nothing this one throws stops the accepting.
            accept();
            try {
                admit(std::move(socket));
            } catch (...) {
                // Memory ran short: the newcomer's socket closes with it.
            }
        });
    } catch (...) {
        acceptLater();
    }
}

void Front::acceptLater() noexcept {
    try {
        acceptAgain_.expires_after(std::chrono::milliseconds(50));
        acceptAgain_.async_wait([this](const boost::system::error_code& waited) {
            if (waited) {
                accepting_ = false;
                return;
            }
            accept();
        });
    } catch (...) {
        // The I/O threads set it up again after the next handler that fails.
        accepting_ = false;
    }
}

void Front::admit(tcp::socket socket) {
    boost::system::error_code ec;
    const tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec) return;
    const std::string address = peer.address().to_string();
    // Past its client's share or the total, a newcomer takes an idle connection's place; with
    // none idle it is closed at once, before any handshake work.
    std::vector<uint64_t> evicted;
    std::optional<FrontBudget::Place> place = budget_.admit(address, &evicted);
    for (const uint64_t number : evicted) cut(number);
    if (!place) {
        // Reset rather than closed: no time-wait is kept for a client that asks too often.
        socket.set_option(asio::socket_base::linger(true, 0), ec);
        return;
    }
    socket.native_non_blocking(true, ec);
    if (ec) return;
    socket.set_option(tcp::no_delay(true), ec);
    place->setStage(FrontBudget::Stage::Waiting);
    const uint64_t number = place->number();
    auto connection = std::make_shared<Connection>(*this, std::move(socket), std::move(*place), address);
    if (enter(number, connection.get())) connection->start();
}

bool Front::enter(uint64_t number, Connection* connection) {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    open_.emplace(number, connection);
    return true;
}

void Front::leave(uint64_t number) {
    std::lock_guard lock(mutex_);
    open_.erase(number);
}

void Front::cut(uint64_t number) {
    std::shared_ptr<Connection> connection;
    {
        std::lock_guard lock(mutex_);
        const auto it = open_.find(number);
        if (it == open_.end()) return;
        // Empty when it is going already.
        connection = it->second->weak_from_this().lock();
    }
    if (!connection) return;
    try {
        return connection->evicted();
    } catch (...) {
    }
    // Short of memory: its own reads and writes fail, and end it.
    std::lock_guard lock(mutex_);
    if (open_.count(number)) ::shutdown(connection->socket(), SHUT_RDWR);
}

bool Front::serve(std::shared_ptr<Connection> connection, std::shared_ptr<Request> request, bool norwegian) {
    try {
        return pool_->offer([this, connection, request, norwegian] {
            try {
                Outgoing outgoing = respond(std::move(*request), norwegian);
                connection->answer(std::move(outgoing.bytes), outgoing.cut);
            } catch (...) {
                // What failed outside the route (memory for the answer, say) still gets an answer.
                connection->answer(refusal(500, norwegian), false);
            }
        });
    } catch (...) {
        return false;
    }
}

Front::Outgoing Front::respond(Request request, bool norwegian) const {
    const bool head = request.method == "HEAD";
    Reply reply;
    try {
        reply = answer_(std::move(request));
    } catch (...) {
        reply = statusRefusal(500, norwegian);
    }
    const bool dropped = reply.delaySeconds > 0 && !wait_(reply.delaySeconds);
    if (dropped || reply.closeMidBody) {
        // Announces the whole length, sends at most half of it, then gives up on the connection.
        const size_t length = std::max<size_t>(reply.body.size(), 2);
        const size_t sent = dropped ? 0 : reply.body.size() / 2;
        return {answerHead(reply.status, reply.headers, length) + reply.body.substr(0, sent), true};
    }
    std::string bytes = answerHead(reply.status, reply.headers, reply.body.size());
    if (!head) bytes += reply.body;
    return {std::move(bytes), false};
}

void Front::close() {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        closed_ = stopping_ = true;
        // Every connection ends now, whatever it waits for: its reads and writes fail at once.
        for (const auto& [number, connection] : open_) ::shutdown(connection->socket(), SHUT_RDWR);
    }
    work_.reset();
    io_.stop();
    for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    // The routes still running end (a delayed reply is woken by the service); their answers go
    // nowhere. The connections go with the I/O context's handlers.
    if (pool_) pool_->shutdown();
}

}  // namespace

std::unique_ptr<HttpsServer> HttpsServer::listen(X509* cert, EVP_PKEY* key, const LocalService::Options& options,
                                                 Answer answer, Wait wait, RequestFraming::BodyCap bodyCap) {
    auto front = std::make_unique<Front>(options, std::move(answer), std::move(wait), std::move(bodyCap));
    front->listen(cert, key);
    return front;
}

}  // namespace detail
}  // namespace tovan::service
