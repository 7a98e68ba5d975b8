#include "service/front/RequestFraming.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "service/front/FrontBudget.h"

namespace tovan::service {
namespace {

using FramingState = RequestFraming::State;

struct Framed {
    FramingState state;
    int refusal;
    Request request;
};

// The bytes fed in pieces of `piece` bytes (0: all at once), with a 256-byte head and a 100-byte
// body at most.
Framed frameInPieces(const std::string& bytes, size_t piece) {
    RequestFraming framing(256, 100);
    FramingState state = FramingState::Incomplete;
    if (piece == 0) state = framing.feed(bytes);
    for (size_t at = 0; piece > 0 && at < bytes.size(); at += piece) {
        state = framing.feed(std::string_view(bytes).substr(at, piece));
        if (state != FramingState::Incomplete) {
            // Bytes after a final state are not read.
            EXPECT_EQ(framing.feed("garbage\r\n"), state);
            break;
        }
    }
    Framed framed{state, framing.refusal(), {}};
    if (state == FramingState::Complete) framed.request = framing.take();
    return framed;
}

constexpr size_t kPieceSizes[] = {0, 1, 2, 7, 64};

TEST(RequestFramingTest, ARequestReadsTheSameInAnyPieces) {
    const std::string base = "/" + std::string(kP2PBasePath);
    struct Case {
        const char* name;
        std::string bytes;
        std::string method, path, query, body;
    };
    const Case cases[] = {
        {"a body announced by its length, bytes past it left unread",
         "POST " + base + "v1/x?a=1&b HTTP/1.1\r\nHost: a\r\nContent-Length: 5\r\n\r\nabcdeXYZ", "POST", "v1/x", "a=1&b",
         "abcde"},
        {"no body", "GET " + base + "v1/y HTTP/1.1\r\nHost: a\r\n\r\n", "GET", "v1/y", "", ""},
        {"the same length twice", "POST " + base + "v1/x HTTP/1.1\r\nContent-Length: 3\r\ncontent-length: 3\r\n\r\nabc",
         "POST", "v1/x", "", "abc"},
        {"chunked, with extensions and a trailer",
         "POST " + base + "v1/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\nT: 1\r\n\r\n",
         "POST", "v1/x", "", "abc0123456789"},
        {"a DELETE keeps its chunked body",
         "DELETE " + base + "v1/z HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", "DELETE", "v1/z", "",
         "{}"},
        {"a percent-encoded path, decoded", "GET " + base + "v1/%61b%zz HTTP/1.1\r\n\r\n", "GET", "v1/ab%zz", "", ""},
        {"a body at the cap", "PUT " + base + "v1/x HTTP/1.1\r\nContent-Length: 100\r\n\r\n" + std::string(100, 'a'), "PUT",
         "v1/x", "", std::string(100, 'a')},
        {"an empty chunked body", "POST " + base + "v1/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "POST",
         "v1/x", "", ""},
        {"a chunk line at its cap",
         "POST " + base + "v1/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1;x=" +
             std::string(RequestFraming::kMaxChunkLineBytes - 4, 'y') + "\r\na\r\n0\r\n\r\n",
         "POST", "v1/x", "", "a"},
        {"a coding list with an empty element",
         "POST " + base + "v1/x HTTP/1.1\r\nTransfer-Encoding: , chunked\r\n\r\n1\r\na\r\n0\r\n\r\n", "POST", "v1/x",
         "", "a"},
    };
    for (const auto& c : cases) {
        for (size_t piece : kPieceSizes) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const Framed framed = frameInPieces(c.bytes, piece);
            ASSERT_EQ(framed.state, FramingState::Complete);
            EXPECT_EQ(framed.request.method, c.method);
            EXPECT_EQ(framed.request.basePath, kP2PBasePath);
            EXPECT_EQ(framed.request.path, c.path);
            EXPECT_EQ(framed.request.query, c.query);
            EXPECT_EQ(framed.request.body, c.body);
        }
    }
}

// What HTTP/1.1 framing refuses, refused whatever the pieces: a body read one way here and
// another way by someone else is no body to act on.
TEST(RequestFramingTest, FramingThatDoesNotReadIsRefused) {
    const std::string head = "POST /x HTTP/1.1\r\nHost: a\r\n";
    const std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        int refusal;
    };
    const Case cases[] = {
        {"a length that does not read", head + "Content-Length: abc\r\n\r\nabc", 400},
        {"a length beyond any size", head + "Content-Length: 99999999999999999999999\r\n\r\n", 400},
        {"two lengths that differ", head + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nabc", 400},
        {"a list of lengths that differ", head + "Content-Length: 2, 3\r\n\r\nabc", 400},
        {"a transfer coding not known", head + "Transfer-Encoding: gzip\r\n\r\nabc", 400},
        {"another coding before chunked", head + "Transfer-Encoding: gzip, chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", 400},
        {"chunked twice", head + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"chunked with a length", head + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", 400},
        {"a length with chunked", head + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
        {"a transfer coding on HTTP/1.0", "POST /x HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
        {"a chunk size that does not read", chunked + "zz\r\nab\r\n", 400},
        {"chunk data longer than its size", chunked + "2\r\nabc\r\n0\r\n\r\n", 400},
        // Refused as they come, with no line end or line cap to wait for.
        {"chunk data followed by other bytes", chunked + "3\r\nabcX", 400},
        {"chunk data followed by a lone CR", chunked + "3\r\nabc\rX", 400},
        {"a request line that does not read", "NOT HTTP AT ALL\r\n\r\n", 400},
        {"a head above its cap", head + "X-Pad: " + std::string(300, 'p') + "\r\n\r\n", 431},
        {"no head end within the cap", std::string(300, 'a'), 431},
        {"an announced body above the cap", head + "Content-Length: 101\r\n\r\n", 413},
        {"chunks above the cap", chunked + "40\r\n" + std::string(64, 'a') + "\r\n40\r\n" + std::string(64, 'a') + "\r\n", 413},
        {"a transfer coding field that is empty", head + "Transfer-Encoding:\r\nContent-Length: 3\r\n\r\nabc", 400},
        {"a transfer coding field of commas", head + "Transfer-Encoding: ,\r\nContent-Length: 3\r\n\r\nabc", 400},
        {"a transfer coding field that is empty, alone", head + "Transfer-Encoding: \r\n\r\n", 400},
        {"a chunk line above its cap",
         chunked + "1;x=" + std::string(RequestFraming::kMaxChunkLineBytes - 3, 'y') + "\r\na\r\n0\r\n\r\n", 400},
        {"a chunk line that never ends", chunked + "1;x=" + std::string(3000, 'y'), 400},
        {"a trailer section above its cap", chunked + "0\r\nT: " + std::string(RequestFraming::kMaxTrailerBytes, 't') + "\r\n\r\n",
         431},
        {"a trailer section that never ends", chunked + "1\r\na\r\n0\r\nT: " + std::string(6000, 't'), 431},
        {"a trailer section of many one-byte fields", chunked + "0\r\n" + [] {
             std::string fields;
             for (size_t i = 0; i <= RequestFraming::kMaxFields; ++i) fields += "a:\r\n";
             return fields;
         }() + "\r\n", 431},
    };
    for (const auto& c : cases) {
        for (size_t piece : kPieceSizes) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const Framed framed = frameInPieces(c.bytes, piece);
            EXPECT_EQ(framed.state, FramingState::Refused);
            EXPECT_EQ(framed.refusal, c.refusal);
        }
    }
}

// A head that announces a large body holds only what came; the client that waits for a go-ahead
// is told it is awaited.
TEST(RequestFramingTest, WhatARequestHoldsGrowsWithItsBytesNotItsAnnouncedLength) {
    RequestFraming framing(LocalService::kMaxHeadBytes, LocalService::kMaxBodyBytes);
    const std::string head = "POST /x HTTP/1.1\r\nContent-Length: 8000000\r\nExpect: 100-continue\r\n\r\n";
    EXPECT_EQ(framing.feed(head), FramingState::Incomplete);
    EXPECT_TRUE(framing.headIn());
    EXPECT_TRUE(framing.awaitsContinue());
    EXPECT_EQ(framing.header("content-length"), "8000000");
    EXPECT_LT(framing.heldBytes(), size_t{4096});
    EXPECT_EQ(framing.feed(std::string(100000, 'b')), FramingState::Incomplete);
    EXPECT_LT(framing.heldBytes(), size_t{300000});

    // A trailer's fields are handed to the route with the head's, and held as they are.
    RequestFraming chunked(LocalService::kMaxHeadBytes, LocalService::kMaxBodyBytes);
    ASSERT_EQ(chunked.feed("POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n"), FramingState::Incomplete);
    const size_t before = chunked.heldBytes();
    std::string trailer;
    for (int i = 0; i < 40; ++i) trailer += "T" + std::to_string(i) + ": " + std::string(50, 't') + "\r\n";
    ASSERT_EQ(chunked.feed("0\r\n" + trailer + "\r\n"), FramingState::Complete);
    EXPECT_GE(chunked.heldBytes(), before + trailer.size() + 40 * RequestFraming::kFieldBytes);
    EXPECT_EQ(chunked.take().header("T39"), std::string(50, 't'));
}

// The parser is handed a part only whole: wherever the reads end, even just after a last chunk's
// line with one byte of the empty line to come, the request reads as it does at once.
TEST(RequestFramingTest, ReadsThatEndInsideAChunksLineOrTrailerReadTheSame) {
    const std::string head = "POST /" + std::string(kP2PBasePath) + "v1/x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        std::vector<std::string> reads;
        std::string body;
    };
    const Case cases[] = {
        {"the last chunk first, its empty line in two", {head + "0\r\n", "\r", "\n"}, ""},
        {"the last chunk's line alone", {head, "0\r\n", "\r", "\n"}, ""},
        {"after a chunk", {head + "3\r\nabc\r\n0\r\n", "\r", "\n"}, "abc"},
        {"with a trailer", {head + "0\r\n", "T: 1\r\n", "\r", "\n"}, ""},
        {"a line end cut", {head + "3\r", "\nab", "c\r", "\n0\r", "\n\r", "\n"}, "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RequestFraming framing(LocalService::kMaxHeadBytes, LocalService::kMaxBodyBytes);
        std::string whole;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            whole += c.reads[i];
            const FramingState expected = i + 1 < c.reads.size() ? FramingState::Incomplete : FramingState::Complete;
            ASSERT_EQ(framing.feed(c.reads[i]), expected) << "read " << i;
        }
        EXPECT_EQ(framing.take().body, c.body);
        RequestFraming atOnce(LocalService::kMaxHeadBytes, LocalService::kMaxBodyBytes);
        ASSERT_EQ(atOnce.feed(whole), FramingState::Complete);
        EXPECT_EQ(atOnce.take().body, c.body);
    }
}

// A head is bounded in bytes from its first byte to its empty line, and in fields, whatever the
// reads: the same head in reads of 16 KB, of one byte or at once gets the same answer.
TEST(RequestFramingTest, AHeadIsBoundedInBytesAndFieldsWhateverTheReads) {
    const std::string start = "GET /" + std::string(kP2PBasePath) + "v1/x HTTP/1.1\r\nHost: a\r\n";
    // A head of exactly `bytes`, its padding in one field.
    auto headOf = [&](size_t bytes) { return start + "X-Pad: " + std::string(bytes - start.size() - 11, 'p') + "\r\n\r\n"; };
    auto fieldsOf = [&](size_t count) {
        std::string head = start;
        for (size_t i = 1; i < count; ++i) head += "a:\r\n";
        return head + "\r\n";
    };
    struct Case {
        const char* name;
        std::string bytes;
        int refusal;  // 0: served
    };
    const Case cases[] = {
        {"a head at the cap", headOf(LocalService::kMaxHeadBytes), 0},
        {"a head a byte above the cap", headOf(LocalService::kMaxHeadBytes + 1), 431},
        {"a head of 66 KB", headOf(66 * 1024), 431},
        {"fields at their cap", fieldsOf(RequestFraming::kMaxFields), 0},
        {"a head of many one-byte fields", fieldsOf(RequestFraming::kMaxFields + 1), 431},
        {"a head of thousands of one-byte fields", fieldsOf(4000), 431},
    };
    for (const auto& c : cases) {
        for (size_t piece : {size_t{0}, size_t{1}, size_t{3}, size_t{16 * 1024}}) {
            SCOPED_TRACE(std::string(c.name) + ", reads of " + std::to_string(piece));
            RequestFraming framing(LocalService::kMaxHeadBytes, LocalService::kMaxBodyBytes);
            FramingState state = piece == 0 ? framing.feed(c.bytes) : FramingState::Incomplete;
            size_t most = framing.heldBytes();
            for (size_t at = 0; piece > 0 && at < c.bytes.size() && state == FramingState::Incomplete; at += piece) {
                state = framing.feed(std::string_view(c.bytes).substr(at, piece));
                most = std::max(most, framing.heldBytes());
            }
            EXPECT_EQ(state, c.refusal ? FramingState::Refused : FramingState::Complete);
            EXPECT_EQ(framing.refusal(), c.refusal);
            // What the head holds stays near its cap, its fields counted at what they cost.
            if (piece > 0) {
                EXPECT_LE(most, 2 * LocalService::kMaxHeadBytes + piece + RequestFraming::kMaxFields * RequestFraming::kFieldBytes);
            }
        }
    }
}

// Once the head names its route, the body is held to what the route takes: announced above it,
// refused at once; sent in chunks, refused as the chunks pass it, holding no more than it came
// with.
TEST(RequestFramingTest, ABodyIsHeldToWhatItsRouteTakes) {
    const RequestFraming::BodyCap cap = [](const std::string& basePath, const std::string& path) {
        return basePath == kP2PBasePath && path == "small" ? size_t{64} : LocalService::kMaxBodyBytes;
    };
    const std::string small = "POST /" + std::string(kP2PBasePath) + "small HTTP/1.1\r\n";
    // Eight megabytes of tiny values, as a body of a route that takes none.
    std::string zeros;
    for (int i = 0; i < 32 * 1024; ++i) zeros += "0,";
    std::string tiny = "{\"a\":[";
    while (tiny.size() < 8 * 1000 * 1000) tiny += zeros;
    tiny += "0]}";
    {
        RequestFraming framing(LocalService::kMaxHeadBytes, LocalService::kMaxBodyBytes, cap);
        EXPECT_EQ(framing.feed(small + "Content-Length: " + std::to_string(tiny.size()) + "\r\n\r\n" + tiny.substr(0, 16384)),
                  FramingState::Refused);
        EXPECT_EQ(framing.refusal(), 413);
    }
    {
        RequestFraming framing(LocalService::kMaxHeadBytes, LocalService::kMaxBodyBytes, cap);
        EXPECT_EQ(framing.feed(small + "Transfer-Encoding: chunked\r\n\r\n"), FramingState::Incomplete);
        EXPECT_EQ(framing.bodyLimit(), 64u);
        FramingState state = FramingState::Incomplete;
        size_t sent = 0, most = 0;
        for (; sent < tiny.size() && state == FramingState::Incomplete; sent += 16) {
            state = framing.feed("10\r\n" + tiny.substr(sent, 16) + "\r\n");
            most = std::max(most, framing.heldBytes());
        }
        EXPECT_EQ(state, FramingState::Refused);
        EXPECT_EQ(framing.refusal(), 413);
        EXPECT_LE(sent, 80u) << "refused as the chunks pass the route's cap";
        EXPECT_LT(most, size_t{1024});
    }
    {
        RequestFraming framing(LocalService::kMaxHeadBytes, LocalService::kMaxBodyBytes, cap);
        EXPECT_EQ(framing.feed("POST /" + std::string(kP2PBasePath) + "large HTTP/1.1\r\nContent-Length: 100\r\n\r\n"),
                  FramingState::Incomplete);
        EXPECT_EQ(framing.bodyLimit(), LocalService::kMaxBodyBytes);
        EXPECT_EQ(framing.feed(std::string(100, ' ')), FramingState::Complete);
    }
}

using detail::FrontBudget;

// A client's connections and bytes are bounded; partial requests leave the kept part to small
// requests that are wholly in; what a connection held is given back when it goes.
TEST(FrontBudgetTest, EachClientHasItsShareAndThePartKeptServesOnlySmallRequestsWhollyIn) {
    FrontBudget budget({1000, 250, 300, 600, 2});
    auto a1 = budget.admit("a");
    auto a2 = budget.admit("a");
    ASSERT_TRUE(a1 && a2 && a1->openTls() && a2->openTls());
    {
        auto third = budget.admit("a");
        ASSERT_TRUE(third) << "a third connection of one client waits beside its share";
        EXPECT_FALSE(third->openTls()) << "and is refused at its first byte";
    }

    EXPECT_TRUE(a1->hold(500, false));
    EXPECT_FALSE(a2->hold(101, false)) << "past the client's bytes";
    EXPECT_TRUE(a2->hold(100, false));
    EXPECT_EQ(budget.used(), 600u);

    auto b = budget.admit("b");
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->hold(151, false)) << "a partial request past the part not kept";
    EXPECT_TRUE(b->hold(150, false));
    auto c = budget.admit("c");
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->hold(1, false)) << "the kept part is not for partial requests";
    EXPECT_FALSE(c->hold(301, true)) << "nor for large ones";
    EXPECT_TRUE(c->hold(250, true)) << "a small request wholly in";
    EXPECT_EQ(budget.used(), 1000u);

