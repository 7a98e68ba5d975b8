/*
 * Checks how a message is cut into chunks of at most 20 bytes and put together again. The first
 * chunk of a message holds a count byte, a type byte, a four-byte big-endian length and then
 * payload. The count byte covers what follows it in its part, at most 255 bytes, and a longer
 * message continues in a new part with a count byte of its own. Most cases send the chunker's
 * output straight into an assembler; others hand-build chunks to fix the exact bytes or to break
 * the rules. An assembler is reused across messages, so what it holds after each one matters as
 * much as the result.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "instore/terminal/TKMessageAssembler.h"
#include "instore/terminal/TKMessageChunker.h"

namespace tovan {
namespace {

// Multiplying by an odd number makes the byte values repeat only after 256 positions, so a lost,
// doubled or shifted chunk shows up in the comparison. A byte depends on its position alone, so
// payloads of different sizes share their beginnings.
plat::Bytes framingPayload(size_t size) {
    plat::Bytes payload(size);
    for (size_t i = 0; i < size; ++i) payload[i] = static_cast<uint8_t>(i * 7 + 3);
    return payload;
}

// Goes on through all chunks even after a message has come out, to catch a second one. The result
// stays empty if none completes, and completedAt may be null when the position is of no interest.
std::optional<TKMessage> feed(TKMessageAssembler& assembler, const std::vector<TKChunk>& chunks, size_t* completedAt) {
    std::optional<TKMessage> result;
    for (size_t i = 0; i < chunks.size(); ++i) {
        auto message = assembler.addChunk(chunks[i]);
        if (message) {
            EXPECT_FALSE(result) << "a second message from one stream";
            result = std::move(message);
            if (completedAt) *completedAt = i;
        }
    }
    return result;
}

// Chunk layouts of the payload sizes at the edges of a chunk and of a part, and the
// assembler completing each on its last chunk.
TEST(TKFramingTest, ChunkLayoutsAndReassemblyAtTheEdges) {
    struct Case {
        size_t payload;
        std::vector<std::pair<int64_t, size_t>> chunks;  // type and size of each chunk
    };
    // A full part is 256 bytes: the count byte, five bytes of type and length, and 250 of payload.
    // That makes twelve chunks of 20 and a last one of 16.
    std::vector<std::pair<int64_t, size_t>> fullPart(13, {TKChunk::kData, 20});
    fullPart.front().first = TKChunk::kHeader;
    fullPart.back().second = 16;
    auto twoParts = fullPart;
    // The 251st payload byte needs a new part, made of its count byte and that single byte.
    twoParts.push_back({TKChunk::kHeader, 2});
    auto threeHundred = fullPart;
    // 50 bytes are left after the first part; with their count byte that is 51, sent as 20, 20 and
    // 11.
    threeHundred.insert(threeHundred.end(), {{TKChunk::kHeader, 20}, {TKChunk::kData, 20}, {TKChunk::kData, 11}});
    const Case cases[] = {
        {0, {{TKChunk::kHeader, 6}}},
        {14, {{TKChunk::kHeader, 20}}},
        {15, {{TKChunk::kHeader, 20}, {TKChunk::kData, 1}}},
        {30, {{TKChunk::kHeader, 20}, {TKChunk::kData, 16}}},
        {250, fullPart},
        {251, twoParts},
        {300, threeHundred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const plat::Bytes payload = framingPayload(c.payload);
        const auto chunks = TKMessageChunker().chunkMessage(TKMessage(0, payload));
        // Fatal, because the loop below indexes both lists by the same position.
        ASSERT_EQ(chunks.size(), c.chunks.size());
        for (size_t i = 0; i < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].type, c.chunks[i].first) << i;
            EXPECT_EQ(chunks[i].data.size(), c.chunks[i].second) << i;
        }
        TKMessageAssembler assembler;
        size_t at = 0;
        const auto message = feed(assembler, chunks, &at);
        ASSERT_TRUE(message);
        // Completion must come with the last chunk and not before it, or trailing bytes would be
        // taken for something else.
        EXPECT_EQ(at, chunks.size() - 1);
        EXPECT_EQ(message->payload, payload);
        EXPECT_EQ(message->type, 0);
        // The assembler is back in its idle state, ready to read the next header chunk as a new
        // message.
        EXPECT_FALSE(assembler.data);
        EXPECT_EQ(assembler.totalLength, 0u);
    }
}

TEST(TKFramingTest, HeaderBytesOfTheWorkedExamples) {
    const plat::Bytes payload = framingPayload(300);
    const auto chunks = TKMessageChunker().chunkMessage(TKMessage(0, payload));
    // 0xFF is the full count of 255 (type, length and 250 payload bytes), then comes type 0, then
    // 0x012C, which is 300.
    const plat::Bytes first{0xFF, 0x00, 0x00, 0x00, 0x01, 0x2C};
    EXPECT_TRUE(std::equal(first.begin(), first.end(), chunks[0].data.begin()));
    EXPECT_EQ(chunks[0].data[6], payload[0]);
    EXPECT_EQ(chunks[13].data[0], 0x32);  // the second part's 50 bytes
    EXPECT_EQ(chunks[13].data[1], payload[250]);
    // The second part occupies chunks 13 to 15, so the last payload byte ends chunk 15.
    EXPECT_EQ(chunks[15].data.back(), payload[299]);

    const auto empty = TKMessageChunker().chunkMessage(TKMessage(0x1A7, {}));
    EXPECT_EQ(empty[0].data, (plat::Bytes{0x05, 0xA7, 0, 0, 0, 0}));  // only the type's low byte travels
    const auto last = TKMessageChunker().chunkMessage(TKMessage(0, framingPayload(251)));
    EXPECT_EQ(last.back().data, (plat::Bytes{0x01, framingPayload(251)[250]}));

    TKMessageAssembler assembler;
    const auto message = assembler.addChunk(TKChunk(TKChunk::kHeader, {0x05, 0xFE, 0, 0, 0, 0}));
    ASSERT_TRUE(message);
    // The type byte is read as unsigned: 0xFE comes back as 254, not as a negative number.
    EXPECT_EQ(message->type, 0xFE);
    EXPECT_TRUE(message->payload.empty());

    // Empty input gives no pieces at all, not one empty piece. 41 bytes split into 20, 20 and 1.
    EXPECT_TRUE(TKMessageChunker::splitSize({}, 20).empty());
    EXPECT_EQ(TKMessageChunker::splitSize(framingPayload(41), 20).back().size(), 1u);
}

TEST(TKFramingTest, TwoMessagesInARowOnOneAssembler) {
    TKMessageAssembler assembler;
    // Header chunks both start a message and continue one. The second message's first chunk is
    // read as a start because the first message is already complete; its own later header chunk,
    // carrying the last 10 of 260 bytes, must be read as a continuation.
    auto stream = TKMessageChunker().chunkMessage(TKMessage(0, framingPayload(30)));
    const auto second = TKMessageChunker().chunkMessage(TKMessage(3, framingPayload(260)));
    stream.insert(stream.end(), second.begin(), second.end());
    std::vector<TKMessage> out;
    for (const auto& chunk : stream)
        if (auto message = assembler.addChunk(chunk)) out.push_back(*message);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].payload, framingPayload(30));
    EXPECT_EQ(out[1].payload, framingPayload(260));
    EXPECT_EQ(out[1].type, 3);
}

// Streams a terminal nobody vouches for may send: each is dropped without reading past a
// chunk, and a well-formed message afterwards still comes through whole.
TEST(TKFramingTest, HostileChunkStreamsGiveNoMessageAndLeaveTheAssemblerUsable) {
    const TKChunk header = TKChunk(TKChunk::kHeader, {});
    struct Case {
        const char* name;
        std::vector<TKChunk> chunks;
    };
    // Lengths are judged by the announced total. In the overflow cases, 1 + 3 bytes arrive for an
    // announced 2, and 1 + 0 + 3 for an announced 3.
    const Case cases[] = {
        {"start header shorter than 6 bytes", {TKChunk(TKChunk::kHeader, {0x05, 0x00, 0x00})}},
        {"announced length of 4 GiB - 1", {TKChunk(TKChunk::kHeader, {0x13, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2})}},
        {"announced length just above 2^24 - 1", {TKChunk(TKChunk::kHeader, {0x13, 0, 0x01, 0x00, 0x00, 0x00})}},
        {"data chunk without a message", {TKChunk(TKChunk::kData, {1, 2, 3})}},
        {"more bytes than announced",
         {TKChunk(TKChunk::kHeader, {0x13, 0, 0, 0, 0, 2, 1}), TKChunk(TKChunk::kData, {2, 3, 4})}},
        {"empty continuation header then overflow",
         {TKChunk(TKChunk::kHeader, {0x13, 0, 0, 0, 0, 3, 1}), header, TKChunk(TKChunk::kHeader, {0x09, 2, 3, 4})}},
        // The next part of a dropped message, whose bytes would announce a message of 47 bytes:
        // read as a start it would swallow the good message behind it.
        {"a dropped message's next part",
         {TKChunk(TKChunk::kHeader, {0x13, 0, 0, 0, 0, 2, 1}), TKChunk(TKChunk::kData, {2, 3, 4}),
          TKChunk(TKChunk::kHeader, {0x07, 0, 0, 0, 0, 0x2F, 0xAA, 0xBB})}},
        {"a refused length's next part",
         {TKChunk(TKChunk::kHeader, {0xFF, 0, 0x01, 0x00, 0x00, 0x00, 1, 2}),
          TKChunk(TKChunk::kHeader, {0x07, 0, 0, 0, 0, 0x2F, 0xAA, 0xBB})}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKMessageAssembler assembler;
        for (const auto& chunk : c.chunks) EXPECT_FALSE(assembler.addChunk(chunk));
        EXPECT_FALSE(assembler.data) << "nothing left in progress";
        // 40 bytes travel as chunks of 20, 20 and 6, so both header and data chunks must be
        // accepted again after the bad stream.
        const auto message = feed(assembler, TKMessageChunker().chunkMessage(TKMessage(0, framingPayload(40))), nullptr);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->payload, framingPayload(40));
    }

    // An empty continuation header is skipped; the message goes on with its next chunk.
    TKMessageAssembler assembler;
    // The count byte says 19 although six bytes follow it. The message still completes, since the
    // announced length of 3 decides the end.
    EXPECT_FALSE(assembler.addChunk(TKChunk(TKChunk::kHeader, {0x13, 0, 0, 0, 0, 3, 1})));
    EXPECT_FALSE(assembler.addChunk(header));
    const auto resumed = assembler.addChunk(TKChunk(TKChunk::kData, {2, 3}));
    ASSERT_TRUE(resumed);
    EXPECT_EQ(resumed->payload, (plat::Bytes{1, 2, 3}));

    // The largest length a TLV payload can have is still accepted and reserved once.
    TKMessageAssembler large;
    // 0x00FFFFFF is 2^24 - 1, one below the refused length in the table. No payload has come yet,
    // so the message stays in progress.
    EXPECT_FALSE(large.addChunk(TKChunk(TKChunk::kHeader, {0x13, 0, 0x00, 0xFF, 0xFF, 0xFF})));
    ASSERT_TRUE(large.data);
    EXPECT_EQ(large.totalLength, TKMessageAssembler::kMaxPayloadLength);
}

}  // namespace
}  // namespace tovan
