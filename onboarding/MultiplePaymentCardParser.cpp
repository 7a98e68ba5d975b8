/*
 * Reads a single card operation's answer through the base parse, with a callback that builds the
 * card, and publishes the card only after the status has been checked.
 */
#include "onboarding/MultiplePaymentCardParser.h"

#include <stdexcept>

#include "onboarding/detail/CardObjectReader.h"

namespace tovan {

int64_t MultiplePaymentCardParser::parseJSONResponse(const std::optional<std::string>& text) {
    std::shared_ptr<CardInfoBO> card;
    const int64_t status = parse(text, [&card](const plat::Json& json) {
        try {
            card = std::make_shared<CardInfoBO>(detail::readCardObject(json, detail::NullText::Kept));
        } catch (const detail::UnreadableAnswer& unreadable) {
            throw std::invalid_argument(unreadable.key);
        }
    });
    if (status == 8787) return status;
    // A card without an id is dropped here, while its status still reaches the caller.
    if (card && !card->strCardId.empty()) cardInstanceFromResponse = std::move(card);
    return status;
}

}  // namespace tovan
