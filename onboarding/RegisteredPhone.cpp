/*
 * Checks a mobile number and records it as registered in the keychain and the user defaults. The
 * check runs before the first write, so a refused number leaves both stores untouched.
 */
#include "onboarding/RegisteredPhone.h"

#include "core/net/UtilsErrorText.h"
#include "core/store/UtilsKeychain.h"
#include "platform/base/UserDefaults.h"
#include "ui/UtilsFormatting.h"
#include "ui/ValidationClass.h"

namespace tovan {

bool isRegistrableMobileNumber(const std::string& mobileNumber) {
    // The cheap length and digit tests run first, so the validation class sees eight-digit texts
    // only.
    return mobileNumber.size() == 8 && Utils::checkOnlyNumbers(mobileNumber) &&
           ValidationClass::validateMobileNumber(mobileNumber);
}

bool writeRegisteredPhone(const std::string& mobileNumber) {
    if (!isRegistrableMobileNumber(mobileNumber)) return false;
    Utils::setMobileNumberInKeychain(mobileNumber);
    auto& defaults = plat::UserDefaults::standard();
    // The same key and text that the terms screen stores after its first login.
    defaults.setObject("Application Launched First Time", "Already Launched First");
    // The first login switched paying in shops on.
    if (Utils::retriveInstorePayStausValue().empty()) Utils::setPayInstoreStatusToUserDefault(1);
    defaults.synchronize();
    return true;
}

}  // namespace tovan
