/*
 * Builds the HTTP requests of the connection-based transport and the addresses they go to. An
 * address starts from the host in the settings, gains a service path, and for a named endpoint
 * also the path found in a table that is loaded from a resource file. The builders take a finished
 * URL and a body, escape the URL and fill in headers, but send nothing themselves. The endpoint
 * table is the state shared here, and it is read under its own lock.
 */
#include "core/net/UtilsRequest.h"

#include <map>
#include <mutex>

#include "core/net/detail/UrlEscape.h"
#include "platform/base/Files.h"
#include "platform/base/JsonReader.h"
#include "platform/base/Localization.h"
#include "platform/base/ProcessState.h"
#include "platform/base/Settings.h"
#include "platform/net/DeviceLanguages.h"
#include "platform/net/Reachability.h"
#include "shell/AppDelegate.h"

namespace tovan::Utils {

namespace {

// Goes out as the "User-Agent" of POST requests as well as being the answer of getAppName(), so
// changing it changes what the server sees.
constexpr const char* kAppDisplayName = "Tovan";

std::string baseURL(const char* servicePath) {
    std::string host = plat::Settings::string("restHost");
    if (host.rfind("https://", 0) != 0 && host.rfind("http://", 0) != 0) host = "https://" + host;
    if (host.empty() || host.back() != '/') host += '/';
    return host + servicePath;
}

plat::net::HttpRequest postRequest(const std::string& url, const std::string& body) {
    plat::net::HttpRequest request;
    request.method = "POST";
    request.url = detail::percentEscapeURL(url);
    request.timeoutSeconds = 60.0;
    request.cachePolicy = 1;  // reload, ignoring local cache data
    plat::net::setHeader(request.headers, "User-Agent", getAppName());
    // size() counts bytes, as the header requires: a body holding the single letter "ø" in UTF-8
    // gives 2, not 1.
    plat::net::setHeader(request.headers, "Content-Length", std::to_string(body.size()));
    plat::net::setHeader(request.headers, "Content-Type", "application/json; charset=UTF-8");
    // The operator words its texts (refusals, the limits sentence) in the phone's languages.
    plat::net::setDeviceLanguages(request.headers);
    request.body = plat::toBytes(body);
    return request;
}

// Endpoint key to path, from resources/ServiceURL.json; only text values count.
using EndpointTable = std::map<std::string, std::string>;

void loadEndpoints(EndpointTable& table) {
    auto text = plat::files::readText(plat::files::resourcePath("ServiceURL.json"));
    // A missing or unreadable file leaves the table empty, and each lookup then yields the bare
    // base URL.
    if (!text) return;
    const auto json = plat::readJsonObject(*text);
    if (!json) return;
    for (const auto& [key, value] : json->items()) {
        if (value.is_string()) table.emplace(key, value.get<std::string>());
    }
}

// Read once; a process reset forgets it, so the next lookup reads the file again.
plat::ProcessLocal<EndpointTable> gEndpoints(&loadEndpoints);

}  // namespace

std::string getP2PBaseURL() { return baseURL("p2pMobileWebService/"); }

std::string getP2BBaseURL() { return baseURL("p2bMobileWebService/"); }

std::string getURLFromPlistForKey(const std::string& key) {
    std::string path;
    {
        // The path is copied out while the lock is held, so nothing refers to the table after
        // release.
        std::lock_guard lock(gEndpoints.mutex());
        const EndpointTable& table = gEndpoints.get();
        if (auto it = table.find(key); it != table.end()) path = it->second;
    }
    return getP2PBaseURL() + path;
}

plat::net::HttpRequest createPostRequestForURLStringWithRawRequestBody(const std::string& url, const std::string& body) {
    return postRequest(url, body);
}

// Builds the same request as its two siblings; only the URL passed in decides which service is
// reached.
plat::net::HttpRequest createPostRequestForURLStringP2bWithRawRequestBody(const std::string& url, const std::string& body) {
    return postRequest(url, body);
}

plat::net::HttpRequest createPostRequestForInappWithRawRequestBody(const std::string& url, const std::string& body) {
    return postRequest(url, body);
}

// Unlike the POST form, this sets neither "User-Agent" nor "Content-Length".
plat::net::HttpRequest createGetRequestForURLString(const std::string& url) {
    plat::net::HttpRequest request;
    request.method = "GET";
    request.url = detail::percentEscapeURL(url);
    request.timeoutSeconds = 60.0;
    request.cachePolicy = 1;
    plat::net::setHeader(request.headers, "Content-Type", "application/x-www-form-urlencoded");
    plat::net::setDeviceLanguages(request.headers);
    return request;
}

std::string getAppName() { return kAppDisplayName; }

bool isReachableOnNetWork() { return plat::net::Reachability::isReachable(); }

// Returns nothing, so a caller that must stop when offline has to ask isReachableOnNetWork()
// itself.
void checkNetworkConnection() {
    if (isReachableOnNetWork()) return;
    AppDelegate::sharedDelegate().customAlertMessageButton(plat::Localization::localizedString("ERROR_TEXT"),
                                                           plat::Localization::localizedString("NETWORK_NOT_AVAILABLE"),
                                                           plat::Localization::localizedString("OK_BUTTON_TEXT"));
}

}  // namespace tovan::Utils
