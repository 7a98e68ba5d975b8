/*
 * Checks how a return address from a payment page is matched against the configured one, and what
 * is then read from its query. The tests hand a full URL and a setting to recognisePaymentRedirect
 * and look at the result's outcome or transactionText. NotRedirect means that the address itself
 * differs, while Unrecognised means that it matches but carries no responseCode value that counts
 * as an outcome.
 */
#include <gtest/gtest.h>

#include "ui/PaymentRedirect.h"

namespace {

using tovan::RedirectOutcome;
using tovan::recognisePaymentRedirect;

constexpr const char* kRedirect = "https://psp.example.no/return";

TEST(PaymentRedirect, RecognisesOnlyTheConfiguredAddressAndReadsItsOutcome) {
    struct Case {
        const char* url;
        RedirectOutcome outcome;
    };
    // Case in the host and path, a trailing slash and an explicit port 443 do not matter. The
    // responseCode value does have to match exactly, so "ok" and "OK%20" give Unrecognised instead
    // of Ok.
    const Case cases[] = {
        {"https://psp.example.no/return?tid=77&responseCode=OK", RedirectOutcome::Ok},
        {"https://PSP.example.no/Return?tid=77&responseCode=Cancel", RedirectOutcome::Cancel},
        {"https://psp.example.no/return/?responseCode=OK", RedirectOutcome::Ok},
        {"https://psp.example.no:443/return?responseCode=OK", RedirectOutcome::Ok},
        {"https://psp.example.no/return?responseCode=ok", RedirectOutcome::Unrecognised},
        {"https://psp.example.no/return?tid=77", RedirectOutcome::Unrecognised},
        {"https://psp.example.no/return", RedirectOutcome::Unrecognised},
        {"https://psp.example.no/return?responseCode=OK%20", RedirectOutcome::Unrecognised},
        // The address inside a query value of another page, or on another host, port, scheme
        // or path, is no redirect.
        {"https://evil.example/x?u=https://psp.example.no/return&responseCode=OK", RedirectOutcome::NotRedirect},
        {"https://psp.example.no.evil.example/return?responseCode=OK", RedirectOutcome::NotRedirect},
        {"https://psp.example.no:8443/return?responseCode=OK", RedirectOutcome::NotRedirect},
        {"http://psp.example.no/return?responseCode=OK", RedirectOutcome::NotRedirect},
        {"https://psp.example.no/return2?responseCode=OK", RedirectOutcome::NotRedirect},
        {"https://evil.example\\@psp.example.no/return?responseCode=OK", RedirectOutcome::NotRedirect},
        {"https://psp.example.no/", RedirectOutcome::NotRedirect},
        {"not a url", RedirectOutcome::NotRedirect},
    };
    for (const auto& c : cases) EXPECT_EQ(recognisePaymentRedirect(c.url, kRedirect).outcome, c.outcome) << c.url;
}

TEST(PaymentRedirect, AnEmptyOrBrokenRedirectSettingMatchesNothing) {
    // The settings are empty, without a scheme and without a host. None may match, although the
    // URL tested is a well-formed return address.
    for (const char* setting : {"", "psp.example.no/return", "https://"})
        EXPECT_EQ(recognisePaymentRedirect("https://psp.example.no/return?responseCode=OK", setting).outcome,
                  RedirectOutcome::NotRedirect)
            << setting;
}

TEST(PaymentRedirect, TheFirstItemIsTheTransactionUnlessItIsTheOutcome) {
    // The whole first item is kept, name included, and %2F stays encoded.
    EXPECT_EQ(recognisePaymentRedirect("https://psp.example.no/return?transId=a%2Fb&responseCode=OK", kRedirect)
                  .transactionText,
              "transId=a%2Fb");
    // With responseCode first there is no transaction; the later x=1 is not taken in its place.
    EXPECT_FALSE(recognisePaymentRedirect("https://psp.example.no/return?responseCode=OK&x=1", kRedirect)
                     .transactionText.has_value());
}

}  // namespace
