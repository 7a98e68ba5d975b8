#include "merchant/P2BAuthenticationRequest.h"

#include "merchant/detail/RequestSection.h"

namespace tovan {

plat::Json P2BAuthenticationRequest::readObject(const plat::Json&) {
    plat::Json inner = plat::Json::object();
    // The service reads texts here, not JSON booleans.
    if (status == 2) inner["3DSecureStatus"] = "true";
    if (status == 1) inner["3DSecureStatus"] = "false";
    return detail::storeSection(authenticationInfo, "authenticationInfo", std::move(inner));
}

}  // namespace tovan
