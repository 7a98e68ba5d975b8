#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"
#include "onboarding/CardInfoBO.h"

namespace tovan {

// The answer of the first card's registration (REGISTER_CREDIT_CARD_URL): the registered card
// from the answer's top level (type, number, expiry year and month, alias). The number
// travels encrypted under the payload key; one that does not decrypt stays empty. The answer
// carries no card id and no flags: those keep a new card's defaults. The card is read
// whatever the status; an unreadable answer gives 8787 and no card.
class UpdateCreditCardParser : public BaseParser {
public:
    std::shared_ptr<CardInfoBO> objCardDetail;

    int64_t parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
