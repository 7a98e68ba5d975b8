/*
 * Routes each chunk to the header or the data handler, then checks for completion, so one call
 * yields at most one message. Whether data holds a value decides how a header chunk is read: as a
 * start or as a continuation. Every payload byte goes through append, which keeps data no longer
 * than totalLength.
 */
#include "instore/terminal/TKMessageAssembler.h"

#include <algorithm>

namespace tovan {

namespace {
constexpr size_t kStartHeaderSize = 6;  // part length, type, 4 length bytes
constexpr uint64_t kMessageHeaderSize = 5;  // type, 4 length bytes
constexpr uint64_t kLargestPart = 255;
constexpr uint64_t kLargestChunk = 20;
}  // namespace

std::optional<TKMessage> TKMessageAssembler::addChunk(const TKChunk& chunk) {
    if (chunk.type == TKChunk::kHeader) handleHeader(chunk.data);
    else handleData(chunk.data);
    return completeMessageOrNil();
}

void TKMessageAssembler::handleHeader(const plat::Bytes& chunk) {
    if (data) {
        // There is no part length byte to step over, and begin would lie past end.
        if (chunk.empty()) return;
        append(chunk.data() + 1, chunk.data() + chunk.size());
        return;
    }
    if (chunk.size() < kStartHeaderSize) return;
    const uint64_t announced = readLengthFromDataIndex(chunk, 2);
    if (skipping_) {
        if (!canStartMessage(chunk, announced)) return;
        skipping_ = false;
    }
    if (announced > kMaxPayloadLength) {
        // Its further parts are on their way.
        skipping_ = true;
        return;
    }
    messageType = chunk[1];
    totalLength = announced;
    data.emplace();
    // The limit check above keeps a made-up length from reserving 16 MiB or more.
    data->reserve(announced);
    append(chunk.data() + kStartHeaderSize, chunk.data() + chunk.size());
}

void TKMessageAssembler::handleData(const plat::Bytes& chunk) {
    if (!data) return;
    append(chunk.data(), chunk.data() + chunk.size());
}

void TKMessageAssembler::append(const uint8_t* begin, const uint8_t* end) {
    // The subtraction cannot wrap, because data never grows beyond totalLength.
    if (static_cast<uint64_t>(end - begin) > totalLength - data->size()) {
        drop();
        return;
    }
    data->insert(data->end(), begin, end);
}

uint32_t TKMessageAssembler::readLengthFromDataIndex(const plat::Bytes& chunk, size_t index) {
    if (index + 4 > chunk.size()) return 0;
    return uint32_t{chunk[index]} << 24 | uint32_t{chunk[index + 1]} << 16 | uint32_t{chunk[index + 2]} << 8 |
           uint32_t{chunk[index + 3]};
}

bool TKMessageAssembler::hasCompleteMessage() const { return data && data->size() == totalLength; }

// A message announcing 0 payload bytes completes on its header chunk alone.
std::optional<TKMessage> TKMessageAssembler::completeMessageOrNil() {
    if (!hasCompleteMessage()) return std::nullopt;
    TKMessage message(messageType, std::move(*data));
    // Moving the payload out leaves data holding a value, which would still count as a message in
    // progress.
    startOver();
    return message;
}

void TKMessageAssembler::startOver() {
    data.reset();
    totalLength = 0;
}

void TKMessageAssembler::drop() {
    startOver();
    skipping_ = true;
}

// Announcing 3 bytes needs part length 8 and a 9-byte chunk; announcing 300 needs 255 and 20. The
// caller has already checked that the chunk holds the 6 header bytes.
bool TKMessageAssembler::canStartMessage(const plat::Bytes& chunk, uint64_t announced) {
    // The first part holds the 5 header bytes and as much of the payload as fits in 255, and
    // goes out behind its length byte in slices of 20.
    const uint64_t part = std::min(kLargestPart, kMessageHeaderSize + announced);
    return chunk[0] == part && chunk.size() == std::min(kLargestChunk, part + 1);
}

}  // namespace tovan
