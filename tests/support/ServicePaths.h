#pragma once

namespace tovan::test {

// Paths of the operator's operations that several tests watch or answer in place of the
// local service.
inline constexpr const char* kLogin = "login/loginP2PUser";
inline constexpr const char* kUpdateCard = "paymentCard/updatePaymentCard";
inline constexpr const char* kRecentPeople = "chatV01/getAllRecentMessagesV01";

}  // namespace tovan::test
