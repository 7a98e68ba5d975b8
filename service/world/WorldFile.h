#pragma once
#include <filesystem>
#include <string>

namespace tovan::service {

class OperatorWorld;

// A world file changes the demo world of a service before it starts. It is a JSON object with
// two optional members:
//   "user":          texts replacing those of the registered user ("mobileNumber", "pin",
//                    "firstName", "lastName", "socialSecurityNumber", "email",
//                    "bankAccountNumber", "bankName", "cardId", "maskedCardNumber", "otp");
//                    members left out keep the demo values
//   "configuration": members of the configuration reply, replacing or added to the demo ones
// Anything else is a fault. On a fault the world stays as it was and the answer says what is
// wrong; an empty answer means the file was applied.
std::string loadWorldFile(const std::filesystem::path& path, OperatorWorld& world);

}  // namespace tovan::service
