/*
 * Keeps the operator's simulated world: its persons, their PINs, cards, bank accounts and
 * sessions, and the configuration the phone reads. The constructor fills in the defaults and the
 * second demo person, and install then hooks the routes to this state. A request comes in through
 * the decoder, its token leads to a mobile number, and personLocked turns that number into a
 * person, so a deleted profile drops out in one place. The state lives in Impl under one mutex:
 * helpers ending in Locked expect it held, while the public methods take it themselves and mostly
 * hand out copies.
 */
#include "service/world/OperatorWorld.h"

#include <openssl/bn.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "platform/base/Files.h"
#include "platform/base/JsonReader.h"
#include "platform/base/RunLoop.h"
#include "service/world/GroupLedger.h"
#include "service/world/P2PLedger.h"
#include "service/world/detail/OperatorWorldImpl.h"
#include "service/routes/Replies.h"
#include "service/world/detail/WorldCrypto.h"

namespace tovan::service {

namespace {

using namespace detail;


// The same endpoint table the application reads, so both agree on every path.
std::map<std::string, std::string> loadEndpointTable() {
    // A missing or unreadable file leaves the table empty, and entries that are not text are
    // passed over.
    std::map<std::string, std::string> table;
    const auto json = plat::files::readJsonObject(plat::files::resourcePath("ServiceURL.json"));
    if (!json) return table;
    for (auto& [key, value] : json->items()) {
        if (value.is_string()) table[key] = value.get<std::string>();
    }
    return table;
}


// Members that travel encrypted under the payload key, by endpoint key or literal path.
const std::vector<std::pair<std::string, std::vector<EncryptedField>>>& encryptedFields() {
    // Built once, at the first call, and shared from then on. A row is named by an endpoint key or
    // by the path itself, and the constructor resolves both kinds to paths. The member names have
    // to match what the handlers read from request.decrypted, such as "oldPinNumber" for the PIN
    // change. A field without a kind takes EncryptedField's default.
    static const std::vector<std::pair<std::string, std::vector<EncryptedField>>> table = {
        {"GENERATE_OTP_URL", {{"mobileNumber"}}},
        {"VALIDATE_OTP_URL", {{"otpCode"}, {"mobileNumber"}}},
        {"LOGIN_P2P_USER_URL", {{"pinNumber"}, {"mobileNumber"}, {"encryptionKey", FieldKind::KeyBytes}}},
        {"utility/getBankIdURL", {{"mobileNumber"}}},
        {"VALIDATE_BANKID_URL", {{"mobileNumber"}}},
        {"VALIDATE_SSN_URL", {{"socialSecurityNumber"}, {"mobileNumber"}}},
        {"SEARCH_P2P_PROFILE_URL", {{"searchMobileNumbers", FieldKind::TextArray}}},
        {"ADD_PIN_URL", {{"pinNumber"}}},
        {"UPDATE_PIN_URL", {{"pinNumber"}, {"oldPinNumber"}}},
        {"VALIDATE_PIN_USER_URL", {{"pinNumber"}, {"mobileNumber"}}},
        {"ADD_ACCOUNT_NUMBER_URL", {{"bankAccountNumber"}}},
        {"UPDATE_ACCOUNT_NUMBER_URL", {{"bankAccountNumber"}, {"cardNumber"}}},
        {"GET_REACTIVE_PROFILE_BY_CARD_URL", {{"cardNumber"}, {"mobileNumber"}, {"newPinNumber"}}},
        {"GET_CARD_INFO_URL", {{"mobileNumber"}}},
        {"GET_VALIDATE_CARD_URL", {{"paymentCardNumber"}, {"mobileNumber"}}},
        {"GET_REACTIVE_PROFILE_BY_BANKID_URL", {{"mobileNumber"}, {"newPinNumber"}}},
        {"GET_ACCOUNT_NUMBER_CHECK_URL", {{"bankAccountNumber"}}},
        {"GET_BANK_NAME", {{"accountNumber"}}},
        {"chatV01/sendMessageV01", {{"mobileNumber"}}},
        {"touchId/enableTouchId", {{"clientNonce", FieldKind::KeyBytes}}},
        // Person-to-person payments: the counterpart's number.
        {"v1/payment/p2p/approve", {{"receiverMobileNumber"}}},
        {"v1/payment/splitbill/approve", {{"receiverMobileNumber"}}},
        {"v1/payment/p2p/authenticate", {{"receiverMobileNumber"}}},
        {"v1/payment/splitbill/authenticate", {{"receiverMobileNumber"}}},
        {"payment/requestPaymentV02", {{"senderMobileNumber"}}},
        {"splitBillPayment/requestPayment", {{"senderMobileNumber"}}},
        {"chatV02/getMessagesByUserV02", {{"mobileNumber"}}},
        // Groups: the numbers of people without a profile.
        {"SplitBillGroup/createGroup", {{"unregisteredUsersList", FieldKind::TextArray}}},
        {"SplitBillGroup/editGroup", {{"unregisteredUsersList", FieldKind::TextArray}}},
    };
    return table;
}

// The information card the world publishes: three pages, each in Norwegian and English, with
// a picture from the operator's pages.
plat::Json activeInfoCard(const std::string& root) {
    // The root is joined directly to the page path, so it has to end with a slash.
    struct Page {
        const char *nbTitle, *nbText, *nbButton, *enTitle, *enText, *enButton;
    };
    const Page pages[] = {
        {"Velkommen til Tovan", "Send og motta penger med mobilnummeret.", "Neste", "Welcome to Tovan",
         "Send and receive money with a mobile number.", "Next"},
        {"Betal i butikken", "Betal butikker og nettbutikker rett fra appen.", "Neste", "Pay in shops",
         "Pay shops and web shops straight from the app.", "Next"},
        {"Del utgifter", "Lag en gruppe og gjør opp med vennene dine.", "Ferdig", "Share expenses",
         "Make a group and settle up with your friends.", "Done"},
    };
    plat::Json list = plat::Json::array();
    int n = 1;
    for (const auto& page : pages) {
        // Both languages of a page share one picture; the counter runs along with the pages, from
        // page=1 to page=3.
        const std::string picture = root + "p2pMobileWebService/pages/infocard-picture?page=" + std::to_string(n++);
        list.push_back({{"nb", {{"title", page.nbTitle}, {"description", page.nbText}, {"image", picture},
                                {"button", page.nbButton}}},
                        {"en", {{"title", page.enTitle}, {"description", page.enText}, {"image", picture},
                                {"button", page.enButton}}}});
    }
    return {{"infoCardId", "1"},
            {"publishedDate", "01.12.2026"},
            {"infoCardName", "Velkommen"},
            {"infoCardTemplate", {{"infocard", {{"page", list}}}}}};
}

}  // namespace

// The pointer leads into the stored person, so it is good only while the mutex is held and the
// person stays in the world. Null means the number is unknown or its profile is deleted.
std::string* OperatorWorld::Impl::pinOf(const std::string& mobileNumber) {
    User* person = personLocked(mobileNumber);
    return person ? &person->pin : nullptr;
}

// The caller holds the mutex. The order of the tests matters: the deleted mark comes first because
// the fixed user has no entry that could be erased, and newcomers come before the fixed user so
// that someone who registers anew on that number is found instead of the old profile.
const OperatorWorld::User* OperatorWorld::Impl::personLocked(const std::string& mobileNumber) const {
    if (mobileNumber.empty() || deletedProfiles.count(mobileNumber)) return nullptr;
    if (auto it = newcomers.find(mobileNumber); it != newcomers.end()) return &it->second;
    return mobileNumber == user.mobileNumber ? &user : nullptr;
}

OperatorWorld::User* OperatorWorld::Impl::personLocked(const std::string& mobileNumber) {
    // Runs the const lookup and takes the const off again. This object is not const, so the cast
    // only gives back the access the caller already had, and the lookup rules stay in one place.
    return const_cast<User*>(std::as_const(*this).personLocked(mobileNumber));
}

// Looks in three places: the fixed user, the newcomers and the people of the ledger, whom the
// caller fetches beforehand. Accounts are compared as text, character for character. A match under
// the asker's own number does not count, so keeping one's present account is no conflict.
bool OperatorWorld::Impl::accountHeldByAnotherLocked(const std::vector<P2PLedger::Person>& people,
                                                     const std::string& mobileNumber,
                                                     const std::string& account) const {
    // This one number counts as held whoever asks, which gives the refusal a fixed way to be
    // shown.
    if (account == kTakenAccountNumber) return true;
    auto holds = [&](const std::string& number, const std::string& held) {
        return number != mobileNumber && held == account;
    };
    if (holds(user.mobileNumber, user.bankAccountNumber)) return true;
    for (const auto& [number, person] : newcomers)
        if (holds(number, person.bankAccountNumber)) return true;
    for (const auto& person : people)
        if (holds(person.mobileNumber, person.bankAccountNumber)) return true;
    return false;
}

// Takes minutes but returns seconds. A setting may be a number or text, so 5 gives 300 and "30"
// gives 1800. Text that strtod cannot read becomes 0, and anything not strictly between 0 and 1440
// minutes falls back, so a bad setting cannot end sessions at once. Reads the configuration, so
// the mutex must be held once other threads are about.
double OperatorWorld::Impl::minutesSetting(const char* key, double fallbackMinutes) const {
    const plat::Json value = configuration.value(key, plat::Json(fallbackMinutes));
    double minutes = fallbackMinutes;
    if (value.is_number()) minutes = value.get<double>();
    else if (value.is_string()) minutes = std::strtod(value.get<std::string>().c_str(), nullptr);
    return (minutes > 0 && minutes < 24 * 60 ? minutes : fallbackMinutes) * 60;
}

Reply OperatorWorld::Impl::configParameters(const Request& request) {
    const plat::Json body = bodyOf(request);
    // A token without a payload key is treated as an expired session.
    if (keyForToken(member(body, "tokenID")).empty()) return answer(kSessionExpired);
    plat::Json reply;
    {
        // The lock covers just the copy. The terms address is then added to this reply and not to
        // the stored configuration, so each phone gets the host it used itself.
        std::lock_guard lock(mutex);
        reply = configuration;
    }
    // The terms page lives on the host the phone reached the service at, unless a world
    // file names another address.
    if (!reply.contains("termsAndConditionURL"))
        reply["termsAndConditionURL"] = "https://" + request.header("Host") + "/" + kP2PBasePath + "pages/terms";
    return answer(kSuccess, std::move(reply));
}

OperatorWorld::OperatorWorld() : impl_(std::make_unique<Impl>()) {
    // Loaded first, ahead of the path() calls further down that turn endpoint keys into paths.
    impl_->endpoints = loadEndpointTable();
    // Asked under the world's lock, which every use of the proofs holds.
    impl_->proofs.isPerson = [w = impl_.get()](const std::string& number) { return w->personLocked(number) != nullptr; };
    // The 2048-bit prime of RFC 3526 goes with the generator 2. Both ends of a Diffie-Hellman
    // exchange have to use the same pair, so neither can be changed here alone.
    impl_->sessions.prime = newBn();
    BN_get_rfc3526_prime_2048(impl_->sessions.prime.get());
    impl_->sessions.generator = newBn();
    BN_set_word(impl_->sessions.generator.get(), 2);
    // Defaults that mergeConfiguration can override key by key. The mix of numbers and text is
    // what the phone receives, since configParameters sends the values as they are.
    impl_->configuration = {{"inactiveTimeOutPeriod", 5},
                            {"otpFreezeTime", 2},
                            {"faqURL", "https://www.tovan.no/faq"},
                            {"privacyURL", "https://www.tovan.no/privacy"},
                            {"redirectURL", "https://psp.tovan.no/redirect"},
                            {"contactsURL", "https://www.tovan.no/contact"},
                            {"tutorialURL", "https://www.tovan.no/tutorial"},
                            {"timeOutConfigParam", {{"INAPP", 3}, {"INSTORE", 5}, {"ECOMMERCE", 10}}},
                            {"isP2BEnabled", "true"},
                            {"receiptValidationTime", "30"}};
    // Worked out after the defaults are in place, and again in mergeConfiguration whenever they
    // change.
    impl_->sessions.tokenIdleSeconds = impl_->tokenIdleSeconds();
    for (const auto& [keyOrPath, fields] : encryptedFields()) {
        // Keyed by the resolved path. Should two rows resolve to the same path, the later one
        // replaces the fields of the earlier.
        impl_->fieldsByPath[impl_->path(keyOrPath)] = fields;
    }
    // The token can be asked for at two addresses: the one in the endpoint table and a fixed
    // literal one. install gives both the same handler.
    impl_->tokenPaths = {impl_->path("REQUEST_UNAUTHORIZED_TOKEN_URL"), "login/requestUnAuthenticedToken"};
    // What a phone calls before its login: the channel, the token and the configuration, the
    // login itself, the registration and re-activation steps, the forgotten PIN, BankID and the
    // merchant check of another application's request (made when it arrives, before the login
    // it waits for); the operator's pages are plain GETs without a token.
    for (const char* keyOrPath :
         {"OPEN_CHANNEL_FOR_DHA_URL", "FINALIZE_CHANNEL_FOR_DHA_URL", "GET_CONFIG_PARAMETERS_URL", "LOGIN_P2P_USER_URL",
          "VALIDATE_SSN_URL", "GENERATE_OTP_URL", "VALIDATE_OTP_URL", "GET_BANK_NAME", "GET_BANK_NAME_URL",
          "GET_ACCOUNT_NUMBER_CHECK_URL", "ADD_ACCOUNT_NUMBER_URL", "ADD_PIN_URL", "REGISTER_CREDIT_CARD_URL",
          "psp/initializePSP", "ACTIVATE_PROFILE_URL", "ADD_EMAIL_AND_ACTIVATE_PROFILE_URL",
          "DELETE_INCOMPLETE_P2P_PROFILE_URL", "GET_CARD_INFO_URL", "GET_VALIDATE_CARD_URL",
          "GET_REACTIVE_PROFILE_BY_CARD_URL", "GET_REACTIVE_PROFILE_BY_BANKID_URL", "VALIDATE_BANKID_URL",
          "utility/getBankIdURL", "validate/v01/inApp"}) {
        impl_->beforeLoginPaths.insert(impl_->path(keyOrPath));
    }
    // Asking for a token comes before any login, so these paths belong in the set as well.
    for (const auto& tokenPath : impl_->tokenPaths) impl_->beforeLoginPaths.insert(tokenPath);
    const User undecided = undecidedInvoiceUser();
    // Stored among the newcomers, so lookups, PIN checks and deletion treat this person like
    // anyone who registered. The ledger is told separately, as it keeps its own list of people.
    impl_->newcomers[undecided.mobileNumber] = undecided;
    impl_->ledger.addRegisteredPerson(undecided.firstName, undecided.lastName, undecided.mobileNumber);
    // A group names its creator as the ledger knows them.
    P2PLedger* ledger = &impl_->ledger;
    // The callback holds a pointer to the ledger that sits in the same Impl as the groups, so it
    // must not be handed to anything that outlives this world.
    impl_->groups.setPersonByNumber([ledger](const std::string& number) -> std::optional<GroupLedger::Person> {
        const auto person = ledger->personByNumber(number);
        // Profile id "0" is treated like an unknown number: such a person is not given to the
        // groups as a creator.
        if (!person || person->profileId == "0") return std::nullopt;
        return GroupLedger::Person{person->profileId, person->firstName, person->lastName, person->mobileNumber};
    });
}

// Defined here, where Impl is a complete type, because the unique_ptr needs that to destroy it.
OperatorWorld::~OperatorWorld() = default;

// Builds the same person anew at each call. The constructor puts a copy into the world, and
// startingUseOf compares against this number to choose the starting use. The number has to differ
// from the fixed user's, since newcomers are looked up first and would hide that user.
OperatorWorld::User OperatorWorld::undecidedInvoiceUser() {
    User person;
    person.mobileNumber = "92345678";
    person.pin = "2468";
    person.firstName = "Ingrid";
    person.lastName = "Hansen";
    person.socialSecurityNumber = "02028512476";
    person.email = "ingrid@example.no";
    person.bankAccountNumber = "15032345678";
    person.cardId = "5011";
    person.maskedCardNumber = "4571XXXXXXXX5678";
    // Named by its scheme, as a newcomer's card is until she gives it an alias.
    person.cardAlias = "Visa";
    person.invoiceOpted = "";
    return person;
}

// The handlers keep a plain pointer to Impl, and some keep one to the service, so both must
// outlive the routes. Most handlers go through withToken, or through ofPerson when the answer
// depends on who is logged in.
void OperatorWorld::install(LocalService& service) {
    Impl* w = impl_.get();
    service.setRequestDecoder([w](const Request& request, const plat::Json& body) { return w->decode(request, body); });
    // Opening and finalizing the channel and asking for a token are routed without withToken,
    // because the phone has no token yet when it calls them.
    service.setRoute(w->path("OPEN_CHANNEL_FOR_DHA_URL"), [w](const Request& r) { return w->openChannel(r); });
    service.setRoute(w->path("FINALIZE_CHANNEL_FOR_DHA_URL"), [w](const Request& r) { return w->finalizeChannel(r); });
    for (const auto& path : w->tokenPaths) {
        service.setRoute(path, [w](const Request& r) { return w->requestToken(r); });
    }
    service.setRoute(w->path("GET_CONFIG_PARAMETERS_URL"), [w](const Request& r) { return w->configParameters(r); });

    // Makes a handler with a fixed answer. The result is copied into the handler at installation,
    // so changes to the world afterwards do not show in it; answers that must follow the world use
    // ofPerson or a handler of their own.
    auto plain = [w](plat::Json result = plat::Json::object()) {
        return [w, result](const Request& request) {
            return w->withToken(request, [&](const plat::Json&, const Request&) { return answer(kSuccess, result); });
        };
    };
    const User& u = w->user;
    // Answers that need nothing but a valid request token. Every other route of the operator is
    // installed once, by the file of its concern.
    for (const char* key : {"DELETE_INCOMPLETE_P2P_PROFILE_URL", "ADD_EMAIL_AND_ACTIVATE_PROFILE_URL",
                            "UPDATE_CARD_EXPIRATION_ALERT"}) {
        service.setRoute(w->path(key), plain());
    }
    for (const char* path : {"login/UpdateNotificationToken", "v1/profile/togglelockscreenpayment"}) {
        service.setRoute(path, plain());
    }
    service.setRoute("login/getActiveInfoCardDetails", [w, owner = &service](const Request& request) {
        return w->withToken(request, [&](const plat::Json&, const Request&) {
            // The root address is read at each request, so the picture links follow the address
            // the service has at that moment.
            return answer(kSuccess, activeInfoCard(owner->rootUrl()));
        });
    });
    // Answers about the person logged in on the token.
    auto ofPerson = [owner = &service](std::function<plat::Json(const User&)> result) {
        // Looks the person up at each request, so a changed name or card shows at once.
        // userForToken takes the mutex and returns a copy, which lets the result be built without
        // the lock. A token nobody is logged in on gets the expired-session answer.
        return [owner, result](const Request& request) {
            const auto person = owner->world().userForToken(tokenOf(request, bodyOf(request)));
            if (!person) return answer(kSessionExpired);
            return answer(kSuccess, result(*person));
        };
    };
    service.setRoute(w->path("GET_PROFILE_URL_KEY"), ofPerson([](const User& p) -> plat::Json {
                         return {{"firstName", p.firstName}, {"lastName", p.lastName}, {"emailAddress", p.email}};
                     }));
    service.setRoute(w->path("BALANCE_DETAILS_URL"), plain({{"balance", "0.00"}}));
    // The bank name is the one the fixed user has when install runs, copied by plain.
    service.setRoute(w->path("GET_BANK_NAME_URL"), plain({{"bankName", u.bankName}}));
    service.setRoute(w->path("GET_ACCOUNT_NUMBER_CHECK_URL"), plain({{"isAccountExists", "false"}}));
    service.setRoute(w->path("GET_ALL_PAYMENT_SOURCE"), ofPerson([](const User& p) -> plat::Json {
                         return {{"paymentCards", plat::Json::array({{{"paymentCardDetailID", p.cardId},
                                                                      {"maskedCardNumber", p.maskedCardNumber}}})}};
                     }));

    // The PIN of the session's person, whatever number the body names.
    service.setRoute(w->path("VALIDATE_PIN_USER_URL"), [w](const Request& request) {
        return w->withToken(request, [w](const plat::Json& body, const Request& r) {
            // Held through the check, because checkPin also changes the count of wrong tries.
            std::lock_guard lock(w->mutex);
            const std::string number = w->sessions.numberFor(tokenOf(r, body));
            if (number.empty()) return answer(kSessionExpired);
            // Wrong tries here add to the same count as those at login, so the two together can
            // lock the profile, and a right PIN sets the count back to zero.
            return answer(w->checkPin(number, member(r.decrypted, "pinNumber")));
        });
    });
    // A change proves the current PIN of the session's person again.
    service.setRoute(w->path("UPDATE_PIN_URL"), [w](const Request& request) {
        return w->withToken(request, [w](const plat::Json& body, const Request& r) {
            std::lock_guard lock(w->mutex);
            const std::string number = w->sessions.numberFor(tokenOf(r, body));
            if (number.empty()) return answer(kSessionExpired);
            // A wrong current PIN counts towards the lock here too, and a profile already locked
            // cannot change its PIN.
            const int code = w->checkPin(number, member(r.decrypted, "oldPinNumber"));
            const std::string next = member(r.decrypted, "pinNumber");
            if (code != kSuccess) return answer(code);
            // Looked at after the current PIN has been proven. A new PIN that is not exactly four
            // characters long is refused and the old one stays in force.
            if (next.size() != 4) return answer(kWrongCredentials);
            if (std::string* pin = w->pinOf(number)) *pin = next;
            return answer(kSuccess);
        });
    });
    service.setRoute("touchId/enableTouchId", [w](const Request& request) {
        // enableFingerprint takes the mutex itself, so it is not held here.
        return w->withToken(request, [w](const plat::Json& body, const Request& r) { return w->enableFingerprint(body, r); });
    });
    service.setRoute("touchId/disableTouchId", [w](const Request& request) {
        return w->withToken(request, [w](const plat::Json& body, const Request& r) {
            std::lock_guard lock(w->mutex);
            // Only the person who switched it on switches it off: her own entry is all a session
            // reaches.
            const std::string number = w->sessions.numberFor(tokenOf(r, body));
            if (number.empty()) return answer(kSessionExpired);
            // Entries are kept per device id and number, so another person's fingerprint login on
            // the same device stays. The answer is success whether or not there was an entry to
            // drop.
            w->sessions.dropFingerprintToken(member(body, "deviceId"), number);
            return answer(kSuccess);
        });
    });
    // Login: the registered user's PIN or fingerprint proof; a success opens a session
    // token of its own under the key sent with it.
    service.setRoute(w->path("LOGIN_P2P_USER_URL"), [w](const Request& request) {
        // login takes the mutex itself as well, so this handler must not hold it.
        return w->withToken(request, [w](const plat::Json& body, const Request& r) { return w->login(body, r); });
    });
}

std::string OperatorWorld::path(const std::string& keyOrPath) const { return impl_->path(keyOrPath); }

// Until a source of cards is set, heldCards makes do with the one card in the person's own record.
void OperatorWorld::setCardsOf(CardsOf cards) { impl_->cardsOf = std::move(cards); }

namespace {

// With a source set, its list is the whole truth and the card in the person's record is not added
// to it.
std::vector<OperatorWorld::HeldCard> heldCards(const OperatorWorld::CardsOf& cardsOf, const OperatorWorld::User& person) {
    if (cardsOf) return cardsOf(person);
    return {{person.cardId, true, false, person.maskedCardNumber, person.cardType, person.cardProvenNumber,
             person.cardExpiryMonth, person.cardExpiryYear}};
}

}  // namespace

bool OperatorWorld::holdsUsableCard(const User& person, const std::string& cardId) const {
    return usableCard(person, cardId).has_value();
}

// An empty id is turned away first, so it cannot match a card that has no id. The first card with
// the id decides: when that one is expired the answer is nothing, and the search does not go on.
// The loop runs over a temporary list of its own, which is why the card can be moved out.
std::optional<OperatorWorld::HeldCard> OperatorWorld::usableCard(const User& person, const std::string& cardId) const {
    if (cardId.empty()) return std::nullopt;
    for (auto& card : heldCards(impl_->cardsOf, person))
        if (card.id == cardId) return card.isExpired ? std::nullopt : std::optional(std::move(card));
    return std::nullopt;
}

// For use after a card was checked earlier and may have changed since. The id alone does not prove
// it is still the same card, so the masked number, the proven number and the expiry must all match
// as well. A card replaced under the same id therefore gives nothing, as does one that has expired
// in the meantime.
std::optional<OperatorWorld::HeldCard> OperatorWorld::usableCardAsChecked(const User& person,
                                                                        const HeldCard& checked) const {
    auto card = usableCard(person, checked.id);
    if (!card || card->maskedNumber != checked.maskedNumber || card->provenNumber != checked.provenNumber ||
        card->expiryMonth != checked.expiryMonth || card->expiryYear != checked.expiryYear)
        return std::nullopt;
    return card;
}

// When the default card is expired the answer is empty; no other card steps in for it. Having no
// default card gives the same empty answer.
std::string OperatorWorld::usableDefaultCard(const User& person) const {
    for (const auto& card : heldCards(impl_->cardsOf, person))
        if (card.isDefault) return card.isExpired ? std::string() : card.id;
    return {};
}

// The limit is in kroner and the amount in øre, hence the factor 100. A payment of exactly the
// limit goes without validation, and one øre more needs it. The one card with kSecureCardId needs
// it at any amount.
bool OperatorWorld::cardPaymentNeedsSecureValidation(const std::string& cardId, int64_t oere) {
    return cardId == kSecureCardId || oere > kSecureValidationKroner * 100;
}

// Returns a copy, so the caller can go on reading it after the lock is gone. Changes to the copy
// do not reach the world.
OperatorWorld::User OperatorWorld::user() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->user;
}

