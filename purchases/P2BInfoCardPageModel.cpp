/*
 * Fills one card page's texts from the JSON object of a single language, which the card model has
 * already picked out; a value that is no object changes nothing.
 */
#include "purchases/P2BInfoCardPageModel.h"

#include "platform/base/LooseValue.h"

namespace tovan {

plat::Json P2BInfoCardPageModel::readObject(const plat::Json&) { return plat::Json::object(); }

void P2BInfoCardPageModel::writeToObjectWithParams(const plat::Json& json, const plat::Json&) {
    if (!json.is_object()) return;
    auto read = [&](const char* key, std::string& field) {
        if (auto it = json.find(key); it != json.end() && !it->is_null()) field = plat::loose::textOf(*it);
    };
    read("title", infoCardTitle);
    read("description", infoCardDescription);
    read("image", infoCardImageURL);
    read("button", infoCardButtontext);
}

}  // namespace tovan
