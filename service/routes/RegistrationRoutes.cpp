#include "service/routes/RegistrationRoutes.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <type_traits>

#include "service/world/OperatorWorld.h"
#include "platform/base/RunLoop.h"
#include "service/routes/PageRoutes.h"
#include "service/world/detail/ClientShares.h"
#include "service/world/detail/IdleTimes.h"
#include "service/routes/Replies.h"

namespace tovan::service {

using detail::answer;

namespace {

using detail::bodyOf;
using detail::kRefused;
using detail::kSessionExpired;
using detail::kSuccess;
using detail::member;
using detail::randomDigits;
using detail::tokenOf;

constexpr const char* kNewcomerCardId = "7001";

// The name a card is shown by until its owner gives it one.
std::string cardAliasFor(const OperatorWorld::PageCard& card) { return card.type == "VISA" ? "Visa" : "Mastercard"; }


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

// Why no SMS code went though nothing is frozen, in the phone's language: which cap it met,
// then when a code may go again, then, where her BankID road is open, that it needs no code.
// Her own phones (her registered phone, a proved one) are told which cap. A stranger is told one
// text whatever cap stopped him, the strangers' or the number's: the number's counts her own
// phones' codes too, so naming it would tell him that they asked; and that this phone was among
// the askers only when it was sent a code for the number itself.
struct SmsCapTexts {
    const char* phone;            // the asking phone's own codes of the hour
    const char* number;           // the number's, to her own phones
    const char* stranger;         // to a phone that proved nothing and was sent no code for it
    const char* strangerAsked;    // to one that was sent a code for it (this one among them)
    const char* again;            // %s: the wait (capWaitText)
    const char* bankId;
};
constexpr SmsCapTexts kEnglishSmsCaps{
    "This phone has asked for as many SMS codes for this number as it may in an hour, so no code was sent.",
    "Too many SMS codes for this number were asked for just now, so no code was sent.",
    "Too many SMS codes for this number were asked for just now, so no code was sent. Nobody typed a wrong code: "
    "this is a limit on codes asked for.",
    "Too many SMS codes for this number were asked for just now from phones (this one among them), so no code was "
    "sent. Nobody typed a wrong code: this is a limit on codes asked for.",
    "Ask for a new code in %s.",
    "BankID needs no SMS code: on the PIN screen, \"Forgot your PIN?\" lets you prove who you are with BankID."};
constexpr SmsCapTexts kNorwegianSmsCaps{
    "Denne telefonen har bedt om så mange SMS-koder for dette nummeret som den kan på en time, så ingen kode ble "
    "sendt.",
    "Det er bedt om for mange SMS-koder for dette nummeret akkurat nå, så ingen kode ble sendt.",
    "Det er bedt om for mange SMS-koder for dette nummeret akkurat nå, så ingen kode ble sendt. Ingen har skrevet "
    "feil kode: dette er en grense for hvor mange koder det kan bes om.",
    "Det er bedt om for mange SMS-koder for dette nummeret akkurat nå fra telefoner (denne blant dem), så ingen kode "
    "ble sendt. Ingen har skrevet feil kode: dette er en grense for hvor mange koder det kan bes om.",
    "Be om en ny kode om %s.",
    "BankID trenger ingen SMS-kode: på PIN-skjermen kan du bekrefte hvem du er med BankID under «Glemt PIN?»."};

// Who was stopped: one of her own phones, or a stranger, who may have been sent a code for the
// number before.
enum class SmsAsker { HerPhone, Stranger, StrangerWhoAsked };

std::string smsCappedText(const OperatorWorld::CapWait& capped, SmsAsker asker, bool bankIdOpen, bool norwegian) {
    using Cap = Proofs::Cap;
    const SmsCapTexts& texts = norwegian ? kNorwegianSmsCaps : kEnglishSmsCaps;
    std::string again = texts.again;
    again.replace(again.find("%s"), 2, capWaitText(capped.secondsLeft, norwegian));
    std::string text = asker == SmsAsker::Stranger           ? texts.stranger
                       : asker == SmsAsker::StrangerWhoAsked ? texts.strangerAsked
                       : capped.cap == Cap::Phone            ? texts.phone
                                                             : texts.number;
    text += " " + again;
    if (bankIdOpen) text += std::string(" ") + texts.bankId;
    return text;
}

// What the registration and re-activation steps keep: per token the registration it started
// and what it gathered, and whose code it gave; the codes sent, each for the number and the
// phone that asked (ProofAsker::key) and owned by the token that asked; per number the token
// whose code proved its registration, which alone may go on with it from then; and the card
// acquirer's transactions. Everything a token started lasts only while the token may still be
// used: when it idles out (or starts another registration), it goes.
struct Registrations {
    struct Person {
        std::string mobileNumber;
        std::string bankAccountNumber;
        std::string firstName, lastName, socialSecurityNumber;
        std::string pin;  // clear text, as the service checks it
        // The card the acquirer took for the registration and the service reported to the
        // phone: the profile's card once the profile is activated.
        std::optional<OperatorWorld::PageCard> card;
    };
    struct SentCode {
        std::string code;
        std::string token;
        // A code lives for its own few minutes, however long its token is kept in use: its
        // number's count binds longer (Proofs), so no answer to it goes uncounted.
        double expiresAt = 0;
    };
    struct CardTransaction {
        std::string token;
        std::string mobileNumber;
    };
    using CodeKey = std::pair<std::string, std::string>;  // number, asker
    std::mutex mutex;
    std::map<std::string, Person> people;                 // by request token
    std::map<CodeKey, SentCode> codes;
    std::map<std::string, std::string> codeProvedBy;      // request token -> number whose code it gave
    std::map<std::string, std::string> ownedBy;           // number -> the token that proved its registration
    std::map<std::string, CardTransaction> transactions;  // by provider transaction id
    std::map<std::string, std::set<std::string>> startedBy;  // request token -> its transactions
    std::map<std::string, std::set<CodeKey>> codesBy;        // request token -> the codes it asked for
    detail::IdleTimes tokenTimes;
    // The tokens that started a registration, by the client that asked (its caps are the
    // world's NoLoginCaps): past its share a client loses its least recently used start idle
    // for a few seconds, past the total the client holding the most loses its own.
    detail::ClientShares starts{{OperatorWorld::NoLoginCaps{}.registrationsPerClient,
                                 OperatorWorld::NoLoginCaps{}.registrationsInAll}};

