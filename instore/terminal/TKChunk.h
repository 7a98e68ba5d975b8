#pragma once
#include <cstdint>

#include "platform/base/Types.h"

namespace tovan {

// The unit on the air: 1 to 20 bytes written to, or notified on, one characteristic. A header
// chunk is the first 20 bytes of a framed part (its length byte first), a data chunk any later
// slice of the same part.
class TKChunk {
public:
    static constexpr int64_t kHeader = 0;
    static constexpr int64_t kData = 1;

    TKChunk(int64_t type, plat::Bytes data) : type(type), data(std::move(data)) {}
    static TKChunk chunkWithTypeData(int64_t type, plat::Bytes data) { return TKChunk(type, std::move(data)); }

    int64_t type;
    plat::Bytes data;
};

}  // namespace tovan
