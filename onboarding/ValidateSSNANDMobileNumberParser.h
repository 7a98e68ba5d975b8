#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/net/BaseParser.h"

namespace tovan {

// The answer of the identity check (identity number with mobile number), which also sends the
// SMS code. Names as the service holds them; statusCode 9000 success, 8787 unreadable (the
// fields read before the failure keep their values), 0 for text that is not JSON.
class ValidateSSNANDMobileNumberParser : public BaseParser {
public:
    const std::string& firstName() const { return firstName_; }
    const std::string& lastName() const { return lastName_; }
    const std::string& profileId() const { return profileId_; }
    int64_t statusCode() const { return statusCode_; }

    void parseJSONResponse(const std::optional<std::string>& text);

private:
    std::string firstName_;
    std::string lastName_;
    std::string profileId_;
    int64_t statusCode_ = 0;
};

}  // namespace tovan
