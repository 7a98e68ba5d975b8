#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"
#include "onboarding/CardInfoBO.h"

namespace tovan {

// The answer of a single card operation (add, replace, make default, delete, rename): the
// status and the card whose keys stand beside "errorCode". The card is read whatever the
// status; an answer that cannot be read gives 8787 and no card.
class MultiplePaymentCardParser : public BaseParser {
public:
    // The card named by the answer; none when it names none (no id) or reading failed.
    std::shared_ptr<CardInfoBO> cardInstanceFromResponse;

    int64_t parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