    // A step under the token: it keeps the token's state, and lets go of what idle tokens left.
    void touch(const std::string& token, double now, double idleSeconds) {
        tokenTimes.sweep(now, idleSeconds, [&](const std::string& idle) { drop(idle); });
        tokenTimes.touch(token, now);
        starts.touch(token, now);
    }
    void drop(const std::string& token) {
        starts.remove(token);
        endRegistration(token);
        codeProvedBy.erase(token);
        if (auto asked = codesBy.find(token); asked != codesBy.end()) {
            for (const auto& key : asked->second)
                if (auto code = codes.find(key); code != codes.end() && code->second.token == token) codes.erase(code);
            codesBy.erase(asked);
        }
        if (auto started = startedBy.find(token); started != startedBy.end()) {
            for (const auto& key : started->second) transactions.erase(key);
            startedBy.erase(started);
        }
    }
    // Whether a code for the number was sent to the asking phone: one still kept for it, or the
    // last one the token asked for (kept while the token is, used or not).
    bool sentTo(const std::string& number, const ProofAsker& asker, const std::string& token) const {
        const CodeKey key{number, asker.key()};
        if (codes.count(key)) return true;
        auto asked = codesBy.find(token);
        return asked != codesBy.end() && asked->second.count(key);
    }
    // The token's registration goes, and with it its hold on the number.
    void endRegistration(const std::string& token) {
        auto person = people.find(token);
        if (person == people.end()) return;
        if (auto owner = ownedBy.find(person->second.mobileNumber); owner != ownedBy.end() && owner->second == token)
            ownedBy.erase(owner);
        people.erase(person);
    }
    // Whether another token's right code made the number's registration its own.
    bool heldByAnother(const std::string& mobileNumber, const std::string& token) const {
        auto owner = ownedBy.find(mobileNumber);
        return owner != ownedBy.end() && owner->second != token;
    }
    RegistrationHoldings holdings() const {
        RegistrationHoldings held{people.size(), tokenTimes.size(), transactions.size(), tokenTimes.queued(),
                                  tokenTimes.bytes()};
        constexpr size_t kNode = 64;
        for (const auto& [token, p] : people)
            held.bytes += kNode + token.capacity() + sizeof(p) + p.mobileNumber.capacity() + p.firstName.capacity() +
                          p.lastName.capacity() + p.socialSecurityNumber.capacity() + p.bankAccountNumber.capacity();
        for (const auto& [key, code] : codes)
            held.bytes += kNode + key.first.capacity() + key.second.capacity() + code.code.capacity() + code.token.capacity();
        for (const auto& [number, token] : ownedBy) held.bytes += kNode + number.capacity() + token.capacity();
        for (const auto& [id, t] : transactions) held.bytes += kNode + id.capacity() + sizeof(t) + t.token.capacity();
        return held;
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
            if constexpr (std::is_invocable_v<decltype(decide), const Request&, const std::string&, const plat::Json&,
                                              const plat::Json&>)
                return decide(request, token, body, request.decrypted);
            else
                return decide(token, body, request.decrypted);
        };
    };
    // A new code for the number, asked by the request under the token, "sent" by writing it to
    // the log (masked) and keeping it in the world; none when it went, or why not: 2006 when the
    // asker's proofs of the number are frozen, 2008 when the asker, its share of the strangers'
    // or the number has had its codes for the hour or the day (worded: which cap, when a code may
    // go again, and on her own phones that BankID needs none), 2007 when the number is no
    // person's, not counted yet, and the new numbers' places are taken. The code answers only the
    // phone it was sent for, and a token keeps only the code of the number it asked for last.
    // Called with the lock held.
    auto sendSms = [owner, state](const Request& request, const std::string& mobileNumber,
                                  const std::string& token) -> std::optional<Reply> {
        OperatorWorld& world = owner->world();
        const OperatorWorld::Asker asker = world.askerFor(token, mobileNumber);
        if (world.isFrozen(mobileNumber, asker)) return answer(kSmsCodeFrozen);
        OperatorWorld::CapWait capped;
        switch (world.mayIssueCode(mobileNumber, asker, request.peer, &capped)) {
            case OperatorWorld::CodeVerdict::Sent: break;
            case OperatorWorld::CodeVerdict::Capped: {
                // Her registered phone and a proved phone reach the PIN screen, whose forgotten
                // PIN offers BankID on any phone; a phone that proved nothing has no such road.
                const bool stranger = asker.kind == OperatorWorld::Asker::Kind::OtherPhone;
                const bool bankIdOpen = !stranger && world.person(mobileNumber).has_value();
                return detail::envelope(kSmsCodesCapped, plat::Json::object(),
                                        smsCappedText(capped,
                                                      !stranger                                  ? SmsAsker::HerPhone
                                                      : state->sentTo(mobileNumber, asker, token) ? SmsAsker::StrangerWhoAsked
                                                                                                 : SmsAsker::Stranger,
                                                      bankIdOpen, detail::prefersNorwegian(request)));
            }
            case OperatorWorld::CodeVerdict::NoPlace: return answer(kNewNumbersBusy);
        }
        const std::string code = randomDigits(4);
        const Registrations::CodeKey key{mobileNumber, asker.key()};
        if (auto asked = state->codesBy.find(token); asked != state->codesBy.end()) {
            for (const auto& earlier : asked->second)
                if (auto it = state->codes.find(earlier); it != state->codes.end() && it->second.token == token)
                    state->codes.erase(it);
            asked->second.clear();
        }
        state->codes[key] = {code, token, plat::Clock::now() + Proofs::kCodeLifetimeSeconds};
        state->codesBy[token].insert(key);
        world.rememberSms(mobileNumber, code);
        Request sms;
        sms.method = "SMS";
        sms.path = "sms";
        sms.decrypted = {{"mobileNumber", mobileNumber}, {"smsCode", code}};
        sms.body = plat::Json{{"mobileNumber", mobileNumber}}.dump();
        owner->logEntry(std::move(sms));
        return std::nullopt;
    };

