/*
 * Maps a payment card's type to the name of its logo and shortens a card number. The name getters
 * pass strCardType to one lookup, each with its own pair of names, and the image getters load the
 * name that comes back. An unknown type therefore gives an empty name and a null image, which
 * callers must expect.
 */
#include "onboarding/CardInfoBO.h"

#include <strings.h>

#include "platform/graphics/Image.h"

namespace tovan {

namespace {

struct LogoNames {
    const char* mastercard;
    const char* visa;
};

// Case is ignored, so "Visa" matches; an empty type matches nothing.
std::string logoName(const std::string& cardType, LogoNames names) {
    if (strcasecmp(cardType.c_str(), "MASTERCARD") == 0) return names.mastercard;
    if (strcasecmp(cardType.c_str(), "VISA") == 0) return names.visa;
    return {};
}

std::shared_ptr<plat::Image> imageNamed(const std::string& name) {
    return name.empty() ? nullptr : plat::Image::imageNamed(name);
}

constexpr LogoNames kLarge{"logo_mastercard", "logo_visa"};
constexpr LogoNames kEdit{"master_logo", "visa_logo"};
constexpr LogoNames kSmall{"logo_mastercard_small", "logo_visa_small"};

}  // namespace

std::string CardInfoBO::getCardTypeImageName() const { return logoName(strCardType, kLarge); }
std::string CardInfoBO::getEditCardTypeImageName() const { return logoName(strCardType, kEdit); }
std::string CardInfoBO::getCardSmallTypeImageName() const { return logoName(strCardType, kSmall); }
std::shared_ptr<plat::Image> CardInfoBO::getCardTypeImage() const { return imageNamed(getCardTypeImageName()); }
std::shared_ptr<plat::Image> CardInfoBO::getEditCardTypeImage() const { return imageNamed(getEditCardTypeImageName()); }
std::shared_ptr<plat::Image> CardInfoBO::getCardSmallTypeImage() const {
    return imageNamed(getCardSmallTypeImageName());
}

std::string CardInfoBO::smallTypeImageNameForType(const std::string& cardType) { return logoName(cardType, kSmall); }

// "12345678901" is cut to "78901" and becomes "7.8901"; with fewer than five code points the
// number comes back whole, without a dot.
std::string CardInfoBO::lastFiveWithDot(const std::string& number) {
    // Byte offsets where the last five code points start; continuation bytes are 10xxxxxx.
    size_t start = number.size();
    int points = 0;
    while (start > 0 && points < 5) {
        --start;
        if ((static_cast<unsigned char>(number[start]) & 0xC0) != 0x80) ++points;
    }
    if (points < 5) return number;
    std::string tail = number.substr(start);
    // Skips the rest of a multi-byte first character, so that the dot cannot split it.
    size_t first = 1;
    while (first < tail.size() && (static_cast<unsigned char>(tail[first]) & 0xC0) == 0x80) ++first;
    tail.insert(first, ".");
    return tail;
}

}  // namespace tovan
