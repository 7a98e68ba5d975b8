#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Types.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Object.h"

namespace plat {
class Image;
}

namespace tovan {

// An action sent to the requester of a picture: (path of the cached file or nothing, the
// pseudo-URL). Compared by identity, as the loader's cancel and look-up calls need.
using LazypicAction = void (*)(plat::ui::Object& target, const std::optional<std::string>& path,
                               const std::string& pseudoURL);

// A failure of one fetch: the platform's URL-loading error, or the loader's own
// ("LazypicLoader", 0, "Invalid image data").
struct LazypicError {
    std::string domain;
    int64_t code = 0;
    std::string description;

    static LazypicError invalidImageData();
    static LazypicError fromHttpError(const plat::net::HttpError& error);
    plat::Json toJson() const;
};

// One fetch of a server picture: a JSON POST over a pinned HTTPS connection, the answer
// decoded on a background thread under one lock shared by all fetches, the picture written
// as PNG into the disk cache and announced with "LazypicLoadDidFinish" or
// "LazypicLoadDidFail". Everything but the decoding runs on the main thread.
class LazypicConnection : public std::enable_shared_from_this<LazypicConnection> {
public:
    static constexpr const char* kErrorDomain = "LazypicLoader";

    static std::shared_ptr<LazypicConnection> initWithURLWithP2bUserTargetSuccessFailure(
        std::optional<std::string> url, int type, std::shared_ptr<plat::ui::Object> target, LazypicAction success,
        LazypicAction failure);

    std::optional<std::string> URL;
    int imageTypeDownload = 0;
    std::shared_ptr<plat::ui::Object> target;  // kept alive while the request is queued
    LazypicAction success = nullptr;
    LazypicAction failure = nullptr;
    // Read by the decoding thread, hence atomic.
    std::atomic<bool> loading{false};
    std::atomic<bool> cancelled{false};

    void start();
    // Stops the running HTTP request (its answer is dropped); `loading` stays as it was.
    void cancel();
    void callWebserviceForFetchPhotoFromWenserver(const std::string& imageId);
    // Background thread: judges and decodes the answer, then reports exactly one outcome on
    // the main thread, waiting until it has been handled.
    void processDataInBackground(const plat::Bytes& bytes);
    void cacheImage(const std::shared_ptr<plat::Image>& image);
    // The path of the written file, or nothing when the PNG is over the budget or the
    // write failed.
    std::optional<std::string> saveImageTocacheDirectory(const plat::Image& image);
    // The same for PNG bytes already encoded.
    std::optional<std::string> savePNGDataTocacheDirectory(const plat::Bytes& png);
    void downloadError();
    void loadFailedWithError(const std::optional<LazypicError>& error);

private:
    void sendRequest(const std::string& url, const plat::Json& body);
    void connectionDidFinish(const plat::net::HttpResult& result);
    // The running request's life token: dropping it makes its answer be ignored.
    std::shared_ptr<char> connection_;
};

}  // namespace tovan