    service.setRoute(world.path("VALIDATE_SSN_URL"), route([owner, state, sendSms](const Request& request,
                                                                                    const std::string& token,
                                                                                    const plat::Json& body,
                                                                                    const plat::Json& fields) {
        const std::string ssn = member(fields, "socialSecurityNumber");
        const std::string mobile = member(fields, "mobileNumber");
        if (!isIdentityNumber(ssn)) return answer(kInvalidIdentityNumber);
        if (!isMobileNumber(mobile)) return answer(kInvalidIdentityNumber);
        if (owner->world().person(mobile)) return answer(kNumberTaken);
        const bool known = ssn == NewPerson::socialSecurityNumber;
        const auto caps = owner->world().noLoginCaps();
        std::lock_guard lock(state->mutex);
        // A registration whose code was right belongs to the token that gave it.
        if (state->heldByAnother(mobile, token)) return answer(kNumberTaken);
        state->starts.setCaps({caps.registrationsPerClient, caps.registrationsInAll});
        // A token starts one registration at a time, from its first step: the earlier one goes.
        state->endRegistration(token);
        state->codeProvedBy.erase(token);
        if (auto refused = sendSms(request, mobile, token)) return std::move(*refused);
        for (const auto& gone : state->starts.add(token, request.peer, plat::Clock::now())) state->drop(gone);
        auto& person = state->people[token];
        person.mobileNumber = mobile;
        person.firstName = known ? NewPerson::firstName : member(body, "firstName");
        person.lastName = known ? NewPerson::lastName : member(body, "lastName");
        person.socialSecurityNumber = ssn;
        return answer(kSuccess, {{"firstName", person.firstName},
                                 {"lastName", person.lastName},
                                 {"profileId", "P" + mobile}});
    }));

