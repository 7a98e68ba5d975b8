/*
 * Joins the device's language tags into one request header value, unless the caller already chose
 * one.
 */
#include "platform/net/DeviceLanguages.h"

#include <string>

#include "platform/base/Device.h"

namespace plat::net {

void setDeviceLanguages(HeaderList& headers) {
    // A header present with an empty value counts as absent here; setHeader then fills it in
    // place.
    if (!headerValue(headers, "Accept-Language").empty()) return;
    std::string languages;
    for (const auto& language : Device::preferredLanguages()) languages += (languages.empty() ? "" : ", ") + language;
    if (!languages.empty()) setHeader(headers, "Accept-Language", languages);
}

}  // namespace plat::net
