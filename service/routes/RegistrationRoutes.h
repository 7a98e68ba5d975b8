#pragma once
#include <optional>
#include <string>

#include "service/LocalService.h"
#include "service/world/OperatorWorld.h"

namespace tovan::service {

// A person who has not registered yet and whom the registration world expects (docs/demo-world.md
// names the same data). Any other well-formed identity number with a mobile number
// that is not taken may register as well.
struct NewPerson {
    static constexpr const char* socialSecurityNumber = "15058543206";
    static constexpr const char* firstName = "Ola";
    static constexpr const char* lastName = "Nordmann";
    static constexpr const char* mobileNumber = "98765432";
    static constexpr const char* bankAccountNumber = "15031234562";
    static constexpr const char* bankName = "Fjordbanken";
    static constexpr const char* cardNumber = "4925000000000004";
    static constexpr const char* cardExpiry = "12/29";
};

// Result codes of the registration world.
inline constexpr int kInvalidIdentityNumber = 4011;
inline constexpr int kNumberTaken = 4014;
inline constexpr int kUnknownNumber = 4002;
inline constexpr int kWrongSmsCode = 2005;
inline constexpr int kSmsCodeFrozen = 2006;  // the third wrong code in a row, and every try until the freeze ends
// No code went: the codes of the hour or the day are used up (the asking phone's, the number's
// strangers', the number's), which has nothing to do with wrong codes; the answer's message says
// which cap and when a code may go again, in the phone's language.
inline constexpr int kSmsCodesCapped = 2008;
// A number no person holds and not counted yet: the codes to new numbers of the hour, or the
// numbers the service counts at once, are taken; the person waits (Proofs).
inline constexpr int kNewNumbersBusy = 2007;
inline constexpr int kInvalidAccount = 4021;
inline constexpr int kAccountTaken = 4017;  // another person holds the account
// A card report for a transaction the token did not open or opened for another number than the
// one it registers now, or whose page the service no longer holds or that took no card: the app
// says the card page expired and to enter the card again.
inline constexpr int kUnknownCardTransaction = 4053;
inline constexpr int kCardPageGone = kUnknownCardTransaction;
inline constexpr int kInvalidPin = 4008;
inline constexpr int kNoPinYet = 4009;  // an activation before the PIN was added

// The registration and re-activation roads: the identity check (which sends the SMS code),
// new codes, the code check, the bank-name lookup, the bank account (answered with the card
// acquirer's page and a transaction id), the first card's report (only by the token that opened
// the transaction, for the number its registration names now, and only of a card typed on its
// page: a transaction opened for a number the registration has since left answers 4053 and
// registers nothing; a page the service no longer holds or that took no card answers 4053 and is
// opened again for the same transaction, so the card can be typed once more), the PIN and the
// activation with the e-mail address (refused, 1024, while no card was reported), after which the person
// logs in with number and PIN and her profile holds the card reported (its scheme, masked
// number and expiry as the acquirer took them). Every SMS code the
// service "sends" is a log entry of method "SMS", path "sms", whose fields are
// {"mobileNumber", "smsCode"} (the code masked, as every secret of the log).
// The steps are kept per request token, only while it may be used (what an idle token started
// goes with it), and refused out of order: the PIN and the activation
// only after the code of the number the token is registering was right (else 1024; an
// activation before the PIN 4009). Once a token's code proved the number, the registration is
// that token's: another token's identity check, new code or code check for the number answers
// 4014 and changes nothing. The third wrong code in a row voids the code and freezes the
// asker's proofs of the number for "otpFreezeTime" minutes: every code check of the asker
// answers 2006 until then, right or wrong, and no new code goes to it. Wrong codes, freezes and
// the codes sent are counted by asker (OperatorWorld::Asker): her registered phone and a proved
// phone each on their own, every other phone together as the number's strangers, whose freeze
// grows with each further wrong code; past the codes of the hour or the day, for the asker or
// the number, a new code answers 2008 with the cap met, when a code may go again and, on her
// registered or a proved phone of a person's number, that BankID needs no code (the phone's
// language, as its Accept-Language asks); a number no person holds that has no count yet gets its
// first code only within the new numbers' places (else 2007, Proofs). A code answers only the
// phone it was sent for, for Proofs::kCodeLifetimeSeconds however long its token is in use (a
// code check with none sent, or with an expired one, answers 2005 and is not judged), a token keeps the code of
// the last number it asked for only, and a right one makes that phone a proved phone of the
// number. A number the world knows cannot register again (4014). The bank
// account follows the account change's rules: MOD-11 (4021) and held by no other person
// (4017, also when another registration took it before the activation).
// Replaces the world's plain answers of these requests.
void installRegistrationRoutes(LocalService& service);

// A Norwegian bank account number: 11 digits whose MOD-11 check digit holds (accounts with
// "00" in places 5 and 6 check the last five digits only; a few bank series carry none).
bool isAccountNumber(const std::string& digits);

// The name of the bank that holds the account: the user's own bank for the user's account,
// else by the bank's number (the first four digits).
std::string bankNameFor(const std::string& account, const OperatorWorld::User& user);

// What the registration steps hold now, for tests of the bound: numbers with a code or a
// registration under way, tokens with steps, card transactions.
struct RegistrationHoldings {
    size_t numbers = 0;
    size_t tokens = 0;
    size_t transactions = 0;
    size_t queued = 0;  // places in the queue of the tokens' idle times (one per token)
    size_t bytes = 0;   // about what the records and their keys take
};
RegistrationHoldings registrationHoldings(const LocalService& service);

// The last SMS code the service sent, with the number it went to, from the request log.
struct SentSms {
    std::string mobileNumber;
    std::string smsCode;
};
std::optional<SentSms> lastSentSms(const LocalService& service);

}  // namespace tovan::service
