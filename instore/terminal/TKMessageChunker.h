#pragma once
#include <cstddef>
#include <vector>

#include "instore/terminal/TKChunk.h"
#include "instore/terminal/TKMessage.h"

namespace tovan {

// Cuts a message for sending: its bytes into parts of at most 255, each part behind one
// length byte, each framed part into slices of 20 (the first a header chunk, the rest data
// chunks). A part of L bytes gives ceil((L + 1) / 20) chunks. Keeps nothing between calls.
class TKMessageChunker {
public:
    static constexpr size_t kPartSize = 255;
    static constexpr size_t kChunkSize = 20;

    std::vector<TKChunk> chunkMessage(const TKMessage& message) const;
    // One part of 1 to 255 bytes; an empty or longer part gives no chunks.
    std::vector<TKChunk> chunkMessagePart(const plat::Bytes& part) const;
    // Consecutive slices of at most size bytes, the last holding the rest; none for no bytes.
    static std::vector<plat::Bytes> splitSize(const plat::Bytes& data, size_t size);

private:
    static void appendPart(const uint8_t* part, size_t length, std::vector<TKChunk>& chunks);
};

}  // namespace tovan
