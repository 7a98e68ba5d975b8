#pragma once
#include <functional>
#include <string>

#include "platform/base/Types.h"

// Keychain items that outlive the application run (and a reinstallation). Keychain errors
// are not reported: a failed write keeps the old value, a failed read gives an empty text.
namespace tovan::Utils {

// No PIN is ever stored: setting only clears what an earlier version left in the item, and
// reading gives an empty text.
void setPINinKeyChain(const std::string& pin);
void removePinFromKeychain();
std::string getPINFromKeyChain();

// "KLV_DATA": the number followed by "+KLV_MOBILE_NUMBER"; "123456789" stands for no number.
// Also hands the registered listener (the profile's strUserMobileNumber) the number, empty for
// the placeholder or an empty number.
void setMobileNumberInKeychain(const std::string& number);
// The customer profile belongs to the login subsystem, which registers how it hears of the
// stored number at start-up. Program wiring: it outlives ProcessState resets.
using MobileNumberListener = std::function<void(const std::string& number)>;
void registerMobileNumberListener(MobileNumberListener listener);
void setAliasProfileIdKeychain(const std::string& alias);
// The lock-screen payment's token, readable while the device is locked. A new one is kept
// without a sync (a power loss may cost it until the next login); an empty one, durably.
void setLockScreenToken(const std::string& token);
std::string getAliasProfileIdKeyChain();
std::string getMobileNumberFromKeychain();
std::string getLockScreenToken();
void clearMobileNumberFromKeychain();
void setNotificationTokenInKeychain(const std::string& token);
std::string getNotificationTokenFromKeychain();

// Customer details handed over by the profile flow, kept unchanged in memory for the run.
void setCustomerDetails(const plat::Json& details);
plat::Json getCustomerDetails();

// The fingerprint-login token is tied to the vendor identifier of the device it was stored
// on; read on another identifier it is dropped.
void setTouchIdTokenInKeychain(const std::string& token);
void resetTouchIdTokenInKeyChain();
std::string getTouchIdTokenFromKeychain();
void storeDeviceID();
std::string getDeviceID();

}  // namespace tovan::Utils