std::optional<OperatorWorld::User> OperatorWorld::person(const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    const User* found = impl_->personLocked(mobileNumber);
    if (!found) return std::nullopt;
    return *found;
}

namespace {

// A page is recorded in three places: its card, its time and its client's share. They have to go
// together, so pages are removed through here. The caller holds the mutex.
void dropCardPage(OperatorWorld::Impl& w, const std::string& id) {
    w.pageCards.erase(id);
    w.pageCardTimes.forget(id);
    w.pageCardShares.remove(id);
}

// Lets go of the card pages whose time is over.
void sweepCardPages(OperatorWorld::Impl& w) {
    // Each page that is past kCardPageSeconds is passed to dropCardPage, so its card and share go
    // along with its time.
    w.pageCardTimes.sweep(plat::Clock::now(), OperatorWorld::kCardPageSeconds,
                          [&w](const std::string& id) { dropCardPage(w, id); });
}

}  // namespace

bool OperatorWorld::openCardPage(const std::string& transactionId, const std::string& client) {
    std::lock_guard lock(impl_->mutex);
    Impl& w = *impl_;
    // Done before the id is looked up, so an id whose earlier page has run out can be opened
    // again.
    sweepCardPages(w);
    // A page open already is its opener's: a new one never takes it over.
    if (transactionId.empty() || w.pageCards.count(transactionId)) return false;
    const double now = plat::Clock::now();
    // Adding a share can push out other pages, whose ids come back here. They are dropped before
    // the new page is entered.
    for (const auto& gone : w.pageCardShares.add(transactionId, client, now)) dropCardPage(w, gone);
    // Creates the entry without a card in it: the page is open, but nothing has been typed in yet.
    // rememberCardFromPage relies on the entry being there.
    w.pageCards[transactionId].reset();
    w.pageCardTimes.touch(transactionId, now);
    return true;
}

