#include "ui/LazypicConnection.h"

#include <mutex>
#include <system_error>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/net/UtilsRequest.h"
#include "core/net/UtilsSession.h"
#include "core/net/detail/PinningHook.h"
#include "platform/base/Files.h"
#include "platform/base/JsonReader.h"
#include "platform/base/LooseValue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/net/DeviceLanguages.h"
#include "ui/LazypicCacheIndex.h"
#include "ui/LazypicLoader.h"

namespace tovan {

namespace {

constexpr const char* kPhotoEndpointKey = "FETCH_REQUESTED_IMAGE_URL";
constexpr const char* kLogoEndpointKey = "SALE_UNIT_IMAGE_URL";

// One answer is decoded at a time, whichever request it belongs to.
std::mutex& decodingLock() {
    static std::mutex lock;
    return lock;
}

// The endpoint table's path for a key (the table is keyed for the person-to-person base).
std::string endpointPath(const std::string& key) {
    const std::string full = Utils::getURLFromPlistForKey(key);
    const std::string base = Utils::getP2PBaseURL();
    return full.rfind(base, 0) == 0 ? full.substr(base.size()) : std::string();
}

std::string firstComponent(const std::string& text) { return text.substr(0, text.find('/')); }

// The picture text of a person answer, or none when it cannot hold a picture.
std::optional<std::string> personPictureText(const plat::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto it = json.find("requestedImage");
    if (it == json.end() || !it->is_string()) return std::nullopt;
    const std::string text = it->get<std::string>();
    if (text.empty() || text == "<null>" || text == "\n" || text == "Base64") return std::nullopt;
    if (plat::utf16Length(text) < 30) return std::nullopt;
    return text;
}

// The logo text of a merchant answer, or none.
std::optional<std::string> merchantPictureText(const plat::Json& json) {
    if (!json.is_object()) return std::nullopt;
    auto info = json.find("responseInfo");
    if (info == json.end() || !info->is_object()) return std::nullopt;
    auto code = info->find("responseCode");
    if (code == info->end() || plat::loose::integerValue(plat::loose::textOf(*code)) != 9000) return std::nullopt;
    auto result = json.find("result");
    if (result == json.end() || !result->is_object()) return std::nullopt;
    auto logo = result->find("logo");
    if (logo == result->end() || !logo->is_string()) return std::nullopt;
    std::string text = logo->get<std::string>();
    if (plat::utf16Length(text) < 31) return std::nullopt;
    return text;
}

}  // namespace

LazypicError LazypicError::invalidImageData() {
    return LazypicError{LazypicConnection::kErrorDomain, 0, "Invalid image data"};
}

LazypicError LazypicError::fromHttpError(const plat::net::HttpError& error) {
    return LazypicError{"NSURLErrorDomain", error.code, error.text};
}

plat::Json LazypicError::toJson() const {
    return plat::Json{{"domain", domain}, {"code", code}, {"description", description}};
}

std::shared_ptr<LazypicConnection> LazypicConnection::initWithURLWithP2bUserTargetSuccessFailure(
    std::optional<std::string> url, int type, std::shared_ptr<plat::ui::Object> target, LazypicAction success,
    LazypicAction failure) {
    auto connection = std::make_shared<LazypicConnection>();
    connection->URL = std::move(url);
    connection->imageTypeDownload = type;
    connection->target = std::move(target);
    connection->success = success;
    connection->failure = failure;
    return connection;
}

void LazypicConnection::start() {
    if (loading && !cancelled) return;
    loading = true;
    cancelled = false;
    if (!URL) return;
    const std::string imageId = firstComponent(*URL);
    if (plat::loose::integerValue(imageId) == 0 || imageTypeDownload < 1 || imageTypeDownload > 5) {
        // Nothing can be asked for: end the request as a failed one (at the next turn, so the
        // queue is not changed under the pass that started it), instead of leaving its view
        // waiting forever.
        std::weak_ptr<LazypicConnection> weak = weak_from_this();
        plat::dispatchMainAsync([weak] {
            if (auto self = weak.lock(); self && self->loading && !self->cancelled) {
                self->loadFailedWithError(LazypicError::invalidImageData());
            }
        });
        return;
    }
    if (imageTypeDownload == 2) {
        sendRequest(Utils::getP2BBaseURL() + endpointPath(kLogoEndpointKey),
                    plat::Json{{"tokenID", Utils::getTokenID()}, {"logoId", imageId}});
    } else {
        callWebserviceForFetchPhotoFromWenserver(imageId);
    }
}

void LazypicConnection::callWebserviceForFetchPhotoFromWenserver(const std::string& imageId) {
    sendRequest(Utils::getP2PBaseURL() + endpointPath(kPhotoEndpointKey),
                plat::Json{{"tokenID", Utils::getTokenID()}, {"photoId", imageId}});
}

void LazypicConnection::sendRequest(const std::string& url, const plat::Json& body) {
    const std::string text = body.dump();
    plat::net::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.cachePolicy = 1;  // the local URL cache is ignored
    request.timeoutSeconds = LazypicLoader::sharedLoader().loadingTimeout;
    plat::net::setHeader(request.headers, "User-Agent", Utils::getAppName());
    // The byte length: a count of characters would cut a body holding non-ASCII text short.
    plat::net::setHeader(request.headers, "Content-Length", std::to_string(text.size()));
    plat::net::setHeader(request.headers, "Content-Type", "application/json");
    plat::net::setDeviceLanguages(request.headers);
    request.body = plat::toBytes(text);

    connection_ = std::make_shared<char>(0);
    std::weak_ptr<char> token = connection_;
    std::weak_ptr<LazypicConnection> weak = weak_from_this();
    plat::net::HttpClient::sendAsync(detail::pinned(std::move(request)), detail::pinningTrustHook(),
                                     [weak, token](const plat::net::HttpResult& result) {
                                         auto self = weak.lock();
                                         if (!self || token.expired()) return;  // cancelled meanwhile
                                         self->connectionDidFinish(result);
                                     });
}

void LazypicConnection::connectionDidFinish(const plat::net::HttpResult& result) {
    connection_.reset();
    if (!result.ok()) {
        loadFailedWithError(LazypicError::fromHttpError(*result.error));
        return;
    }
    // The HTTP status is not looked at: the body alone is judged.
    plat::Bytes copy = result.response.body;
    auto self = shared_from_this();
    plat::dispatchGlobal([self, copy = std::move(copy)] { self->processDataInBackground(copy); });
}

void LazypicConnection::cancel() {
    cancelled = true;
    connection_.reset();
}

void LazypicConnection::processDataInBackground(const plat::Bytes& bytes) {
    std::lock_guard lock(decodingLock());
    if (cancelled) {
        downloadError();
        return;
    }
    const plat::Json json =
        plat::readJson(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())).value_or(plat::Json());
    const std::optional<std::string> text =
        imageTypeDownload == 2 ? merchantPictureText(json) : personPictureText(json);
    std::shared_ptr<plat::Image> image;
    if (text) {
        if (auto decoded = GZOEncodeDecode::decodeBase64WithString(*text)) image = plat::Image::imageWithData(*decoded);
    }
    if (!image) {
        downloadError();
        return;
    }
    auto self = shared_from_this();
    plat::dispatchMainSync([self, image] { self->cacheImage(image); });
}

