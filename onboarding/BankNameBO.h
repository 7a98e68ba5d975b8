#pragma once
#include <string>

namespace tovan {

// The result of a bank-name lookup for an account number.
class BankNameBO {
public:
    std::string bankName;
    bool isKLVAccount = false;    // the account is held at the owning bank
    bool isAccountExist = false;  // the account is registered with the service already
};

}  // namespace tovan
