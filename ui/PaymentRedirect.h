#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tovan {

// The card acquirer's and the card issuer's pages end by navigating to the provider's
// redirect address (the configuration's "redirectURL") with the outcome in "responseCode".
enum class RedirectOutcome {
    NotRedirect,   // any other page: load it
    Ok,            // "responseCode=OK"
    Cancel,        // "responseCode=Cancel"
    Unrecognised,  // the redirect address with a missing or other outcome
};

struct PaymentRedirect {
    RedirectOutcome outcome = RedirectOutcome::NotRedirect;
    // The first query item as it stands ("name=value"), when it is not the outcome itself:
    // the issuer's page puts the transaction there.
    std::optional<std::string> transactionText;
};

// Recognises a navigation to the redirect address. Scheme, host, port and path must be those
// of the configured address (host and path in any letter case); the address merely appearing
// inside another URL, for instance in a query value, is no redirect. The outcome is the value
// of the "responseCode" query item, compared exactly. An empty or unparsable configured
// address matches nothing.
PaymentRedirect recognisePaymentRedirect(std::string_view url, std::string_view redirectAddress);

}  // namespace tovan