    service.setRoute(world.path("GENERATE_OTP_URL"), route([owner, state, sendSms](const Request& request,
                                                                                     const std::string& token,
                                                                                     const plat::Json& body,
                                                                                     const plat::Json& fields) {
        const std::string mobile = member(fields, "mobileNumber");
        const bool reactivation = member(body, "profileReactivation") == "true";
        std::lock_guard lock(state->mutex);
        auto registering = state->people.find(token);
        // Re-activation is for a person the world knows; a new code in registration for the
        // number the token's identity check named, unless another token's code proved it.
        if (reactivation ? !owner->world().person(mobile)
                         : registering == state->people.end() || registering->second.mobileNumber != mobile)
            return answer(kUnknownNumber);
        if (!reactivation && state->heldByAnother(mobile, token)) return answer(kNumberTaken);
        auto refused = sendSms(request, mobile, token);
        return refused ? std::move(*refused) : answer(kSuccess);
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
        if (state->heldByAnother(mobile, token)) return answer(kNumberTaken);
        auto it = state->codes.find({mobile, asker.key()});
        if (it == state->codes.end()) return answer(kWrongSmsCode);
        // An expired code answers as a missing one: it is judged against nothing.
        if (plat::Clock::now() >= it->second.expiresAt) {
            state->codes.erase(it);
            return answer(kWrongSmsCode);
        }
        if (member(fields, "otpCode") == it->second.code) {
            state->codes.erase(it);
            world.countRightCode(mobile, asker);
            state->codeProvedBy[token] = mobile;
            // The number's registration is now this token's: nobody else's step changes it.
            if (auto person = state->people.find(token);
                person != state->people.end() && person->second.mobileNumber == mobile && !world.person(mobile))
                state->ownedBy[mobile] = token;
            return answer(kSuccess);
        }
        if (world.countWrongCode(mobile, asker)) {
            state->codes.erase(it);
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

    service.setRoute(world.path("ADD_ACCOUNT_NUMBER_URL"), route([owner, state](const Request& request,
                                                                               const std::string& token,
                                                                               const plat::Json&,
                                                                               const plat::Json& fields) {
        const std::string account = member(fields, "bankAccountNumber");
        if (!isAccountNumber(account)) return answer(kInvalidAccount);
        std::lock_guard lock(state->mutex);
        auto registering = state->people.find(token);
        const std::string mobile = registering != state->people.end() ? registering->second.mobileNumber : std::string();
        // The account change's rule: a payout account no other person holds.
        if (owner->world().isAccountHeldByAnother(mobile, account)) return answer(kAccountTaken);
        if (registering != state->people.end()) registering->second.bankAccountNumber = account;
        const std::string transaction = "PSP" + randomDigits(10);
        if (!owner->world().openCardPage(transaction, request.peer)) return answer(kRefused);
        state->transactions[transaction] = {token, mobile};
        state->startedBy[token].insert(transaction);
        return answer(kSuccess, {{"terminalURL", owner->rootUrl() + kP2PBasePath + "pages/card?pspTransactionId=" + transaction},
                                 {"pspTransactionId", transaction}});
    }));

    // The number a token is registering once that number's code was right under the token;
    // empty otherwise. Called with the lock held.
    auto provedRegistration = [state](const std::string& token) {
        auto registering = state->people.find(token);
        auto proved = state->codeProvedBy.find(token);
        if (registering == state->people.end() || proved == state->codeProvedBy.end() ||
            proved->second != registering->second.mobileNumber || state->heldByAnother(proved->second, token))
            return std::string();
        return registering->second.mobileNumber;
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
        state->people[token].pin = pin;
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
            const Registrations::Person& person = state->people[token];
            if (person.pin.empty()) return answer(kNoPinYet);
            // Only the card she typed and the service reported is registered, never another.
            if (!person.card) return answer(kRefused);
            // Another registration may have taken the account since it was added.
            if (!person.bankAccountNumber.empty() && owner->world().isAccountHeldByAnother(mobile, person.bankAccountNumber))
                return answer(kAccountTaken);
            const OperatorWorld::PageCard& card = *person.card;
            newcomer.mobileNumber = mobile;
            newcomer.pin = person.pin;
            newcomer.firstName = person.firstName;
            newcomer.lastName = person.lastName;
            newcomer.socialSecurityNumber = person.socialSecurityNumber;
            newcomer.email = member(body, "emailAddress");
            newcomer.bankAccountNumber = person.bankAccountNumber;
            newcomer.bankName = bankNameFor(person.bankAccountNumber, owner->world().user());
            newcomer.cardId = kNewcomerCardId;
            newcomer.maskedCardNumber = card.maskedNumber;
            newcomer.cardType = card.type;
            newcomer.cardAlias = cardAliasFor(card);
            newcomer.cardExpiryMonth = card.expiryMonth;
            newcomer.cardExpiryYear = card.expiryYear;
            newcomer.cardProvenNumber = card.provenNumber;
            newcomer.otp.clear();
            // The registration is done: the token cannot activate the number again.
            state->endRegistration(token);
            state->codeProvedBy.erase(token);
            state->starts.remove(token);
        }
        if (owner->world().person(newcomer.mobileNumber)) return answer(kNumberTaken);
        if (!owner->world().addNewcomer(newcomer)) return answer(kNumberTaken);
        // The finished registration logs the phone in as the new person: it is her profile's phone.
        owner->world().completeOnPhone(token, newcomer.mobileNumber);
        return answer(kSuccess);
    }));

    service.setRoute(world.path("REGISTER_CREDIT_CARD_URL"), route([owner, state](const Request& request,
                                                                                 const std::string& token,
                                                                                 const plat::Json& body,
                                                                                 const plat::Json&) {
        const std::string transactionId = member(body, "pspTransactionId");
        // Only the card typed on the acquirer's page, never one she did not type.
        const std::optional<EnteredCard> typed = cardEnteredOnPage(*owner, transactionId);
        {
            std::lock_guard lock(state->mutex);
            // Only the token that opened the transaction reports it: the card becomes its
            // registration's.
            auto transaction = state->transactions.find(transactionId);
            if (transaction == state->transactions.end() || transaction->second.token != token)
                return answer(kUnknownCardTransaction);
            // The transaction must be the registration's as it stands: one opened for a number
            // the token has since left (it corrected her number) registers nothing.
            auto person = state->people.find(token);
            if (person == state->people.end() || person->second.mobileNumber.empty() ||
                person->second.mobileNumber != transaction->second.mobileNumber)
                return answer(kUnknownCardTransaction);
            // The page went before a card came (its time was over, or its address's share made
            // room): the page opens again for the same transaction, so that the card typed on
            // it once more is taken, and the app says to type it again.
            if (!typed) {
                owner->world().openCardPage(transactionId, request.peer);
                return answer(kCardPageGone);
            }
            person->second.card = *typed;
        }
        const EnteredCard& card = *typed;
        return answer(kSuccess, {{"paymentCardType", card.type},
                                 {"paymentCardNumber", owner->world().encryptForToken(token, card.maskedNumber)},
                                 {"paymentCardExpiryYear", "20" + card.expiryYear},
                                 {"paymentCardExpiryMonth", card.expiryMonth},
                                 {"cardAliasName", cardAliasFor(card)}});
    }));
}

}  // namespace tovan::service
