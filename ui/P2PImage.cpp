#include "ui/P2PImage.h"

#include "platform/base/LooseValue.h"

namespace tovan {

void P2PImage::updateLogoUrlPath() {
    std::string stamp;
    for (char c : updatedOn.value_or("(null)")) {
        if (c != ' ' && c != ':' && c != '-' && c != '.') stamp += c;
    }
    logoUrl = std::to_string(logoId) + "/" + stamp;
}

plat::Json P2PImage::readObject(const plat::Json&) { return plat::Json::object(); }

void P2PImage::writeToObjectWithParams(const plat::Json& json, const plat::Json&) {
    if (!json.is_object()) return;
    if (auto it = json.find("logoId"); it != json.end() && !it->is_null()) {
        logoId = plat::loose::integerValue(plat::loose::textOf(*it));
    }
    if (auto it = json.find("updatedOn"); it != json.end() && !it->is_null()) {
        updatedOn = plat::loose::textOf(*it);
    }
    updateLogoUrlPath();
}

}  // namespace tovan