// Takes a card just for a page that openCardPage opened and whose time is not over; the sweep
// comes first so that a late card is refused. A second card replaces the first. The page's time is
// not touched, so entering a card does not keep it open longer.
bool OperatorWorld::rememberCardFromPage(const std::string& transactionId, const PageCard& card) {
    std::lock_guard lock(impl_->mutex);
    sweepCardPages(*impl_);
    auto it = impl_->pageCards.find(transactionId);
    if (it == impl_->pageCards.end()) return false;
    it->second = card;
    return true;
}

// Nothing comes back in three cases: the page is unknown, its time is over, or it is open but has
// no card yet. Being const, this does not sweep and tests the age itself.
std::optional<OperatorWorld::PageCard> OperatorWorld::cardFromPage(const std::string& transactionId) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->pageCards.find(transactionId);
    // A page past its time holds no card, even before a sweep lets it go.
    if (it == impl_->pageCards.end() || impl_->pageCardTimes.idle(transactionId, plat::Clock::now(), kCardPageSeconds))
        return std::nullopt;
    return it->second;
}

// Card id "5011" gives the alias "A5011". The lock screen token is filed under this alias and
// personForAlias finds people by it, so card ids must differ between persons, which addNewcomer
// sees to.
std::string OperatorWorld::aliasProfileId(const User& person) { return "A" + person.cardId; }

