/*
 * Builds the terminal link's errors, with a message that names domain and code, such as
 * "(TerminalDomain error 2.)"; code 0 gives a null pointer.
 */
#include "instore/terminal/TKError.h"

#include <string>

namespace tovan {

plat::ErrorPtr TKError::terminalErrorWithCodeUnderlyingError(int64_t code, plat::ErrorPtr underlyingError) {
    if (code == 0) return nullptr;
    return plat::makeError(kDomain, code,
                           "The operation couldn\u2019t be completed. (" + std::string(kDomain) + " error " +
                               std::to_string(code) + ".)",
                           std::move(underlyingError));
}

}  // namespace tovan
