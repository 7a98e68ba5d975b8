#pragma once
#include <cstdint>

#include "platform/base/Error.h"

namespace tovan {

// Errors of the terminal link, in the domain "TerminalDomain":
//   1  the connected link went down with an error of the Bluetooth stack (underlying: that error)
//   2  Bluetooth cannot be used: unsupported, unauthorised or switched off (no underlying error)
//   3  connecting failed: the attempt, the discovery or the subscription (underlying: the cause)
class TKError {
public:
    static constexpr const char* kDomain = "TerminalDomain";
    static constexpr int64_t kLinkLost = 1;
    static constexpr int64_t kBluetoothUnavailable = 2;
    static constexpr int64_t kConnectFailed = 3;

    // Code 0 means no error and gives none, whatever the underlying error.
    static plat::ErrorPtr terminalErrorWithCodeUnderlyingError(int64_t code, plat::ErrorPtr underlyingError);
};

}  // namespace tovan