P2PLedger& OperatorWorld::ledger() { return impl_->ledger; }

GroupLedger& OperatorWorld::groups() { return impl_->groups; }

// Refuses an empty number and one that already belongs to a living profile. The person returned
// may have another card id than the one passed in, so the caller should go on with the returned
// copy.
std::optional<OperatorWorld::User> OperatorWorld::addNewcomer(User person) {
    std::lock_guard lock(impl_->mutex);
    if (person.mobileNumber.empty() || impl_->personLocked(person.mobileNumber)) return std::nullopt;
    // A deleted profile's number registers as a new person.
    impl_->deletedProfiles.erase(person.mobileNumber);
    // Compares with the fixed user and every newcomer, because two persons with the same card id
    // would share one alias.
    auto cardTaken = [&](const std::string& cardId) {
        if (impl_->user.cardId == cardId) return true;
        for (const auto& [number, other] : impl_->newcomers)
            if (other.cardId == cardId) return true;
        return false;
    };
    if (person.cardId.empty() || cardTaken(person.cardId)) {
        // The counter moves on past each id it tries, so numbers that are already in use are
        // skipped until a free one turns up.
        do {
            person.cardId = std::to_string(impl_->nextNewcomerCard++);
        } while (cardTaken(person.cardId));
    }
    impl_->newcomers[person.mobileNumber] = person;
    // The account record belongs to the number and may still hold wrong tries or a lock from
    // earlier; the new person starts without them.
    impl_->accounts[person.mobileNumber].wrongPins = 0;
    impl_->accounts[person.mobileNumber].locked = false;
    // Registered, they can be paid and are named where others see them.
    impl_->ledger.addRegisteredPerson(person.firstName, person.lastName, person.mobileNumber);
    return person;
}

