#pragma once
#include <string>

#include "service/LocalService.h"

namespace tovan::service {

// The forgotten-PIN road of a person the world knows (the registered user or a newcomer), who
// proves who they are by card or BankID and chooses a new PIN:
//   "reactivation/getCardInfo"                 the registered (default) card, its masked number
//                                              encrypted
//   "reactivation/validateCard"                the typed first six and last four digits against
//                                              the card named by "paymentCardDetailID"
//   "reactivation/reactivateProfileByCard"     the same check, then the new PIN
//   "reactivation/reactivateProfileByBankID"   "bankIdStatus" "1" and the BankID approval of
//                                              the number under the same token, made on a page
//                                              opened for a re-activation or a forgotten PIN
//                                              (service/routes/PageRoutes.h), taken once; then the new
//                                              PIN. Without such an approval 1029
// A number the world does not know answers 4002; the three card requests from any phone but the
// one the profile is registered on (its channel, OperatorWorld::onRegisteredPhone; never the device
// id a request names) answer 4051. Wrong card digits
// count like wrong SMS codes: the third in a row freezes the number for "otpFreezeTime"
// minutes, during which every card proof answers 2006 unjudged.
// A new PIN also lifts the lock that wrong PINs put on the profile. A card typed on the card
// acquirer's page is proved by its own first six and last four digits (4111 1111 1111 1111 by
// 411111 and 1111); the demo world's cards, typed nowhere, keep zeros where their numbers are
// masked: the demo card 4571XXXXXXXX1234 is proved by 457100 and 1234. Replaces the world's
// plain answers of these requests.
void installForgotPinRoutes(LocalService& service);

// Result codes of these routes.
inline constexpr int kCardDoesNotMatch = 4044;
inline constexpr int kInvalidNewPin = 4045;
inline constexpr int kCardCheckOnItsPhone = 4051;  // the profile's card is checked on its own phone only

// The masked form ("457100******1234") of a world card's masked number ("4571XXXXXXXX1234").
std::string provenCardNumber(const std::string& maskedNumber);
// The digits that prove a card, in the card field's form: the first six and last four the
// acquirer took, else those of its masked number as above.
struct ProfileCard;
std::string provenCardNumber(const ProfileCard& card);
// The card field's form of a whole card number: "411111******1111" for 4111111111111111.
std::string provenCardNumberOfDigits(const std::string& digits);

}  // namespace tovan::service
