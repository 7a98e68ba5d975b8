#pragma once
#include <memory>
#include <string>

#include "core/net/iSerializableProtocol.h"
#include "platform/graphics/Image.h"

namespace tovan {

// One page of an information card in the user's language.
class P2BInfoCardPageModel : public iSerializableProtocol {
public:
    std::string infoCardTitle;        // "title"
    std::string infoCardDescription;  // "description"
    std::string infoCardImageURL;     // "image": the page picture's address
    std::string infoCardButtontext;   // "button"
    std::shared_ptr<plat::Image> infoCardImage;  // once downloaded

    plat::Json readObject(const plat::Json& params) override;
    // Each text from its member when present and not null; the others stay.
    void writeToObjectWithParams(const plat::Json& json, const plat::Json& params) override;
};

}  // namespace tovan
