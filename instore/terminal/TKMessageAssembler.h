#pragma once
#include <cstdint>
#include <optional>

#include "instore/terminal/TKChunk.h"
#include "instore/terminal/TKMessage.h"

namespace tovan {

// Rebuilds messages from received chunks, in order of arrival. A header chunk with no message
// in progress starts one (type, announced payload length, first payload bytes); a later
// header chunk continues it without its part length byte; data chunks append. The message is
// handed out when the payload holds exactly the announced length.
//
// The terminal is not trusted: a start shorter than its 6 header bytes, an empty continuation,
// data with no message in progress and an announced length above the largest TLV payload
// (2^24 - 1) are dropped; bytes beyond the announced length drop the message. The parts that
// still follow a dropped message would read as starts of new ones, whose made-up lengths could
// swallow the good message after them: after a drop every chunk is skipped until a header
// whose part length byte and size fit the length it announces, as the first header of a
// message always does. Only complete messages ever leave.
class TKMessageAssembler {
public:
    static constexpr uint64_t kMaxPayloadLength = (uint64_t{1} << 24) - 1;

    std::optional<TKMessage> addChunk(const TKChunk& chunk);

    // The payload length announced by the message in progress; 0 when none.
    uint64_t totalLength = 0;
    // The type byte of the message in progress (kept after it completes).
    int64_t messageType = 0;
    // The payload so far; none when no message is in progress.
    std::optional<plat::Bytes> data;

private:
    void handleHeader(const plat::Bytes& chunk);
    void handleData(const plat::Bytes& chunk);
    void append(const uint8_t* begin, const uint8_t* end);
    static uint32_t readLengthFromDataIndex(const plat::Bytes& chunk, size_t index);
    bool hasCompleteMessage() const;
    std::optional<TKMessage> completeMessageOrNil();
    void startOver();
    void drop();
    static bool canStartMessage(const plat::Bytes& chunk, uint64_t announced);

    // A message was dropped: its remaining parts may still come.
    bool skipping_ = false;
};

}  // namespace tovan
