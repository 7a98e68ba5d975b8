#pragma once
#include "platform/net/HttpClient.h"

namespace tovan::detail {

// The server-trust hook of every transport: runs the pinning check on the leaf certificate
// and records its verdict in the delegate's pinning flag. A refusal ends the handshake
// before any request byte is sent; the request then fails with -1012.
plat::net::TrustHook pinningTrustHook();
// The request, named as judged by the pinned key: its connection may resume the TLS session of
// an earlier one whose server that key's check accepted, rather than have the server sign anew.
plat::net::HttpRequest pinned(plat::net::HttpRequest request);

// Web views fetch pages of the operator's host (and port) under the same pinned key; pages of
// any other server are refused, since nothing else could vouch for them.
void pinOperatorPages();

}  // namespace tovan::detail
