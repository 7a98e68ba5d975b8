#include "instore/terminal/TKMessageAssembler.h"

namespace tovan {

namespace {
constexpr size_t kStartHeaderSize = 6;  // part length, type, 4 length bytes
}

std::optional<TKMessage> TKMessageAssembler::addChunk(const TKChunk& chunk) {
    if (chunk.type == TKChunk::kHeader) handleHeader(chunk.data);
    else handleData(chunk.data);
    return completeMessageOrNil();
}

void TKMessageAssembler::handleHeader(const plat::Bytes& chunk) {
    if (data) {
        if (chunk.empty()) return;
        append(chunk.data() + 1, chunk.data() + chunk.size());
        return;
    }
    if (chunk.size() < kStartHeaderSize) return;
    const uint64_t announced = readLengthFromDataIndex(chunk, 2);
    if (announced > kMaxPayloadLength) return;
    messageType = chunk[1];
    totalLength = announced;
    data.emplace();
    data->reserve(announced);
    append(chunk.data() + kStartHeaderSize, chunk.data() + chunk.size());
}

void TKMessageAssembler::handleData(const plat::Bytes& chunk) {
    if (!data) return;
    append(chunk.data(), chunk.data() + chunk.size());
}

void TKMessageAssembler::append(const uint8_t* begin, const uint8_t* end) {
    if (static_cast<uint64_t>(end - begin) > totalLength - data->size()) {
        startOver();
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

std::optional<TKMessage> TKMessageAssembler::completeMessageOrNil() {
    if (!hasCompleteMessage()) return std::nullopt;
    TKMessage message(messageType, std::move(*data));
    startOver();
    return message;
}

void TKMessageAssembler::startOver() {
    data.reset();
    totalLength = 0;
}

}  // namespace tovan
