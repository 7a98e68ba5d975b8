#pragma once
#include <cstdint>

#include "core/net/iSerializableProtocol.h"

namespace tovan {

// The 3-D Secure part of a merchant request body: {"authenticationInfo": {"3DSecureStatus"}}
// with the text "true" for status 2 and "false" for status 1; any other status writes nothing.
class P2BAuthenticationRequest : public iSerializableProtocol {
public:
    int32_t status = 0;
    plat::Json authenticationInfo;  // the last section built; null before the first

    void setStatus(int32_t value) { status = value; }

    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json&, const plat::Json&) override {}
};

}  // namespace tovan