// login reads this flag to fill in infoCardId, so a change shows at the next login and not in
// sessions already open.
void OperatorWorld::setActiveInfoCard(bool active) {
    std::lock_guard lock(impl_->mutex);
    impl_->infoCardActive = active;
}

void OperatorWorld::setInvoiceOptedForToken(const std::string& token, const std::string& opted) {
    std::lock_guard lock(impl_->mutex);
    // The token decides whose choice is set. When it leads to no person, nothing changes and the
    // caller is not told.
    if (User* person = impl_->personLocked(impl_->sessions.numberFor(token))) person->invoiceOpted = opted;
}

// Goes from token to number to person, so a token whose person has been deleted yields nothing
// even if a session were left.
std::optional<OperatorWorld::User> OperatorWorld::userForToken(const std::string& token) const {
    std::lock_guard lock(impl_->mutex);
    const User* person = impl_->personLocked(impl_->sessions.numberFor(token));
    if (!person) return std::nullopt;
    return *person;
}

std::optional<OperatorWorld::User> OperatorWorld::personForAlias(const std::string& alias) const {
    std::lock_guard lock(impl_->mutex);
    if (alias.empty()) return std::nullopt;
    // Newcomers need no test for deletion, because deleteProfile erases their entries.
    for (const auto& [number, person] : impl_->newcomers)
        if (aliasProfileId(person) == alias) return person;
    // The fixed user stays stored after deletion, so a matching alias is not enough. The lookup by
    // number has to lead back to this very record, which fails once the profile is deleted or
    // someone else has registered on the number.
    if (aliasProfileId(impl_->user) == alias && impl_->personLocked(impl_->user.mobileNumber) == &impl_->user)
        return impl_->user;
    return std::nullopt;
}

