#pragma once
#include <string>

#include "platform/net/HttpClient.h"

// Request builders of the connection-based transport and the few functions used around
// every request. The request token and the inactivity period are session state
// (core/net/UtilsSession.h).
namespace tovan::Utils {

// "https://<restHost>/p2pMobileWebService/" and "https://<restHost>/p2bMobileWebService/".
// The host is the setting "restHost" (a host with an optional port, or a full https address).
std::string getP2PBaseURL();
std::string getP2BBaseURL();

// The person-to-person base URL followed by the path that the endpoint table
// (resources/ServiceURL.json, read once per process) holds for the key. A key that the
// table lacks adds nothing to the base.
std::string getURLFromPlistForKey(const std::string& key);

// POST: the URL percent-escaped, time-out 60 s, "User-Agent" the application name,
// "Content-Length" the UTF-8 byte length of the body, "Content-Type"
// "application/json; charset=UTF-8", "Accept-Language" the phone's languages
// (plat/net/DeviceLanguages.h), the body's bytes. No cookies either way.
plat::net::HttpRequest createPostRequestForURLStringWithRawRequestBody(const std::string& url, const std::string& body);
plat::net::HttpRequest createPostRequestForURLStringP2bWithRawRequestBody(const std::string& url, const std::string& body);
plat::net::HttpRequest createPostRequestForInappWithRawRequestBody(const std::string& url, const std::string& body);
// GET: time-out 60 s, "Content-Type" "application/x-www-form-urlencoded", "Accept-Language" the
// phone's languages, no body.
plat::net::HttpRequest createGetRequestForURLString(const std::string& url);

std::string getAppName();

bool isReachableOnNetWork();
// Without network: the one-button alert "ERROR_TEXT" / "NETWORK_NOT_AVAILABLE" / "OK_BUTTON_TEXT".
void checkNetworkConnection();

}  // namespace tovan::Utils
