#include "core/net/TouchIdRequest.h"

namespace tovan {

plat::Json TouchIdRequest::readObject(const plat::Json&) {
    plat::Json body = plat::Json::object();
    if (touchToken) body["touchToken"] = *touchToken;
    if (clientNonce) body["clientNonce"] = *clientNonce;
    if (deviceId) body["deviceId"] = *deviceId;
    if (tokenId) body["tokenID"] = *tokenId;
    return body;
}

}  // namespace tovan