// Ends all the ways her phone is known: the lock screen token, the sessions and the fingerprint
// logins. The person is looked up first because the alias comes from her record; for an unknown or
// deleted number nothing happens.
void OperatorWorld::endSessionsOf(const std::string& mobileNumber) {
    std::lock_guard lock(impl_->mutex);
    Impl& w = *impl_;
    const User* person = w.personLocked(mobileNumber);
    if (!person) return;
    // Her phone's alias proves nothing at the terminals from now on.
    w.sessions.dropLockScreenToken(aliasProfileId(*person));
    // Every session of hers ends, and a token forced out of one answers as logged out.
    w.sessions.endAllOf(mobileNumber);
    // So does the fingerprint login she switched on.
    w.sessions.dropFingerprintTokensOf(mobileNumber);
}

void OperatorWorld::deleteProfile(const std::string& mobileNumber) {
    // Comes before the lock because endSessionsOf takes the mutex itself, and before the deletion
    // because it can no longer find the person afterwards.
    endSessionsOf(mobileNumber);
    std::lock_guard lock(impl_->mutex);
    Impl& w = *impl_;
    // Asked again under this lock, since the mutex was free for a moment after the sessions ended
    // and the profile may have gone meanwhile.
    if (!w.personLocked(mobileNumber)) return;
    // The number may register anew as someone the world does not know; the freeze and the
    // count of codes sent stay with the number.
    Impl::Account& account = w.accounts[mobileNumber];
    account.wrongPins = 0;
    account.locked = false;
    // Forgets the phone the profile was registered on, so onRegisteredPhone no longer says yes for
    // the number.
    account.phone.clear();
    w.stepUpsOwed.erase(mobileNumber);
    w.newcomers.erase(mobileNumber);
    w.raisedLimits.erase(mobileNumber);  // the limits a BankID raise gave were the profile's
    // For a newcomer the entry is already erased; for the fixed user, who cannot be erased, this
    // mark is what hides the profile. addNewcomer takes it away again.
    w.deletedProfiles.insert(mobileNumber);
}

