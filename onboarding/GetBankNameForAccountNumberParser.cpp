#include "onboarding/GetBankNameForAccountNumberParser.h"

#include <stdexcept>

#include "platform/base/Formatters.h"

namespace tovan {

std::shared_ptr<BankNameBO> GetBankNameForAccountNumberParser::parseJSONResponse(const std::optional<std::string>& text) {
    statusCode = parse(text, [this](const plat::Json& answer) {
        if (!objBankName) objBankName = std::make_shared<BankNameBO>();
        objBankName->bankName = textOf(answer, "bankName");
        // Flags travel as texts; a JSON boolean in their place is not an answer of this service.
        auto flag = answer.find("isKLV");
        if (flag != answer.end() && flag->is_boolean()) throw std::runtime_error("isKLV is not a text");
        objBankName->isKLVAccount = plat::lowercased(textOf(answer, "isKLV")) == "true";
        objBankName->isAccountExist = integerOf(answer, "checkBankAccountExists") == 1;
    });
    return objBankName;
}

}  // namespace tovan
