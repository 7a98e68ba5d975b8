#pragma once
#include <string>

namespace tovan {

// A Norwegian mobile number of 8 digits starting with 4 or 9. Reads nothing and writes nothing,
// so a start can refuse a number before it opens the keychain.
bool isRegistrableMobileNumber(const std::string& mobileNumber);

// Leaves the phone as a finished registration of the number does: the number in the keychain
// and the first login recorded, so the next start opens the PIN screen. No PIN is written.
// False, and nothing written, for anything but a Norwegian mobile number of 8 digits starting
// with 4 or 9.
bool writeRegisteredPhone(const std::string& mobileNumber);

}  // namespace tovan
