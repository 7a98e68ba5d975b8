#pragma once
#include <string>

namespace tovan {

// One payment card of the profile. Only what the merchant payments read is here until the
// card list is built.
class CardInfoBO {
public:
    std::string strCardId;  // the card's id as the services know it
};

}  // namespace tovan