bool OperatorWorld::isDemoUser(const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    // Compares the record and not the number: a person registered anew on the fixed user's number
    // is a different record, and a deleted profile gives null, so both answer false.
    return impl_->personLocked(mobileNumber) == &impl_->user;
}

bool OperatorWorld::isProfileDeleted(const std::string& mobileNumber) const {
    std::lock_guard lock(impl_->mutex);
    return impl_->deletedProfiles.count(mobileNumber) != 0;
}

bool OperatorWorld::changeBankAccount(const std::string& mobileNumber, const std::string& account,
                                      const std::string& bankName) {
    // The ledger's people are copied before the mutex is taken, so the ledger is not asked while
    // it is held.
    const auto people = impl_->ledger.people();
    std::lock_guard lock(impl_->mutex);
    User* person = impl_->personLocked(mobileNumber);
    // The test and the change happen under one lock, so two persons in this world cannot both be
    // given the same account by calls that run at once. On refusal both account and bank name stay
    // as they were.
    if (!person || impl_->accountHeldByAnotherLocked(people, mobileNumber, account)) return false;
    person->bankAccountNumber = account;
    person->bankName = bankName;
    return true;
}

// The answer holds for the moment it is given. changeBankAccount tests again, so a form may ask
// here first without reserving the account.
bool OperatorWorld::isAccountHeldByAnother(const std::string& mobileNumber, const std::string& account) const {
    const auto people = impl_->ledger.people();
    std::lock_guard lock(impl_->mutex);
    return impl_->accountHeldByAnotherLocked(people, mobileNumber, account);
}

