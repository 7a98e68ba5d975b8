/*
 * Fills a new card from the answer inside the shared parse and publishes it in objCardDetail once
 * the status is known.
 */
#include "onboarding/UpdateCreditCardParser.h"

#include <stdexcept>

#include "core/crypto/UtilsCrypto.h"
#include "onboarding/detail/CardObjectReader.h"

namespace tovan {

int64_t UpdateCreditCardParser::parseJSONResponse(const std::optional<std::string>& text) {
    using detail::NullText;
    auto card = std::make_shared<CardInfoBO>();
    const int64_t status = parse(text, [&card](const plat::Json& answer) {
        try {
            card->strCardType = detail::answerTextOrEmpty(answer, "paymentCardType", NullText::Kept);
            // An absent number skips decryption and leaves the card's default.
            if (auto number = detail::answerText(answer, "paymentCardNumber", NullText::Kept))
                card->strCardNumber = Utils::decryptData(*number).value_or(std::string());
            card->strExpYear = detail::answerTextOrEmpty(answer, "paymentCardExpiryYear", NullText::Kept);
            card->strExpMonth = detail::answerTextOrEmpty(answer, "paymentCardExpiryMonth", NullText::Kept);
            card->strCardAliasName = detail::answerTextOrEmpty(answer, "cardAliasName", NullText::Kept);
        } catch (const detail::UnreadableAnswer& unreadable) {
            // The callback reports an unreadable field as a standard exception that carries the
            // field's key.
            throw std::invalid_argument(unreadable.key);
        }
    });
    // Status 8787 drops a card that may be half filled and also clears the card left by an earlier
    // call.
    objCardDetail = status == 8787 ? nullptr : std::move(card);
    return status;
}

}  // namespace tovan
