#pragma once
#include <cstdint>

#include "core/net/iSerializableProtocol.h"

namespace tovan {

// The page window of a merchant list request: {"pageInfo": {"startIndex", "endIndex"}} as
// JSON integers. The start is always written, the end only when it is not 0.
class P2BPageInfoRequest : public iSerializableProtocol {
public:
    int64_t startIndex = 0;
    int64_t endIndex = 0;
    // The last section built; null before the first.
    plat::Json pageinfo;

    void setStartIndex(int64_t value) { startIndex = value; }
    void setEndIndex(int64_t value) { endIndex = value; }

    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json&, const plat::Json&) override {}
};

}  // namespace tovan
