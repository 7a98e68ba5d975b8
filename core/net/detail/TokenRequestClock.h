#pragma once
#include "platform/net/HttpClient.h"

namespace tovan::detail {

// Records the time of a request to the operator that names the request token (in its
// Authorization header, its address or its body): each one keeps her session open at the
// operator, so the app asks for nothing more while such requests go. Called by the transports
// as they send.
void noteRequestSent(const plat::net::HttpRequest& request);

}  // namespace tovan::detail
