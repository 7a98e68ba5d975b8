#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tovan {

// A mini store hands an order back by navigating to the merchant's redirect address with the
// order's transaction in the query item "transactionId".
struct MiniStoreRedirect {
    bool isRedirect = false;
    // The first "transactionId" item's value (the name compared exactly), when there is one.
    std::optional<std::string> transactionId;
};

// Whether a navigation of the store's main frame is the order redirect. Both addresses must be
// well-formed https URLs (plat::net::isWellFormedUrl) with the same host and port; the
// navigation's path, its "." and ".." segments removed, must be the redirect's path or lie below
// it at a "/". A navigation of a subframe, or to any other address (also one whose text merely
// begins with the redirect address), is no redirect; an empty or unparsable redirect address
// matches nothing.
MiniStoreRedirect recogniseMiniStoreRedirect(std::string_view url, std::string_view redirectAddress, bool mainFrame);

// Whether a store address may be loaded at all: an https URL with a host.
bool isSecureStoreAddress(std::string_view url);

}  // namespace tovan
