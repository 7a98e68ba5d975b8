#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Types.h"

namespace plat::net {

// The platform's URL-loading error codes. Frozen: callers turn them into client codes.
namespace UrlError {
inline constexpr int kUnknown = -1;
inline constexpr int kCancelled = -999;
inline constexpr int kBadURL = -1000;
inline constexpr int kTimedOut = -1001;
inline constexpr int kUnsupportedURL = -1002;
inline constexpr int kCannotFindHost = -1003;
inline constexpr int kCannotConnectToHost = -1004;
inline constexpr int kNetworkConnectionLost = -1005;
inline constexpr int kNotConnectedToInternet = -1009;
inline constexpr int kUserCancelledAuthentication = -1012;
inline constexpr int kSecureConnectionFailed = -1200;
inline constexpr int kServerCertificateUntrusted = -1202;
}  // namespace UrlError

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Case-insensitive header lookup; empty when absent.
std::string headerValue(const HeaderList& headers, const std::string& name);
// Replaces the first header of that name (case-insensitively) in place, or appends it.
void setHeader(HeaderList& headers, const std::string& name, const std::string& value);

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HeaderList headers;              // sent in this order
    std::optional<Bytes> body;       // none: no body and no Content-Length at all
    double timeoutSeconds = 60.0;    // for the whole exchange, connection included
    int cachePolicy = 0;             // kept for callers; nothing is cached
    // Requests that name the same trust (the key their hook pins, say) may resume one another's
    // TLS sessions with the same host and port. A session is kept only from a handshake whose
    // server the hook accepted, and only the server that issued it can complete its resumption,
    // so a resumed connection reaches the server judged under that trust without asking the hook
    // again (nor having the server sign anew). Empty: a full handshake, judged by the hook.
    std::string sessionTrust;
};

struct HttpResponse {
    int statusCode = 0;
    HeaderList headers;  // as received, in order
    Bytes body;
};

struct HttpError {
    int code = UrlError::kUnknown;
    std::string text;
};

struct HttpResult {
    HttpResponse response;  // meaningful only without error
    std::optional<HttpError> error;
    bool ok() const { return !error.has_value(); }
};

// Judges the server during the TLS handshake from the DER bytes of its leaf certificate.
// Returning false aborts the handshake before any byte of the request is sent and the
// request fails with kUserCancelledAuthentication. The hook is the whole verdict: chain,
// expiry and host name are not checked, so a self-signed certificate that the hook accepts
// is trusted.
using TrustHook = std::function<bool(const Bytes& leafCertificateDer)>;
using Completion = std::function<void(const HttpResult&)>;

// HTTPS over libcurl. Every request opens a connection of its own: no connection reuse, and
// no TLS session resumption but under the trust a request names (sessionTrust), so every
// connection is judged or resumes a session whose server was. Redirects are not followed.
// Nothing leaves unjudged: a request whose address is not https:// fails with
// kUnsupportedURL, and one without a trust hook with kUserCancelledAuthentication, both
// before any connection is opened.
// When Reachability says the network is off, requests fail with kNotConnectedToInternet
// without touching the network. An asynchronous request whose connection the server resets or
// closes before it answers one byte of TLS opens another, three connections in all with a
// short pause before each new one (on the transfer's thread, within the time-out): nothing of
// the request can have left on it. Whatever the server answered, and a blocking request, is
// not opened again.
class HttpClient {
public:
    // Runs the transfer on a thread of its own, which the client owns and joins, and posts the
    // completion to the main run loop. The trust hook runs on the main thread too (the thread
    // waits for it, at most for the request's time-out). The completion is always posted,
    // never called inline, also for immediate failures; a transfer whose thread cannot be
    // started (the system is out of threads or memory) is answered with kUnknown.
    static void sendAsync(HttpRequest request, TrustHook trustHook, Completion completion);

    // Runs the transfer on the calling thread, trust hook included, and returns its result.
    static HttpResult sendBlocking(const HttpRequest& request, TrustHook trustHook);

    // Number of transfers running now: blocking ones, and asynchronous ones from the call
    // until their answer is queued on the main loop.
    static int transfersInFlight();

    // Cancels every transfer under way, as a reset of the process state does, and returns once
    // the threads of the asynchronous ones have ended. Their completions are dropped (released
    // on the main loop, never called); a blocking transfer on another thread ends at once with
    // kCancelled. Later requests run as usual. The program calls it before it returns from
    // main, so that no transfer outlives it.
    static void cancelAll();
};

}  // namespace plat::net
