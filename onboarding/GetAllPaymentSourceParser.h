#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/net/BaseParser.h"
#include "onboarding/CardInfoBO.h"

namespace tovan {

// The list answer of all payment sources: every element of "paymentCardList", in order,
// unfiltered. An answer that cannot be read gives status 8787 and no list at all.
class GetAllPaymentSourceParser : public BaseParser {
public:
    int64_t statusCode = 0;
    std::optional<std::vector<std::shared_ptr<CardInfoBO>>> cardDetailsArray;

    void parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
