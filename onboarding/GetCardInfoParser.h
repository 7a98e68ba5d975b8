#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"
#include "onboarding/CardInfoBO.h"

namespace tovan {

// The answer of the card-information request of a forgotten PIN: the card registered to the
// profile, whatever the code. Its number arrives encrypted with the payload key and is kept
// decrypted; a number that does not decrypt stays empty. An answer that cannot be read leaves
// no card and gives 8787.
class GetCardInfoParser : public BaseParser {
public:
    std::shared_ptr<CardInfoBO> objCardDetail;

    int64_t parseJSONResponse(const std::optional<std::string>& text);
};

}  // namespace tovan
