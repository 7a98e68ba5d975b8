/*
 * Reads the card list into a local vector through the shared parse and publishes it once the
 * status is known. A missing or null list gives an empty vector, whereas status 8787 leaves no
 * list.
 */
#include "onboarding/GetAllPaymentSourceParser.h"

#include <stdexcept>

#include "onboarding/detail/CardObjectReader.h"

namespace tovan {

void GetAllPaymentSourceParser::parseJSONResponse(const std::optional<std::string>& text) {
    std::vector<std::shared_ptr<CardInfoBO>> cards;
    statusCode = parse(text, [&cards](const plat::Json& json) {
        auto it = json.find("paymentCardList");
        if (it == json.end() || it->is_null()) return;
        if (!it->is_array()) throw std::invalid_argument("paymentCardList");
        try {
            for (const auto& element : *it) {
                cards.push_back(std::make_shared<CardInfoBO>(detail::readCardObject(element, detail::NullText::Kept)));
            }
        } catch (const detail::UnreadableAnswer& unreadable) {
            // Rethrown as the exception type used above for a list that is not an array, still
            // naming the key.
            throw std::invalid_argument(unreadable.key);
        }
    });
    // The reset also drops a list kept from an earlier call.
    if (statusCode == 8787) {
        cardDetailsArray.reset();
        return;
    }
    cardDetailsArray = std::move(cards);
}

}  // namespace tovan
