/*
 * Builds the card in a local object inside the shared parse's reader and publishes it as the last
 * step, so a failure midway leaves no half-filled card.
 */
#include "onboarding/GetCardInfoParser.h"

#include "core/crypto/UtilsCrypto.h"

namespace tovan {

int64_t GetCardInfoParser::parseJSONResponse(const std::optional<std::string>& text) {
    // Cleared first, so a failed answer can't leave the previous call's card behind.
    objCardDetail.reset();
    return parse(text, [this](const plat::Json& answer) {
        auto card = std::make_shared<CardInfoBO>();
        card->strCardType = textOf(answer, "paymentCardType");
        card->strCardNumber = Utils::decryptData(textOf(answer, "paymentCardNumber")).value_or(std::string());
        card->strExpYear = textOf(answer, "paymentCardExpiryYear");
        card->strExpMonth = textOf(answer, "paymentCardExpiryMonth");
        card->strCardId = textOf(answer, "paymentCardDetailID");
        objCardDetail = std::move(card);
    });
}

}  // namespace tovan
