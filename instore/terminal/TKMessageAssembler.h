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
// (2^24 - 1) are dropped; bytes beyond the announced length drop the message and the next
// header chunk starts afresh. Only complete messages ever leave.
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
};

}  // namespace tovan
