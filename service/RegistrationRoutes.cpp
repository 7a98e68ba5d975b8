#include "service/RegistrationRoutes.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "service/OperatorWorld.h"
#include "platform/base/RunLoop.h"
#include "service/PageRoutes.h"
#include "service/detail/IdleTimes.h"
#include "service/detail/Replies.h"

namespace tovan::service {

namespace {

using detail::bodyOf;
using detail::kProofsFrozen;
using detail::kRefused;
using detail::kSessionExpired;
using detail::kSuccess;
using detail::member;
using detail::randomDigits;
using detail::tokenOf;

constexpr const char* kNewcomerCardId = "7001";

Reply answer(int code, plat::Json result = plat::Json::object()) { return detail::envelope(code, std::move(result)); }

bool allDigits(const std::string& text, size_t length) {
    if (text.size() != length) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isMobileNumber(const std::string& text) { return allDigits(text, 8) && (text[0] == '4' || text[0] == '9'); }

int weighted(const std::string& digits, std::initializer_list<int> weights) {
    int sum = 0, i = 0;
    for (int w : weights) sum += (digits[size_t(i++)] - '0') * w;
    return sum;
}

int checkDigit(int sum) { return sum % 11 == 0 ? 0 : 11 - sum % 11; }

// The operator checks what the phone checks, on its own: both check digits of an identity
// number here, the check digit of an account number in isAccountNumber.
bool isIdentityNumber(const std::string& n) {
    if (!allDigits(n, 11) || n == "00000000000") return false;
    const int k1 = checkDigit(weighted(n, {3, 7, 6, 1, 8, 9, 4, 5, 2}));
    const int k2 = checkDigit(weighted(n, {5, 4, 3, 2, 7, 6, 5, 4, 3, 2}));
    return k1 < 10 && k2 < 10 && n[9] - '0' == k1 && n[10] - '0' == k2;
}

// What the registration and re-activation steps keep: per number the code sent (to each asker
// apart) and what the registration gathered, per token the number it registers and whose code
// it gave, and the card acquirer's transactions. Everything a token started lasts only while
// the token may still be used: when it idles out (or starts another registration), it goes.
struct Registrations {
    struct Person {
        std::string smsCodes[2];  // by OperatorWorld::Asker; empty when no code is pending
        std::string bankAccountNumber;
        std::string firstName, lastName, socialSecurityNumber;
        std::string pin;  // clear text, as the service checks it
        std::string token;  // the token that started it or asked for its code last
        std::string& smsCode(OperatorWorld::Asker asker) {
            return smsCodes[asker == OperatorWorld::Asker::RegisteredPhone ? 0 : 1];
        }
    };
    struct CardTransaction {
        std::string token;
        std::string mobileNumber;
    };
    std::mutex mutex;
    std::map<std::string, Person> people;               // by mobile number
    std::map<std::string, std::string> registeringBy;   // request token -> mobile number
    std::map<std::string, std::string> codeProvedBy;    // request token -> number whose code it gave
    std::map<std::string, CardTransaction> transactions;  // by provider transaction id
    std::map<std::string, std::set<std::string>> startedBy;  // request token -> numbers and transactions
    detail::IdleTimes tokenTimes;

    // A step under the token: it keeps the token's state, and lets go of what idle tokens left.
    void touch(const std::string& token, double now, double idleSeconds) {
        tokenTimes.sweep(now, idleSeconds, [&](const std::string& idle) { drop(idle); });
        tokenTimes.touch(token, now);
    }
    void drop(const std::string& token) {
        registeringBy.erase(token);
        codeProvedBy.erase(token);
        auto started = startedBy.find(token);
        if (started == startedBy.end()) return;
        for (const auto& key : started->second) {
            if (auto person = people.find(key); person != people.end() && person->second.token == token)
                people.erase(person);
            transactions.erase(key);
        }
        startedBy.erase(started);
    }
    // The number's record, now the token's.
    Person& personFor(const std::string& mobileNumber, const std::string& token) {
        Person& person = people[mobileNumber];
        person.token = token;
        startedBy[token].insert(mobileNumber);
        return person;
    }
    RegistrationHoldings holdings() const {
        return {people.size(), tokenTimes.size(), transactions.size()};
    }
};

// The registration state of each running service, for its holdings.
std::mutex registryMutex;
std::map<const LocalService*, std::weak_ptr<Registrations>>& registry() {
    static std::map<const LocalService*, std::weak_ptr<Registrations>> services;
    return services;
}

}  // namespace

std::string bankNameFor(const std::string& account, const OperatorWorld::User& user) {
    if (account == user.bankAccountNumber) return user.bankName;
    static const std::map<std::string, std::string> banks = {
        {"1503", NewPerson::bankName}, {"9710", "Nordlys Bank"}, {"1234", "Tovan Sparebank"}};
    auto it = banks.find(account.substr(0, 4));
    return it != banks.end() ? it->second : "Norsk Bank";
}

bool isAccountNumber(const std::string& n) {
    if (!allDigits(n, 11) || n == "00000000000") return false;
    // Accounts of these bank and branch series carry no check digit.
    const std::string bank = n.substr(0, 4), series = n.substr(4, 2);
    if ((bank == "5008" || bank == "5208" || bank == "5048") && (series == "03" || series == "04" || series == "59"))
        return true;
    if (n.compare(4, 2, "00") == 0) return weighted(n.substr(6), {5, 4, 3, 2, 1}) % 11 == 0;
    return (weighted(n, {5, 4, 3, 2, 7, 6, 5, 4, 3, 2, 1})) % 11 == 0;
}

RegistrationHoldings registrationHoldings(const LocalService& service) {
    std::shared_ptr<Registrations> state;
    {
        std::lock_guard lock(registryMutex);
        auto it = registry().find(&service);
        if (it != registry().end()) state = it->second.lock();
    }
    if (!state) return {};
    std::lock_guard lock(state->mutex);
    return state->holdings();
}

std::optional<SentSms> lastSentSms(const LocalService& service) {
    const auto sent = service.world().lastSms();
    if (!sent) return std::nullopt;
    return SentSms{sent->first, sent->second};
}

void installRegistrationRoutes(LocalService& service) {
    auto state = std::make_shared<Registrations>();
    {
        std::lock_guard lock(registryMutex);
        registry()[&service] = state;
    }
    LocalService* owner = &service;
    OperatorWorld& world = service.world();

    // Handlers see the body and the members the service decrypted, behind a valid token.
    auto route = [owner, state](auto decide) {
        return [owner, state, decide](const Request& request) {
            const plat::Json body = bodyOf(request);
            const std::string token = tokenOf(request, body);
            if (!owner->world().knowsToken(token)) return answer(kSessionExpired);
            {
                std::lock_guard lock(state->mutex);
                state->touch(token, plat::Clock::now(), owner->world().tokenIdleSeconds());
            }
            return decide(token, body, request.decrypted);
        };
    };
    // A new code for the number, asked under the token, "sent" by writing it to the log (masked)
    // and keeping it in the world; false when the asker's proofs of the number are frozen or it
    // has had its codes for the hour. The code answers only the asker it was sent for. Called
    // with the lock held.
    auto sendSms = [owner, state](const std::string& mobileNumber, const std::string& token) {
        OperatorWorld& world = owner->world();
        const OperatorWorld::Asker asker = world.askerFor(token, mobileNumber);
        if (world.isFrozen(mobileNumber, asker) || !world.mayIssueCode(mobileNumber, asker)) return false;
        auto& person = state->personFor(mobileNumber, token);
        const std::string code = randomDigits(4);
        person.smsCode(asker) = code;
        world.rememberSms(mobileNumber, code);
        Request sms;
        sms.method = "SMS";
        sms.path = "sms";
        sms.decrypted = {{"mobileNumber", mobileNumber}, {"smsCode", code}};
        sms.body = plat::Json{{"mobileNumber", mobileNumber}}.dump();
        owner->logEntry(std::move(sms));
        return true;
    };

    service.setRoute(world.path("VALIDATE_SSN_URL"), route([owner, state, sendSms](const std::string& token,
                                                                                    const plat::Json& body,
                                                                                    const plat::Json& fields) {
        const std::string ssn = member(fields, "socialSecurityNumber");
        const std::string mobile = member(fields, "mobileNumber");
        if (!isIdentityNumber(ssn)) return answer(kInvalidIdentityNumber);
        if (!isMobileNumber(mobile)) return answer(kInvalidIdentityNumber);
        if (owner->world().person(mobile)) return answer(kNumberTaken);
        const bool known = ssn == NewPerson::socialSecurityNumber;
        std::lock_guard lock(state->mutex);
        // A token starts one registration at a time, from its first step: the earlier one goes.
        if (auto earlier = state->registeringBy.find(token); earlier != state->registeringBy.end()) {
            auto started = state->people.find(earlier->second);
            if (started != state->people.end() && started->second.token == token) state->people.erase(started);
        }
        if (!sendSms(mobile, token)) return answer(kProofsFrozen);
        state->registeringBy[token] = mobile;
        state->codeProvedBy.erase(token);
        auto& person = state->people[mobile];
        person.pin.clear();
        person.firstName = known ? NewPerson::firstName : member(body, "firstName");
        person.lastName = known ? NewPerson::lastName : member(body, "lastName");
        person.socialSecurityNumber = ssn;
        return answer(kSuccess, {{"firstName", person.firstName},
                                 {"lastName", person.lastName},
                                 {"profileId", "P" + mobile}});
    }));

    service.setRoute(world.path("GENERATE_OTP_URL"), route([owner, state, sendSms](const std::string& token,
                                                                                     const plat::Json& body,
                                                                                     const plat::Json& fields) {
        const std::string mobile = member(fields, "mobileNumber");
        const bool reactivation = member(body, "profileReactivation") == "true";
        std::lock_guard lock(state->mutex);
        const bool registering = state->people.count(mobile) > 0;
        // Re-activation is for a person the world knows; a new code in registration for a
        // number that passed the identity check.
        if (reactivation ? !owner->world().person(mobile) : !registering) return answer(kUnknownNumber);
        if (!sendSms(mobile, token)) return answer(kProofsFrozen);
        return answer(kSuccess);
    }));

    // A frozen number's tries are not judged at all, so guessing gains nothing while it lasts,
    // and the freeze voids the code it guarded.
    service.setRoute(world.path("VALIDATE_OTP_URL"), route([owner, state](const std::string& token, const plat::Json&,
                                                                            const plat::Json& fields) {
        const std::string mobile = member(fields, "mobileNumber");
        OperatorWorld& world = owner->world();
        const OperatorWorld::Asker asker = world.askerFor(token, mobile);
        std::lock_guard lock(state->mutex);
        if (world.isFrozen(mobile, asker)) return answer(kSmsCodeFrozen);
        auto it = state->people.find(mobile);
        if (it == state->people.end() || it->second.smsCode(asker).empty()) return answer(kWrongSmsCode);
        std::string& code = it->second.smsCode(asker);
        if (member(fields, "otpCode") == code) {
            code.clear();
            world.countRightProof(mobile, asker);
            state->codeProvedBy[token] = mobile;
            return answer(kSuccess);
        }
        if (world.countWrongProof(mobile, asker)) {
            code.clear();
            return answer(kSmsCodeFrozen);
        }
        return answer(kWrongSmsCode);
    }));

    // "checkBankAccountExists": whether another person than the one logged in on the token
    // holds the account.
    service.setRoute(world.path("GET_BANK_NAME"), route([owner](const std::string& token, const plat::Json& body,
                                                                 const plat::Json& fields) {
        const std::string account = member(fields, "accountNumber");
        if (!isAccountNumber(account)) return answer(kInvalidAccount);
        const bool taken = member(body, "checkBankAccountExists") == "true" &&
                           owner->world().isAccountHeldByAnother(owner->world().numberForToken(token), account);
        return answer(kSuccess, {{"bankName", bankNameFor(account, owner->world().user())},
                                 {"isKLV", account.rfind("1234", 0) == 0 ? "true" : "false"},
                                 {"checkBankAccountExists", taken ? "1" : "0"}});
    }));

    service.setRoute(world.path("ADD_ACCOUNT_NUMBER_URL"), route([owner, state](const std::string& token,
                                                                               const plat::Json&,
                                                                               const plat::Json& fields) {
        const std::string account = member(fields, "bankAccountNumber");
        if (!isAccountNumber(account)) return answer(kInvalidAccount);
        std::lock_guard lock(state->mutex);
        const std::string mobile = state->registeringBy.count(token) ? state->registeringBy[token] : std::string();
        // The account change's rule: a payout account no other person holds.
        if (owner->world().isAccountHeldByAnother(mobile, account)) return answer(kAccountTaken);
        if (!mobile.empty()) state->people[mobile].bankAccountNumber = account;
        const std::string transaction = "PSP" + randomDigits(10);
        state->transactions[transaction] = {token, mobile};
        state->startedBy[token].insert(transaction);
        return answer(kSuccess, {{"terminalURL", owner->rootUrl() + kP2PBasePath + "pages/card?pspTransactionId=" + transaction},
                                 {"pspTransactionId", transaction}});
    }));

    // The number a token is registering once that number's code was right under the token;
    // empty otherwise. Called with the lock held.
    auto provedRegistration = [state](const std::string& token) {
        auto registering = state->registeringBy.find(token);
        auto proved = state->codeProvedBy.find(token);
        if (registering == state->registeringBy.end() || proved == state->codeProvedBy.end() ||
            proved->second != registering->second)
            return std::string();
        return registering->second;
    };

    // The registration's PIN and the activation, for a token whose number proved its code.
    service.setRoute(world.path("ADD_PIN_URL"), route([state, provedRegistration](const std::string& token,
                                                                                  const plat::Json&,
                                                                                  const plat::Json& fields) {
        const std::string pin = member(fields, "pinNumber");
        std::lock_guard lock(state->mutex);
        const std::string mobile = provedRegistration(token);
        if (mobile.empty()) return answer(kRefused);
        if (!allDigits(pin, 4)) return answer(kInvalidPin);
        state->people[mobile].pin = pin;
        return answer(kSuccess);
    }));

    service.setRoute(world.path("ACTIVATE_PROFILE_URL"), route([owner, state, provedRegistration](
                                                                  const std::string& token, const plat::Json& body,
                                                                  const plat::Json&) {
        OperatorWorld::User newcomer;
        {
            std::lock_guard lock(state->mutex);
            const std::string mobile = provedRegistration(token);
            if (mobile.empty()) return answer(kRefused);
            const Registrations::Person& person = state->people[mobile];
            if (person.pin.empty()) return answer(kNoPinYet);
            // Another registration may have taken the account since it was added.
            if (!person.bankAccountNumber.empty() && owner->world().isAccountHeldByAnother(mobile, person.bankAccountNumber))
                return answer(kAccountTaken);
            const std::string number = NewPerson::cardNumber;
            newcomer.mobileNumber = mobile;
            newcomer.pin = person.pin;
            newcomer.firstName = person.firstName;
            newcomer.lastName = person.lastName;
            newcomer.socialSecurityNumber = person.socialSecurityNumber;
            newcomer.email = member(body, "emailAddress");
            newcomer.bankAccountNumber = person.bankAccountNumber;
            newcomer.bankName = bankNameFor(person.bankAccountNumber, owner->world().user());
            newcomer.cardId = kNewcomerCardId;
            newcomer.maskedCardNumber = number.substr(0, 4) + "XXXXXXXX" + number.substr(12);
            newcomer.otp.clear();
            // The registration is done: the token cannot activate the number again.
            state->registeringBy.erase(token);
            state->codeProvedBy.erase(token);
            state->people.erase(mobile);
        }
        if (owner->world().person(newcomer.mobileNumber)) return answer(kNumberTaken);
        if (!owner->world().addNewcomer(newcomer)) return answer(kNumberTaken);
        owner->world().setRegisteredDevice(newcomer.mobileNumber, owner->world().deviceForToken(token));
        // The finished registration logs the phone in as the new person.
        owner->world().startSession(token, newcomer.mobileNumber);
        return answer(kSuccess);
    }));

    service.setRoute(world.path("REGISTER_CREDIT_CARD_URL"), route([owner, state](const std::string& token,
                                                                                 const plat::Json& body,
                                                                                 const plat::Json&) {
        {
            std::lock_guard lock(state->mutex);
            if (!state->transactions.count(member(body, "pspTransactionId"))) return answer(kUnknownCardTransaction);
        }
        // The card typed on the acquirer's page; the new person's card when none was.
        const std::string number = NewPerson::cardNumber;
        const std::string expiry = NewPerson::cardExpiry;
        const EnteredCard card = cardEnteredOnPage(*owner, member(body, "pspTransactionId"))
                                     .value_or(EnteredCard{number.substr(0, 4) + "XXXXXXXX" + number.substr(12), "VISA",
                                                           expiry.substr(0, 2), expiry.substr(3)});
        return answer(kSuccess, {{"paymentCardType", card.type},
                                 {"paymentCardNumber", owner->world().encryptForToken(token, card.maskedNumber)},
                                 {"paymentCardExpiryYear", "20" + card.expiryYear},
                                 {"paymentCardExpiryMonth", card.expiryMonth},
                                 {"cardAliasName", card.type == "VISA" ? "Visa" : "Mastercard"}});
    }));
}

}  // namespace tovan::service
