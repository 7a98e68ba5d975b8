#include "core/net/ConnectionUtility.h"

#include <utility>

#include "core/net/UtilsErrorText.h"
#include "core/net/detail/PinningHook.h"
#include "core/net/detail/TokenRequestClock.h"
#include "platform/base/Files.h"
#include "platform/base/Localization.h"
#include "shell/AppDelegate.h"

namespace tovan {

// One running request. Cancelling marks it so that its late completion is dropped.
struct ConnectionUtility::Connection {
    bool cancelled = false;
};

namespace {

void showIndicator(bool show) {
    Utils::showActivityIndicatorMessage(show, plat::Localization::localizedString("Loading..."));
}

}  // namespace

ConnectionUtility::ConnectionUtility() = default;

ConnectionUtility::ConnectionUtility(plat::net::HttpRequest r) : request(std::move(r)) {}

ConnectionUtility::~ConnectionUtility() = default;

std::optional<std::string> ConnectionUtility::body() const {
    std::string text = plat::toString(data);
    if (!plat::isValidUtf8(text)) return std::nullopt;
    return text;
}

bool ConnectionUtility::executeRequestDidSendData(CompletionBlock completion, SendDataBlock progress) {
    endRunningConnection();
    onCompletion = std::move(completion);
    onDidSendData = std::move(progress);
    if (isActivityIndicatorRequired) showIndicator(true);
    return startConnection();
}

bool ConnectionUtility::executeRequestwithoutLoaderDidSendData(CompletionBlock completion, SendDataBlock progress) {
    endRunningConnection();
    onCompletion = std::move(completion);
    onDidSendData = std::move(progress);
    isActivityIndicatorRequired = false;
    if (!AppDelegate::sharedDelegate().IsInterNetAvailbaleOrnot) {
        if (auto offline = std::exchange(onCompletion, nullptr))
            offline(std::nullopt, std::string(kInternetNotAvailable), std::nullopt);
        return false;
    }
    return startConnection();
}

bool ConnectionUtility::startConnection() {
    if (!request) {
        // Nothing to send: fail as the platform does for a missing URL, on the next turn.
        request = plat::net::HttpRequest{};
    }
    auto connection = std::make_shared<Connection>();
    connection_ = connection;
    auto self = shared_from_this();
    detail::noteRequestSent(*request);
    plat::net::HttpClient::sendAsync(detail::pinned(*request), detail::pinningTrustHook(),
                                     [self, connection](const plat::net::HttpResult& result) {
                                         if (connection->cancelled) return;
                                         self->connection_.reset();
                                         if (result.ok()) {
                                             self->connectionDidReceiveResponse(result.response);
                                             self->connectionDidReceiveData(result.response.body);
                                             self->connectionDidFinishLoading();
                                         } else {
                                             self->connectionDidFailWithError(*result.error);
                                         }
                                     });
    return true;
}

void ConnectionUtility::connectionDidReceiveResponse(const plat::net::HttpResponse& r) {
    response = r;
    response->body.clear();  // the body is collected in data
    data.clear();
}

void ConnectionUtility::connectionDidReceiveData(const plat::Bytes& bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
}

void ConnectionUtility::connectionDidFinishLoading() {
    if (isActivityIndicatorRequired) showIndicator(false);
    // One answer per request: letting go of the block also frees whatever it captured.
    if (auto completion = std::exchange(onCompletion, nullptr)) completion(response, body(), std::nullopt);
}

void ConnectionUtility::connectionDidFailWithError(const plat::net::HttpError& error) {
    if (isActivityIndicatorRequired) showIndicator(false);
    if (error.code == plat::net::UrlError::kUserCancelledAuthentication &&
        !AppDelegate::sharedDelegate().isCertificatePinningSuccess) {
        Utils::showErrorMessage(plat::net::UrlError::kUserCancelledAuthentication);
        onCompletion = nullptr;
        if (auto refused = std::exchange(onRefusedTrust, nullptr)) refused();
        return;
    }
    if (auto completion = std::exchange(onCompletion, nullptr)) completion(response, body(), error);
}

void ConnectionUtility::endRunningConnection() {
    if (!connection_) return;
    connection_->cancelled = true;
    connection_.reset();
}

void ConnectionUtility::removeConnection() {
    request.reset();
    response.reset();
    data.clear();
    endRunningConnection();
}

void ConnectionUtility::removeAllConnectionWithCallbackNil() {
    removeConnection();
    onCompletion = nullptr;
    onDidSendData = nullptr;
}

void ConnectionUtility::demoServiceResponse(const DemoServiceRequest& demo) {
    std::optional<std::string> text;
    if (auto bytes = plat::files::readFile(plat::files::resourcePath(demo.fileName + ".xml"))) {
        std::string decoded = plat::toString(*bytes);
        if (plat::isValidUtf8(decoded)) text = std::move(decoded);
    }
    plat::net::HttpResponse fake;
    fake.statusCode = 200;
    fake.headers = {{"Content-Length", "80"},
                    {"Content-Type", "application/json;charset=UTF-8"},
                    {"Server", "Apache-Coyote/1.1"},
                    {"Via", "1.1 localhost"}};
    if (demo.completion) demo.completion(fake, text, std::nullopt);
}

}  // namespace tovan
