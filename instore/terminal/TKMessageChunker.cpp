/*
 * Serializes a message, walks it in parts and cuts each part straight into chunks, all appended in
 * sending order to one vector. A 300-byte payload makes 305 message bytes: parts of 255 and 50,
 * giving 13 and 3 chunks.
 */
#include "instore/terminal/TKMessageChunker.h"

#include <algorithm>

namespace tovan {

void TKMessageChunker::appendPart(const uint8_t* part, size_t length, std::vector<TKChunk>& chunks) {
    // The framed part is the length byte and the part; slices are cut from it without building it.
    const size_t framed = length + 1;
    for (size_t offset = 0; offset < framed; offset += kChunkSize) {
        const size_t end = std::min(framed, offset + kChunkSize);
        plat::Bytes slice;
        slice.reserve(end - offset);
        if (offset == 0) {
            // Both callers keep length between 1 and 255, so it fits this byte.
            slice.push_back(static_cast<uint8_t>(length));
            slice.insert(slice.end(), part, part + (end - 1));
        } else {
            // Offsets count the length byte, so they run one ahead of the part: the first slice
            // takes part bytes 0 to 18, and the slice at offset 20 starts at part byte 19.
            slice.insert(slice.end(), part + (offset - 1), part + (end - 1));
        }
        chunks.emplace_back(offset == 0 ? TKChunk::kHeader : TKChunk::kData, std::move(slice));
    }
}

std::vector<TKChunk> TKMessageChunker::chunkMessage(const TKMessage& message) const {
    const plat::Bytes data = message.toData();
    std::vector<TKChunk> chunks;
    const size_t parts = (data.size() + kPartSize - 1) / kPartSize;
    // Room for 13 chunks per part, the count for a full one; a short last part uses fewer.
    chunks.reserve(parts * ((kPartSize + 1 + kChunkSize - 1) / kChunkSize));
    for (size_t offset = 0; offset < data.size(); offset += kPartSize)
        appendPart(data.data() + offset, std::min(kPartSize, data.size() - offset), chunks);
    return chunks;
}

std::vector<TKChunk> TKMessageChunker::chunkMessagePart(const plat::Bytes& part) const {
    std::vector<TKChunk> chunks;
    if (part.empty() || part.size() > kPartSize) return chunks;
    appendPart(part.data(), part.size(), chunks);
    return chunks;
}

std::vector<plat::Bytes> TKMessageChunker::splitSize(const plat::Bytes& data, size_t size) {
    std::vector<plat::Bytes> slices;
    // With a size of 0 the loop below would never advance.
    if (size == 0) return slices;
    for (size_t offset = 0; offset < data.size(); offset += size)
        slices.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(offset),
                            data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), offset + size)));
    return slices;
}

}  // namespace tovan
