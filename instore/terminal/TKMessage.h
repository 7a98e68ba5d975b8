#pragma once
#include <cstdint>

#include "platform/base/Types.h"

namespace tovan {

// One message between the phone and a terminal: a type (only its low 8 bits travel; the phone
// always sends 0) and a payload, one TLV object.
//   message bytes: type (1) | payload length N, unsigned 32-bit big-endian (4) | payload (N)
class TKMessage {
public:
    TKMessage(int64_t type, plat::Bytes payload) : type(type), payload(std::move(payload)) {}
    static TKMessage messageWithTypePayload(int64_t type, plat::Bytes payload) {
        return TKMessage(type, std::move(payload));
    }

    plat::Bytes toData() const;

    int64_t type;
    plat::Bytes payload;
};

}  // namespace tovan