void LazypicConnection::downloadError() {
    auto self = shared_from_this();
    plat::dispatchMainSync([self] { self->loadFailedWithError(LazypicError::invalidImageData()); });
}

void LazypicConnection::cacheImage(const std::shared_ptr<plat::Image>& image) {
    if (cancelled) {
        loading = false;
        cancelled = false;
        return;
    }
    if (!image || !URL) return;
    const std::optional<std::string> path = saveImageTocacheDirectory(*image);
    plat::Json info = {{"URL", *URL}};
    if (path) info["imageCachePath"] = *path;
    plat::NotificationCenter::defaultCenter().post(LazypicLoader::kLoadDidFinish, target.get(), std::move(info));
}

std::optional<std::string> LazypicConnection::saveImageTocacheDirectory(const plat::Image& image) {
    auto png = plat::imagePNGRepresentation(image);
    if (!png) return std::nullopt;
    return savePNGDataTocacheDirectory(*png);
}

std::optional<std::string> LazypicConnection::savePNGDataTocacheDirectory(const plat::Bytes& png) {
    if (png.size() > LazypicCacheIndex::kCacheBudget || !URL) return std::nullopt;
    const auto file = LazypicCacheIndex::cacheFileForURL(*URL);
    if (!file) return std::nullopt;
    auto& index = LazypicCacheIndex::shared();
    const std::string fileName = file->string();
    index.record(fileName, png.size());

    // Makes the cache folder owner-only when it is missing.
    if (!plat::files::writeAtomically(*file, png)) return std::nullopt;
    std::error_code ec;

    auto entry = std::make_shared<LruCacheBO>();
    entry->strFilename = fileName;
    entry->dateCreated = std::filesystem::last_write_time(*file, ec);
    entry->fileSizeofFile = std::filesystem::file_size(*file, ec);
    if (ec) entry->fileSizeofFile = png.size();
    index.arrCacheFile.push_back(std::move(entry));
    return fileName;
}

void LazypicConnection::loadFailedWithError(const std::optional<LazypicError>& error) {
    loading = false;
    cancelled = false;
    plat::Json info = {{"URL", URL ? plat::Json(*URL) : plat::Json(nullptr)}};
    if (error) info["error"] = error->toJson();
    plat::NotificationCenter::defaultCenter().post(LazypicLoader::kLoadDidFail, target.get(), std::move(info));
}

}  // namespace tovan
