#include "service/RequestFraming.h"

#include <string>

#include <gtest/gtest.h>

namespace tovan::service {
namespace {

using State = RequestFraming::State;

TEST(RequestFramingTest, TheHeadIsReadWithTheSmallBodyItAnnounces) {
    const std::string head = "POST /x HTTP/1.1\r\nHost: a\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        State state;
        size_t needed;
    };
    const std::string plain = head + "Content-Length: 5\r\n\r\n";
    const Case cases[] = {
        {"head still coming", head, State::Incomplete, 0},
        {"no body", head + "\r\n", State::Complete, head.size() + 2},
        {"announced body, not all in", plain + "ab", State::Complete, plain.size() + 5},
        {"name in any case, value with blanks", head + "content-LENGTH:  5 \r\n\r\n", State::Complete,
         head.size() + 23 + 5},
        {"chunked: its worker reads it", head + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n", State::Complete,
         head.size() + 49},
        {"above the lobby's share", head + "Content-Length: 101\r\n\r\n", State::Complete, head.size() + 23},
        {"a length that does not read", head + "Content-Length: 5x\r\n\r\n", State::Complete, head.size() + 22},
        {"a length beyond any size", head + "Content-Length: 99999999999999999999\r\n\r\n", State::Complete,
         head.size() + 40},
        {"no head within the limit", std::string(300, 'a'), State::TooLong, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RequestFraming framing = RequestFraming::of(c.bytes, 256, 100);
        EXPECT_EQ(framing.state, c.state);
        EXPECT_EQ(framing.needed, c.needed);
    }
}

}  // namespace
}  // namespace tovan::service
