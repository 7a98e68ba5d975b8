// The one reader of a request's bytes, on Boost.Beast's parser. Beast's headers cost every file
// that includes them a good part of its build: only this file and the HTTPS front include them.
#include "service/front/RequestFraming.h"

#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/Types.h"
#include "platform/net/Url.h"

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
    // A chunk's data ends at its size with a line end: anything else there is refused as it
    // comes, not once a line or the line's cap is in.
    if (start > 0 && !rest.empty() && (rest[0] != '\r' || (rest.size() > 1 && rest[1] != '\n'))) {
        refuse(400);
        return 0;
    }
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
    // The parser keeps the trailer's fields with the head's, and the route is handed them: they
    // are held as the head's are.
    fields_ += trailerFields;
    headBytes_ += end + 4 - lineEnd;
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

}  // namespace tovan::service
