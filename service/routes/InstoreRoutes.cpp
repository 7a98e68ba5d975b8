// The in-store room of the merchant service: the transactions a shop's terminal opens, the
// phone's update of them in both forms, and the lock-screen routes.
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "service/LocalService.h"
#include "service/routes/MerchantRoutes.h"
#include "service/world/OperatorWorld.h"
#include "service/world/detail/MerchantWorld.h"
#include "service/routes/Replies.h"

namespace tovan::service {

namespace merchant {

Reply lockScreenRefusal(int code) {
    switch (code) {
        case kLockScreenProofRefused:
            return answer(code, plat::Json::object(), worded("The phone could not be confirmed. Open Tovan to pay.",
                                                             "Telefonen kunne ikke bekreftes. Åpne Tovan for å betale."));
        case kLockScreenNonceReused:
            return answer(code, plat::Json::object(), worded("This request was already used. Try again.",
                                                             "Denne forespørselen er allerede brukt. Prøv igjen."));
        case kLockScreenWrongUser:
            return answer(code, plat::Json::object(),
                          worded("The payment belongs to another user.", "Betalingen tilhører en annen bruker."));
        case kLockScreenWrongMerchant:
            return answer(code, plat::Json::object(),
                          worded("The payment belongs to another shop.", "Betalingen tilhører en annen butikk."));
        case kLockScreenWrongAmount:
            return answer(code, plat::Json::object(),
                          worded("The amount does not match the payment.", "Beløpet stemmer ikke med betalingen."));
        case kLockScreenNeedsApp:
            return answer(code, plat::Json::object(),
                          worded("Your card issuer asks you to confirm this payment. Open Tovan to pay.",
                                 "Kortutstederen din ber deg bekrefte denne betalingen. Åpne Tovan for å betale."));
        case kUnknownUpdateWord:
            return answer(code, plat::Json::object(),
                          worded("Unknown reason for ending the payment.", "Ukjent grunn til å avslutte betalingen."));
        default: return answer(code);
    }
}

}  // namespace merchant

namespace {

using namespace merchant;
using detail::bodyOf;

// The merchant world that in-store terminals reach: the one of the service started last, while
// it runs (its routes own it).
std::mutex currentWorldMutex;
std::weak_ptr<World> currentWorldHolder;

std::shared_ptr<World> currentWorld() {
    std::lock_guard lock(currentWorldMutex);
    return currentWorldHolder.lock();
}

// The shop whose serial a terminal advertises, whether or not it may be paid; none for anything
// else.
const Merchant* shopOfTerminal(const std::string& merchantId) {
    const Merchant* m = merchantBy(merchantId);
    return m && m->serial == merchantId && m->saleUnitType == "1" ? m : nullptr;
}

// The answer to a check of the merchant a terminal advertises.
Reply terminalMerchant(const std::string& merchantId, const Request& request) {
    const Merchant* shop = shopOfTerminal(merchantId);
    if (!shop) return answer(kMerchantUnknown);
    if (!isPayable(*shop)) return merchantNotPayable(*shop, request);
    return answer(kSuccess, {{"merchantInfo", merchantJson(*shop)}});
}

bool isUpdateWord(const std::string& word) {
    return word == "USER_CANCEL" || word == "TOVAN_TIMEOUT" || word == "ECR_TIMEOUT" || word == "ECR_CANCEL";
}

// An in-store payment the phone or the terminal ended without paying: declined, with the word.
// One the operator paid already stays paid (the money is taken): the answer says so, and the
// phone shows the receipt.
void endUnpaid(Payment& p, const std::string& word) {
    if (p.status == 3) return;
    p.status = 7;
    p.awaitsSecureValidation = false;
    p.updateFor = word;
}

// Whether the proof is the Base64 SHA-512 of the lock-screen token followed by the nonce's bytes.
bool proofMatches(const std::string& lockScreenToken, const plat::Bytes& nonce, const std::string& proof) {
    plat::Bytes material(lockScreenToken.begin(), lockScreenToken.end());
    material.insert(material.end(), nonce.begin(), nonce.end());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!EVP_Digest(material.data(), material.size(), digest, &length, EVP_sha512(), nullptr)) return false;
    const std::string expected = detail::base64(plat::Bytes(digest, digest + length));
    return proof.size() == expected.size() && CRYPTO_memcmp(proof.data(), expected.data(), proof.size()) == 0;
}

// An amount in øre as plain digits; none for anything else.
std::optional<int64_t> digitsOre(const std::string& amount) {
    if (amount.empty() || amount.size() > 15 ||
        !std::all_of(amount.begin(), amount.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(amount);
}

// The pending in-store payment a lock-screen body names (or, with paidToo, one already paid),
// when it is the body's user's, merchant's and amount's; kSuccess, or the refusal. The world's
// mutex is held.
int checkLockScreenPayment(World& world, const plat::Json& body, const std::string& userId, std::string& id,
                           Payment*& found, bool paidToo = false) {
    const plat::Json& info = section(body, "transactionInfo");
    id = text(info, "tovanTransactionId");
    auto it = world.payments.find(id);
    if (id.empty() || it == world.payments.end() || !it->second.instore ||
        (it->second.status != 5 && !(paidToo && it->second.status == 3)))
        return kPaymentNotPending;
    Payment& p = it->second;
    if (userId != p.userId) return kLockScreenWrongUser;
    if (text(section(body, "merchantInfo"), "merchantProvidedId") != p.terminalMerchantId) return kLockScreenWrongMerchant;
    if (digitsOre(text(info, "amount")) != p.amountOre) return kLockScreenWrongAmount;
    found = &p;
    return kSuccess;
}

}  // namespace

std::string openInstoreTransaction(const InstoreOpening& opening) {
    auto world = currentWorld();
    const Merchant* shop = shopOfTerminal(opening.merchantId);
    if (!world || !shop || !isPayable(*shop) || opening.amountOre <= 0) return {};
    std::lock_guard lock(world->mutex);
    const std::string id = opening.transactionId.empty() ? world->newId() : opening.transactionId;
    if (world->payments.count(id)) return {};
    Payment p{shop->saleUnitId, opening.amountOre, 5, false, opening.terminal};
    p.instore = true;
    p.terminal = opening.terminal;
    p.terminalMerchantId = opening.merchantId;
    p.userId = opening.userId;
    p.madeAt = serviceStamp(std::time(nullptr));
    world->payments.emplace(id, std::move(p));
    return id;
}

std::optional<bool> endInstoreTransactionUnlessPaid(const std::string& transactionId, const std::string& terminal,
                                                    const std::string& word) {
    auto world = currentWorld();
    if (!world) return std::nullopt;
    std::lock_guard lock(world->mutex);
    auto it = world->payments.find(transactionId);
    if (it == world->payments.end() || !it->second.instore || it->second.terminal != terminal) return false;
    if (it->second.status == 3) return true;
    if (it->second.status == 5 && isUpdateWord(word)) endUnpaid(it->second, word);
    return false;
}

std::optional<bool> instorePaymentApproved(const std::string& transactionId) {
    auto world = currentWorld();
    if (!world) return std::nullopt;
    std::lock_guard lock(world->mutex);
    auto it = world->payments.find(transactionId);
    return it != world->payments.end() && it->second.instore && it->second.status == 3;
}

MerchantHoldings merchantHoldings() {
    auto world = currentWorld();
    if (!world) return {};
    std::lock_guard lock(world->mutex);
    const World::Holdings held = world->holdings();
    return {held.unpaid, held.bytes};
}

namespace merchant {

// The routes of in-store payments: both forms of the merchant check and the update, and the
// lock-screen details and approve (the active details are those of every payment).
void installInstoreRoutes(LocalService& service, const std::shared_ptr<World>& world) {
    LocalService* owner = &service;
    {
        std::lock_guard lock(currentWorldMutex);
        currentWorldHolder = world;
    }
    const std::string base = "v1/payment/instore/terminal/";
    // The phone pays only a payment a terminal opened, with 3-D Secure as other merchant payments.
    service.setRoute(base + "approve", approveRoute(service, world, "tovanTransactionId", Road::Instore));
    service.setRoute(base + "authenticate", authenticateRoute(service, world));
    service.setRoute(base + "validatemerchant", route(service, [](const Request& request, const plat::Json& body) {
        return terminalMerchant(text(section(body, "merchantInfo"), "merchantProvidedId"), request);
    }));
    service.setRoute(base + "updatetransaction", route(service, [world](const plat::Json& body, const std::string&,
                                                               const OperatorWorld::User& person) {
        const plat::Json& info = section(body, "transactionInfo");
        const std::string id = text(info, "tovanTransactionId");
        const std::string word = text(info, "updateFor");
        if (!isUpdateWord(word)) return lockScreenRefusal(kUnknownUpdateWord);
        std::lock_guard lock(world->mutex);
        auto it = world->payments.find(id);
        if (id.empty() || it == world->payments.end() || !it->second.instore ||
            (it->second.status != 5 && it->second.status != 3))
            return answer(kPaymentNotPending);
        if (it->second.userId != OperatorWorld::aliasProfileId(person)) return lockScreenRefusal(kLockScreenWrongUser);
        endUnpaid(it->second, word);
        return answer(kSuccess, {{"transactionInfo", transactionJson(id, it->second)},
                                 {"merchantInfo", merchantJson(*merchantBy(it->second.merchant))}});
    }));

    // A lock-screen request runs when its proof holds and its nonce is new; the request itself
    // is handed on when the operation takes it.
    auto lockScreen = [owner](auto next) {
        return [owner, next](const Request& request) {
            const ReplyLanguage language(request);
            const plat::Json body = bodyOf(request);
            const std::string userId = text(section(body, "customerInfo"), "tovanUserId");
            const std::string header = request.header("Authorization");
            const std::string proof = header.rfind("Token ", 0) == 0 ? header.substr(6) : std::string();
            const std::string nonceText = request.header("X-Client-Nonce");
            const auto nonce = detail::unbase64(nonceText);
            const std::string token = userId.empty() ? std::string() : owner->world().lockScreenTokenForAlias(userId);
            if (token.empty() || !nonce || nonce->size() != 32 || !proofMatches(token, *nonce, proof))
                return lockScreenRefusal(kLockScreenProofRefused);
            if (!owner->world().takeLockScreenNonce(userId, nonceText)) return lockScreenRefusal(kLockScreenNonceReused);
            if constexpr (std::is_invocable_v<decltype(next), const Request&, const plat::Json&>)
                return next(request, body);
            else
                return next(body, userId);
        };
    };
    const std::string locked = base + "lockscreen/";
    service.setRoute(locked + "validatemerchant", lockScreen([](const Request& request, const plat::Json& body) {
        return terminalMerchant(text(section(body, "merchantInfo"), "merchantProvidedId"), request);
    }));
    service.setRoute(locked + "requestdetails", lockScreen([world](const plat::Json& body, const std::string& userId) {
        std::lock_guard lock(world->mutex);
        std::string id;
        Payment* p = nullptr;
        if (const int code = checkLockScreenPayment(*world, body, userId, id, p); code != kSuccess)
            return lockScreenRefusal(code);
        return answer(kSuccess, {{"transactionInfo", transactionJson(id, *p)},
                                 {"merchantInfo", merchantJson(*merchantBy(p->merchant))}});
    }));
    service.setRoute(locked + "approve", lockScreen([owner, world](const plat::Json& body, const std::string& userId) {
        // The lock screen has no page for the card issuer's check: the default card of the
        // phone's person pays, or the person opens the app.
        const auto person = owner->world().personForAlias(userId);
        if (!person) return lockScreenRefusal(kLockScreenProofRefused);
        const auto card = owner->world().usableCard(*person, owner->world().usableDefaultCard(*person));
        std::lock_guard lock(world->mutex);
        std::string id;
        Payment* p = nullptr;
        if (const int code = checkLockScreenPayment(*world, body, userId, id, p); code != kSuccess)
            return lockScreenRefusal(code);
        if (!card) return refused(OperatorWorld::kNoSuchCard);
        if (OperatorWorld::cardPaymentNeedsSecureValidation(card->id, p->amountOre)) return lockScreenRefusal(kLockScreenNeedsApp);
        world->approve(id, *p, *card);
        plat::Json t = transactionJson(id, *p);
        t["is3DRequired"] = "false";
        return answer(kSuccess, {{"transactionInfo", t}, {"merchantInfo", merchantJson(*merchantBy(p->merchant))}});
    }));
    service.setRoute(locked + "updatetransaction", lockScreen([world](const plat::Json& body, const std::string& userId) {
        const std::string word = text(section(body, "transactionInfo"), "updateFor");
        if (!isUpdateWord(word)) return lockScreenRefusal(kUnknownUpdateWord);
        std::lock_guard lock(world->mutex);
        std::string id;
        Payment* p = nullptr;
        if (const int code = checkLockScreenPayment(*world, body, userId, id, p, true); code != kSuccess)
            return lockScreenRefusal(code);
        endUnpaid(*p, word);
        return answer(kSuccess, {{"transactionInfo", transactionJson(id, *p)},
                                 {"merchantInfo", merchantJson(*merchantBy(p->merchant))}});
    }));
}

}  // namespace merchant

}  // namespace tovan::service
