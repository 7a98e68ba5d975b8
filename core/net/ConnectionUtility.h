#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/HttpClient.h"

namespace tovan {

// The connection-based transport: one object runs one request and hands the raw outcome
// (HTTP response, body text, error) to one completion block on the main thread. The server's
// key is pinned on every connection. Service-access classes derive from it; instances live in
// std::shared_ptr, and a running request keeps its object alive until it ends. Starting a
// request ends the one still running on the same object: its late answer is dropped and its
// completion never called, so a caller with two requests out at once uses two objects.
class ConnectionUtility : public std::enable_shared_from_this<ConnectionUtility> {
public:
    using CompletionBlock = std::function<void(const std::optional<plat::net::HttpResponse>& response,
                                               const std::optional<std::string>& body,
                                               const std::optional<plat::net::HttpError>& error)>;
    using SendDataBlock = std::function<void(int64_t bytesWritten, int64_t totalBytesWritten,
                                             int64_t totalBytesExpectedToWrite)>;

    // The marker body of a request started without the indicator while offline.
    static constexpr const char* kInternetNotAvailable = "internetnotAvailable";

    ConnectionUtility();
    explicit ConnectionUtility(plat::net::HttpRequest request);
    virtual ~ConnectionUtility();

    std::optional<plat::net::HttpRequest> request;
    std::optional<plat::net::HttpResponse> response;
    plat::Bytes data;
    CompletionBlock onCompletion;
    SendDataBlock onDidSendData;  // upload progress is not reported by the platform's client
    bool isActivityIndicatorRequired = true;
    // Called instead of the completion when the server's key failed the pinning check (the
    // transport shows that error itself), so a caller waiting for the answer can stop waiting.
    std::function<void()> onRefusedTrust;

    // The body received so far as text: "" when nothing came, none when not valid UTF-8.
    std::optional<std::string> body() const;

    void setRequest(plat::net::HttpRequest r) { request = std::move(r); }
    void setIsActivityIndicatorRequired(bool required) { isActivityIndicatorRequired = required; }

    // Starts the stored request, with the blocking indicator when it is required. No network
    // test: offline ends in the failure path. True when a connection was started.
    bool executeRequestDidSendData(CompletionBlock completion, SendDataBlock progress = nullptr);
    // Starts it without the indicator (for the rest of this object's life), after a network
    // test: offline calls the completion at once with (none, "internetnotAvailable", none),
    // sends nothing and answers false.
    bool executeRequestwithoutLoaderDidSendData(CompletionBlock completion, SendDataBlock progress = nullptr);

    // Drops request, response and data and cancels the running connection: no further
    // callback arrives. The blocks stay set.
    void removeConnection();
    // True from a start until its answer, its failure or its cancellation.
    bool isRequestRunning() const { return connection_ != nullptr; }
    // As removeConnection, and drops both blocks.
    void removeAllConnectionWithCallbackNil();

    // Answers a completion from a canned resource file ("<fileName>.xml"), without network.
    struct DemoServiceRequest {
        CompletionBlock completion;                 // "DEMO_COMPLETIONBLOCK"
        std::string fileName;                       // "File Name Key"
        std::optional<std::string> demoURL;         // "Demo URL "
    };
    void demoServiceResponse(const DemoServiceRequest& request);

protected:
    void connectionDidReceiveResponse(const plat::net::HttpResponse& r);
    void connectionDidReceiveData(const plat::Bytes& bytes);
    void connectionDidFailWithError(const plat::net::HttpError& error);
    void connectionDidFinishLoading();

private:
    struct Connection;
    bool startConnection();
    // Cancels the running connection, if any, keeping everything else.
    void endRunningConnection();
    std::shared_ptr<Connection> connection_;
};

}  // namespace tovan
