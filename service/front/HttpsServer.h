#pragma once
#include <openssl/types.h>

#include <functional>
#include <memory>

#include "service/LocalService.h"
#include "service/front/RequestFraming.h"

namespace tovan::service::detail {

// The service's HTTPS front on 127.0.0.1: it reads each request as its bytes come, within the
// options' deadlines, budget and share per client, hands it to the service on a worker once it
// is wholly in, and writes the reply back; one request per connection.
class HttpsServer {
public:
    using Answer = std::function<Reply(Request)>;
    // Waits the seconds of a reply's delay; false when the service stopped first.
    using Wait = std::function<bool(double seconds)>;

    virtual ~HttpsServer() = default;
    virtual int port() const = 0;
    // Cuts every connection at once, stops listening and joins every thread of the server.
    virtual void close() = 0;

    // Listens at the options' port (0: a free one) with the certificate and its key; each
    // request's body is held to what bodyCap says its route takes. Throws std::runtime_error
    // when it cannot.
    static std::unique_ptr<HttpsServer> listen(X509* cert, EVP_PKEY* key, const LocalService::Options& options,
                                               Answer answer, Wait wait, RequestFraming::BodyCap bodyCap = {});
};

}  // namespace tovan::service::detail