void OperatorWorld::setUploadedPicture(const std::string& id, plat::Bytes png) {
    std::lock_guard lock(impl_->mutex);
    // A new picture under the same id replaces the old one.
    impl_->uploadedPictures[id] = std::move(png);
}

std::optional<plat::Bytes> OperatorWorld::uploadedPicture(const std::string& id) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->uploadedPictures.find(id);
    if (it == impl_->uploadedPictures.end()) return std::nullopt;
    return it->second;
}

// The fixed user is known in three places, the ledger, the groups and here, so each has to be told
// or names and numbers would disagree between answers. The groups know this person by profile id
// "1000". The stored record is replaced whole, PIN and card included.
void OperatorWorld::setUser(const User& user) {
    impl_->ledger.setUser(user.firstName, user.lastName, user.mobileNumber);
    impl_->groups.setUser({"1000", user.firstName, user.lastName, user.mobileNumber});
    std::lock_guard lock(impl_->mutex);
    impl_->user = user;
}

// Merges at the top level alone: a value for "timeOutConfigParam" that names just INAPP replaces
// the whole object, and INSTORE and ECOMMERCE are gone. Keys not named keep their values, and
// anything but an object is ignored.
void OperatorWorld::mergeConfiguration(const plat::Json& values) {
    if (!values.is_object()) return;
    std::lock_guard lock(impl_->mutex);
    for (const auto& [key, value] : values.items()) impl_->configuration[key] = value;
    // The idle time is a stored copy derived from the configuration, so it has to be worked out
    // again after the merge, under the same lock.
    impl_->sessions.tokenIdleSeconds = impl_->tokenIdleSeconds();
}

plat::Json OperatorWorld::configuration() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->configuration;
}

}  // namespace tovan::service