    a1.reset();
    EXPECT_EQ(budget.used(), 500u);
    EXPECT_TRUE(budget.admit("a")) << "its connection given back";
    EXPECT_TRUE(c->hold(0, false));
    EXPECT_EQ(budget.used(), 250u);
    b.reset();
    a2.reset();
    c.reset();
    EXPECT_EQ(budget.used(), 0u);
    EXPECT_EQ(budget.clientsHeld(), 0u);
}

// A request's last bytes rank it above every body still coming: where the budget has no room, a
// body that delivered more for its place gives its bytes to them all the same, which the same
// bytes not last would not take.
TEST(FrontBudgetTest, ARequestsLastBytesTakeTheBytesOfABodyStillComing) {
    using Progress = FrontBudget::Progress;
    const auto at = [](double seconds) {
        return FrontBudget::Clock::time_point{} +
               std::chrono::duration_cast<FrontBudget::Clock::duration>(std::chrono::duration<double>(seconds));
    };
    for (const bool whollyIn : {false, true}) {
        SCOPED_TRACE(whollyIn);
        FrontBudget budget({1000, 0, 0, 1000, 4});
        auto old = budget.admit("a", nullptr, at(0));
        ASSERT_TRUE(old && old->reach(Progress::Body, at(0)) && old->hold(100, false, nullptr, at(0)));
        auto fresh = budget.admit("b", nullptr, at(5));
        ASSERT_TRUE(fresh && fresh->reach(Progress::Body, at(5)));
        fresh->took(900, at(5));
        ASSERT_TRUE(fresh->hold(850, false, nullptr, at(5)));
        std::vector<uint64_t> evicted;
        EXPECT_EQ(old->hold(300, whollyIn, &evicted, at(5.5)), whollyIn);
        EXPECT_EQ(evicted, whollyIn ? std::vector<uint64_t>{fresh->number()} : std::vector<uint64_t>{});
        EXPECT_EQ(budget.used(), whollyIn ? 300u : 950u);
    }
}

}  // namespace
}  // namespace tovan::service
