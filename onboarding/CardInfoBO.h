#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace plat {
class Image;
}

namespace tovan {

// One payment card of the logged-in user as the person-to-person service reports it: a Visa
// or Mastercard card known to the service by its id. Every answer builds new cards; a card is
// owned by the list or payment that holds it. The card's security code is never read from an
// answer nor kept.
class CardInfoBO {
public:
    std::string strCardAliasName;
    // In clear text after decryption; the service sends a masked number.
    std::string strCardNumber;
    std::string strExpireDate;  // no answer fills it
    std::string strCardType;    // "VISA" or "MASTERCARD"
    std::string strName;        // no answer fills it
    std::string strExpMonth;
    std::string strExpYear;
    // "paymentCardDetailID": every card request names the card by it; empty when none.
    std::string strCardId;
    // Filled by the profile reader only: lastFiveWithDot of the number.
    std::string strLast4CardNumber;
    int64_t intExpire = 1;                // no answer fills it
    int64_t intDefaultpaymentSource = 1;  // no answer fills it
    bool isCardExpired = false;
    bool isCardDeleted = false;
    bool isDefaultCard = false;
    bool isCardActive = false;

    // The scheme logo by the card type, compared without case: "MASTERCARD" first, then
    // "VISA"; empty (no image) for any other type.
    std::string getCardTypeImageName() const;       // "logo_mastercard" / "logo_visa"
    std::string getEditCardTypeImageName() const;   // "master_logo" / "visa_logo"
    std::string getCardSmallTypeImageName() const;  // "logo_mastercard_small" / "logo_visa_small"
    // The images under those names; nullptr when there is none.
    std::shared_ptr<plat::Image> getCardTypeImage() const;
    std::shared_ptr<plat::Image> getEditCardTypeImage() const;
    std::shared_ptr<plat::Image> getCardSmallTypeImage() const;

    // The small logo name of a card type (shared with the profile's default card).
    static std::string smallTypeImageNameForType(const std::string& cardType);

    // The short display form of a masked number: its last five characters with "." after the
    // first of them ("abcde" -> "a.bcde"). A number of fewer than five characters is shown
    // whole, without the dot; the empty number stays empty. Characters are code points, so a
    // multi-byte character is never split.
    static std::string lastFiveWithDot(const std::string& number);
};

}  // namespace tovan
