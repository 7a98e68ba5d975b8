/*
 * Runs a table of raw HTTP requests through RequestFraming and checks the state it reports and the
 * byte count from needed(). Each case goes to one instance as a single buffer, then to a fresh one
 * as ever longer prefixes, since the verdict must not depend on how the bytes arrive.
 */
#include "service/RequestFraming.h"

#include <string>

#include <gtest/gtest.h>

namespace tovan::service {
namespace {

using State = RequestFraming::State;

// Each case is judged on all its bytes at once and as they would trickle in, a byte at a time:
// both come to the same.
TEST(RequestFramingTest, TheWholeRequestIsReadHeadAndBodyUpToTheCap) {
    // Left without its closing blank line, so that each case can add its own headers and end the
    // head itself.
    const std::string head = "POST /x HTTP/1.1\r\nHost: a\r\n";
    const std::string chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        State state;
        size_t needed;
    };
    // The head ends at byte 48 (27 + 21), so with its 5 body bytes the request needs 53, however
    // many have arrived.
    const std::string plain = head + "Content-Length: 5\r\n\r\n";
    // A Content-Length that reads gives head plus body, even above the cap; an incomplete or
    // unreadable chunked body gives the head alone. Chunk sizes are hexadecimal and add up: 40 and
    // 41 are 64 + 65 = 129, past the cap of 100 though neither is alone.
    const Case cases[] = {
        {"head still coming", head, State::Incomplete, 0},
        {"no body", head + "\r\n", State::Complete, head.size() + 2},
        {"announced body, not all in", plain + "ab", State::Incomplete, plain.size() + 5},
        {"announced body in, and bytes past it", plain + "abcdefg", State::Complete, plain.size() + 5},
        {"name in any case, value with blanks", head + "content-LENGTH:  5 \r\n\r\nabcde", State::Complete,
         head.size() + 23 + 5},
        {"at the cap", head + "Content-Length: 100\r\n\r\n" + std::string(100, 'a'), State::Complete,
         head.size() + 23 + 100},
        {"above the cap", head + "Content-Length: 101\r\n\r\n", State::BodyTooLarge, head.size() + 23 + 101},
        {"a length that does not read", head + "Content-Length: 5x\r\n\r\nabcde", State::Unreadable, head.size() + 22},
        {"a length beyond any size", head + "Content-Length: 99999999999999999999\r\n\r\n", State::Unreadable,
         head.size() + 40},
        {"chunked, in", chunked + "3;x=y\r\nabc\r\nA\r\n0123456789\r\n0\r\n\r\n", State::Complete, chunked.size() + 32},
        {"chunked, with a trailer", chunked + "2\r\nab\r\n0\r\nT: 1\r\n\r\n", State::Complete, chunked.size() + 18},
        {"chunked, last chunk still coming", chunked + "2\r\nab\r\n0\r\n", State::Incomplete, chunked.size()},
        {"chunked, data still coming", chunked + "a\r\nab", State::Incomplete, chunked.size()},
        {"chunked, above the cap", chunked + "40\r\n" + std::string(64, 'a') + "\r\n41\r\n", State::BodyTooLarge, 0},
        {"chunked, a size that does not read", chunked + "zz\r\n", State::Unreadable, chunked.size()},
        {"chunked, data longer than its size", chunked + "2\r\nabc\r\n", State::Unreadable, chunked.size()},
        {"another transfer coding", head + "Transfer-Encoding: gzip\r\n\r\n", State::Unreadable, head.size() + 27},
        {"no head within the limit", std::string(300, 'a'), State::HeadTooLong, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Limits of 256 bytes for the head and 100 for the body; the table's sizes depend on both.
        RequestFraming whole(256, 100);
        EXPECT_EQ(whole.judge(c.bytes), c.state);
        EXPECT_EQ(whole.needed(), c.needed);
        RequestFraming trickled(256, 100);
        State state = State::Incomplete;
        // Each call gets all the bytes so far, not just the new one, and the first settled state
        // ends the loop: "abcdefg" after a length of 5 is Complete at "abcde".
        for (size_t n = 1; n <= c.bytes.size() && state == State::Incomplete; ++n)
            state = trickled.judge(std::string_view(c.bytes).substr(0, n));
        EXPECT_EQ(state, c.state);
        if (state != State::Incomplete) {
            EXPECT_EQ(trickled.needed(), c.needed);
        }
    }
}

}  // namespace
}  // namespace tovan::service
