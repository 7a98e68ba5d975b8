#pragma once
#include <optional>
#include <string>

#include "core/net/iSerializableProtocol.h"

namespace tovan {

// The merchant part of a merchant request body: {"merchantInfo": {"saleUnitId"}}.
class P2BMerchantRequest : public iSerializableProtocol {
public:
    std::optional<std::string> saleUnitId;
    plat::Json merchantInfo;  // the last section built; null before the first

    void setSaleUnitId(std::optional<std::string> value) { saleUnitId = std::move(value); }

    plat::Json readObject(const plat::Json& params) override;
    void writeToObjectWithParams(const plat::Json&, const plat::Json&) override {}
};

}  // namespace tovan
